#pragma once

#include "Common/Export.h"
#include "Foundation/Text/Transcript.h"

#include <string>

namespace Kv {

class Message;

/// Writes "Messages.Dismiss" with the message's key and response, quoted where needed so that the
/// replayed line gives both back exactly.
class KV_API TranscriptMessageTrigger : public Kr::TranscriptTrigger {
public:
    TranscriptMessageTrigger(Message* message, bool holdsNestedLines);
    ~TranscriptMessageTrigger() override;

    static void triggerFactory_Message(Message* message);
    /// The line for a key and a response.
    static std::wstring dismissLine(const std::wstring& key, const std::wstring& response);

protected:
    void onCreateTextCommandTranscriptEntry(std::wstring& entry) override;

private:
    Message* m_message;
};

/// Writes nothing: an alert comes back by replaying the command that raised it.
class KV_API TranscriptAlertMessageTrigger : public Kr::TranscriptTrigger {
public:
    explicit TranscriptAlertMessageTrigger(Message* message);
    ~TranscriptAlertMessageTrigger() override;

    static void triggerFactory_AlertMessage(Message* message);

protected:
    void onCreateTextCommandTranscriptEntry(std::wstring&) override {}

private:
    Message* m_message;
};

} // namespace Kv
