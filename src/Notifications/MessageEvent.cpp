/*
 * Carries news of a message to subscribed sites. The event holds a bare pointer to the message,
 * and the single source delivers it to one handler of the sites for a creation and to another for
 * a dismissal.
 */
#include "Notifications/MessageEvent.h"

#include "Foundation/Events/Deliver.h"
#include "Notifications/Message.h"

namespace Kv {

MessageEvent::MessageEvent(Message* message)
    : Kr::Event(Kr::Event::Default, false)
    , m_message(message)
{
}

MessageEvent::~MessageEvent() = default;

Kr::EventFilter MessageEvent::onFilter() const
{
    return m_message ? Kr::ObjectEventFilter::make(m_message) : Kr::EventFilter();
}

MessageEventSource::MessageEventSource()
    : Kr::EventSource(L"MessageEventSource", false)
{
}

MessageEventSource& MessageEventSource::get()
{
    static MessageEventSource source;
    return source;
}

void MessageEventSource::subscribe(MessageEventSite* site)
{
    // Qualified, since this class's own subscribe hides the base's function of that name.
    Kr::EventSource::subscribe(site, {}, true);
}

void MessageEventSource::unsubscribe(MessageEventSite* site)
{
    Kr::EventSource::unsubscribe(site, {});
}

void MessageEventSource::fireMessageCreated(MessageEvent* event)
{
    Kr::deliver(*this, &MessageEventSite::messageCreated, event);
}

void MessageEventSource::fireMessageDismissed(MessageEvent* event)
{
    Kr::deliver(*this, &MessageEventSite::messageDismissed, event);
}

} // namespace Kv
