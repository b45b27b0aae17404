#pragma once

#include "Common/Export.h"
#include "Common/Lifetime.h"
#include "datamodel/EntityDMUtils.h"

#include "Model/Documents/Entity.h"
#include "Replication/ListObject.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace Kr::DataModel {
class IRenameTarget;
}

namespace Kv {

class EntityManager;

/// The rename state that renamable wrappers show.
struct KV_API RenameState {
    QString userName;
    QString renameText;
    bool canRename = false;

    static RenameState read(const Kr::DataModel::IRenameTarget* target);
};

/// The browser's list object for one entity of the design, and an observer of that entity.
///
/// It caches what the browser shows. A change of the entity marks it dirty; after the next command
/// has ended its entity manager calls `notify`, which re-reads the caches and signals what changed.
/// When its entity leaves the design it leaves its manager and deletes itself later. Its QObject
/// parent is the data catalog it was made for, which deletes it at the latest; its destructor
/// takes it out of its manager. A wrapper whose manager has gone is detached: it calls no manager
/// and finds no related wrapper.
///
/// Each entity type has its wrapper class, made by the factory registered for the type's meta
/// type; `init` is called once after construction by whoever made it.
///
/// A slot of the wrapper's own signals may delete it, or its catalog (`Kv::Lifetime`): deleted
/// while its manager flushes it or while it is made, the wrapper leaves its manager, its entities
/// and its catalog at once, signals nothing more, and is freed when the flush or the making
/// returns.
class KV_API EntityDM : public Pw::StandardListObject, public Kr::INonTxdEntityObserver, public Lifetime {
    Q_OBJECT
    Q_PROPERTY(qulonglong entityId READ entityId CONSTANT)
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY isVisibleChanged)

public:
    static constexpr int NextIndex = 0;

    /// Every `delete` of a wrapper (its catalog's, a deferred deletion's, a slot's) goes by
    /// `Lifetime::retire`.
    void operator delete(EntityDM* wrapper, std::destroying_delete_t) { deleteByRetiring(*wrapper); }

    EntityDM(const Kr::PassiveRef<Kr::Entity>& entity, EntityManager* manager, QObject* parent);
    ~EntityDM() override;

    /// Re-reads the cached values and signals those that changed. Does nothing once the entity
    /// has gone, and signals nothing once the wrapper was deleted. Its manager calls it.
    virtual void notify();

    bool isVisible() const { return m_visible; }
    qulonglong entityId() const { return m_entityId; }
    const Kr::PassiveRef<Kr::Entity>& entity() const { return m_entity; }
    /// Null once detached: when the manager went first, or when the entity was deleted.
    EntityManager* manager() const { return m_manager; }

    bool isDirty() const { return m_dirty; }
    /// Setting the flag tells the manager, which then flushes this wrapper after the next command.
    void isDirty(bool value);

    /// The wrapper of another entity, found through this wrapper's manager; null when detached.
    EntityDM* dataModel(const Kr::PassiveRef<Kr::Entity>& entity) const;

    void onObservedEntityPostChange(Kr::StrongRef<Kr::Entity> entity, Kr::DataChange::ETransact transact,
                                    const Kr::DataChange::EChangeType& type, Kr::DataChange* change) override;
    void onObservedEntityPreDeletion(Kr::StrongRef<Kr::Entity> entity, Kr::DataChange::ETransact transact) override;

Q_SIGNALS:
    void isVisibleChanged(bool value);

protected:
    /// Names the wrapper after its most-derived class and caches the visibility.
    virtual void init();
    /// True without an entity or a visibility toggle.
    virtual bool isVisibleImp() const;

    /// The entity as T, or null when it has gone or is of another type.
    template <class T>
    T* entityAs() const
    {
        auto* target = m_entity.getTarget();
        return target && target->isSameOrDerivedFrom(T::interfaceId()) ? static_cast<T*>(target) : nullptr;
    }

    /// Stores the fresh value and, when it differs from the cached one, emits the signal with it,
    /// so that a slot reading the property already sees the new value. Nothing once the wrapper
    /// was deleted.
    template <class Wrapper, class T, class Arg>
    void refresh(T& cache, T fresh, void (Wrapper::*changed)(Arg))
    {
        if (Lifetime::destroyed() || cache == fresh)
            return;
        cache = std::move(fresh);
        (static_cast<Wrapper*>(this)->*changed)(cache);
    }

    /// Re-reads the rename trio and signals userName, renameText and canRename in that order. Each
    /// value is read after the signal of the one before, so that what a slot changes in answer
    /// (locking the rename, say) is heard in the same pass.
    template <class Wrapper>
    void refreshRename(RenameState& cache, const Kr::DataModel::IRenameTarget* target)
    {
        refresh(cache.userName, IRenameTargetDM::getUserName(target), &Wrapper::userNameChanged);
        refresh(cache.renameText, IRenameTargetDM::getRenameText(target), &Wrapper::renameTextChanged);
        refresh(cache.canRename, IRenameTargetDM::getCanRename(target), &Wrapper::canRenameChanged);
    }

    /// Puts the wrapper (null included) at a fixed child index and answers its id (empty for none).
    QByteArray setFixedChild(int index, EntityDM* wrapper);

    const std::vector<Kr::PassiveRef<Kr::Entity>>& subscriptions() const { return m_subscriptions; }
    void subscribe(const Kr::PassiveRef<Kr::Entity>& entity);
    void unsubscribe(const Kr::PassiveRef<Kr::Entity>& entity);
    void clearSubscriptions();

    /// Brings the children from `first` on (-1 means 0) in line with the wanted list.
    void updateChildren(const Pw::ModelObjectList& children, int first);
    /// When the entity is a managed group, makes the wrappers of its members the children from
    /// `first` on, in member order; members without a wrapper are left out.
    void updateManagedGroupChildren(int first);
    void addManagedGroupChildren(int first) { updateManagedGroupChildren(first); }

private:
    friend class EntityManager;
    void detach() { m_manager = nullptr; }
    bool onRetire(bool deferred) override;

    EntityManager* m_manager;
    bool m_dirty = false;
    bool m_visible = true;
    qulonglong m_entityId = 0;
    Kr::PassiveRef<Kr::Entity> m_entity;
    std::vector<Kr::PassiveRef<Kr::Entity>> m_subscriptions;
};

/// Declares the rename trio of a renamable wrapper: its readers, its three signals and its cache.
/// The properties themselves are declared with `KV_RENAME_PROPERTIES`, where the class's order
/// puts them.
#define KV_RENAMABLE_DM                                                                                                \
    Q_OBJECT                                                                                                           \
public:                                                                                                                \
    const QString& userName() const                                                                                    \
    {                                                                                                                  \
        return m_rename.userName;                                                                                      \
    }                                                                                                                  \
    const QString& renameText() const                                                                                  \
    {                                                                                                                  \
        return m_rename.renameText;                                                                                    \
    }                                                                                                                  \
    bool canRename() const                                                                                             \
    {                                                                                                                  \
        return m_rename.canRename;                                                                                     \
    }                                                                                                                  \
    Q_SIGNAL void userNameChanged(QString name);                                                                       \
    Q_SIGNAL void renameTextChanged(QString value);                                                                    \
    Q_SIGNAL void canRenameChanged(bool value);                                                                        \
                                                                                                                       \
private:                                                                                                               \
    ::Kv::RenameState m_rename;

#define KV_RENAME_PROPERTIES                                                                                           \
    Q_PROPERTY(QString userName READ userName NOTIFY userNameChanged)                                                  \
    Q_PROPERTY(QString renameText READ renameText NOTIFY renameTextChanged)                                            \
    Q_PROPERTY(bool canRename READ canRename NOTIFY canRenameChanged)

/// Declares what every wrapper class has, in its public part: the constructor, the destructor and
/// the reader of its entity as the wrapped type (null once the entity has gone).
#define KV_ENTITY_DM_BASICS(CLASS, ENTITY, ACCESSOR)                                                                   \
public:                                                                                                                \
    CLASS(const Kr::PassiveRef<Kr::Entity>& entity, EntityManager* manager, QObject* parent);                          \
    ~CLASS() override;                                                                                                 \
    ENTITY* ACCESSOR() const;

/// Declares the basics and the two overrides of a wrapper that caches values of its own.
#define KV_ENTITY_DM_MEMBERS(CLASS, ENTITY, ACCESSOR)                                                                  \
    KV_ENTITY_DM_BASICS(CLASS, ENTITY, ACCESSOR)                                                                       \
    void notify() override;                                                                                            \
                                                                                                                       \
protected:                                                                                                             \
    void init() override;

/// Defines the basics of a wrapper derived from BASE.
#define KV_DEFINE_ENTITY_DM_BASICS(CLASS, BASE, ENTITY, ACCESSOR)                                                      \
    CLASS::CLASS(const Kr::PassiveRef<Kr::Entity>& entity, EntityManager* manager, QObject* parent)                    \
        : BASE(entity, manager, parent)                                                                                \
    {                                                                                                                  \
    }                                                                                                                  \
    CLASS::~CLASS() = default;                                                                                         \
    ENTITY* CLASS::ACCESSOR() const                                                                                    \
    {                                                                                                                  \
        return entityAs<ENTITY>();                                                                                     \
    }

} // namespace Kv
