#pragma once

#include "Common/Export.h"

#include <cstdint>
#include <new>
#include <vector>

namespace Kv {

/// The one rule by which an object that tells listeners survives a listener that destroys it.
///
/// Each of the object's own calls that may reach a listener runs inside a `Call`. A `destroy` made
/// while such a call is open marks the object at once: it says goodbye (its pre-delete notices),
/// answers `destroyed()` from then on, and tells and changes nothing more. Its memory is freed when
/// its outermost open call returns, so that whatever was running on it runs out over live memory.
/// With no call of its own open, a `destroy` frees the object before it returns.
///
///     void Example::changed()
///     {
///         const Lifetime::Call call(*this);
///         m_changedNotification->notify(true); // a listener may destroy this
///         if (!call.lives())
///             return;                           // freed once the outermost call returns
///         onChanged();
///     }
///
/// A class opts in by deriving from `Lifetime`, routing its `destroy` through `retire` and saying
/// goodbye in `onRetire`; a class whose owners free it with `delete` routes that through a
/// destroying `operator delete` (`deleteByRetiring`). Only the object's own calls keep it: what it owns and destroys on
/// its way out goes by its own calls, so that a destruction cascades as it always did. The rule is for one thread, the
/// one the object lives on.
///
/// Every road of a retired object ends in its freeing, and there, once the goodbye is said and before
/// the first destructor runs, `onFreeing` lets go of what must find the object whole: a notifier lets
/// its companions go, so that each finds the object of its most derived class, whatever class a
/// client derives. The order is the goodbye, then the companions, then the destructors.
///
/// Code that goes on with an object that may be null, across a step that may reach a listener, keeps
/// it by a `MaybeCall`: a `Call` when there is an object, nothing when there is none.
///
/// That is the rule's first half, an object's own calls. Its second half is a `Walk`: code that
/// tells many objects in turn (a set its inputs, a parent its children, a command's end, a task)
/// survives what each telling does, whoever the listener destroys.
class KV_API Lifetime {
public:
    template <class T>
    class Walk;

    /// Keeps the object's memory while the call runs.
    class KV_API Call {
    public:
        explicit Call(const Lifetime& object) noexcept
            : m_object(const_cast<Lifetime&>(object))
        {
            hold(m_object);
        }
        /// The outermost call frees an object that was destroyed inside it.
        ~Call() { release(m_object); }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

        /// False once the object was destroyed: go no further on it.
        bool lives() const noexcept { return !m_object.m_destroyed; }

    private:
        Lifetime& m_object;
    };

    /// A `Call` of an object that may be null, for as long as it stands or until `reset`.
    ///
    ///     const Lifetime::MaybeCall command(commandOrNull);
    ///     tellListeners();                  // a listener may destroy the command
    ///     if (command.destroyed())
    ///         return;
    class KV_API MaybeCall {
    public:
        explicit MaybeCall(const Lifetime* object) noexcept
            : m_object(object)
        {
            if (m_object)
                hold(*m_object);
        }
        ~MaybeCall() { reset(); }
        MaybeCall(const MaybeCall&) = delete;
        MaybeCall& operator=(const MaybeCall&) = delete;

        /// True while there is an object and it was not destroyed.
        bool lives() const noexcept { return m_object && !m_object->m_destroyed; }
        /// True once the object kept was destroyed: go no further on it. False when there is none.
        bool destroyed() const noexcept { return m_object && m_object->m_destroyed; }
        /// Lets the object go before the scope ends; an object destroyed meanwhile may be freed here.
        void reset()
        {
            const Lifetime* object = m_object;
            m_object = nullptr;
            if (object)
                release(*object);
        }

    private:
        const Lifetime* m_object;
    };

    /// True from the `destroy` that marked the object until it is freed.
    bool destroyed() const noexcept { return m_destroyed; }

    /// Whether `object` was destroyed and is not freed yet. Reads nothing of the object, so that it
    /// also answers, with false, for an address that was freed already.
    static bool waitsToBeFreed(const Lifetime* object);

protected:
    Lifetime() = default;
    /// Tags the constructor of an object kept from its start, as if one of its calls were open,
    /// until its maker lets go (`letGoOfMaking`): a companion told inside a derived constructor that
    /// something the object owns was made may destroy it, and the object must outlive that
    /// constructor. A constructor that throws frees the memory as it unwinds, whatever the count.
    struct KeptWhileMade {};
    explicit Lifetime(KeptWhileMade) noexcept
        : m_calls(1)
    {
    }
    /// A copy is another object, destroyed by nobody yet.
    Lifetime(const Lifetime&) noexcept {}
    Lifetime& operator=(const Lifetime&) noexcept { return *this; }
    virtual ~Lifetime();

    /// The one road of a class's `destroy`. The first call marks the object, runs `onRetire`
    /// inside a call and frees the object when that call is the outermost; a later call does
    /// nothing, so that a listener of the goodbye who destroys the object again makes nobody hear
    /// it twice.
    void retire();
    /// Says goodbye. `deferred` when another call of the object is still open, so that it will be
    /// freed later: a class whose destructor tells others that it leaves (its pre-delete event,
    /// leaving its holders, destroying what it owns) does that here and then, since nothing may
    /// find it any more and what it refers to may go first. Answers false when another owner
    /// deletes the object later (a collector), true to have it freed when its calls have returned.
    virtual bool onRetire(bool deferred) = 0;
    /// For the owner that took the freeing over (`onRetire` answered false): frees the object now,
    /// or, while one of its calls is still open, as the outermost returns, so that no owner frees
    /// what a caller still runs on.
    void freeWhenCallsReturn();
    /// The body of the destroying `operator delete` of a class whose owners free it with `delete`
    /// (a client's `std::unique_ptr`, a Qt parent, a deferred deletion), so that a `delete` is a
    /// `retire`: inside one of the object's calls it marks the object and leaves the freeing to the
    /// outermost call's end. The freeing itself comes back here and destroys and frees the whole
    /// object; a `delete` made while its destructor runs does nothing, so that it is freed once. An
    /// object destroyed without `delete` (a member, a local) is not concerned.
    ///
    ///     void operator delete(Example* example, std::destroying_delete_t) { deleteByRetiring(*example); }
    static void deleteByRetiring(Lifetime& object);
    /// Lets go of the keep that a `KeptWhileMade` constructor took; once. An object destroyed
    /// meanwhile is freed here, unless one of its calls is still open.
    void letGoOfMaking() { release(*this); }
    /// Runs once as the object is freed, whichever road brought it there (`retire`,
    /// `freeWhenCallsReturn`, `deleteByRetiring`): after `onRetire` and before the first destructor,
    /// while the object is whole, of its most derived class, and marked destroyed. A notifier root
    /// lets its companions go here, after the destroying notice where its class tells one
    /// (`ScNotifier::releaseCompanions`). A `destroy` or `delete` of the object made meanwhile does
    /// nothing. An object destroyed without being freed so (a member, a local, a direct destructor
    /// call) never runs it: its own destructor does what it must.
    virtual void onFreeing() noexcept {}

private:
    static void hold(const Lifetime& object) noexcept { ++const_cast<Lifetime&>(object).m_calls; }
    /// Closes a call or a walk's keep: the last one frees an object destroyed meanwhile.
    static void release(const Lifetime& object)
    {
        auto& kept = const_cast<Lifetime&>(object);
        if (--kept.m_calls == 0 && kept.m_destroyed && !kept.m_freedByOwner)
            free(kept);
    }
    static void free(Lifetime& object);

    std::uint32_t m_calls = 0;
    bool m_destroyed = false;
    bool m_freedByOwner = false;
    /// Set as the object is freed, so that a destroying `operator delete` frees it then, and cleared
    /// as its destructor begins.
    bool m_freeing = false;
};

/// The rule's second half: a walk that tells many objects in turn, each of which may reach a
/// listener that destroys it, another object of the walk, or the walker itself.
///
/// The walk keeps every object it will tell from the moment it takes it (as if a call of the object
/// were open) until the walk ends, so that nothing it holds is freed under it: an object destroyed
/// on the way is marked, skipped when its turn comes, and freed as the walk ends. It steps through
/// its own list, which no listener can shift, and stops as soon as the walker (the set, the parent,
/// the command) was destroyed, keeping the walker's memory till then too.
///
///     void Example::begin()
///     {
///         Lifetime::Walk<Child> walk(*this);
///         for (Child* child : m_children)
///             walk.keep(child);
///         walk.tell([](Child* child) { child->begin(); }); // a listener may destroy any of them
///     }
///
/// A walk belongs to the thread of the objects it tells, and lives on its caller's stack.
template <class T>
class Lifetime::Walk {
public:
    /// A walk that nothing stops but its end.
    Walk() = default;
    /// A walk that stops once `walker` is destroyed.
    explicit Walk(const Lifetime& walker)
        : m_walker(&walker)
    {
        hold(walker);
    }
    ~Walk()
    {
        for (T* object : m_objects)
            release(*object);
        if (m_walker)
            release(*m_walker);
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    void reserve(std::size_t count) { m_objects.reserve(count); }
    /// Keeps OBJECT until the walk ends, to be told in the order kept; null is left out. An object
    /// kept twice is told twice, unless the telling leaves it alone the second time.
    void keep(T* object)
    {
        if (!object)
            return;
        m_objects.push_back(object);
        hold(*object);
    }
    /// Tells every kept object that is not destroyed, in order, and stops when the walker was
    /// destroyed. Answers whether the walker still lives (true for a walk without one).
    template <class Tell>
    bool tell(Tell&& tell) const
    {
        for (T* object : m_objects) {
            if (!walkerLives())
                return false;
            if (!static_cast<const Lifetime&>(*object).destroyed())
                tell(object);
        }
        return walkerLives();
    }
    bool walkerLives() const noexcept { return !m_walker || !m_walker->destroyed(); }
    const std::vector<T*>& objects() const noexcept { return m_objects; }

private:
    const Lifetime* m_walker = nullptr;
    std::vector<T*> m_objects;
};

} // namespace Kv
