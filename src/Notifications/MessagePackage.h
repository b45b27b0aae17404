#pragma once

#include "Common/Export.h"

#include <functional>

namespace Kv {

class CommandContext;
class Message;

/// A message paired with the handler that acts on the user's response. The package owns the
/// message until it releases it (once posted, the manager owns it: release it before posting).
/// Only the handler of the constructor used is set.
class KV_API MessagePackage {
public:
    /// Takes the index of the chosen response; answers whether nothing remains to be done.
    using ResponseHandler = std::function<bool(int)>;
    /// The same, with the context of the command that waited for the answer.
    using ContextHandler = std::function<bool(int, CommandContext*)>;

    MessagePackage(Message* message, ResponseHandler handler);
    MessagePackage(Message* message, ContextHandler handler);
    ~MessagePackage();
    MessagePackage(const MessagePackage&) = delete;
    MessagePackage& operator=(const MessagePackage&) = delete;

    /// Null after release.
    Message* message() const { return m_message; }
    Message* releaseMessage();
    ResponseHandler handler() const { return m_responseHandler; }

    /// The response handler's answer for the message's default response. True, calling nothing,
    /// without a message or without a response handler.
    bool doDefault() const;
    /// Hands the index of the message's response to the handler; true, calling nothing, when the
    /// message was not dismissed or its response is not among its allowed responses.
    bool handle(Message* message, CommandContext* context) const;

private:
    Message* m_message;
    ResponseHandler m_responseHandler;
    ContextHandler m_contextHandler;
};

} // namespace Kv
