#pragma once

#include "Common/Export.h"
#include "Common/Notification.h"
#include "Inputs/CommandInputBase.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Kv {

class CheckOptionMessage;
class MessageBoxCommandInput;

using CompanionClassFactoryForMessageBoxCommandInput = CompanionClassFactoryFor<MessageBoxCommandInput>;

/// A message box inside a command's dialog: a message with a check box, owned by the input, and the
/// answer the user gave to it (-1 until the dialog stores one). It has no value, is always valid,
/// writes no transcript line, and beginning the command neither enables nor shows it.
class KV_API MessageBoxCommandInput : public CommandInputBase {
    KR_INTERFACE(Kv::MessageBoxCommandInput, CommandInputBase)

public:
    static constexpr int noResponse = -1;

    static MessageBoxCommandInput* make(CommandInputSet* set, std::uint8_t id, Info* info);

    /// The command fills in its texts and check state. Null when a companion destroyed the message
    /// as it was made.
    CheckOptionMessage* getMessage() const { return m_message; }
    int messageBoxResponse() const { return m_messageBoxResponse; }
    /// Notifies nobody.
    void messageBoxResponse(int response) { m_messageBoxResponse = response; }

    const NotificationField<CheckOptionMessage*> messageNotification;

protected:
    MessageBoxCommandInput(CommandInputSet* set, std::uint8_t id, Info* info);
    ~MessageBoxCommandInput() override;

    void onValidate() override { valid(true, false); }
    void onBegin() override {}
    void onCreateTranscriptEntry(std::wstring& /*entry*/) override {}

private:
    std::int32_t m_messageBoxResponse = noResponse;
    NotifiedValue<CheckOptionMessage*> m_message;
};

} // namespace Kv
