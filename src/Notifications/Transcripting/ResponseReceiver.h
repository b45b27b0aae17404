#pragma once

#include "Notifications/MessageEvent.h"

#include <functional>

namespace Kv {

/// Waits for the end of one message and then calls a function with it, once: when the message is
/// dismissed or cancelled, before it is deleted. The callback reads the status and the response.
class KV_API ResponseReceiver : public MessageEventSite {
public:
    using Callback = std::function<void(Message*)>;

    ResponseReceiver(Message* message, Callback callback);
    ResponseReceiver(const ResponseReceiver&) = default;
    ResponseReceiver& operator=(const ResponseReceiver&) = default;
    ~ResponseReceiver() override;

    void messageDismissed(MessageEvent* event) override;

private:
    void unsubscribe();

    Message* m_message;
    Callback m_callback;
};

} // namespace Kv
