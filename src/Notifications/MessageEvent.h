#pragma once

#include "Common/Export.h"
#include "Foundation/Events/Event.h"
#include "Foundation/Events/EventSource.h"

namespace Kv {

class Message;

/// A message was posted, or finalised (dismissed or cancelled: its status tells which). On the
/// user-interface thread the handlers see the message before it is deleted; an event raised
/// elsewhere arrives later as a copy, when a finalised message is already gone.
class KV_API MessageEvent : public Kr::Event {
public:
    explicit MessageEvent(Message* message);
    MessageEvent(const MessageEvent&) = default;
    MessageEvent& operator=(const MessageEvent&) = default;
    MessageEvent(MessageEvent&&) = default;
    MessageEvent& operator=(MessageEvent&&) = default;
    ~MessageEvent() override;

    /// Not owned.
    Message* message() const { return m_message; }
    /// The message, so that a site can subscribe for one message's events; null without one.
    Kr::EventFilter onFilter() const override;

private:
    Message* m_message;
};

/// A subscriber of the message events; both handlers do nothing unless overridden.
class KV_API MessageEventSite : public Kr::EventSite {
public:
    MessageEventSite(const MessageEventSite&) = default;
    MessageEventSite& operator=(const MessageEventSite&) = default;

    virtual void messageCreated(MessageEvent*) {}
    virtual void messageDismissed(MessageEvent*) {}

protected:
    MessageEventSite() = default;
    ~MessageEventSite() override = default;
};

/// The one source of the message events, made on first use.
class KV_API MessageEventSource : public Kr::EventSource {
public:
    static MessageEventSource& get();

    void subscribe(MessageEventSite* site);
    void unsubscribe(MessageEventSite* site);

    void fireMessageCreated(MessageEvent* event);
    void fireMessageDismissed(MessageEvent* event);

private:
    MessageEventSource();
};

} // namespace Kv
