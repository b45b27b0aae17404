#pragma once
// The entity types of a design: bodies, sketches, construction geometry, components, their
// instances, joints and overrides, and the collections that hold them. Each is a thin class over
// the mix-ins of DesignEntity.h; its values live on the entity, so transactions undo them.

#include "Geometry/Types.h"
#include "Model/Design/DesignEntity.h"
#include "Model/Documents/AssetSettings.h"
#include "Model/Documents/Document.h"
#include "Model/Paths/OccurrencePathConvertor.h"

#include <array>
#include <string>
#include <vector>

/// The identity of an entity type: its interface, its meta type and the constructor that its
/// asset calls. Place it first in the class body.
#define KR_ENTITY_TYPE(CLASS, BASE)                                                                                    \
    KR_INTERFACE(CLASS, BASE)                                                                                          \
public:                                                                                                                \
    static const ::Kr::EntityMetaType* s_metaType();                                                                   \
                                                                                                                       \
protected:                                                                                                             \
    using EntityBase = BASE;                                                                                           \
    using EntityBase::EntityBase;                                                                                      \
                                                                                                                       \
private:

namespace Kr {

template <class T>
StrongRef<T> Design::createEntity(Asset* asset, Entity* parent)
{
    auto made = asset ? asset->createEntity(T::s_metaType(), parent) : StrongRef<Entity>();
    return StrongRef<T>(static_cast<T*>(made.get()));
}

namespace Design {
using GroupEntity = Managed::ManagedGroupEntity;
using RenamableEntity = Renamable<DesignEntity>;
using RenamableGroup = Renamable<GroupEntity>;
using HideableGroup = Hideable<GroupEntity>;
using PickableGroup = Pickable<GroupEntity>;
using ShownRenamable = Hideable<RenamableEntity>;
using ShownRenamableGroup = Hideable<RenamableGroup>;
using PickableShownRenamable = Pickable<ShownRenamable>;
using PickableRenamable = Pickable<RenamableEntity>;
} // namespace Design

namespace BREP {

/// The kinds of body; a sheet-metal body is also a solid.
enum BodyType : int {
    kUnknownBody = 1,
    kSolidBody = 2,
    kSurfaceBody = 4,
    kPreviewBody = 8,
    kSheetMetalBody = 16 | kSolidBody,
    kWireBody = 32,
};

class KR_PLATFORM_API Bodies : public Design::PickableGroup {
    KR_ENTITY_TYPE(Kr::BREP::Bodies, Design::PickableGroup)
};

class KR_PLATFORM_API Body : public Design::PickableShownRenamable {
    KR_ENTITY_TYPE(Kr::BREP::Body, Design::PickableShownRenamable)

public:
    BodyType getBodyType() const { return BodyType(number("bodyType", kSolidBody)); }
    void bodyType(BodyType type) { setValue("bodyType", (long long)type); }
};

class KR_PLATFORM_API SurfaceGroup : public Design::RenamableGroup {
    KR_ENTITY_TYPE(Kr::BREP::SurfaceGroup, Design::RenamableGroup)
};

class KR_PLATFORM_API SurfaceGroups : public Design::GroupEntity {
    KR_ENTITY_TYPE(Kr::BREP::SurfaceGroups, Design::GroupEntity)
};

} // namespace BREP

namespace NameView {

class KR_PLATFORM_API NamedView : public Design::DesignEntity {
    KR_ENTITY_TYPE(Kr::NameView::NamedView, Design::DesignEntity)

public:
    std::wstring name() const { return text("name"); }
    void name(const std::wstring& value) { setValue("name", value); }
};

class KR_PLATFORM_API NamedViews : public Design::GroupEntity {
    KR_ENTITY_TYPE(Kr::NameView::NamedViews, Design::GroupEntity)
};

} // namespace NameView

namespace Geometry {

class KR_PLATFORM_API WorkGeometry : public Design::ShownRenamable {
    KR_ENTITY_TYPE(Kr::Geometry::WorkGeometry, Design::ShownRenamable)
};

class KR_PLATFORM_API WorkPoint : public WorkGeometry {
    KR_ENTITY_TYPE(Kr::Geometry::WorkPoint, WorkGeometry)
};

class KR_PLATFORM_API WorkAxis : public WorkGeometry {
    KR_ENTITY_TYPE(Kr::Geometry::WorkAxis, WorkGeometry)
};

class KR_PLATFORM_API WorkPlane : public WorkGeometry {
    KR_ENTITY_TYPE(Kr::Geometry::WorkPlane, WorkGeometry)
};

/// A component's origin: its point, axes and planes as members.
class KR_PLATFORM_API OriginWorkGeometry : public Design::GroupEntity {
    KR_ENTITY_TYPE(Kr::Geometry::OriginWorkGeometry, Design::GroupEntity)
};

class KR_PLATFORM_API WorkGeometries : public Design::GroupEntity {
    KR_ENTITY_TYPE(Kr::Geometry::WorkGeometries, Design::GroupEntity)
};

/// A sketch; its curves and points are its members.
class KR_PLATFORM_API Sketch : public Design::ShownRenamableGroup {
    KR_ENTITY_TYPE(Kr::Geometry::Sketch, Design::ShownRenamableGroup)

public:
    bool isFullyConstrained() const { return flag("fullyConstrained", false); }
    void fullyConstrained(bool value) { setValue("fullyConstrained", value); }
};

class KR_PLATFORM_API Sketches : public Design::HideableGroup {
    KR_ENTITY_TYPE(Kr::Geometry::Sketches, Design::HideableGroup)
};

} // namespace Geometry

namespace CommonData {

class KR_PLATFORM_API SelectionGroup : public Design::RenamableEntity {
    KR_ENTITY_TYPE(Kr::CommonData::SelectionGroup, Design::RenamableEntity)
};

class KR_PLATFORM_API SelectionGroups : public Design::GroupEntity {
    KR_ENTITY_TYPE(Kr::CommonData::SelectionGroups, Design::GroupEntity)
};

class KR_PLATFORM_API ThreadSettings : public Design::DesignEntity {
    KR_ENTITY_TYPE(Kr::CommonData::ThreadSettings, Design::DesignEntity)

public:
    bool isModeledThread() const { return flag("modeledThread", false); }
    void modeledThread(bool value) { setValue("modeledThread", value); }
};

} // namespace CommonData

namespace Comp {

class ComponentBaseInstance;
class Overrides;

class KR_PLATFORM_API AssyConstraints : public Design::GroupEntity {
    KR_ENTITY_TYPE(Kr::Comp::AssyConstraints, Design::GroupEntity)
};
class KR_PLATFORM_API ComponentInstances : public Design::GroupEntity {
    KR_ENTITY_TYPE(Kr::Comp::ComponentInstances, Design::GroupEntity)
};
class KR_PLATFORM_API ContactSets : public Design::GroupEntity {
    KR_ENTITY_TYPE(Kr::Comp::ContactSets, Design::GroupEntity)
};
class KR_PLATFORM_API JointOrigins : public Design::GroupEntity {
    KR_ENTITY_TYPE(Kr::Comp::JointOrigins, Design::GroupEntity)
};
class KR_PLATFORM_API MotionStudies : public Design::GroupEntity {
    KR_ENTITY_TYPE(Kr::Comp::MotionStudies, Design::GroupEntity)
};
class KR_PLATFORM_API Overrides : public Design::GroupEntity {
    KR_ENTITY_TYPE(Kr::Comp::Overrides, Design::GroupEntity)
};

class KR_PLATFORM_API ContactSet : public Design::RenamableEntity {
    KR_ENTITY_TYPE(Kr::Comp::ContactSet, Design::RenamableEntity)
};
class KR_PLATFORM_API JointDOFRelationship : public Design::RenamableEntity {
    KR_ENTITY_TYPE(Kr::Comp::JointDOFRelationship, Design::RenamableEntity)
};
class KR_PLATFORM_API MotionStudy : public Design::RenamableEntity {
    KR_ENTITY_TYPE(Kr::Comp::MotionStudy, Design::RenamableEntity)
};
class KR_PLATFORM_API TransitionalRelationship : public Design::RenamableEntity {
    KR_ENTITY_TYPE(Kr::Comp::TransitionalRelationship, Design::RenamableEntity)
};

class KR_PLATFORM_API JointOrigin : public Geometry::WorkGeometry {
    KR_ENTITY_TYPE(Kr::Comp::JointOrigin, Geometry::WorkGeometry)
};

/// What components and their occurrences share: a name and a colour.
class KR_PLATFORM_API ComponentBase : public Design::RenamableEntity {
    KR_ENTITY_TYPE(Kr::Comp::ComponentBase, Design::RenamableEntity)

public:
    StrongRef<Overrides> overrides() const;
    Color cyclingColor() const;
    void cyclingColor(const Color& color);

    /// The component's identifier that stays the same across versions of its design; empty for an
    /// entity that has none.
    static std::wstring persistentIdentifier(const Entity* component);
    static void persistentIdentifier(Entity* component, const std::wstring& identifier);
};

/// A component; its collections are child entities of their types. The second body collection
/// marked "cache" holds the cache bodies.
class KR_PLATFORM_API Component : public ComponentBase {
    KR_ENTITY_TYPE(Kr::Comp::Component, ComponentBase)

public:
    StrongRef<ComponentInstances> componentInstances() const;
    StrongRef<Geometry::OriginWorkGeometry> originWorkGeometry() const;
    StrongRef<Geometry::WorkGeometries> workGeometries() const;
    StrongRef<BREP::Bodies> bodies() const;
    StrongRef<BREP::Bodies> cacheBodies() const;
    StrongRef<Geometry::Sketches> sketches() const;
    StrongRef<AssyConstraints> assyConstraints() const;
    StrongRef<JointOrigins> jointOrigins() const;
    StrongRef<BREP::SurfaceGroups> surfaceGroups() const;
    StrongRef<ContactSets> contactSets() const;
    StrongRef<MotionStudies> motionStudies() const;
    StrongRef<CommonData::SelectionGroups> selectionGroups() const;

    bool isDerived() const { return flag("derived", false); }
    void derived(bool value) { setValue("derived", value); }
};

class KR_PLATFORM_API ComponentBaseInstance : public Design::PickableRenamable {
    KR_ENTITY_TYPE(Kr::Comp::ComponentBaseInstance, Design::PickableRenamable)

public:
    /// True when the instantiated component lives in another asset.
    virtual bool isXDocumentRef() const { return false; }
    bool isRootComponentInstance() const { return flag("root", false); }
    void rootComponentInstance(bool value) { setValue("root", value); }
};

class KR_PLATFORM_API ComponentInstance : public ComponentBaseInstance {
    KR_ENTITY_TYPE(Kr::Comp::ComponentInstance, ComponentBaseInstance)

public:
    StrongRef<Component> targetComponent() const;
    void targetComponent(Component* component) { reference("target", component); }
    bool isXDocumentRef() const override;
};

class KR_PLATFORM_API OccurrencePath : public BaseOccurrencePath {};

/// A change that a component makes to one occurrence inside it.
class KR_PLATFORM_API Override : public Design::DesignEntity {
    KR_ENTITY_TYPE(Kr::Comp::Override, Design::DesignEntity)

public:
    StrongRef<ComponentBase> sourceComponentBase() const;
    void sourceComponentBase(ComponentBase* component) { reference("source", component); }
    BaseOccurrencePath occurrencePath() const;
    void occurrencePath(const std::vector<ComponentBaseInstance*>& instances);
};

class KR_PLATFORM_API ComponentObjectVisibilityOverride : public Override {
    KR_ENTITY_TYPE(Kr::Comp::ComponentObjectVisibilityOverride, Override)

public:
    PassiveRef<Entity> componentObject() const { return PassiveRef<Entity>(reference("object")); }
    void componentObject(Entity* object) { reference("object", object); }
    /// The visibility the override gives its object.
    bool visibilityFlag() const { return flag("visible", false); }
    void visibilityFlag(bool value) { setValue("visible", value); }
};

class KR_PLATFORM_API GroundComponentOverride : public Override {
    KR_ENTITY_TYPE(Kr::Comp::GroundComponentOverride, Override)
};

class KR_PLATFORM_API SelectabilitySuppressionOverride : public Override {
    KR_ENTITY_TYPE(Kr::Comp::SelectabilitySuppressionOverride, Override)

public:
    bool isSelectable() const { return flag("selectable", false); }
    void selectable(bool value) { setValue("selectable", value); }
};

class KR_PLATFORM_API VisibilitySuppressionOverride : public Override {
    KR_ENTITY_TYPE(Kr::Comp::VisibilitySuppressionOverride, Override)

public:
    bool isVisible() const { return flag("visible", false); }
    void visible(bool value) { setValue("visible", value); }
};

class Joint;

/// One degree of freedom of a joint. Made and kept by its joint.
class KR_PLATFORM_API JointDOF : public RefCounted, public IScriptableObject {
    KR_INTERFACE_MIXINS(Kr::Comp::JointDOF, RefCounted, IScriptableObject)

public:
    enum EType : int {
        eRotationalX = 0,
        eRotationalY = 1,
        eRotationalZ = 2,
        eTranslationalX = 3,
        eTranslationalY = 4,
        eTranslationalZ = 5,
    };

    JointDOF(Joint* joint, EType type);

    EType type() const { return m_type; }
    std::wstring userName() const;
    PassiveRef<Joint> parent() const { return m_joint; }
    void getOnk(Onk& onk) const override;

private:
    PassiveRef<Joint> m_joint;
    EType m_type;
    unsigned m_jointId;
};

/// A joint between two components. The values "rotational" and "translational" hold, as bits,
/// which of the three axes of each kind are free.
class KR_PLATFORM_API Joint : public Design::RenamableEntity {
    KR_ENTITY_TYPE(Kr::Comp::Joint, Design::RenamableEntity)

public:
    /// Null when the joint has no degree of freedom at that index (0 to 2).
    JointDOF* rotationalDOF(int index) const;
    JointDOF* translationalDOF(int index) const;
    JointDOF* dof(JointDOF::EType type) const;
    /// The name the joint gives that kind of degree of freedom; "dofName<kind>" overrides it.
    std::wstring getDOFUserName(JointDOF::EType type) const;
    void freeAxes(int rotational, int translational);
    void dofName(JointDOF::EType type, const std::wstring& name);

private:
    mutable std::array<StrongRef<JointDOF>, 6> m_dofs;
};

/// The adapter of a component asset: it keeps the asset's settings and knows its root component.
class KR_PLATFORM_API ComponentAssetAdapter : public AssetAdapter {
    KR_INTERFACE(Kr::Comp::ComponentAssetAdapter, AssetAdapter)

public:
    ComponentAssetAdapter() = default;
    /// Makes the asset's root component.
    explicit ComponentAssetAdapter(Asset* asset);

    StrongRef<AssetSettings> assetSettings() const override { return m_settings; }
    void assetSettings(StrongRef<AssetSettings> settings) { m_settings = std::move(settings); }
    bool isModelingAsset() const override { return true; }
    /// Null without one, or once it has left the design.
    StrongRef<Component> rootComponent() const;

private:
    StrongRef<AssetSettings> m_settings;
    PassiveRef<Component> m_root;
};

} // namespace Comp
} // namespace Kr
