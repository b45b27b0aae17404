#pragma once

#include "Foundation/FirstThrow.h"
#include "Model/Selections/Selection.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kr {

class SelectionSet;

/// What a selection set tells its owner. Every change is bracketed: change begin, then for each
/// selection before and after its addition or removal, then change end; the `sender` is the
/// object a batch was opened for, or null. A handler may change the set from inside any call; the
/// nested change joins the running bracket. Handlers must outlive the sets built on them.
class KR_PLATFORM_API ISelectionSetHandler {
public:
    virtual void onSelectionSetChangeBegin(SelectionSet* set, const Object* sender);
    virtual void onSelectionSetChangeEnd(SelectionSet* set, const Object* sender);
    virtual void onPreAddSelection(SelectionSet* set, const StrongRef<Selection>& selection);
    virtual void onPostAddSelection(SelectionSet* set, const StrongRef<Selection>& selection);
    virtual void onPreRemoveSelection(SelectionSet* set, const StrongRef<Selection>& selection);
    virtual void onPostRemoveSelection(SelectionSet* set, const StrongRef<Selection>& selection);
    /// Whether the selection may leave the set; a false answer keeps it there.
    virtual bool onMayRemoveSelection(SelectionSet* set, const StrongRef<Selection>& selection);
    virtual ~ISelectionSetHandler();
};

/// How `clear` treats the handler.
enum class SelectionSetClearMode : std::uint32_t {
    /// Each selection leaves with its notices; the may-remove query is not asked.
    Notify = 0,
    /// The set empties without a word to its handler.
    Silent = 1,
};

/// An ordered set of selections, at most one per object: adding a selection of an object the set
/// already holds keeps the held one (see `add`). Lookups and removals are hashed by target.
///
/// A set built on a handler reports every change to it (see `ISelectionSetHandler`). A copy holds
/// the same selections and no handler; assignment replaces the content without notices and keeps
/// the set's own handler. Two sets are equal when they hold selections of the same objects in the
/// same order.
class KR_PLATFORM_API SelectionSet {
public:
    explicit SelectionSet(ISelectionSetHandler* handler = nullptr);
    explicit SelectionSet(const SelectionList& selections);
    SelectionSet(const SelectionSet& other);
    SelectionSet& operator=(const SelectionSet& other);
    /// Takes the other's selections and leaves it empty; like a copy, the set keeps its own handler
    /// and tells it nothing.
    SelectionSet(SelectionSet&& other) noexcept;
    SelectionSet& operator=(SelectionSet&& other) noexcept;
    /// Empties silently: a dying set tells its handler nothing.
    ~SelectionSet();

    ISelectionSetHandler* handler() const { return m_handler; }

    /// The selections in the order they were added. Copy the list before changing the set while
    /// walking it.
    const SelectionList& selections() const;
    std::size_t size() const { return m_index.size(); }
    bool empty() const { return m_index.empty(); }

    /// Whether the set holds a selection of the same object.
    bool contains(const StrongRef<Selection>& selection) const;
    /// The held selection of the same object, or null.
    StrongRef<Selection> find(const StrongRef<Selection>& selection) const;

    /// Appends the selection; false for null or when the set already holds its object. With
    /// REPLACE an equivalent held selection gives its place to this one (removal and addition
    /// notices for the two objects, same position).
    bool add(const StrongRef<Selection>& selection, bool replace = false);
    /// Takes the selection of the same object out; false when the set holds none or the handler's
    /// may-remove query keeps it. FORCE, `clear` and batches opened with their force flag do not
    /// ask that query.
    bool remove(const StrongRef<Selection>& selection, bool force = false);
    /// Every selection leaves whatever the handler throws as another leaves, and the first throw
    /// goes on once the change ended.
    void clear(SelectionSetClearMode mode = SelectionSetClearMode::Notify);
    /// Removes, then adds, inside one change bracket, each selection whatever the handler throws
    /// out of another's change; the first throw goes on once the change ended.
    void batchChange(const SelectionList& toAdd, const SelectionList& toRemove, const Object* sender = nullptr);
    /// The same, letting go of each reference of TOADD as its selection is dealt with, while it is
    /// still at hand, rather than in a later walk over them all; TOADD ends empty.
    void batchChange(SelectionList&& toAdd, const SelectionList& toRemove, const Object* sender = nullptr);
    /// Makes CHANGE (a callable taking the selection) of each of SELECTIONS in turn, inside one
    /// change bracket, as `clear` does: each whatever the handler throws out of another's, and none
    /// once a handler has destroyed the set; the first throw goes on once the change ended. FORCE as
    /// for a batcher.
    template <class Change>
    void changeEach(SelectionList selections, bool force, const Change& change);

    /// The paths of the logical selections, joined with "+"; other selections are left out.
    std::wstring toText() const;
    /// The set of the paths of TEXT that still name objects; those that do not are skipped.
    static SelectionSet fromText(const std::wstring& text, const Object* root = nullptr);

    friend KR_PLATFORM_API bool operator==(const SelectionSet& a, const SelectionSet& b);

private:
    friend class SelectionSetChangeBatcher;
    friend class SelectionSetWatch;
    /// A target by its liveness block, which belongs to one object alone: two passive references
    /// that compare equal share it, and the held selection keeps it alive, so that no other object
    /// can be given it while the set holds the selection. An entry of the index is two words.
    using Key = const void*;
    struct KeyHash {
        std::size_t operator()(Key key) const noexcept { return std::hash<const void*>{}(key); }
    };
    static Key keyOf(const Selection& selection) { return selection.target().livenessBlock().get(); }
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    /// The slot of the held selection of the same object, or npos. Looked up afresh after every
    /// call of the handler, which may have changed the set.
    std::size_t slotOf(const Selection& selection) const;

    /// Both `batchChange`s; TOADD lets go of each reference as it is dealt with when it is not const.
    template <class Additions>
    void changeInOneBatch(Additions& toAdd, const SelectionList& toRemove, const Object* sender);
    void openBatch(const Object* sender, bool force);
    void closeBatch();
    /// Sends change begin the first time something changes in the open bracket.
    void beginChangeIfNeeded();
    bool insertAt(const StrongRef<Selection>& selection, std::size_t slot);
    void eraseSlot(std::size_t slot);
    void compact() const;
    void assignFrom(const SelectionSet& other);
    /// Makes room for COUNT more selections, growing geometrically so that many small batches stay
    /// linear.
    void reserveMore(std::size_t count);

    ISelectionSetHandler* m_handler = nullptr;
    /// Selections in order; a null slot is a removed one, squeezed out lazily so that removals
    /// stay cheap in large sets.
    mutable SelectionList m_slots;
    mutable boost::unordered_flat_map<Key, std::size_t, KeyHash> m_index;
    mutable std::size_t m_holes = 0;

    int m_batchDepth = 0;
    int m_forceDepth = 0;
    bool m_begun = false;
    const Object* m_sender = nullptr;
    /// Lets batchers and watches find out that the set died under them.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

KR_PLATFORM_API bool operator==(const SelectionSet& a, const SelectionSet& b);

/// A set that its watcher keeps using across code that may destroy it (a filter, a morpher, a
/// handler or a listener of the set's owner): the watch reads null from the moment the set is
/// destroyed, also once another set is made at its address. It keeps nothing alive.
class SelectionSetWatch {
public:
    SelectionSetWatch() = default;
    /// A null set reads null.
    explicit SelectionSetWatch(SelectionSet* set)
        : m_set(set)
        , m_alive(set ? set->m_alive : nullptr)
    {
    }

    /// The set, or null once it was destroyed.
    SelectionSet* get() const { return m_alive && *m_alive ? m_set : nullptr; }
    SelectionSet* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    SelectionSet* m_set = nullptr;
    std::shared_ptr<const bool> m_alive;
};

/// A scope that makes the changes of a set between its construction and its end one change: one
/// change begin before the first of them and one change end at the end, and no notices at all
/// when nothing changed. Batchers nest; the outermost sender is the one reported. With FORCE,
/// removals inside the scope are not put to the handler's may-remove query.
///
/// A handler's throw out of the change end comes out of `end`, which the set's own changes call
/// before they return; a scope left without `end` (a throw on its way, or a client's scope) still
/// sends the change end there, but what the handler throws then goes no further.
class KR_PLATFORM_API SelectionSetChangeBatcher {
public:
    /// A null set makes a scope that does nothing.
    SelectionSetChangeBatcher(SelectionSet* set, bool force = false, const Object* sender = nullptr);
    SelectionSetChangeBatcher(SelectionSet& set, bool force = false, const Object* sender = nullptr)
        : SelectionSetChangeBatcher(&set, force, sender)
    {
    }
    ~SelectionSetChangeBatcher();
    SelectionSetChangeBatcher(const SelectionSetChangeBatcher&) = delete;
    SelectionSetChangeBatcher& operator=(const SelectionSetChangeBatcher&) = delete;

    /// Whether the batch still stands: false once it was ended or a handler has destroyed the set.
    /// Callers ask it before each further change.
    bool continueBatching() const { return bool(m_set); }
    /// Ends the scope now: the change end, when this is the outermost batch and something changed,
    /// and what the handler throws out of it goes on to the caller. The scope's end does nothing
    /// more then.
    void end();
    /// The same, keeping what the handler throws in THROWN, whose first throw then goes on.
    void end(FirstThrow& thrown)
    {
        thrown.run([this] { end(); });
        thrown.rethrow();
    }

    /// The walk of a change of several selections: CHANGE (a callable taking the selection) is made
    /// of each of SELECTIONS in turn while the batch stands, whatever the handler throws out of
    /// another's; THROWN keeps the first throw. The list is the caller's, which no handler shifts.
    template <class Selections, class Change>
    void changeEach(Selections& selections, FirstThrow& thrown, const Change& change) const
    {
        for (auto& selection : selections) {
            if (!continueBatching())
                return;
            thrown.run([&change, &selection] { change(selection); });
        }
    }

private:
    SelectionSetWatch m_set;
    bool m_force;
};

template <class Change>
void SelectionSet::changeEach(SelectionList selections, bool force, const Change& change)
{
    SelectionSetChangeBatcher batch(*this, force);
    FirstThrow thrown;
    batch.changeEach(selections, thrown, change);
    batch.end(thrown);
}

} // namespace Kr
