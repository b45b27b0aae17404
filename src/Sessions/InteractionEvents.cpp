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

void InteractionEventSite::startFor(InteractionEvent* event)
{
    if (event && event->sessionFreed())
        return;
    // A design that went tells nothing more: the start reaches no site after the one that destroyed
    // it, and the sites it passes over hear no end of it either.
    if (AssetSession* session = event ? event->assetSession() : nullptr; session && session->destroyed()) {
        auto& passedOver = session->m_interactionsPassedOver;
        if (std::find(passedOver.begin(), passedOver.end(), this) == passedOver.end())
            passedOver.push_back(this);
        return;
    }
    startInteraction(event);
}

void InteractionEventSite::endFor(InteractionEvent* event)
{
    if (event && event->sessionFreed())
        return;
    // A site that heard the start hears the end, which names the design gone where it went since.
    if (const AssetSession* session = event ? event->assetSession() : nullptr) {
        const auto& passedOver = session->m_interactionsPassedOver;
        if (std::find(passedOver.begin(), passedOver.end(), this) != passedOver.end())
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
    Kr::deliver(*this, &InteractionEventSite::startFor, event);
}

void InteractionEventSource::fireEndInteraction(InteractionEvent* event)
{
    Kr::deliver(*this, &InteractionEventSite::endFor, event);
}

} // namespace Kv
