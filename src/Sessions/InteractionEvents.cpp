#include "Sessions/InteractionEvents.h"

#include "Sessions/AssetSession.h"

#include "Foundation/Events/Deliver.h"

#include <algorithm>

namespace Kv {

InteractionEvent::InteractionEvent(AssetSession* session, EInteraction interaction, EDuration duration, bool gesture)
    : Kr::Event(Default, false)
    , m_assetSession(session)
    , m_alive(session ? session->freedOnceExpired() : std::weak_ptr<const bool>())
    , m_interaction(interaction)
    , m_duration(duration)
    , m_gesture(gesture)
{
}

InteractionEvent::~InteractionEvent() = default;
InteractionEventSite::~InteractionEventSite() = default;

InteractionEventSite::InteractionEventSite(const InteractionEventSite& other)
    : Kr::EventSite(other)
{
}

InteractionEventSite& InteractionEventSite::operator=(const InteractionEventSite& other)
{
    Kr::EventSite::operator=(other);
    return *this;
}

std::vector<InteractionEventSite::StartsHeard>::iterator
InteractionEventSite::startsHeardOf(const AssetSession* session)
{
    return std::find_if(m_startsHeard.begin(), m_startsHeard.end(), [session](const StartsHeard& each) {
        return each.session == session && !each.alive.expired();
    });
}

void InteractionEventSite::startFor(InteractionEvent* event)
{
    AssetSession* session = event ? event->assetSession() : nullptr;
    if (session && event->sessionFreed())
        return;
    // A design that went tells nothing more: the start reaches no site after the one that destroyed
    // it. One that stands notes the start, which the end it is owed pairs with.
    if (session) {
        if (session->destroyed())
            return;
        std::erase_if(m_startsHeard, [](const StartsHeard& each) { return each.alive.expired(); });
        if (auto heard = startsHeardOf(session); heard != m_startsHeard.end())
            ++heard->count;
        else
            m_startsHeard.push_back({session, session->freedOnceExpired(), 1});
    }
    startInteraction(event);
}

void InteractionEventSite::endFor(InteractionEvent* event)
{
    const AssetSession* session = event ? event->assetSession() : nullptr;
    if (session && event->sessionFreed())
        return;
    // An end pairs with a start the site heard; of a design that went it reaches no site that is
    // owed none, also not one that came after the start or after the design went.
    if (session) {
        const auto heard = startsHeardOf(session);
        const bool owed = heard != m_startsHeard.end();
        if (owed && --heard->count == 0)
            m_startsHeard.erase(heard);
        if (!owed && session->destroyed())
            return;
    }
    endInteraction(event);
}

InteractionEventSource& InteractionEventSource::get()
{
    static InteractionEventSource source;
    return source;
}

InteractionEventSource::InteractionEventSource()
    : Kr::EventSource(std::string_view("InteractionEventSource"), false)
{
}

InteractionEventSource::~InteractionEventSource() = default;

void InteractionEventSource::subscribe(InteractionEventSite* site)
{
    Kr::EventSource::subscribe(site, {}, true);
}

void InteractionEventSource::unsubscribe(InteractionEventSite* site)
{
    Kr::EventSource::unsubscribe(site, {});
}

void InteractionEventSource::fireStartInteraction(InteractionEvent* event)
{
    Kr::deliverToEach(*this, &InteractionEventSite::startFor, event);
}

void InteractionEventSource::fireEndInteraction(InteractionEvent* event)
{
    Kr::deliverToEach(*this, &InteractionEventSite::endFor, event);
}

} // namespace Kv
