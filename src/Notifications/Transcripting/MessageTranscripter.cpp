/*
 * Decides, when a message ends, whether a transcript line is due and which factory writes it.
 * TriggerRegistration objects fill the name table through the published transcripter;
 * messageDismissed applies the conditions, and triggerFactory searches the table.
 */
#include "Notifications/Transcripting/MessageTranscripter.h"

#include "Foundation/Text/Transcript.h"
#include "Notifications/Message.h"
#include "Notifications/SessionLinks.h"

namespace Kv {

MessageTranscripter* MessageTranscripter::s_singleton = nullptr;

MessageTranscripter::MessageTranscripter()
{
    MessageEventSource::get().subscribe(this);
}

MessageTranscripter::~MessageTranscripter()
{
    MessageEventSource::get().unsubscribe(this);
}

// Only the address is stored, and marking a message twice equals marking it once.
void MessageTranscripter::forceTranscriptMessage(Message* message)
{
    if (message)
        m_forced.insert(message);
}

void MessageTranscripter::registerTrigger(const std::string& interfaceName, TriggerFactory factory)
{
    m_triggers.try_emplace(interfaceName, factory);
}

void MessageTranscripter::messageDismissed(MessageEvent* event)
{
    Message* const message = event ? event->message() : nullptr;
    if (!message)
        return;
    // The message is deleted after this event: its address must not stay marked, or a later
    // message born there would be transcribed too.
    const bool forced = m_forced.erase(message) > 0;
    if (!Kr::TranscriptMgr::get().recording())
        return;
    // With the default session answers the active command is None, so only forced messages get
    // past this.
    if (!forced && MessageSessionLinks::activeCommand() != MessageSessionLinks::ActiveCommand::Other)
        return;
    triggerFactory(message);
}

void MessageTranscripter::triggerFactory(Message* message)
{
    // The message's own interface comes first, so an alert is matched as Kv::AlertMessage before
    // the more general Kv::Message is tried.
    Kr::InterfaceList ids{message->getInterfaceId()};
    message->getInterfaces(ids);
    for (const Kr::UniqueString* id : ids) {
        if (!id)
            continue;
        const auto it = m_triggers.find(id->name());
        if (it != m_triggers.end()) {
            it->second(message);
            // Stops at the first match; otherwise a message with two registered names would be
            // handled twice.
            return;
        }
    }
}

TriggerRegistration::TriggerRegistration(const std::string& interfaceName, MessageTranscripter::TriggerFactory factory)
    : m_interfaceName(interfaceName)
{
    if (auto* transcripter = MessageTranscripter::get())
        transcripter->registerTrigger(interfaceName, factory);
}

} // namespace Kv
