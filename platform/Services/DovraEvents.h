#pragma once
// The cloud platform's account events: the user signed in or out, and status changes of the
// connection.

#include "Foundation/Events/Event.h"
#include "Foundation/Events/EventSource.h"
#include "Foundation/Export.h"

#include <mutex>
#include <string>

namespace Kr {

/// The sign-in state changed; `loggedIn` is the new state.
class KR_PLATFORM_API LoggedInEvent : public Event {
    KR_INTERFACE(Kr::LoggedInEvent, Event)

public:
    explicit LoggedInEvent(bool loggedIn)
        : m_loggedIn(loggedIn)
    {
    }
    ~LoggedInEvent() override;

    bool loggedIn() const { return m_loggedIn; }

private:
    bool m_loggedIn;
};

/// Base of the platform's account listeners; every handler does nothing unless overridden.
class KR_PLATFORM_API DovraEventSite : public EventSite {
public:
    ~DovraEventSite() override;

    virtual void onLoggedInEvent(LoggedInEvent*) {}
    virtual void onStatusUpdateEvent(Event*) {}

protected:
    DovraEventSite() = default;
    DovraEventSite(const DovraEventSite&) = default;
    DovraEventSite& operator=(const DovraEventSite&) = default;
};

/// The one source of account events, made on first use.
class KR_PLATFORM_API DovraEventSource : public EventSource {
public:
    static DovraEventSource& get();
    ~DovraEventSource() override;

    bool subscribe(DovraEventSite* site) { return EventSource::subscribe(site, {}, true); }
    bool unsubscribe(DovraEventSite* site) { return EventSource::unsubscribe(site); }

    void fireLoggedIn(LoggedInEvent* event);

private:
    DovraEventSource();
};

/// The authentication service: who is signed in to the cloud platform.
class KR_PLATFORM_API BaseAuth {
public:
    static BaseAuth* globalInstance();

    /// Writes the signed-in user's identity id into ID; empty while nobody is signed in.
    void getIdentityId(std::wstring& id) const;
    /// Records who signed in; an empty id signs out.
    void identityId(std::wstring id);

private:
    BaseAuth() = default;
    mutable std::mutex m_mutex;
    std::wstring m_identityId;
};

} // namespace Kr
