#pragma once

#include "Foundation/Events/EventFilter.h"
#include "Foundation/Object.h"

#include <string>

namespace Kr {

/// Base of every event: a small value that a source hands to its sites' handlers. Events are
/// copyable; a copy of the event's own class travels when delivery must wait for the
/// user-interface thread.
class KR_PLATFORM_API Event : public Object {
    KR_INTERFACE(Kr::Event, Object)

public:
    /// Where in a change the event stands: a single notification, or before or after the change.
    enum ETiming { Default = 0, Before = 1, After = 2 };

    explicit Event(ETiming timing = Default, bool immediateFiringOnNonUIThread = false)
        : m_timing(timing)
        , m_immediateFiringOnNonUIThread(immediateFiringOnNonUIThread)
    {
    }
    Event(const Event&) = default;
    Event& operator=(const Event&) = default;
    ~Event() override;

    ETiming timing() const { return m_timing; }
    void setTiming(ETiming timing) { m_timing = timing; }
    /// Whether the event may reach its sites at once on a thread other than the user-interface
    /// thread, instead of being queued for it.
    bool immediateFiringOnNonUIThread() const { return m_immediateFiringOnNonUIThread; }

    /// A queued copy that is no longer valid when its turn comes is dropped. Valid by default.
    virtual bool isValid() const;
    virtual std::wstring onToString() const;
    /// The object or window the event is about, which selects the filtered subscriptions that
    /// receive it; the null filter reaches only the subscriptions without one.
    virtual EventFilter onFilter() const;
    /// The transcript line that the event stands for; empty (the default) when it has none.
    virtual std::wstring onCreateTranscriptEntry() const;

private:
    ETiming m_timing;
    bool m_immediateFiringOnNonUIThread;
};

} // namespace Kr
