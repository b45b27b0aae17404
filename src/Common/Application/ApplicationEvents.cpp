/*
 * Gives the process one source of application events and turns each fire call into a Kr::deliver
 * call that names the matching site handler. Subscribing and unsubscribing go to the base class
 * with the same empty second argument. Ready and UI ready each pass a flag of their own first,
 * while the other events are delivered on every call.
 */
#include "Common/Application/ApplicationEvents.h"

#include "Foundation/AppLog.h"
#include "Foundation/Events/Deliver.h"

#include <string>

namespace Kv {

ApplicationEvent::~ApplicationEvent() = default;

ApplicationEventSite::~ApplicationEventSite() = default;

ApplicationEventSource::ApplicationEventSource()
    : Kr::EventSource(std::string_view("ApplicationEventSource"), false)
{
}

ApplicationEventSource::~ApplicationEventSource() = default;

ApplicationEventSource& ApplicationEventSource::get()
{
    static ApplicationEventSource instance;
    return instance;
}

void ApplicationEventSource::subscribe(ApplicationEventSite* site)
{
    Kr::EventSource::subscribe(site, {}, true);
}

void ApplicationEventSource::unsubscribe(ApplicationEventSite* site)
{
    Kr::EventSource::unsubscribe(site, {});
}

void ApplicationEventSource::fireApplicationReady(ApplicationEvent* event)
{
    if (m_readyFired)
        return;
    // Set before delivery, so a handler that fires ready again returns at the check above instead
    // of recursing. A second call delivers nothing, even to sites that subscribed in between.
    m_readyFired = true;
    Kr::deliver(*this, &ApplicationEventSite::applicationReady, event);
}

void ApplicationEventSource::fireApplicationUIReady(ApplicationEvent* event)
{
    if (m_uiReadyFired)
        return;
    // Independent of the ready flag: UI ready is delivered even if ready has not been fired yet.
    m_uiReadyFired = true;
    Kr::deliver(*this, &ApplicationEventSite::applicationUIReady, event);
}

void ApplicationEventSource::fireApplicationActivate(ApplicationEvent* event)
{
    Kr::deliver(*this, &ApplicationEventSite::applicationActivate, event);
}

void ApplicationEventSource::fireApplicationDeactivate(ApplicationEvent* event)
{
    Kr::deliver(*this, &ApplicationEventSite::applicationDeactivate, event);
}

void ApplicationEventSource::fireApplicationUserIdle(ApplicationEvent* event)
{
    Kr::deliver(*this, &ApplicationEventSite::applicationUserIdle, event);
}

void ApplicationEventSource::fireApplicationUserActive(ApplicationEvent* event)
{
    Kr::deliver(*this, &ApplicationEventSite::applicationUserActive, event);
}

void ApplicationEventSource::fireApplicationClosing(ApplicationEvent* event)
{
    // A null event is allowed, and logged with the default timing.
    const int timing = event ? static_cast<int>(event->timing()) : 0;
    auto& log = Kr::AppLogMgr::get();
    log.appLog(Kr::AppLogMgr::Information, L"fireApplicationClosing: " + std::to_wstring(timing));
    // The event goes on as it came, null included; only the log line above needed a substitute.
    Kr::deliver(*this, &ApplicationEventSite::applicationClosing, event);
    log.appLog(Kr::AppLogMgr::Information, L"fireApplicationClosing: done");
}

} // namespace Kv
