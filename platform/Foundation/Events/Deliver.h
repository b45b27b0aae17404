#pragma once

#include "Foundation/Events/DelayedEvent.h"
#include "Foundation/Events/Event.h"
#include "Foundation/OS/OS.h"

#include <cstddef>
#include <memory>
#include <type_traits>

namespace Kr {

namespace detail {

/// A heap copy of the event as an object of its own class: through its `clone` when the family
/// gives its events one (so that a derived event handed on as its base keeps its class), otherwise
/// with the copy constructor of the class the firer named.
template <class Ev>
std::unique_ptr<Ev> copyEvent(const Ev& event)
{
    if constexpr (requires { event.clone(); })
        return std::unique_ptr<Ev>(event.clone());
    else
        return std::make_unique<Ev>(event);
}

inline bool mustDelay(const EventSource& source, const Event* event)
{
    return event && !source.immediateFiringOnNonUIThread() && !event->immediateFiringOnNonUIThread()
        && !OS::platformIsUIThread();
}

template <class Site, class Param, class Ev>
void deliver(EventSource& source, void (Site::*handler)(Param*), Ev* event, SiteThrows throws)
{
    static_assert(std::is_base_of_v<EventSite, Site>, "handlers belong to an event site");
    static_assert(std::is_convertible_v<Ev*, Param*>, "the event must suit the handler");
    if (mustDelay(source, event)) {
        using Queued = DelayedEvent<Site, Param>;
        DelayedEventBase::addToMgr(
            std::make_shared<Queued>(source, handler, std::unique_ptr<Param>(copyEvent(*event).release()), throws));
        return;
    }
    deliverNow(source, handler, static_cast<Param*>(event), event ? event->onFilter() : EventFilter(), throws);
}

} // namespace detail

/// The one delivery of every event family. A family's fire operation names only its handler:
///
///     void MessageEventSource::fireMessageCreated(MessageEvent* event)
///     {
///         Kr::deliver(*this, &MessageEventSite::messageCreated, event);
///     }
///
/// On the user-interface thread, or when the source or the event allows immediate firing, the
/// handler is called at once on each site that the source lists for the event, in that order; a
/// site whose subscriptions all ended during the delivery is skipped, and so is one made meanwhile
/// at its address, which hears the next event; a site's throw ends the delivery there and goes on,
/// and so does a site that destroys the source, as a listener may destroy the object that tells it.
/// Elsewhere a copy of the event of its own class is queued and delivered on the user-interface
/// thread later; the firer's event is left as it was, so answers given to the copy never reach the
/// firer. A null event is never queued and reaches the unfiltered subscriptions as null.
template <class Site, class Param, class Ev>
void deliver(EventSource& source, void (Site::*handler)(Param*), Ev* event)
{
    detail::deliver(source, handler, event, detail::SiteThrows::Stop);
}

/// The same for an event that each site pairs with a later one, a begin with its end: a site that
/// throws keeps no later site from hearing it, and the first throw goes on once every site was
/// called, so that each site hears both or neither. A queued copy is delivered the same way.
template <class Site, class Param, class Ev>
void deliverToEach(EventSource& source, void (Site::*handler)(Param*), Ev* event)
{
    detail::deliver(source, handler, event, detail::SiteThrows::TellTheRest);
}

/// The same for a fire operation called with a literal null event.
template <class Site, class Param>
void deliver(EventSource& source, void (Site::*handler)(Param*), std::nullptr_t)
{
    detail::deliverNow(source, handler, static_cast<Param*>(nullptr), EventFilter());
}

} // namespace Kr
