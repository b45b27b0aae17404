/*
 * Adds a check box text and state to a message by extending both halves of it: the facade hands
 * its own implementation object to the base class, which owns it, and reaches the two extra fields
 * through a downcast. The setters store first and notify after, as in the base. The posting helper
 * runs the whole road: make, fill through the setters, hand over to the manager.
 */
#include "Notifications/CheckOptionMessage.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Notifications/MessageManager.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::CheckOptionMessage);

namespace Kv {

CheckOptionMessage::CheckOptionMessage()
    : Message(new CheckOptionMessageImpl(this), nullptr)
{
    queueCompanionCreation<CheckOptionMessage>();
}

CheckOptionMessage::~CheckOptionMessage() = default;

CheckOptionMessage* CheckOptionMessage::make()
{
    auto* message = new CheckOptionMessage();
    return message->postCreation() ? message : nullptr;
}

CheckOptionMessageImpl& CheckOptionMessage::checkOptionImpl() const
{
    // The cast holds because the one constructor gives the base a CheckOptionMessageImpl, which
    // the base keeps until destruction.
    return static_cast<CheckOptionMessageImpl&>(impl());
}

const std::wstring& CheckOptionMessage::checkOptionText() const
{
    return checkOptionImpl().checkOptionText;
}

void CheckOptionMessage::checkOptionText(const std::wstring& value)
{
    auto& stored = checkOptionImpl().checkOptionText;
    if (value == stored)
        return;
    stored = value;
    checkOptionTextNotification->notify();
}

bool CheckOptionMessage::checkOptionState() const
{
    return checkOptionImpl().checkOptionState;
}

void CheckOptionMessage::checkOptionState(bool value)
{
    auto& stored = checkOptionImpl().checkOptionState;
    // A fresh message holds false, so setting false on it tells nobody.
    if (value == stored)
        return;
    stored = value;
    checkOptionStateNotification->notify();
}

void CheckOptionMessage::postCheckOptionMessage(const std::wstring& text, const std::wstring& checkOptionText,
                                                bool checkOptionState, const Severity& severity,
                                                const Sensitivity& sensitivity, int importance,
                                                const std::vector<std::wstring>& allowedResponses,
                                                int defaultResponseIndex, const std::wstring& title)
{
    auto* message = make();
    message->text(text);
    message->title(title);
    message->severity(severity);
    message->sensitivity(sensitivity);
    message->importance(importance);
    message->allowedResponses(allowedResponses);
    message->defaultResponseIndex(defaultResponseIndex);
    message->checkOptionText(checkOptionText);
    message->checkOptionState(checkOptionState);
    // Posted last, so that subscribers of the manager find the fields filled. One of them may
    // answer the message at once, which deletes it, so the pointer is not used after this call.
    MessageManager::get().addMessage(message);
}

CheckOptionMessageImpl::CheckOptionMessageImpl(CheckOptionMessage* owner)
    : MessageImpl(owner)
    , checkOptionOwner(owner)
{
}

CheckOptionMessageImpl::~CheckOptionMessageImpl() = default;

} // namespace Kv
