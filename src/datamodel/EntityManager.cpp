/*
 * Finds the wrappers of entities, makes them through factories chosen by meta type, and has dirty
 * ones update. The factories, the live managers and the flush queue are shared by all managers
 * without locking, so calls must not overlap between threads; the wrapper map and dirty list
 * belong to one manager. Lookups go to the manager of the entity's own asset session, which may
 * differ from the one asked. `entityDirtied` queues a manager, and `notifyAllDirtyEntities` later
 * empties the queue and flushes the managers that are still alive.
 */
#include "datamodel/EntityManager.h"

#include "Sessions/AssetSession.h"
#include "Sessions/SessionMgr.h"
#include "datamodel/ComponentDM.h"
#include "datamodel/EntityDM.h"

#include "Model/Documents/Document.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace Kv {

namespace {

std::unordered_map<const Kr::EntityMetaType*, EntityManager::Factory>& factories()
{
    // Built on first use, so factories can be registered while static objects are still being
    // constructed.
    static std::unordered_map<const Kr::EntityMetaType*, EntityManager::Factory> registry;
    return registry;
}

/// Managers alive now, so that a flush can tell a manager that went meanwhile.
std::unordered_set<const EntityManager*>& liveManagers()
{
    static std::unordered_set<const EntityManager*> managers;
    return managers;
}

/// Managers with wrappers dirtied since their last flush, in the order they were dirtied.
std::vector<EntityManager*>& managersToFlush()
{
    static std::vector<EntityManager*> managers;
    return managers;
}

bool isLive(const EntityManager* manager)
{
    // Compares the address without dereferencing it, so the pointer may belong to a manager
    // already deleted.
    return liveManagers().count(manager) != 0;
}

/// The manager of the session of the entity's asset; null when there is none.
EntityManager* managerOf(const Kr::Entity* entity)
{
    auto* session = entity ? SessionMgr::assetSession(entity->asset()) : nullptr;
    return session ? session->entityManager() : nullptr;
}

} // namespace

EntityManager::EntityManager(AssetSession* session)
    : m_session(session)
{
    liveManagers().insert(this);
}

// Leaves the shared lists before detaching the wrappers. `detach` must not come back through
// `revoke`, which would erase from the map being walked.
EntityManager::~EntityManager()
{
    liveManagers().erase(this);
    std::erase(managersToFlush(), this);
    // The wrappers outlive us as children of their catalogs; they must not reach back.
    for (const auto& [entity, wrapper] : m_wrappers)
        if (wrapper)
            wrapper->detach();
    m_wrappers.clear();
}

EntityDM* EntityManager::dataModel(const Kr::PassiveRef<Kr::Entity>& entity) const
{
    auto* target = entity.getTarget();
    if (!target)
        return nullptr;
    const EntityManager* manager = this;
    // With a null session this manager's own map is never consulted; the entity's asset decides.
    if (!m_session || target->asset() != m_session->asset()) {
        manager = managerOf(target);
        if (!manager)
            return nullptr;
    }
    const auto found = manager->m_wrappers.find(entity);
    return found == manager->m_wrappers.end() ? nullptr : found->second;
}

EntityDM* EntityManager::dataModelOrNull(const Kr::PassiveRef<Kr::Entity>& entity) const
{
    auto* wrapper = dataModel(entity);
    return wrapper ? wrapper : m_nullEntityDM;
}

EntityDM* EntityManager::getDataModel(const Kr::PassiveRef<Kr::Entity>& entity)
{
    auto* manager = managerOf(entity.getTarget());
    return manager ? manager->dataModel(entity) : nullptr;
}

EntityDM* EntityManager::createDataModel(const Kr::PassiveRef<Kr::Entity>& entity, Pw::DataCatalog* catalog)
{
    auto* target = entity.getTarget();
    auto* manager = managerOf(target);
    if (!manager)
        return nullptr;
    // An existing wrapper is answered as it is, and `catalog` is then ignored.
    if (auto* existing = manager->dataModel(entity))
        return existing;
    const auto factory = findFactory(target->metaType());
    if (!factory)
        return nullptr;
    auto* wrapper = factory(entity, manager, catalog);
    if (!wrapper)
        return nullptr;
    // Entered before `init`, so that a lookup or a nested creation for the same entity during
    // `init` finds this wrapper instead of making a second one.
    manager->m_wrappers[entity] = wrapper;
    // A slot of what `init` signals may delete the wrapper.
    const Lifetime::Call call(*wrapper);
    wrapper->init();
    return call.lives() ? wrapper : nullptr;
}

void EntityManager::entityDirtied(EntityDM* wrapper)
{
    // The set keeps the list free of duplicates. Entries stay listed after a flush, so a wrapper
    // dirtied again is not appended, but its manager is still queued below.
    if (wrapper && m_listedDirty.insert(wrapper).second)
        m_dirty.emplace_back(wrapper);
    if (m_hasDirtyEntities)
        return;
    m_hasDirtyEntities = true;
    managersToFlush().push_back(this);
}

void EntityManager::notifyDirtyEntities()
{
    notifyDirty();
}

void EntityManager::notifyDirty()
{
    // Cleared before any wrapper is told: one dirtied by a slot during the walk then queues this
    // manager again for the next flush.
    m_hasDirtyEntities = false;
    // A slot may make or delete wrappers, its catalog among them, or close the session and with it
    // this manager: the walk keeps every wrapper it tells, skips those deleted on the way, and
    // tells none once we have gone.
    Lifetime::Walk<EntityDM> walk;
    walk.reserve(m_dirty.size());
    for (const auto& guarded : m_dirty)
        walk.keep(guarded.data());
    // Lives on the stack because members can no longer be read once a slot has deleted this
    // manager; `gone` is therefore tested first.
    bool gone = false;
    walk.tell([&](EntityDM* wrapper) {
        if (gone || wrapper->manager() != this || !wrapper->isDirty())
            return;
        wrapper->notify();
        gone = !isLive(this);
    });
    if (gone)
        return;
    // Drops only wrappers that were deleted or have left this manager. Clean ones remain and are
    // passed over by the `isDirty` test.
    std::erase_if(m_dirty, [this](const QPointer<EntityDM>& wrapper) {
        if (wrapper && wrapper->manager() == this)
            return false;
        m_listedDirty.erase(wrapper.data());
        return true;
    });
}

bool EntityManager::anyFactory(const std::function<bool(const void*)>& test)
{
    using Function = EntityDM* (*)(const Kr::PassiveRef<Kr::Entity>&, EntityManager*, Pw::DataCatalog*);
    return std::any_of(factories().begin(), factories().end(), [&](const auto& entry) {
        const Factory& factory = entry.second;
        // Matches only when a plain function pointer of exactly this type was stored. A lambda, as
        // `RegisterEntityDMFactory` registers, falls through to its type description; an empty
        // factory never matches.
        if (const auto* function = factory.target<Function>())
            return test(reinterpret_cast<const void*>(*function));
        return factory && test(&factory.target_type());
    });
}

void EntityManager::notifyAllDirtyEntities()
{
    // Takes the queue away first: managers queued by slots go into the fresh one and wait for the
    // next call, and the loop's vector stays untouched.
    const auto managers = std::exchange(managersToFlush(), {});
    // `isLive` must come first, as a flush may delete a manager further on. The flag skips
    // managers already flushed alone or queued twice.
    for (auto* manager : managers)
        if (isLive(manager) && manager->m_hasDirtyEntities)
            manager->notifyDirty();
}

void EntityManager::revoke(EntityDM* wrapper)
{
    if (!wrapper)
        return;
    const auto found = m_wrappers.find(wrapper->entity());
    if (found != m_wrappers.end() && found->second == wrapper)
        m_wrappers.erase(found);
    // Without this, a new wrapper allocated at the same address would count as listed and never be
    // flushed.
    m_listedDirty.erase(wrapper);
    std::erase_if(m_dirty, [wrapper](const QPointer<EntityDM>& listed) { return listed.data() == wrapper; });
}

void EntityManager::componentsModel(std::unique_ptr<ComponentsModel> model)
{
    m_componentsModel = std::move(model);
}

EntityManager::Factory EntityManager::registerFactory(const Kr::EntityMetaType* type, Factory factory)
{
    // The lookup creates an empty entry for a new type, which is why the first registration
    // answers an empty factory.
    return std::exchange(factories()[type], std::move(factory));
}

void EntityManager::unregisterFactory(const Kr::EntityMetaType* type, Factory previous)
{
    // If B replaced A, taking B back with A as `previous` restores A; with an empty `previous` the
    // entry goes altogether.
    if (previous)
        factories()[type] = std::move(previous);
    else
        factories().erase(type);
}

// Answers a copy, so a factory being run does not depend on its registry entry staying in place.
EntityManager::Factory EntityManager::findFactory(const Kr::EntityMetaType* type)
{
    const auto found = factories().find(type);
    return found == factories().end() ? Factory() : found->second;
}

} // namespace Kv
