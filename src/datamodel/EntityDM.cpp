/*
 * Ties a browser list object to one design entity and carries it through change, flush and
 * deletion. Entity changes arrive as observer calls that set the dirty flag and tell the manager;
 * the manager later calls `notify`, which re-reads the cached values. The wrapper observes its own
 * entity from construction, and others through `subscribe`, which are tracked in a separate list.
 * Deletion can start from the entity, the catalog or a slot, and each path must leave the manager
 * and stop observing.
 */
#include "datamodel/EntityDM.h"

#include "datamodel/EntityDMUtils.h"
#include "datamodel/EntityManager.h"

#include "Model/Design/DesignEntity.h"

#include <QMetaObject>

#include <algorithm>

namespace Kv {

RenameState RenameState::read(const Kr::DataModel::IRenameTarget* target)
{
    // The order matches the fields of `RenameState`, which is filled as an aggregate.
    return {IRenameTargetDM::getUserName(target), IRenameTargetDM::getRenameText(target),
            IRenameTargetDM::getCanRename(target)};
}

EntityDM::EntityDM(const Kr::PassiveRef<Kr::Entity>& entity, EntityManager* manager, QObject* parent)
    : Pw::StandardListObject(parent)
    , m_manager(manager)
    , m_entity(entity)
{
    setPreserveChildIndices(true);
    if (auto* target = m_entity.getTarget()) {
        target->subscribe(this);
        // Cached so that the id can still be read after the entity has gone; it stays 0 when there
        // was no entity to begin with.
        m_entityId = target->id();
    }
}

EntityDM::~EntityDM()
{
    // Null when the manager went first or has already revoked this wrapper, which keeps the
    // revocation from happening twice.
    if (m_manager)
        m_manager->revoke(this);
    if (auto* target = m_entity.getTarget())
        target->unsubscribe(this);
    // The list holds only the extra entities; the wrapper's own entity was never put in it and is
    // therefore unsubscribed separately above.
    clearSubscriptions();
}

bool EntityDM::onRetire(bool deferred)
{
    // Freed later: nothing may find the wrapper meanwhile, and its catalog, its manager and its
    // entity may go first.
    if (deferred) {
        // Cleared before the call, so the destructor that runs later finds no manager to call.
        if (auto* manager = std::exchange(m_manager, nullptr))
            manager->revoke(this);
        if (auto* target = m_entity.getTarget())
            target->unsubscribe(this);
        clearSubscriptions();
        blockSignals(true);
        // Without a parent, the catalog no longer deletes this object among its children while the
        // deferred freeing is pending.
        setParent(nullptr);
    }
    return true;
}

void EntityDM::init()
{
    // Done here and not in the constructor, where virtual calls such as `metaObject` would still
    // answer for the base class.
    setObjectName(QString::fromLatin1(metaObject()->className()));
    if (m_entity.getTarget())
        m_visible = isVisibleImp();
}

bool EntityDM::isVisibleImp() const
{
    auto* target = m_entity.getTarget();
    const auto* toggle = target ? target->query<Kr::CommonData::IVisibilityToggle>() : nullptr;
    return toggle ? IVisibilityToggleDM::getIsVisible(toggle) : true;
}

void EntityDM::notify()
{
    if (!m_entity.getTarget())
        return;
    refresh(m_visible, isVisibleImp(), &EntityDM::isVisibleChanged);
}

void EntityDM::isDirty(bool value)
{
    m_dirty = value;
    // Clearing the flag only stores it; the manager hears of it only when the flag is set.
    if (value && m_manager)
        m_manager->entityDirtied(this);
}

EntityDM* EntityDM::dataModel(const Kr::PassiveRef<Kr::Entity>& entity) const
{
    return m_manager ? m_manager->dataModel(entity) : nullptr;
}

void EntityDM::onObservedEntityPostChange(Kr::StrongRef<Kr::Entity>, Kr::DataChange::ETransact,
                                          const Kr::DataChange::EChangeType&, Kr::DataChange*)
{
    // Undo and redo reach observers only as replays of the changes; they change what the browser
    // shows as much as the changes themselves did, so they mark the wrapper dirty too.
    isDirty(true);
}

void EntityDM::onObservedEntityPreDeletion(Kr::StrongRef<Kr::Entity> entity, Kr::DataChange::ETransact)
{
    if (entity && Kr::PassiveRef<Kr::Entity>(entity.get()) == m_entity) {
        // Revoked, the wrapper has no business with its manager any more, and the manager may go
        // before the deferred deletion runs.
        if (auto* manager = std::exchange(m_manager, nullptr))
            manager->revoke(this);
        // From here on the wrapper is inert: with `m_entity` emptied, a late `notify` returns at
        // once. `deleteLater` is used because the entity is still in the middle of calling this
        // observer.
        entity->unsubscribe(this);
        m_entity = Kr::PassiveRef<Kr::Entity>();
        deleteLater();
        return;
    }
    // Another observed entity is going: only its subscription is dropped, and the wrapper lives
    // on.
    unsubscribe(Kr::PassiveRef<Kr::Entity>(entity.get()));
}

void EntityDM::subscribe(const Kr::PassiveRef<Kr::Entity>& entity)
{
    auto* target = entity.getTarget();
    // A duplicate is ignored, so a single `unsubscribe` is enough however often an entity was
    // added.
    if (!target || std::find(m_subscriptions.begin(), m_subscriptions.end(), entity) != m_subscriptions.end())
        return;
    target->subscribe(this);
    m_subscriptions.push_back(entity);
}

void EntityDM::unsubscribe(const Kr::PassiveRef<Kr::Entity>& entity)
{
    // The entry is removed even when the entity has already gone and there is nothing left to
    // unsubscribe from.
    std::erase(m_subscriptions, entity);
    if (auto* target = entity.getTarget())
        target->unsubscribe(this);
}

void EntityDM::clearSubscriptions()
{
    // The list is emptied before the loop runs over the old contents, so a call back into this
    // object can't change what is being iterated.
    for (const auto& entity : std::exchange(m_subscriptions, {}))
        if (auto* target = entity.getTarget())
            target->unsubscribe(this);
}

QByteArray EntityDM::setFixedChild(int index, EntityDM* wrapper)
{
    setChild(index, wrapper);
    return wrapper ? wrapper->id() : QByteArray();
}

void EntityDM::updateChildren(const Pw::ModelObjectList& children, int first)
{
    if (!Lifetime::destroyed())
        EntityDMUtils::updateChildren(this, children, first);
}

void EntityDM::updateManagedGroupChildren(int first)
{
    auto* target = m_entity.getTarget();
    // The interface check comes first because `static_cast` itself verifies nothing.
    const auto* group = target && target->isSameOrDerivedFrom(Kr::Managed::ManagedGroupEntity::interfaceId())
                          ? static_cast<const Kr::Managed::ManagedGroupEntity*>(target)
                          : nullptr;
    if (!group)
        return;
    Pw::ModelObjectList wanted;
    const auto add = [&](Kr::Entity* member) {
        if (auto* wrapper = member ? dataModel(Kr::PassiveRef<Kr::Entity>(member)) : nullptr)
            wanted.push_back(wrapper);
    };
    const auto* custom = group->query<Kr::Managed::ICustomGroupParent>();
    // Custom members replace the plain children when there are any. With two custom members and
    // five children, the two are listed; with no custom members, the five are.
    if (custom && custom->memberCount() != 0) {
        for (int i = 0; i < custom->memberCount(); ++i)
            add(Kr::queryInterface<Kr::Entity>(custom->member(i)));
    } else {
        for (int i = 0; i < group->children(); ++i)
            add(group->child(i));
    }
    // Left-out members leave no gap: of three members whose second has no wrapper, the first and
    // third become children 0 and 1 when `first` is -1.
    EntityDMUtils::updateChildren(this, wanted, first);
}

} // namespace Kv
