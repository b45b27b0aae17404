#pragma once

#include "Common/Export.h"
#include "Foundation/Object.h"
#include "Foundation/Text/TextCommand.h"
#include "Notifications/SettingsFileMessages.h"
#include "Notifications/Transcripting/MessageTranscripter.h"

namespace Kv {

/// What the message family registers while the library loads, in this order, undone in reverse:
/// the interface registrations, the command-context argument names, the transcripter, the
/// "Messages" text commands, the transcript triggers and the messages about damaged and unsaved settings files.
struct KV_API MessageRegistrations {
    /// Interns the names of the command-context arguments of message packages and blocking checks.
    struct ArgumentNames {
        ArgumentNames();
    };
    /// Makes the transcripter the library's own for as long as it lives.
    struct Publication {
        explicit Publication(MessageTranscripter* transcripter);
        ~Publication();
        Publication(const Publication&) = delete;
        Publication& operator=(const Publication&) = delete;
    };

    MessageRegistrations();
    MessageRegistrations(const MessageRegistrations&) = delete;
    MessageRegistrations& operator=(const MessageRegistrations&) = delete;

    Kr::InterfaceRegister alertMessage;
    ArgumentNames argumentNames;
    Kr::InterfaceRegister message;
    MessageTranscripter transcripter;
    Publication publication{&transcripter};
    Kr::TextCommandSubjectArea subjectArea;
    Kr::FunctionTextCommand dismiss;
    TriggerRegistration alertTrigger;
    TriggerRegistration messageTrigger;
    SettingsFileMessages settingsFiles;
};

} // namespace Kv
