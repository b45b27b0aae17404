#include "Notifications/Transcripting/DismissTextCommand.h"

#include "Notifications/Message.h"
#include "Notifications/MessageManager.h"

#include <QString>

namespace Kv {

Kr::TextCommandResult dismissMessageByKey(const Kr::TextCommandParameters& parameters)
{
    if (parameters.parameters() < 2)
        return {1, L"Message without key and response found."};
    Message* message = MessageManager::get().findMessageByKey(parameters.parameter(0));
    if (!message)
        return {1, L"No message with given key found."};
    // Read before the dismissal, which deletes the message.
    const auto text = QString("Dismissed '%1'").arg(QString::fromStdWString(message->text()), 0, QChar(' '));
    message->dismiss(parameters.parameter(1));
    return {0, text.toStdWString()};
}

} // namespace Kv
