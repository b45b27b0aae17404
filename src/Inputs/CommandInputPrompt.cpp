// The transcript line and the prompt of an input.

#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Inputs/CommandInputBase.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/TranscriptCommandInputTrigger.h"

#include <utility>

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
    if (text == std::as_const(*this).seldom().prompt)
        return;
    setAndTell(seldom().prompt, text, &Notifications::prompt);
    if (m_enabled)
        if (InteractiveCommandBase* command = livePromptCommand())
            command->commandContextPrompt(std::as_const(*this).seldom().prompt);
}

void CommandInputBase::setCommandPrompt()
{
    const std::wstring& prompt = std::as_const(*this).seldom().prompt;
    if (prompt.empty())
        return;
    if (InteractiveCommandBase* command = livePromptCommand())
        command->commandContextPrompt(prompt);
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
    const std::wstring& prompt = seldom().prompt;
    if (prompt.empty())
        return;
    InteractiveCommandBase* command = livePromptCommand();
    // Another input may have put its own prompt up meanwhile; that one stays.
    if (command && command->commandContextPrompt() == prompt)
        command->commandContextPrompt(seldom().previousPrompt);
}

} // namespace Kv
