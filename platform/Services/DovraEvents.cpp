/*
 * Delivers sign-in events to the subscribed sites and keeps the signed-in identity behind a mutex.
 * Setting the identity fires no event; `fireLoggedIn` is a separate call.
 */
#include "Services/DovraEvents.h"

#include "Foundation/Events/Deliver.h"

namespace Kr {

LoggedInEvent::~LoggedInEvent() = default;

DovraEventSite::~DovraEventSite() = default;

DovraEventSource::DovraEventSource()
    : EventSource(std::string_view("DovraEventSource"), false)
{
}

DovraEventSource::~DovraEventSource() = default;

DovraEventSource& DovraEventSource::get()
{
    static DovraEventSource source;
    return source;
}

void DovraEventSource::fireLoggedIn(LoggedInEvent* event)
{
    deliver(*this, &DovraEventSite::onLoggedInEvent, event);
}

BaseAuth* BaseAuth::globalInstance()
{
    static BaseAuth auth;
    return &auth;
}

// Copies under the lock, so the caller's string stays unchanged when another thread signs in
// later.
void BaseAuth::getIdentityId(std::wstring& id) const
{
    std::lock_guard lock(m_mutex);
    id = m_identityId;
}

void BaseAuth::identityId(std::wstring id)
{
    std::lock_guard lock(m_mutex);
    m_identityId = std::move(id);
}

} // namespace Kr
