#include "Notifications/Transcripting/ResponseReceiver.h"

namespace Kv {

ResponseReceiver::ResponseReceiver(Message* message, Callback callback)
    : m_message(message)
    , m_callback(std::move(callback))
{
    MessageEventSource::get().subscribe(this);
}

ResponseReceiver::~ResponseReceiver()
{
    if (m_message)
        unsubscribe();
}

void ResponseReceiver::messageDismissed(MessageEvent* event)
{
    if (!event || !m_message || event->message() != m_message)
        return;
    // The callback may destroy this receiver's owner, so it runs on a copy.
    const auto callback = m_callback;
    Message* const message = m_message;
    unsubscribe();
    m_message = nullptr;
    if (callback)
        callback(message);
}

void ResponseReceiver::unsubscribe()
{
    MessageEventSource::get().unsubscribe(this);
}

} // namespace Kv
