#pragma once

#include "Foundation/FirstThrow.h"
#include "Foundation/MadeCount.h"
#include "Foundation/RefCounted.h"
#include "Model/DataChange.h"

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace Kr {

class Asset;
class Entity;
class Segment;

/// The type of an entity: a name that is fixed for the life of the process. Meta types are
/// interned, so two lookups of one name give the same pointer.
class KR_PLATFORM_API EntityMetaType {
public:
    /// Makes the entity of a type in its asset; null makes a plain entity.
    using Maker = Entity* (*)(Segment* segment, const EntityMetaType* type, unsigned id, Entity* parent);

    /// The type of that name; a name not met before makes a new type, with no maker of its own,
    /// so that a misspelt name gives a type of its own rather than null.
    static const EntityMetaType* find(const std::string& name);
    /// The type of that name, made by `maker` from now on.
    static const EntityMetaType* define(const std::string& name, Maker maker);
    const std::string& name() const { return m_name; }
    Maker maker() const { return m_maker; }

    explicit EntityMetaType(std::string name)
        : m_name(std::move(name))
    {
    }

private:
    std::string m_name;
    Maker m_maker = nullptr;
};

/// A value stored on an entity. The empty alternative means "no such value".
using EntityValue = std::variant<std::monostate, bool, long long, double, std::wstring>;

/// Hears the changes of the entities it subscribes to. Every call hands a strong reference, so the
/// entity still resolves during the call, also for a deletion. An observer may unsubscribe or
/// subscribe again from inside a call. An observer leaves every entity when it is destroyed. An
/// observer made during a notification, also at the address of one that left, hears nothing of it,
/// only of the notifications begun since; a copy is another observer. A throw out of a call before
/// a change done for the first time, or before a deletion that an undo or a redo brings, refuses the
/// change: the observers after it hear nothing of it, and the throw goes on. Of a change made, and
/// of any other that an undo, a redo or an abort replays, every observer is told whatever another
/// throws, and the first throw goes on once the change was told; of a document's close, it goes no
/// further.
class KR_PLATFORM_API IEntityObserver : public Object {
    KR_INTERFACE(Kr::IEntityObserver, Object)

public:
    IEntityObserver();
    IEntityObserver(const IEntityObserver& other);
    /// Stays the observer it was, subscribed to the entities it was subscribed to.
    IEntityObserver& operator=(const IEntityObserver& other);
    ~IEntityObserver() override;

    virtual void onObservedEntityPreChange(StrongRef<Entity> entity, DataChange::ETransact transact,
                                           const DataChange::EChangeType& type, DataChange* change);
    virtual void onObservedEntityPostChange(StrongRef<Entity> entity, DataChange::ETransact transact,
                                            const DataChange::EChangeType& type, DataChange* change);
    /// The entity leaves the design: deleted, or its creation aborted or undone.
    virtual void onObservedEntityPreDeletion(StrongRef<Entity> entity, DataChange::ETransact transact);
    virtual bool isTransactedObserver() const { return true; }

private:
    friend class Entity;
    std::vector<PassiveRef<Entity>> m_observed;
    /// A notification that began once fewer observers were made began before it came.
    MadeCount<IEntityObserver> m_made;
};

/// An observer that is told of changes as they happen, also inside transactions that may still be
/// aborted; the transact bits say which.
class KR_PLATFORM_API INonTxdEntityObserver : public IEntityObserver {
    KR_INTERFACE(Kr::INonTxdEntityObserver, IEntityObserver)

public:
    bool isTransactedObserver() const override { return false; }
};

/// A part of an asset that holds entities. Owned by its asset.
class KR_PLATFORM_API Segment : public Object {
    KR_INTERFACE(Kr::Segment, Object)

public:
    explicit Segment(Asset* asset)
        : m_asset(asset)
    {
    }
    Asset* asset() const { return m_asset; }

private:
    Asset* m_asset;
};

/// An object of the design. Made and deleted through its asset, inside the document's current
/// transaction, so that aborting or undoing brings its existence and its values back. A deleted
/// entity stays a live object while the transactions that may restore it hold it.
class KR_PLATFORM_API Entity : public RefCounted {
    KR_INTERFACE(Kr::Entity, RefCounted)

public:
    const EntityMetaType* metaType() const { return m_metaType; }
    /// Unique within the asset and given in order of creation, so that the same design built again
    /// gives its entities the same ids.
    unsigned id() const { return m_id; }
    /// The entity this one belongs to, or null for a top-level entity.
    Entity* parent() const { return m_parent.get(); }
    Segment* segment() const { return m_segment; }
    Asset* asset() const;
    /// False once the entity has been deleted from the design (or its creation undone).
    bool isAlive() const { return m_alive; }
    /// The live entities whose parent this is, in order of id.
    const std::vector<Entity*>& liveChildren() const { return m_children; }

    /// Records the change in the document's current transaction and tells the observers.
    void setValue(const std::string& name, EntityValue value, DataChange::EChangeType type = DataChange::eValue);
    /// The stored value, or the empty alternative.
    EntityValue value(const std::string& name) const;
    const std::map<std::string, EntityValue>& values() const { return m_values; }
    /// The stored value of type T, or null.
    template <class T>
    const T* _getValue(const std::string& name) const
    {
        auto found = m_values.find(name);
        return found == m_values.end() ? nullptr : std::get_if<T>(&found->second);
    }

    /// Subscribing twice keeps one subscription.
    void subscribe(IEntityObserver* observer);
    void unsubscribe(IEntityObserver* observer);
    bool hasEntityObserver(const IEntityObserver* observer) const;

protected:
    Entity(Segment* segment, const EntityMetaType* metaType, unsigned id, Entity* parent);
    /// Whether the observers hear, as a structure change, that a child was made or deleted (and
    /// that either was undone or redone). Off: most entities do not list their children.
    virtual bool announcesChildren() const { return false; }
    ~Entity() override;

private:
    friend class Asset;
    friend class Change;

    /// A change being done passes `takenBack`, which turns true once an abort that an observer
    /// asks for takes the change back: the change then goes no further, nor tells anyone more.
    void assign(const std::string& name, const EntityValue& value, DataChange::EChangeType type,
                DataChange::ETransact transact, const bool* takenBack = nullptr);
    /// Marks the entity in or out of the design, here and in its liveness block, which a check of
    /// a path reads in place of the entity.
    void setAlive(bool alive);
    enum class Phase { Pre, Post, Deletion };
    /// Tells every observer, but where a throw refuses the change: the first throw goes on once
    /// each was told.
    void notify(Phase phase, DataChange::EChangeType type, DataChange::ETransact transact,
                const bool* takenBack = nullptr);
    /// Runs TELL, which tells client code what PHASE of a change comes: where a throw refuses the
    /// change, it goes on at once, and a change done for the first time is marked refused; elsewhere
    /// THROWN keeps it, and the change goes on.
    template <class Tell>
    void tell(Phase phase, DataChange::ETransact transact, FirstThrow& thrown, const Tell& tell)
    {
        if (!refuses(phase, transact)) {
            thrown.run(tell);
            return;
        }
        try {
            tell();
        } catch (...) {
            m_refused = m_refused || transact == DataChange::eDo;
            throw;
        }
    }
    /// Whether a throw out of PHASE refuses the change: before a value set or a deletion done for the
    /// first time, and before a deletion that an undo or a redo brings. A change made, a value that a
    /// replay puts back and an entity that an abort or a close takes out nobody may refuse.
    static bool refuses(Phase phase, DataChange::ETransact transact)
    {
        switch (phase) {
        case Phase::Pre: return transact == DataChange::eDo;
        case Phase::Deletion:
            return DataChange::test(transact, DataChange::eDo | DataChange::eUndo | DataChange::eRedo);
        case Phase::Post: break;
        }
        return false;
    }

    Segment* m_segment;
    const EntityMetaType* m_metaType;
    unsigned m_id;
    /// Beside the kind and the id, in the object's first cache line: a filter that reads them reads
    /// nothing else of the entity. Its liveness block holds the same mark, written with it.
    bool m_alive = true;
    /// While its observers hear of its deletion: an entity on its way out is not deleted again.
    bool m_leaving = false;
    /// While its deletion walks its children: no child is made below it meanwhile.
    bool m_walkedForDeletion = false;
    /// Raised as the deletion being done is taken back, for the call that asked for it to answer.
    bool m_deletionTakenBack = false;
    /// Raised as an observer refuses the change being done, for its record to forget it.
    bool m_refused = false;
    PassiveRef<Entity> m_parent;
    std::map<std::string, EntityValue> m_values;
    std::vector<IEntityObserver*> m_observers;
    std::vector<Entity*> m_children;
};

} // namespace Kr
