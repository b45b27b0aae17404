#pragma once

// The bound on the switches that listeners of a switch keep asking for.

#include <string>

namespace Kv {

/// Listeners that answer every switch with another would keep switching for ever: the windows one
/// after the other, a window's sessions each inside the last until the stack overflows. The
/// switches of one outermost call are counted, those that listeners ask for inside it included;
/// once a hundred have been made, every further one of that call is refused, and the application
/// log says so once. A listener that switches again once, or a few times, is not touched by it.
///
///     const SwitchBound::Call call(bound);
///     if (!bound.admits())
///         return false;
///
/// A switch holds a `Call` for as long as it runs; the count begins anew once the outermost
/// returns. The bound must outlive its calls.
class SwitchBound {
public:
    /// The switches of one call that are made; those after them are refused.
    static constexpr int mostSwitches = 100;

    /// SWITCHED names what is switched, in the log's words: "window", "session".
    explicit SwitchBound(std::wstring switched);
    SwitchBound(const SwitchBound&) = delete;
    SwitchBound& operator=(const SwitchBound&) = delete;

    /// Held by each switch while it runs, a throw included.
    class Call {
    public:
        explicit Call(SwitchBound& bound);
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        SwitchBound& m_bound;
    };

    /// Counts one more switch of the call under way: false once the call has made its hundred.
    bool admits();

private:
    std::wstring m_switched;
    int m_calls = 0;
    int m_made = 0;
    bool m_refused = false;
};

} // namespace Kv
