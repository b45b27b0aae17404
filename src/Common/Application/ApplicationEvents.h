#pragma once

// The life of the host application as a whole: ready, user interface ready, activated and
// deactivated, the user idle or active again, and closing.

#include "Common/Export.h"

#include "Foundation/Events/Event.h"
#include "Foundation/Events/EventSource.h"

namespace Kv {

/// An application event carries nothing beyond its timing.
class KV_API ApplicationEvent : public Kr::Event {
public:
    explicit ApplicationEvent(Kr::Event::ETiming timing = Kr::Event::Default)
        : Kr::Event(timing, false)
    {
    }
    ApplicationEvent(const ApplicationEvent&) = default;
    ApplicationEvent& operator=(const ApplicationEvent&) = default;
    ~ApplicationEvent() override;
};

/// Derive, override the handlers you need and subscribe to `ApplicationEventSource`. Every handler
/// does nothing by default; the event may be null.
class KV_API ApplicationEventSite : public Kr::EventSite {
public:
    ApplicationEventSite(const ApplicationEventSite&) = default;
    ApplicationEventSite& operator=(const ApplicationEventSite&) = default;

    virtual void applicationReady(ApplicationEvent*) {}
    virtual void applicationClosing(ApplicationEvent*) {}
    virtual void applicationDeactivate(ApplicationEvent*) {}
    virtual void applicationActivate(ApplicationEvent*) {}
    virtual void applicationUIReady(ApplicationEvent*) {}
    virtual void applicationUserIdle(ApplicationEvent*) {}
    virtual void applicationUserActive(ApplicationEvent*) {}

protected:
    ApplicationEventSite() = default;
    ~ApplicationEventSite() override;
};

/// The source of the application events; the host fires them. Each fire operation takes an event
/// the caller keeps; off the user-interface thread a copy is delivered later, on that thread.
/// Ready and UI ready are delivered the first time only.
class KV_API ApplicationEventSource : public Kr::EventSource {
public:
    /// Built on first use, from any thread.
    static ApplicationEventSource& get();

    ApplicationEventSource(const ApplicationEventSource&) = default;
    ApplicationEventSource& operator=(const ApplicationEventSource&) = default;
    ~ApplicationEventSource() override;

    void subscribe(ApplicationEventSite* site);
    void unsubscribe(ApplicationEventSite* site);

    void fireApplicationReady(ApplicationEvent* event);
    void fireApplicationUIReady(ApplicationEvent* event);
    void fireApplicationActivate(ApplicationEvent* event);
    void fireApplicationDeactivate(ApplicationEvent* event);
    void fireApplicationUserIdle(ApplicationEvent* event);
    void fireApplicationUserActive(ApplicationEvent* event);
    /// Logged before and after delivery; a queued event is logged as it is queued.
    void fireApplicationClosing(ApplicationEvent* event);

    bool readyFired() const { return m_readyFired; }
    bool uiReadyFired() const { return m_uiReadyFired; }

private:
    ApplicationEventSource();

    bool m_readyFired = false;
    bool m_uiReadyFired = false;
};

} // namespace Kv
