/*
 * Translates a response into an index and passes it to the handler the package was built with.
 * Control enters through handle with the response the user gave, or through doDefault, which needs
 * no user.
 */
#include "Notifications/MessagePackage.h"

#include "Notifications/Message.h"

#include <algorithm>

namespace Kv {

MessagePackage::MessagePackage(Message* message, ResponseHandler handler)
    : m_message(message)
    , m_responseHandler(std::move(handler))
{
}

MessagePackage::MessagePackage(Message* message, ContextHandler handler)
    : m_message(message)
    , m_contextHandler(std::move(handler))
{
}

MessagePackage::~MessagePackage()
{
    // Dropped first, so that whatever the handlers captured is destroyed while the message still
    // exists.
    m_responseHandler = nullptr;
    m_contextHandler = nullptr;
    delete m_message;
}

Message* MessagePackage::releaseMessage()
{
    return std::exchange(m_message, nullptr);
}

bool MessagePackage::doDefault() const
{
    if (!m_message || !m_responseHandler)
        return true;
    return m_responseHandler(m_message->defaultResponseIndex());
}

bool MessagePackage::handle(Message* message, CommandContext* context) const
{
    if (!message || message->status() != Message::Status::Dismissed)
        return true;
    const auto& responses = message->allowedResponses();
    const auto found = std::find(responses.begin(), responses.end(), message->response());
    if (found == responses.end())
        return true;
    // The handler gets the position in the allowed list: if that is Yes, No, Cancel and the
    // response is No, it gets 1.
    const int index = static_cast<int>(found - responses.begin());
    if (m_contextHandler)
        return m_contextHandler(index, context);
    return m_responseHandler ? m_responseHandler(index) : true;
}

} // namespace Kv
