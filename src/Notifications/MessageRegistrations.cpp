/*
 * Builds the message family's registrations as members of one object, so the order of the members
 * is the order of set-up. The publication must precede both triggers: a TriggerRegistration
 * registers nothing while no transcripter is published.
 */
#include "Notifications/MessageRegistrations.h"

#include "Notifications/AlertMessage.h"
#include "Notifications/Transcripting/DismissTextCommand.h"
#include "Notifications/Transcripting/TranscriptMessageTrigger.h"

namespace Kv {

MessageRegistrations::ArgumentNames::ArgumentNames()
{
    for (const char* name : {"SkipBlockingCheck", "OriginalCmdId", "OriginalImmediateFlag", "MsgBox:Message"})
        Kr::UniqueString::find(name, true);
}

MessageRegistrations::Publication::Publication(MessageTranscripter* transcripter)
{
    MessageTranscripter::s_singleton = transcripter;
}

// Runs before the transcripter is destroyed, so get() returns null instead of a dangling pointer.
MessageRegistrations::Publication::~Publication()
{
    MessageTranscripter::s_singleton = nullptr;
}

// Members left out here, such as publication, are still built in their declared places.
MessageRegistrations::MessageRegistrations()
    : alertMessage(Kr::identityOf<AlertMessage>())
    , message(Kr::identityOf<Message>())
    , subjectArea(L"Messages", L"Internal commands to test message framework", true)
    , dismiss(L"Messages", L"Dismiss", L"Fire message dismiss event", &dismissMessageByKey, {}, false, false,
              Kr::MCPCmdType::Standard)
    , alertTrigger("Kv::AlertMessage", &TranscriptAlertMessageTrigger::triggerFactory_AlertMessage)
    , messageTrigger("Kv::Message", &TranscriptMessageTrigger::triggerFactory_Message)
{
}

} // namespace Kv
