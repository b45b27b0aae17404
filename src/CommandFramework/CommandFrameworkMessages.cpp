// The user message through which the definition manager reports a validation that had to fix
// command states.

#include "Notifications/Message.h"
#include "Notifications/MessageManager.h"

namespace Kv {

void postCommandValidationMessage(const std::wstring& text)
{
    Message* message = Message::make(nullptr);
    if (!message)
        return;
    message->text(text);
    message->importance(4);
    message->sensitivity(Message::Sensitivity::Separate);
    message->severity(Message::Severity::Warning);
    MessageManager::get().addMessage(message);
}

} // namespace Kv
