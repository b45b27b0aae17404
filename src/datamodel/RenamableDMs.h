#pragma once
// The wrappers of named items that the user renames in place: each shows its item's user name,
// rename text and whether it may be renamed; the named view shows its name.

#include "datamodel/EntityDM.h"

namespace Kr {
namespace BREP {
class SurfaceGroup;
}
namespace Comp {
class ContactSet;
class JointDOFRelationship;
class MotionStudy;
class TransitionalRelationship;
} // namespace Comp
namespace CommonData {
class SelectionGroup;
}
namespace Geometry {
class WorkGeometry;
}
namespace NameView {
class NamedView;
}
} // namespace Kr

namespace Kv {

/// A surface group; when it is a managed group, its members' wrappers are its children.
class KV_API SurfaceGroupDM : public EntityDM {
    KV_RENAMABLE_DM
    KV_RENAME_PROPERTIES
    KV_ENTITY_DM_MEMBERS(SurfaceGroupDM, Kr::BREP::SurfaceGroup, surfaceGroup)
};

class KV_API ContactSetDM : public EntityDM {
    KV_RENAMABLE_DM
    KV_RENAME_PROPERTIES
    KV_ENTITY_DM_MEMBERS(ContactSetDM, Kr::Comp::ContactSet, contactSet)
};

class KV_API JointDOFRelationshipDM : public EntityDM {
    KV_RENAMABLE_DM
    KV_RENAME_PROPERTIES
    KV_ENTITY_DM_MEMBERS(JointDOFRelationshipDM, Kr::Comp::JointDOFRelationship, jointDOFRelationship)
};

class KV_API MotionStudyDM : public EntityDM {
    KV_RENAMABLE_DM
    KV_RENAME_PROPERTIES
    KV_ENTITY_DM_MEMBERS(MotionStudyDM, Kr::Comp::MotionStudy, motionStudy)
};

class KV_API SelectionGroupDM : public EntityDM {
    KV_RENAMABLE_DM
    KV_RENAME_PROPERTIES
    KV_ENTITY_DM_MEMBERS(SelectionGroupDM, Kr::CommonData::SelectionGroup, selectionGroup)
};

class KV_API TransitionalRelationshipDM : public EntityDM {
    KV_RENAMABLE_DM
    KV_RENAME_PROPERTIES
    KV_ENTITY_DM_MEMBERS(TransitionalRelationshipDM, Kr::Comp::TransitionalRelationship, transitionalRelationship)
};

/// Work geometry: the base of the work point, axis, plane and joint-origin wrappers.
class KV_API WorkGeometryDM : public EntityDM {
    KV_RENAMABLE_DM
    KV_RENAME_PROPERTIES
    KV_ENTITY_DM_MEMBERS(WorkGeometryDM, Kr::Geometry::WorkGeometry, workGeometry)
};

/// A saved view of the design, shown by its name.
class KV_API NamedViewDM : public EntityDM {
    Q_OBJECT
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    KV_ENTITY_DM_BASICS(NamedViewDM, Kr::NameView::NamedView, namedView)

public:
    const QString& name() const { return m_name; }
    void notify() override;

Q_SIGNALS:
    void nameChanged(QString name);

protected:
    void init() override;

private:
    QString m_name;
};

} // namespace Kv
