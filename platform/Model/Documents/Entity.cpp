#include "Model/Documents/Entity.h"

#include "Foundation/AppLog.h"

#include "Model/Documents/Document.h"
#include "Model/Transactions/Transaction.h"
#include "Services/EntityEvents.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace Kr {

const EntityMetaType* EntityMetaType::find(const std::string& name)
{
    static std::mutex mutex;
    static std::unordered_map<std::string, std::unique_ptr<EntityMetaType>> types;
    std::lock_guard lock(mutex);
    auto& type = types[name];
    if (!type)
        type = std::make_unique<EntityMetaType>(name);
    return type.get();
}

const EntityMetaType* EntityMetaType::define(const std::string& name, Maker maker)
{
    auto* type = const_cast<EntityMetaType*>(find(name));
    type->m_maker = maker;
    return type;
}

IEntityObserver::IEntityObserver() = default;

IEntityObserver::IEntityObserver(const IEntityObserver& other)
    : Object(other)
    , m_observed(other.m_observed)
{
}

IEntityObserver& IEntityObserver::operator=(const IEntityObserver& other)
{
    // The entities that list this observer are the ones it leaves as it dies: taking over the
    // other's list would leave them listing it once it is gone.
    Object::operator=(other);
    return *this;
}

IEntityObserver::~IEntityObserver()
{
    for (const auto& entity : std::vector(m_observed))
        if (auto* target = entity.get())
            target->unsubscribe(this);
}

void IEntityObserver::onObservedEntityPreChange(StrongRef<Entity>, DataChange::ETransact,
                                                const DataChange::EChangeType&, DataChange*)
{
}

void IEntityObserver::onObservedEntityPostChange(StrongRef<Entity>, DataChange::ETransact,
                                                 const DataChange::EChangeType&, DataChange*)
{
}

void IEntityObserver::onObservedEntityPreDeletion(StrongRef<Entity>, DataChange::ETransact) {}

Entity::Entity(Segment* segment, const EntityMetaType* metaType, unsigned id, Entity* parent)
    : m_segment(segment)
    , m_metaType(metaType)
    , m_id(id)
    , m_parent(parent)
{
    // Made now rather than on first use, so that it holds the entity's mark from the start.
    liveness();
}

void Entity::setAlive(bool alive)
{
    m_alive = alive;
    liveness()->inUse = alive;
}

Entity::~Entity()
{
    for (auto* observer : m_observers)
        std::erase(observer->m_observed, PassiveRef<Entity>(this));
}

Asset* Entity::asset() const
{
    return m_segment ? m_segment->asset() : nullptr;
}

void Entity::setValue(const std::string& name, EntityValue value, DataChange::EChangeType type)
{
    if (!m_alive) {
        KR_BUG_ALERT("A deleted entity cannot change");
        return;
    }
    auto before = this->value(name);
    if (before == value)
        return;
    Change change = Change::modification(this, name, std::move(before), std::move(value), type);
    TransactionMgr::record(asset(), std::move(change));
}

EntityValue Entity::value(const std::string& name) const
{
    auto found = m_values.find(name);
    return found == m_values.end() ? EntityValue{} : found->second;
}

void Entity::assign(const std::string& name, const EntityValue& value, DataChange::EChangeType type,
                    DataChange::ETransact transact, const bool* takenBack)
{
    // NAME and VALUE are the change's own, which an abort taken back frees with its transaction.
    const auto goneBack = [takenBack] { return takenBack && *takenBack; };
    StrongRef<Entity> keep(this);
    EntityChangeEvent event(this, transact, type);
    FirstThrow thrown;
    tell(Phase::Pre, transact, thrown, [&] { notify(Phase::Pre, type, transact, takenBack); });
    if (!goneBack())
        tell(Phase::Pre, transact, thrown, [&] { EntityEventSource::get().firePreChange(&event); });
    if (!goneBack()) {
        if (std::holds_alternative<std::monostate>(value))
            m_values.erase(name);
        else
            m_values[name] = value;
        thrown.run([&] { notify(Phase::Post, type, transact, takenBack); });
        if (!goneBack())
            thrown.run([&] { EntityEventSource::get().fireEntityChanged(&event); });
    }
    thrown.rethrow();
}

void Entity::subscribe(IEntityObserver* observer)
{
    if (!observer || hasEntityObserver(observer))
        return;
    m_observers.push_back(observer);
    observer->m_observed.emplace_back(this);
}

void Entity::unsubscribe(IEntityObserver* observer)
{
    if (!observer)
        return;
    std::erase(m_observers, observer);
    std::erase(observer->m_observed, PassiveRef<Entity>(this));
}

bool Entity::hasEntityObserver(const IEntityObserver* observer) const
{
    return std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end();
}

void Entity::notify(Phase phase, DataChange::EChangeType type, DataChange::ETransact transact, const bool* takenBack)
{
    // Observers may leave, come back or subscribe others while we call them: walk a snapshot, skip
    // whoever has left meanwhile, and call nobody twice. One listed at an address of the snapshot
    // but made since came in the place of the one that left; a listed observer lives, as it leaves
    // its entities when it dies.
    const auto snapshot = m_observers;
    const std::uint64_t made = MadeCount<IEntityObserver>::now();
    std::vector<IEntityObserver*> called;
    DataChange change(this, type, transact);
    FirstThrow thrown;
    for (auto* observer : snapshot) {
        if (takenBack && *takenBack)
            break;
        if (!hasEntityObserver(observer) || observer->m_made.count() > made
            || std::find(called.begin(), called.end(), observer) != called.end())
            continue;
        called.push_back(observer);
        StrongRef<Entity> self(this);
        tell(phase, transact, thrown, [&] {
            switch (phase) {
            case Phase::Pre: observer->onObservedEntityPreChange(self, transact, type, &change); break;
            case Phase::Post: observer->onObservedEntityPostChange(self, transact, type, &change); break;
            case Phase::Deletion: observer->onObservedEntityPreDeletion(self, transact); break;
            }
        });
    }
    thrown.rethrow();
}

} // namespace Kr
