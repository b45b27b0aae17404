#include "Services/SignInEvents.h"

#include "Foundation/Events/Deliver.h"

namespace Kr {

AuthenticationEvent::~AuthenticationEvent() = default;

SkelvaneEventSite::~SkelvaneEventSite() = default;

SkelvaneEventSource::SkelvaneEventSource()
    : EventSource(std::string_view("SkelvaneEventSource"), false)
{
}

SkelvaneEventSource::~SkelvaneEventSource() = default;

SkelvaneEventSource& SkelvaneEventSource::get()
{
    static SkelvaneEventSource source;
    return source;
}

void SkelvaneEventSource::fireAuthenticated(AuthenticationEvent* event)
{
    deliver(*this, &SkelvaneEventSite::onAuthenticated, event);
}

void SkelvaneEventSource::fireLoggingOut(Event* event)
{
    deliver(*this, &SkelvaneEventSite::onLoggingOut, event);
}

void SkelvaneEventSource::fireLoggedOut(Event* event)
{
    deliver(*this, &SkelvaneEventSite::onLoggedOut, event);
}

} // namespace Kr
