/*
 * Routes command input set events from one shared source to the sites subscribed to it. An event
 * offers its input set as filter, a site subscribes with or without a filter, and firing hands the
 * event to the sites' handler.
 */
#include "CommandFramework/CommandInputSetEvents.h"

#include "Inputs/CommandInputSet.h"

#include "Foundation/Events/Deliver.h"

namespace Kv {

CommandInputSetEvent::~CommandInputSetEvent() = default;

Kr::EventFilter CommandInputSetEvent::onFilter() const
{
    return Kr::ObjectEventFilter::make(commandInputSet);
}

CommandInputSetEventSite::~CommandInputSetEventSite() = default;

CommandInputSetEventSource::CommandInputSetEventSource()
    : Kr::EventSource(L"CommandInputSetEventSource", false)
{
}

CommandInputSetEventSource::~CommandInputSetEventSource() = default;

CommandInputSetEventSource& CommandInputSetEventSource::get()
{
    // Built on the first call, which the language makes thread-safe, and shared by later callers.
    static CommandInputSetEventSource source;
    return source;
}

bool CommandInputSetEventSource::subscribe(CommandInputSetEventSite* site)
{
    // The empty filter is what sets this apart from subscribeFiltered.
    return Kr::EventSource::subscribe(site, {}, true);
}

bool CommandInputSetEventSource::subscribeFiltered(CommandInputSetEventSite* site, const Kr::EventFilter& filter)
{
    return Kr::EventSource::subscribe(site, filter, true);
}

bool CommandInputSetEventSource::unsubscribe(CommandInputSetEventSite* site)
{
    return Kr::EventSource::unsubscribe(site);
}

void CommandInputSetEventSource::fireCommandInputSetEvent(CommandInputSetEvent* event)
{
    Kr::deliver(*this, &CommandInputSetEventSite::onCommandInputSetEvent, event);
}

} // namespace Kv
