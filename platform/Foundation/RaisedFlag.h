#pragma once

namespace Kr {

/// Raises a flag for the length of a scope and sets it back on every way out, a throw included, so
/// that a re-entry check never outlives the call that raised it. A bracket that may be entered
/// while its flag is already up says so with `Restore`: it leaves the flag as it found it, where
/// the default lowers it.
///
///     void Command::suspend()
///     {
///         {
///             const Kr::RaisedFlag suspending(m_suspendInProgress);
///             onSuspend();
///         }
///         m_suspended = true;
///     }
///
/// The flag must outlive the guard.
class RaisedFlag {
public:
    enum class OnExit { Lower, Restore };

    explicit RaisedFlag(bool& flag, OnExit onExit = OnExit::Lower)
        : m_flag(flag)
        , m_exitValue(onExit == OnExit::Restore && flag)
    {
        m_flag = true;
    }
    ~RaisedFlag() { m_flag = m_exitValue; }
    RaisedFlag(const RaisedFlag&) = delete;
    RaisedFlag& operator=(const RaisedFlag&) = delete;

private:
    bool& m_flag;
    const bool m_exitValue;
};

} // namespace Kr
