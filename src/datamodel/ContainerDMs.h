#pragma once
// The wrappers of the collections of a design: each lists the wrappers of the collection's members
// as its children, in member order.

#include "datamodel/EntityDM.h"

namespace Kr {
namespace BREP {
class Bodies;
class SurfaceGroups;
} // namespace BREP
namespace Geometry {
class Sketches;
class WorkGeometries;
} // namespace Geometry
namespace NameView {
class NamedViews;
}
namespace Comp {
class AssyConstraints;
class ComponentInstances;
class ContactSets;
class JointOrigins;
class MotionStudies;
class Overrides;
} // namespace Comp
namespace CommonData {
class SelectionGroups;
}
} // namespace Kr

namespace Kv {

/// The bodies of a component, and whether they can be picked.
class KV_API BodiesDM : public EntityDM {
    Q_OBJECT
    Q_PROPERTY(bool isSelectable READ isSelectable NOTIFY isSelectableChanged)
    KV_ENTITY_DM_BASICS(BodiesDM, Kr::BREP::Bodies, bodies)

public:
    bool isSelectable() const { return m_isSelectable; }
    void notify() override;

Q_SIGNALS:
    void isSelectableChanged(bool value);

protected:
    void init() override;

private:
    bool m_isSelectable = true;
};

/// The sketches of a component, and whether they are shown. Its `isVisible` is its own and hides
/// the base's, which is kept up to date beside it.
class KV_API SketchesDM : public EntityDM {
    Q_OBJECT
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY isVisibleChanged)
    KV_ENTITY_DM_BASICS(SketchesDM, Kr::Geometry::Sketches, sketches)

public:
    bool isVisible() const { return m_isVisible; }
    void notify() override;

Q_SIGNALS:
    void isVisibleChanged(bool value);

protected:
    void init() override;

private:
    bool m_isVisible = false;
};

/// Defines a collection wrapper that shows nothing but its members: the basics, and the two
/// overrides that keep the members' wrappers as its children.
#define KV_DEFINE_CONTAINER_DM(CLASS, ENTITY, ACCESSOR)                                                                \
    KV_DEFINE_ENTITY_DM_BASICS(CLASS, EntityDM, ENTITY, ACCESSOR)                                                      \
    void CLASS::init()                                                                                                 \
    {                                                                                                                  \
        EntityDM::init();                                                                                              \
        if (ACCESSOR())                                                                                                \
            addManagedGroupChildren(-1);                                                                               \
    }                                                                                                                  \
    void CLASS::notify()                                                                                               \
    {                                                                                                                  \
        EntityDM::notify();                                                                                            \
        if (ACCESSOR())                                                                                                \
            updateManagedGroupChildren(-1);                                                                            \
    }

/// The collection wrappers that show nothing but their members.
class KV_API SurfaceGroupsDM : public EntityDM {
    Q_OBJECT
    KV_ENTITY_DM_MEMBERS(SurfaceGroupsDM, Kr::BREP::SurfaceGroups, surfaceGroups)
};

class KV_API NamedViewsDM : public EntityDM {
    Q_OBJECT
    KV_ENTITY_DM_MEMBERS(NamedViewsDM, Kr::NameView::NamedViews, namedViews)
};

class KV_API AssyConstraintsDM : public EntityDM {
    Q_OBJECT
    KV_ENTITY_DM_MEMBERS(AssyConstraintsDM, Kr::Comp::AssyConstraints, assyConstraints)
};

class KV_API ComponentInstancesDM : public EntityDM {
    Q_OBJECT
    KV_ENTITY_DM_MEMBERS(ComponentInstancesDM, Kr::Comp::ComponentInstances, componentInstances)
};

class KV_API ContactSetsDM : public EntityDM {
    Q_OBJECT
    KV_ENTITY_DM_MEMBERS(ContactSetsDM, Kr::Comp::ContactSets, contactSets)
};

class KV_API JointOriginsDM : public EntityDM {
    Q_OBJECT
    KV_ENTITY_DM_MEMBERS(JointOriginsDM, Kr::Comp::JointOrigins, jointOrigins)
};

class KV_API MotionStudiesDM : public EntityDM {
    Q_OBJECT
    KV_ENTITY_DM_MEMBERS(MotionStudiesDM, Kr::Comp::MotionStudies, motionStudies)
};

class KV_API OverridesDM : public EntityDM {
    Q_OBJECT
    KV_ENTITY_DM_MEMBERS(OverridesDM, Kr::Comp::Overrides, overrides)
};

class KV_API WorkGeometriesDM : public EntityDM {
    Q_OBJECT
    KV_ENTITY_DM_MEMBERS(WorkGeometriesDM, Kr::Geometry::WorkGeometries, workGeometries)
};

class KV_API SelectionGroupsDM : public EntityDM {
    Q_OBJECT
    KV_ENTITY_DM_MEMBERS(SelectionGroupsDM, Kr::CommonData::SelectionGroups, selectionGroups)
};

} // namespace Kv
