/*
 * Creates the input through make, as the constructor is protected, and ties the message's lifetime
 * to it: made in the constructor, deleted in the destructor.
 */
#include "Inputs/Choices/MessageBoxCommandInput.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Notifications/CheckOptionMessage.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::MessageBoxCommandInput);

namespace Kv {

MessageBoxCommandInput* MessageBoxCommandInput::make(CommandInputSet* set, std::uint8_t id, Info* info)
{
    auto* input = new MessageBoxCommandInput(set, id, info);
    // Callers must check for null, the result when postCreation returns false.
    return input->postCreation() ? input : nullptr;
}

MessageBoxCommandInput::MessageBoxCommandInput(CommandInputSet* set, std::uint8_t id, Info* info)
    : CommandInputBase(set, id, info)
    , m_message(nullptr, messageNotification, this)
{
    m_message.set(CheckOptionMessage::make());
    queueCompanionCreation<MessageBoxCommandInput>();
}

MessageBoxCommandInput::~MessageBoxCommandInput()
{
    // The message may already be null; deleting null does nothing.
    delete m_message.get();
}

} // namespace Kv
