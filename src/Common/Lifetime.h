#pragma once

#include "Common/Export.h"

#include <cstdint>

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
/// goodbye in `onRetire`. Only the object's own calls keep it: what it owns and destroys on its way
/// out goes by its own calls, so that a destruction cascades as it always did. The rule is for
/// one thread, the one the object lives on.
class KV_API Lifetime {
public:
    /// Keeps the object's memory while the call runs.
    class KV_API Call {
    public:
        explicit Call(const Lifetime& object) noexcept
            : m_object(const_cast<Lifetime&>(object))
        {
            ++m_object.m_calls;
        }
        /// The outermost call frees an object that was destroyed inside it.
        ~Call()
        {
            if (--m_object.m_calls == 0 && m_object.m_destroyed && !m_object.m_freedByOwner)
                free(m_object);
        }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

        /// False once the object was destroyed: go no further on it.
        bool lives() const noexcept { return !m_object.m_destroyed; }

    private:
        Lifetime& m_object;
    };

    /// True from the `destroy` that marked the object until it is freed.
    bool destroyed() const noexcept { return m_destroyed; }

    /// Whether `object` was destroyed and is not freed yet. Reads nothing of the object, so that it
    /// also answers, with false, for an address that was freed already.
    static bool waitsToBeFreed(const Lifetime* object);

protected:
    Lifetime() = default;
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

private:
    static void free(Lifetime& object);

    std::uint32_t m_calls = 0;
    bool m_destroyed = false;
    bool m_freedByOwner = false;
};

} // namespace Kv
