#pragma once

#include "Notifications/Message.h"

namespace Kv {

class CheckOptionMessageImpl;

/// A message with a check box of its own, which the user may tick while answering. It answers
/// interface queries as a `Message`.
class KV_API CheckOptionMessage : public Message {
public:
    /// A new message without asset session, after its post-creation; not posted. Null when a
    /// companion destroyed it as it was made.
    static CheckOptionMessage* make();
    ~CheckOptionMessage() override;

    const std::wstring& checkOptionText() const;
    /// Stores and notifies only when the text changes.
    void checkOptionText(const std::wstring& value);
    bool checkOptionState() const;
    /// Stores and notifies only when the state changes.
    void checkOptionState(bool value);

    /// Builds, fills and posts a check-option message; its companions see every value arrive.
    static void postCheckOptionMessage(const std::wstring& text, const std::wstring& checkOptionText,
                                       bool checkOptionState, const Severity& severity, const Sensitivity& sensitivity,
                                       int importance, const std::vector<std::wstring>& allowedResponses,
                                       int defaultResponseIndex, const std::wstring& title);

    const NotificationField<> checkOptionTextNotification;
    const NotificationField<> checkOptionStateNotification;

private:
    CheckOptionMessage();
    CheckOptionMessageImpl& checkOptionImpl() const;
};

using CompanionClassFactoryForCheckOptionMessage = CompanionClassFactoryFor<CheckOptionMessage>;

/// The implementation of a check-option message.
class KV_API CheckOptionMessageImpl : public MessageImpl {
public:
    explicit CheckOptionMessageImpl(CheckOptionMessage* owner);
    ~CheckOptionMessageImpl() override;

    std::wstring checkOptionText;
    bool checkOptionState = false;
    CheckOptionMessage* checkOptionOwner;
};

} // namespace Kv
