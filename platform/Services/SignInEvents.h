#pragma once
// The sign-in events of the cloud platform: a user signed in, is about to sign out, or signed out.

#include "Foundation/Events/Event.h"
#include "Foundation/Events/EventSource.h"
#include "Foundation/Export.h"

#include <string>

namespace Kr {

/// A user signed in; carries the user's id, empty when the platform does not know it.
class KR_PLATFORM_API AuthenticationEvent : public Event {
    KR_INTERFACE(Kr::AuthenticationEvent, Event)

public:
    explicit AuthenticationEvent(std::wstring userId = {})
        : m_userId(std::move(userId))
    {
    }
    ~AuthenticationEvent() override;

    const std::wstring& userId() const { return m_userId; }

private:
    std::wstring m_userId;
};

/// Base of sign-in listeners; every handler does nothing by default.
class KR_PLATFORM_API SkelvaneEventSite : public EventSite {
public:
    ~SkelvaneEventSite() override;

    virtual void onAuthenticated(AuthenticationEvent*) {}
    virtual void onLoggingOut(Event*) {}
    virtual void onLoggedOut(Event*) {}
    virtual void onQueryBeforeLogout(Event*) {}

protected:
    SkelvaneEventSite() = default;
    SkelvaneEventSite(const SkelvaneEventSite&) = default;
    SkelvaneEventSite& operator=(const SkelvaneEventSite&) = default;
};

/// The one source of sign-in events ("SkelvaneEventSource"), made on first use.
class KR_PLATFORM_API SkelvaneEventSource : public EventSource {
public:
    static SkelvaneEventSource& get();
    ~SkelvaneEventSource() override;

    bool subscribe(SkelvaneEventSite* site) { return EventSource::subscribe(site, {}, true); }
    bool unsubscribe(SkelvaneEventSite* site) { return EventSource::unsubscribe(site); }

    void fireAuthenticated(AuthenticationEvent* event);
    void fireLoggingOut(Event* event);
    void fireLoggedOut(Event* event);

private:
    SkelvaneEventSource();
};

} // namespace Kr
