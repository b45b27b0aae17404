#pragma once

#include "Common/Export.h"
#include "Common/InstalledHooks.h"
#include "Common/Registrations.h"

#include "Foundation/RefCounted.h"
#include "Replication/DataCatalog.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Kr {
class Entity;
class EntityMetaType;
class EventSite;
} // namespace Kr

namespace Kv {

class AssetSession;
class CommandEventSite;
class ComponentsModel;
class EntityDM;

/// The data-model wrappers of one asset session's entities. Owned by its asset session, which
/// deletes it after its other managers.
///
/// It finds the wrapper of an entity, also of an entity of another open asset, and makes wrappers
/// through the factories registered per entity meta type. It refers to its wrappers without owning
/// them: a wrapper leaves it when it is destroyed, and a manager that goes first detaches the
/// wrappers it leaves behind. After every command of any command manager has ended, each manager
/// that holds dirty wrappers has them re-read their values (`EntityDM::notify`).
class KV_API EntityManager {
public:
    using Factory = std::function<EntityDM*(const Kr::PassiveRef<Kr::Entity>&, EntityManager*, Pw::DataCatalog*)>;

    explicit EntityManager(AssetSession* session);
    ~EntityManager();
    EntityManager(const EntityManager&) = delete;
    EntityManager& operator=(const EntityManager&) = delete;

    AssetSession* assetSession() const { return m_session; }
    bool hasDirtyEntities() const { return m_hasDirtyEntities; }
    /// The placeholder that `dataModelOrNull` answers; null unless a caller set one.
    EntityDM* nullEntityDM() const { return m_nullEntityDM; }
    void nullEntityDM(EntityDM* wrapper) { m_nullEntityDM = wrapper; }

    /// The wrapper of the entity, looked up in the manager of the entity's own asset session;
    /// null when the entity has gone, its asset has no session, or it has no wrapper. Makes none.
    EntityDM* dataModel(const Kr::PassiveRef<Kr::Entity>& entity) const;
    EntityDM* dataModelOrNull(const Kr::PassiveRef<Kr::Entity>& entity) const;
    /// The same lookup, started from the session of the entity's asset.
    static EntityDM* getDataModel(const Kr::PassiveRef<Kr::Entity>& entity);

    /// Makes the wrapper of the entity in the manager of the entity's asset session, with the
    /// catalog as its QObject parent, enters it and initialises it; an entity that has one
    /// already keeps it. A wrapper made with a null catalog has no parent: its caller deletes it,
    /// as neither the manager nor the session does. Null when the entity has gone, its asset has no session, or no
    /// factory is registered for its meta type. Make the wrappers of members and collections before those of the groups
    /// and components that hold them: those look their children up once, at `init`.
    static EntityDM* createDataModel(const Kr::PassiveRef<Kr::Entity>& entity, Pw::DataCatalog* catalog);

    /// Called by a wrapper that became dirty; puts this manager among those to flush.
    void entityDirtied(EntityDM* wrapper);
    /// Flushes this manager alone.
    void notifyDirtyEntities();
    /// Removes the wrapper's entry, when it is the entry of its entity; does not delete it.
    void revoke(EntityDM* wrapper);

    /// The components model of this session's asset; null until the asset became a fully
    /// initialised component asset. Released with the manager.
    ComponentsModel* componentsModel() const { return m_componentsModel.get(); }
    void componentsModel(std::unique_ptr<ComponentsModel> model);

    /// Replaces an earlier factory of the meta type, and answers it (empty when there was none).
    static Factory registerFactory(const Kr::EntityMetaType* type, Factory factory);
    /// Takes the meta type's factory back and puts `previous`, what its `registerFactory` answered,
    /// in its place; an empty one leaves the type without a factory. The wrappers it made stay.
    /// Registrations are taken back in the reverse order of their making.
    static void unregisterFactory(const Kr::EntityMetaType* type, Factory previous = {});
    /// Empty when the meta type has none.
    static Factory findFactory(const Kr::EntityMetaType* type);
    /// Whether a registered factory is one that TEST accepts of its code: TEST is given the
    /// function that a plain function factory is, or else the type description of the callable.
    /// A library about to be closed asks whether a factory of it is still registered.
    static bool anyFactory(const std::function<bool(const void*)>& test);

    /// Flushes every manager with dirty wrappers; run after each ended command.
    static void notifyAllDirtyEntities();

private:
    void notifyDirty();

    bool m_hasDirtyEntities = false;
    AssetSession* m_session;
    EntityDM* m_nullEntityDM = nullptr;
    std::unordered_map<Kr::PassiveRef<Kr::Entity>, EntityDM*> m_wrappers;
    /// The wrappers marked dirty, in the order they were first marked; only these are flushed.
    std::vector<QPointer<EntityDM>> m_dirty;
    std::unordered_set<const EntityDM*> m_listedDirty;
    std::unique_ptr<ComponentsModel> m_componentsModel;
};

/// Registers, for the meta type of `EntityType`, a factory that makes a `Wrapper` with the catalog
/// as its QObject parent (without calling `init`), while it lives: destroyed, it puts back the
/// factory it replaced, if any.
template <class EntityType, class Wrapper>
class RegisterEntityDMFactory {
public:
    RegisterEntityDMFactory()
        : m_type(EntityType::s_metaType())
        , m_previous(EntityManager::registerFactory(
              m_type,
              [](const Kr::PassiveRef<Kr::Entity>& entity, EntityManager* manager,
                 Pw::DataCatalog* catalog) -> EntityDM* { return new Wrapper(entity, manager, catalog); }))
    {
    }
    ~RegisterEntityDMFactory() { EntityManager::unregisterFactory(m_type, std::move(m_previous)); }
    RegisterEntityDMFactory(const RegisterEntityDMFactory&) = delete;
    RegisterEntityDMFactory& operator=(const RegisterEntityDMFactory&) = delete;

private:
    const Kr::EntityMetaType* m_type;
    EntityManager::Factory m_previous;
};

/// What the wrappers register while the library loads: the wrapper factories and the observer
/// that flushes the managers after each command. The factories of named views, selection groups
/// and the settings that sessions own are registered later, with the common units and with
/// `DataModelRegistrations`.
struct KV_API DataModelFactoryRegistrations {
    DataModelFactoryRegistrations();
    ~DataModelFactoryRegistrations();
    DataModelFactoryRegistrations(const DataModelFactoryRegistrations&) = delete;
    DataModelFactoryRegistrations& operator=(const DataModelFactoryRegistrations&) = delete;

    std::unique_ptr<struct WrapperFactories> factories;
    std::unique_ptr<Kr::EventSite> commandObserver;
};

/// The wrapper factories of named views, which load with the common units: after the menu item's
/// identity and before the resources.
using NamedViewDMRegistrations = Registrations<struct NamedViewDMFactories>;
extern template class KV_API Registrations<NamedViewDMFactories>;

/// The observers that give component assets their components model, the wrapper factories of
/// selection groups and of the settings that sessions own, and the entity manager that each asset
/// session is given.
struct KV_API DataModelRegistrations {
    DataModelRegistrations();
    ~DataModelRegistrations();
    DataModelRegistrations(const DataModelRegistrations&) = delete;
    DataModelRegistrations& operator=(const DataModelRegistrations&) = delete;

    std::unique_ptr<Kr::EventSite> assetObserver;
    std::unique_ptr<Kr::EventSite> documentObserver;
    std::unique_ptr<struct SessionWrapperFactories> sessionFactories;
    std::unique_ptr<HookInstallation<class SessionEntityManagers, class EntityManagers>> sessionEntityManagers;
};

} // namespace Kv
