#include "Sessions/InteractionEvents.h"

#include "Sessions/AssetSession.h"

#include "Foundation/Events/Deliver.h"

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

void InteractionEventSite::startFor(InteractionEvent* event)
{
    if (!event || !event->sessionFreed())
        startInteraction(event);
}

void InteractionEventSite::endFor(InteractionEvent* event)
{
    if (!event || !event->sessionFreed())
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
    Kr::deliver(*this, &InteractionEventSite::startFor, event);
}

void InteractionEventSource::fireEndInteraction(InteractionEvent* event)
{
    Kr::deliver(*this, &InteractionEventSite::endFor, event);
}

} // namespace Kv
