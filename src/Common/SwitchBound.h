#pragma once

// The bound on the switches that listeners of a switch keep asking for.

#include "Common/Export.h"

namespace Kv {

/// Listeners that answer every switch with another would keep switching for ever: the windows one
/// after the other, a command manager between suspended and resumed, a window's sessions each
/// inside the last until the stack overflows. The switches of one outermost call are counted,
/// those that listeners ask for inside it included; once a hundred have been made, every further
/// one of that call is refused, and the application log says so once. A listener that switches
/// again once, or a few times, is not touched by it.
///
///     const SwitchBound::Call call(bound);
///     if (!bound.admits())
///         return false;
///
/// A switch holds a `Call` for as long as it runs; the count begins anew once the outermost
/// returns. A switch that queues what listeners ask for and makes it in a loop holds one `Call`
/// around the loop and asks `admits` before each switch. The bound must outlive its calls.
class KV_API SwitchBound {
public:
    /// The switches of one call that are made; those after them are refused.
    static constexpr int mostSwitches = 100;

    /// ASKED says in the log's words what listeners kept asking for ("Window switches asked by
    /// listeners of window switches"); the log adds that they stopped. It is not copied: a literal.
    explicit constexpr SwitchBound(const wchar_t* asked) noexcept
        : m_asked(asked)
    {
    }
    SwitchBound(const SwitchBound&) = delete;
    SwitchBound& operator=(const SwitchBound&) = delete;

    /// Held by each switch while it runs, a throw included.
    class Call {
    public:
        explicit Call(SwitchBound& bound) noexcept
            : m_bound(bound)
        {
            ++m_bound.m_calls;
        }
        ~Call()
        {
            if (--m_bound.m_calls == 0) {
                m_bound.m_made = 0;
                m_bound.m_refused = false;
            }
        }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        SwitchBound& m_bound;
    };

    /// Counts one more switch of the call under way: false once the call has made its hundred.
    bool admits()
    {
        if (m_made < mostSwitches) {
            ++m_made;
            return true;
        }
        refuse();
        return false;
    }

private:
    /// Says in the log, the first time in a call, why the switches stopped.
    void refuse();

    const wchar_t* m_asked;
    int m_calls = 0;
    int m_made = 0;
    bool m_refused = false;
};

} // namespace Kv
