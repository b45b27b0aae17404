#include "Notifications/Transcripting/DismissTextCommand.h"

#include "Notifications/Message.h"
#include "Notifications/MessageManager.h"

#include "Foundation/Text/LineReader.h"

#include <QString>

namespace Kv {

Kr::TextCommandResult dismissMessageByKey(const Kr::TextCommandParameters& parameters)
{
    if (parameters.parameters() < 2)
        return {1, L"Message without key and response found."};
    // The line is read whole: a response followed by more text is not the one that was recorded.
    Kr::LineReader line(parameters);
    const std::wstring key = line.next(L"the message's key");
    const std::wstring response = line.next(L"the response");
    if (auto refused = line.refusal())
        return *refused;
    Message* message = MessageManager::get().findMessageByKey(key);
    if (!message)
        return {1, L"No message with given key found."};
    // Read before the dismissal, which deletes the message.
    const auto text = QString("Dismissed '%1'").arg(QString::fromStdWString(message->text()), 0, QChar(' '));
    message->dismiss(response);
    return {0, text.toStdWString()};
}

} // namespace Kv
