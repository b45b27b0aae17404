/*
 * Delivers the changes of input sets to their sites, to those that hear every set and to those
 * that hear one. A site for one set is tied to it by a filter made from the set's object, which
 * CommandInputAccess supplies. Subscribing, unsubscribing and the event's own filter all make it
 * the same way, so that they match.
 */
#include "CommandFramework/Events/CommandInputSetEvents.h"

#include "CommandFramework/Interactive/CommandInputAccess.h"

#include "Foundation/Events/Deliver.h"

namespace Kv {

CommandInputSetEvent::~CommandInputSetEvent() = default;

Kr::EventFilter CommandInputSetEvent::onFilter() const
{
    // Made from the field as it stands at the call; asObject answers null for a null set.
    return Kr::ObjectEventFilter::make(CommandInputAccess::get().asObject(commandInputSet));
}

CommandInputSetEventSite::~CommandInputSetEventSite() = default;

CommandInputSetEventSource::CommandInputSetEventSource()
    : Kr::EventSource(L"CommandInputSetEventSource", false)
{
}

CommandInputSetEventSource::~CommandInputSetEventSource() = default;

CommandInputSetEventSource& CommandInputSetEventSource::get()
{
    // Initialized once, even when several threads make the first call together.
    static CommandInputSetEventSource source;
    return source;
}

bool CommandInputSetEventSource::subscribe(CommandInputSetEventSite* site)
{
    return Kr::EventSource::subscribe(site, {}, true);
}

bool CommandInputSetEventSource::subscribe(CommandInputSetEventSite* site, const CommandInputSet* set)
{
    return Kr::EventSource::subscribe(site, Kr::ObjectEventFilter::make(CommandInputAccess::get().asObject(set)), true);
}

bool CommandInputSetEventSource::unsubscribe(CommandInputSetEventSite* site)
{
    return Kr::EventSource::unsubscribe(site);
}

bool CommandInputSetEventSource::unsubscribe(CommandInputSetEventSite* site, const CommandInputSet* set)
{
    return Kr::EventSource::unsubscribe(site, Kr::ObjectEventFilter::make(CommandInputAccess::get().asObject(set)));
}

void CommandInputSetEventSource::fireCommandInputSetEvent(CommandInputSetEvent* event)
{
    Kr::deliver(*this, &CommandInputSetEventSite::onCommandInputSetEvent, event);
}

} // namespace Kv
