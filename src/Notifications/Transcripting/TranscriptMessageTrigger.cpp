/*
 * Supplies the text command that replays a message's dismissal. The static factories fit the
 * transcripter's table, and each builds a short-lived trigger. For a plain message the constructor
 * asks for the entry, whose text comes from dismissLine; an alert's trigger never asks.
 */
#include "Notifications/Transcripting/TranscriptMessageTrigger.h"

#include "Foundation/AppLog.h"
#include "Foundation/Text/Strings.h"
#include "Notifications/AlertMessage.h"

namespace Kv {

TranscriptMessageTrigger::TranscriptMessageTrigger(Message* message, bool holdsNestedLines)
    : Kr::TranscriptTrigger(holdsNestedLines)
    , m_message(message)
{
    // Within a constructor, virtual calls reach this class's override at most, not one of a class
    // derived from it. m_message is already set here.
    writeTranscriptEntry();
}

TranscriptMessageTrigger::~TranscriptMessageTrigger() = default;

void TranscriptMessageTrigger::triggerFactory_Message(Message* message)
{
    TranscriptMessageTrigger trigger(message, true);
}

// For the key Save and the response Not now the line is: Messages.Dismiss Save "Not now".
std::wstring TranscriptMessageTrigger::dismissLine(const std::wstring& key, const std::wstring& response)
{
    // A plain key stays bare and an empty one empty, as lines were always written; anything that
    // would split or shift the parameters is quoted.
    return L"Messages.Dismiss " + Kr::Strings::quoteForSpace(key) + L" " + Kr::Strings::quote(response);
}

void TranscriptMessageTrigger::onCreateTextCommandTranscriptEntry(std::wstring& entry)
{
    if (!m_message)
        return;
    // There is no return in this branch: once the alert call comes back, the line is still written
    // with its empty key.
    if (m_message->key().empty())
        Kr::bugAlertInternal("Invalid message key during transcript recording.",
                             "Kv::TranscriptMessageTrigger::onCreateTextCommandTranscriptEntry", __FILE__, __LINE__);
    entry = dismissLine(m_message->key(), m_message->response());
}

TranscriptAlertMessageTrigger::TranscriptAlertMessageTrigger(Message* message)
    : Kr::TranscriptTrigger(true)
    , m_message(message && message->isSameOrDerivedFrom(AlertMessage::interfaceId()) ? message : nullptr)
{
}

TranscriptAlertMessageTrigger::~TranscriptAlertMessageTrigger() = default;

void TranscriptAlertMessageTrigger::triggerFactory_AlertMessage(Message* message)
{
    TranscriptAlertMessageTrigger trigger(message);
}

} // namespace Kv
