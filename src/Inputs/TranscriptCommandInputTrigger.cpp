#include "Inputs/TranscriptCommandInputTrigger.h"

#include "CommandFramework/Events/CommandInputEvent.h"
#include "CommandFramework/Transcripts/CommandTranscriptTriggers.h"
#include "Foundation/Text/Strings.h"
#include "Inputs/CommandInputBase.h"
#include "Inputs/CommandInputEvents.h"

namespace Kv {

const std::wstring& TranscriptCommandInputTrigger::reactionLinePrefix()
{
    static const std::wstring prefix = L"# Reaction Line (consider use \"Test.Validate UI\" to test it): ";
    return prefix;
}

TranscriptCommandInputTrigger::TranscriptCommandInputTrigger(CommandInputBase* input, bool holdsNestedLines)
    : Kr::TranscriptTrigger(holdsNestedLines)
    , m_input(input)
{
}

TranscriptCommandInputTrigger::~TranscriptCommandInputTrigger() = default;

void TranscriptCommandInputTrigger::onCreateTextCommandTranscriptEntry(std::wstring& entry)
{
    if (!m_input)
        return;
    m_input->createTranscriptEntry(entry);
    // A read-only input changes only in reaction to something else, which has its own line; its
    // line is kept as a comment. Parameter inputs write lines of their own kind.
    static Kr::UniqueString* const parameterInputId = Kr::UniqueString::find("ParamCommandInputBase");
    if (m_input->reactionLine() && !entry.empty() && entry.front() != L'#'
        && !m_input->queryInterface(parameterInputId))
        entry.insert(0, reactionLinePrefix());
}

TranscriptTableFocusChangeEventTrigger::TranscriptTableFocusChangeEventTrigger(
    const CommandInputFocusChangeEvent& event)
    : Kr::TranscriptTrigger(true)
    , m_event(event)
{
}

void TranscriptTableFocusChangeEventTrigger::onCreateTextCommandTranscriptEntry(std::wstring& entry)
{
    const CommandInputBase* input = m_event.commandInput();
    entry = L"Commands.CommandInputFocusChangeEvent " + Kr::Strings::quoteEmptyOrForSpace(input ? input->key() : L"")
          + L" " + std::to_wstring(static_cast<int>(m_event.type()));
}

void activeFocusChanged(CommandInputBase* input, bool hasFocus)
{
    CommandInputFocusChangeEvent event(input, hasFocus ? CommandInputFocusChangeEvent::eFocusGained
                                                       : CommandInputFocusChangeEvent::eFocusLost);
    if (Kr::TranscriptMgr::get().recording()) {
        TranscriptTableFocusChangeEventTrigger trigger(event);
        trigger.writeTranscriptEntry();
    }
    CommandInputEventSource::get().fireCommandInputEvent(&event);
}

CommandInputTriggerMRUCommandEventTranscriptTrigger::CommandInputTriggerMRUCommandEventTranscriptTrigger(
    const CommandInputTriggerMRUCommandEvent* event)
    : Kr::TranscriptTrigger(true)
    , m_event(event)
{
    setIgnoreNestedTrigger(false);
    writeTranscriptEntry();
}

void CommandInputTriggerMRUCommandEventTranscriptTrigger::onCreateTextCommandTranscriptEntry(std::wstring& entry)
{
    const CommandInputBase* input = m_event ? m_event->commandInput() : nullptr;
    entry = input ? mruCommandTranscriptLine(input->key(), m_event->mruCommandId(), m_event->mruCommandText())
                  : std::wstring();
}

} // namespace Kv
