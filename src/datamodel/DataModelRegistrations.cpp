// The wrappers' registrations at load: one factory per wrapped entity type, the flush after each
// command, the observers that give component assets their components model, and the entity
// manager of each asset session.

#include "datamodel/BodySketchDMs.h"
#include "datamodel/ComponentDM.h"
#include "datamodel/ComponentInstanceDM.h"
#include "datamodel/ContainerDMs.h"
#include "datamodel/EntityManager.h"
#include "datamodel/JointDMs.h"
#include "datamodel/OverrideDMs.h"
#include "datamodel/RenamableDMs.h"
#include "datamodel/SettingsDMs.h"
#include "datamodel/WorkFeatureDMs.h"

#include "CommandFramework/Events/CommandEvents.h"
#include "Common/RegistrationsImpl.h"
#include "Sessions/AssetSession.h"
#include "Sessions/EntityManagers.h"
#include "Sessions/SessionMgr.h"

#include "Model/Design/DesignTypes.h"
#include "Model/Documents/AssetSettings.h"
#include "Model/Documents/DocumentEvents.h"
#include "Units/UnitContext.h"

namespace Kv {

// One registration object per entity type, held as members so that all registrations live exactly
// as long as this struct. A new wrapper class needs a line here or in one of the two smaller
// structs below, pairing the model type with its wrapper.
struct WrapperFactories {
    RegisterEntityDMFactory<Kr::BREP::Bodies, BodiesDM> bodies;
    RegisterEntityDMFactory<Kr::BREP::Body, BodyDM> body;
    RegisterEntityDMFactory<Kr::BREP::SurfaceGroup, SurfaceGroupDM> surfaceGroup;
    RegisterEntityDMFactory<Kr::BREP::SurfaceGroups, SurfaceGroupsDM> surfaceGroups;
    RegisterEntityDMFactory<Kr::Comp::AssyConstraints, AssyConstraintsDM> assyConstraints;
    // `ComponentInstanceDM` shows the wrapper of this type as its child 0, looked up in the
    // session of the component's own asset.
    RegisterEntityDMFactory<Kr::Comp::Component, ComponentDM> component;
    RegisterEntityDMFactory<Kr::Comp::ComponentInstance, ComponentInstanceDM> componentInstance;
    RegisterEntityDMFactory<Kr::Comp::ComponentInstances, ComponentInstancesDM> componentInstances;
    RegisterEntityDMFactory<Kr::Comp::ComponentObjectVisibilityOverride, ComponentObjectVisibilityOverrideDM>
        componentObjectVisibilityOverride;
    RegisterEntityDMFactory<Kr::Comp::ContactSet, ContactSetDM> contactSet;
    RegisterEntityDMFactory<Kr::Comp::ContactSets, ContactSetsDM> contactSets;
    RegisterEntityDMFactory<Kr::Comp::GroundComponentOverride, GroundComponentOverrideDM> groundComponentOverride;
    RegisterEntityDMFactory<Kr::Comp::Joint, JointDM> joint;
    RegisterEntityDMFactory<Kr::Comp::JointDOFRelationship, JointDOFRelationshipDM> jointDOFRelationship;
    RegisterEntityDMFactory<Kr::Comp::JointOrigin, JointOriginDM> jointOrigin;
    RegisterEntityDMFactory<Kr::Comp::JointOrigins, JointOriginsDM> jointOrigins;
    RegisterEntityDMFactory<Kr::Comp::MotionStudies, MotionStudiesDM> motionStudies;
    RegisterEntityDMFactory<Kr::Comp::MotionStudy, MotionStudyDM> motionStudy;
    RegisterEntityDMFactory<Kr::Comp::Overrides, OverridesDM> overrides;
    RegisterEntityDMFactory<Kr::Comp::SelectabilitySuppressionOverride, SelectabilitySuppressionOverrideDM>
        selectabilitySuppressionOverride;
    RegisterEntityDMFactory<Kr::Comp::TransitionalRelationship, TransitionalRelationshipDM> transitionalRelationship;
    RegisterEntityDMFactory<Kr::Comp::VisibilitySuppressionOverride, VisibilitySuppressionOverrideDM>
        visibilitySuppressionOverride;
    RegisterEntityDMFactory<Kr::Geometry::OriginWorkGeometry, OriginWorkGeometryDM> originWorkGeometry;
    RegisterEntityDMFactory<Kr::Geometry::Sketch, SketchDM> sketch;
    RegisterEntityDMFactory<Kr::Geometry::Sketches, SketchesDM> sketches;
    RegisterEntityDMFactory<Kr::Geometry::WorkAxis, WorkAxisDM> workAxis;
    RegisterEntityDMFactory<Kr::Geometry::WorkGeometries, WorkGeometriesDM> workGeometries;
    RegisterEntityDMFactory<Kr::Geometry::WorkGeometry, WorkGeometryDM> workGeometry;
    RegisterEntityDMFactory<Kr::Geometry::WorkPlane, WorkPlaneDM> workPlane;
    RegisterEntityDMFactory<Kr::Geometry::WorkPoint, WorkPointDM> workPoint;
};

// Kept apart from `WrapperFactories` and held by its own `Registrations` instantiation, so these
// two have a lifetime of their own. The `NamedViews` wrapper is what a root component instance
// puts at child 2.
struct NamedViewDMFactories {
    RegisterEntityDMFactory<Kr::NameView::NamedView, NamedViewDM> namedView;
    RegisterEntityDMFactory<Kr::NameView::NamedViews, NamedViewsDM> namedViews;
};

// Explicit instantiation, which emits the template's members in this translation unit, where
// `NamedViewDMFactories` is a complete type.
template class Registrations<NamedViewDMFactories>;

/// The wrappers of what the selections and sessions keep on an asset.
struct SessionWrapperFactories {
    RegisterEntityDMFactory<Kr::CommonData::SelectionGroup, SelectionGroupDM> selectionGroup;
    RegisterEntityDMFactory<Kr::CommonData::SelectionGroups, SelectionGroupsDM> selectionGroups;
    // A root component instance puts this wrapper at child 1 and the one for `SelectionGroups` at
    // child 3.
    RegisterEntityDMFactory<Kr::CommonData::CommonDataAssetSettings, CommonDataAssetSettingsDM> assetSettings;
    RegisterEntityDMFactory<Kr::CommonData::ThreadSettings, ThreadSettingsDM> threadSettings;
    RegisterEntityDMFactory<Kr::Units::UnitSystem, UnitSystemDM> unitSystem;
};

/// Gives each asset session its entity manager for as long as the wrappers are loaded.
class SessionEntityManagers final : public EntityManagers {
public:
    // The manager is handed out as a raw pointer and must come back through `destroy`, which pairs
    // the `new` here with its `delete`.
    EntityManager* make(AssetSession* session) override { return new EntityManager(session); }
    void destroy(EntityManager* manager) override { delete manager; }
};

namespace {

// Subscribed exactly while it exists: the constructor registers `this` and the destructor takes it
// out, so the event source is not left with a dangling pointer.
class CommandEventObserver final : public CommandEventSite {
public:
    CommandEventObserver() { CommandEventSource::get().subscribe(this, false); }
    ~CommandEventObserver() override { CommandEventSource::get().unsubscribe(this); }

private:
    // Changes only mark wrappers dirty; the flush waits for the end of the command. An entity
    // changed three times within one command sets the same flag three times, and its wrapper is
    // then re-read with the final values.
    void commandPostEnd(CommandPostEndEvent*) override { EntityManager::notifyAllDirtyEntities(); }
};

/// Gives a component asset with a session its components model, once.
void makeComponentsModel(Kr::Asset* asset)
{
    auto* adapter = asset ? asset->adapter() : nullptr;
    // Assets without an adapter, or with one that is not a component adapter, get no model.
    if (!adapter || !adapter->isSameOrDerivedFrom(Kr::Comp::ComponentAssetAdapter::interfaceId()))
        return;
    SessionMgr::get(-1, true);
    auto* session = SessionMgr::assetSession(asset);
    // Both observers below can arrive here for the same asset, so an existing model is kept, along
    // with whatever already refers to it. Without a session nothing is made, and a later event for
    // the asset may still succeed.
    if (!session || session->entityManager()->componentsModel())
        return;
    // Ownership of the model passes to the entity manager, which ties it to the asset's session.
    session->entityManager()->componentsModel(std::make_unique<ComponentsModel>());
}

// Covers assets one by one, as each reports that it is fully initialized.
class AssetEventObserver final : public Kr::AssetEventSite {
public:
    AssetEventObserver() { Kr::AssetEventSource::get().subscribe(this); }
    ~AssetEventObserver() override { Kr::AssetEventSource::get().unsubscribe(this); }

private:
    void assetFullyInitialized(Kr::AssetEvent* event) override { makeComponentsModel(event->asset()); }
};

// Covers the assets that a document already holds when it is created.
class DocumentEventObserver final : public Kr::DocumentEventSite {
public:
    DocumentEventObserver() { Kr::DocumentEventSource::get().subscribe(this); }
    ~DocumentEventObserver() override { Kr::DocumentEventSource::get().unsubscribe(this); }

private:
    void documentCreated(Kr::DocumentEvent* event) override
    {
        auto* document = event->document();
        // A null document ends the loop before its first pass, and the size is read afresh on each
        // pass. With three assets of which one has a component adapter, all three are tried and
        // one model results.
        for (size_t i = 0; document && i < document->assets().size(); ++i)
            makeComponentsModel(document->assets()[i].get());
    }
};

} // namespace

// Owns the main factories and the observer that flushes after commands; creating the objects is
// what registers them, so nothing else has to be called.
DataModelFactoryRegistrations::DataModelFactoryRegistrations()
    : factories(std::make_unique<WrapperFactories>())
    , commandObserver(std::make_unique<CommandEventObserver>())
{
}

// Defaulted here because `WrapperFactories` is defined in this file, and destroying it needs the
// complete type.
DataModelFactoryRegistrations::~DataModelFactoryRegistrations() = default;

// Owns what depends on sessions and documents: the two observers that create components models,
// the factories for session data, and the hook through which asset sessions obtain their entity
// managers.
DataModelRegistrations::DataModelRegistrations()
    : assetObserver(std::make_unique<AssetEventObserver>())
    , documentObserver(std::make_unique<DocumentEventObserver>())
    , sessionFactories(std::make_unique<SessionWrapperFactories>())
    , sessionEntityManagers(std::make_unique<HookInstallation<SessionEntityManagers, EntityManagers>>())
{
}

// Releasing the members undoes the registrations: both observers unsubscribe in their destructors.
DataModelRegistrations::~DataModelRegistrations() = default;

} // namespace Kv
