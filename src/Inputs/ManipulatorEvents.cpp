/*
 * Implements the events about handles and the single source that delivers them to sites. Events
 * and per-handle subscriptions build their filters from the handle in the same way, which is what
 * lets the source match them. Each fire call names the site handler that is to receive the event.
 */
#include "Inputs/ManipulatorEvents.h"

#include "CommandFramework/Interactive/CommandHandleAccess.h"
#include "Foundation/Events/Deliver.h"

namespace Kv {

ManipulatorEvent::ManipulatorEvent(Manipulator* manipulator)
    : Kr::Event(Kr::Event::Default, false)
    , m_pManipulator(manipulator)
{
}

ManipulatorEvent::~ManipulatorEvent() = default;

ManipulatorEvent* ManipulatorEvent::clone() const
{
    // Copies the base part only: an event class that does not override this loses its own members
    // and type here. The handle pointer is copied, not the handle, and the copy comes from new, so
    // its receiver has to free it.
    return new ManipulatorEvent(*this);
}

Kr::EventFilter ManipulatorEvent::onFilter() const
{
    // Must stay the same expression as in the per-handle subscribe and unsubscribe, or events stop
    // matching their subscriptions.
    return Kr::ObjectEventFilter::make(CommandHandleAccess::get().asObject(m_pManipulator));
}

ManipulatorChangeEvent::ManipulatorChangeEvent(Manipulator* manipulator, ChangeContext context)
    : ManipulatorEvent(manipulator)
    , m_context(context)
{
}

ManipulatorChangeEvent::~ManipulatorChangeEvent() = default;

ManipulatorStateChangeEvent::ManipulatorStateChangeEvent(Manipulator* manipulator, ManipulatorState state)
    : ManipulatorEvent(manipulator)
    , m_state(state)
{
}

ManipulatorStateChangeEvent::~ManipulatorStateChangeEvent() = default;

ManipulatorPlacementQueryEvent::ManipulatorPlacementQueryEvent(Manipulator* manipulator,
                                                               ManipulatorPlacementData* record)
    : ManipulatorEvent(manipulator)
    , m_pPlacementData(record)
{
}

ManipulatorPlacementQueryEvent::~ManipulatorPlacementQueryEvent() = default;

ManipulatorCommandInputSetEvent::ManipulatorCommandInputSetEvent(Manipulator* manipulator, CommandInputSet* inputSet)
    : ManipulatorEvent(manipulator)
    , m_pCommandInputSet(inputSet)
{
}

ManipulatorCommandInputSetEvent::~ManipulatorCommandInputSetEvent() = default;

ManipulatorEventSite::~ManipulatorEventSite() = default;

ManipulatorEventSource::ManipulatorEventSource()
    : Kr::EventSource(std::wstring_view(L"ManipulatorEventSource"), false)
{
}

ManipulatorEventSource::~ManipulatorEventSource() = default;

ManipulatorEventSource& ManipulatorEventSource::get()
{
    static ManipulatorEventSource source;
    return source;
}

void ManipulatorEventSource::subscribe(ManipulatorEventSite* site, const Manipulator* manipulator)
{
    const auto filter = Kr::ObjectEventFilter::make(CommandHandleAccess::get().asObject(manipulator));
    // Subscribing again for the same handle does nothing. Calls are not counted: after two
    // subscribes the count is still 1, and one unsubscribe ends it.
    if (siteSubscriptions(site, filter) == 0)
        Kr::EventSource::subscribe(site, filter, true);
}

void ManipulatorEventSource::unsubscribe(ManipulatorEventSite* site, const Manipulator* manipulator)
{
    const auto filter = Kr::ObjectEventFilter::make(CommandHandleAccess::get().asObject(manipulator));
    // A site that never subscribed for this handle has a count of 0, so the call does nothing.
    if (siteSubscriptions(site, filter) == 1)
        Kr::EventSource::unsubscribe(site, filter);
}

void ManipulatorEventSource::subscribe(ManipulatorEventSite* site)
{
    // The qualified name is needed, since a plain subscribe(site) would call this same method
    // without end. No count is checked here, unlike in the per-handle overload.
    Kr::EventSource::subscribe(site);
}

void ManipulatorEventSource::unsubscribe(ManipulatorEventSite* site)
{
    Kr::EventSource::unsubscribe(site);
}

void ManipulatorEventSource::fireManipulatorEvent(ManipulatorEvent* event)
{
    Kr::deliver(*this, &ManipulatorEventSite::onManipulatorEvent, event);
}

void ManipulatorEventSource::fireManipulatorCommandInputSetEvent(ManipulatorEvent* event)
{
    // Goes to a handler of its own, so a site that overrides just onManipulatorEvent does not hear
    // of new input sets.
    Kr::deliver(*this, &ManipulatorEventSite::onManipulatorCommandInputSetEvent, event);
}

} // namespace Kv
