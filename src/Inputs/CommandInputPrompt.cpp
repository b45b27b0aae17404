// The transcript line and the prompt of an input.

#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Inputs/CommandInputBase.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/TranscriptCommandInputTrigger.h"

namespace Kv {

void CommandInputBase::transcriptCommandInput()
{
    if (!m_enableTranscript)
        return;
    TranscriptCommandInputTrigger trigger(this, true);
    trigger.writeTranscriptEntry();
}

InteractiveCommandBase* CommandInputBase::livePromptCommand() const
{
    InteractiveCommandBase* command = m_set ? m_set->command() : nullptr;
    return command && !command->commandDeletionStarted() ? command : nullptr;
}

void CommandInputBase::cursorPrompt(const std::wstring& text)
{
    if (!m_prompt.change(text))
        return;
    if (m_enabled)
        if (InteractiveCommandBase* command = livePromptCommand())
            command->commandContextPrompt(m_prompt.get());
}

void CommandInputBase::setCommandPrompt()
{
    if (m_prompt.get().empty())
        return;
    if (InteractiveCommandBase* command = livePromptCommand())
        command->commandContextPrompt(m_prompt.get());
}

void CommandInputBase::updateCommandPrompt()
{
    InteractiveCommandBase* command = livePromptCommand();
    if (!command)
        return;
    // An empty prompt is what an input that never saved one answers: it needs no room of its own.
    std::wstring previous = command->commandContextPrompt();
    if (!previous.empty() || m_seldom)
        seldom().previousPrompt = std::move(previous);
    setCommandPrompt();
}

void CommandInputBase::restorePreviousPrompt() const
{
    if (m_prompt.get().empty())
        return;
    InteractiveCommandBase* command = livePromptCommand();
    // Another input may have put its own prompt up meanwhile; that one stays.
    if (command && command->commandContextPrompt() == m_prompt.get())
        command->commandContextPrompt(seldom().previousPrompt);
}

} // namespace Kv
