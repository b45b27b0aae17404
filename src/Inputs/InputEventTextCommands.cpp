#include "Inputs/InputEventTextCommands.h"

#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Foundation/Text/LineReader.h"
#include "Foundation/Text/TextCommandParameters.h"
#include "Inputs/CommandInputBase.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Groups/GroupTranscriptTriggers.h"
#include "Inputs/RegisteredCmdInputs.h"
#include "Inputs/ToolProperties/ToolPropertiesCommandInput.h"
#include "Inputs/TranscriptUtil.h"

#include <optional>

namespace Kv {

namespace {

const std::wstring& noMatchingInputText()
{
    static const std::wstring text = L"There are no matching command inputs";
    return text;
}

/// Builds the event for the target (or for no input), fires it and reports the outcome. A line
/// recorded with an empty text lacks its last parameter, which then reads as empty; each field
/// comes back with the quotes and line breaks its recording escaped.
template <class Event>
Kr::TextCommandResult replayGroupEvent(const Kr::TextCommandParameters& parameters)
{
    Kr::LineReader line(parameters);
    const std::wstring label = unescapeGroupLineField(line.next(L"the input's key"));
    const std::wstring commandId = unescapeGroupLineField(line.next(L"the command's id"));
    const std::wstring commandText = line.atEnd() ? std::wstring() : unescapeGroupLineField(line.next({}));
    if (std::optional<Kr::TextCommandResult> refused = line.refusal())
        return *refused;
    std::wstring error;
    CommandInputBase* target = findReplayTargetInput(label, error);
    Event event(target, commandId, commandText);
    CommandInputEventSource::get().fireCommandInputEvent(&event);
    // A listener that destroyed the input has marked the event; the input is not touched again.
    if (event.isCommandInputDestroyed())
        return Kr::TextCommandResult(0, {});
    return TranscriptUtil::succeeded(target, error);
}

} // namespace

CommandInputBase* findReplayTargetInput(const std::wstring& key, std::wstring& error)
{
    CommandInputBase* found = nullptr;
    if (InteractiveCommandBase* command = InteractiveCommandBaseUtil::activeInteractiveCommand())
        if (CommandInputSet* set = command->commandInputSet()) {
            found = set->getInputMatchingKey(key, false);
            if (!found)
                found = RegisteredCmdInputs::cmdInput(key);
        }
    if (found && found->isSameOrDerivedFrom(CommandInputBase::interfaceId()))
        return found;
    // The live tool-property panels, in the order they were made; a panel that asks for its
    // visibility to be checked counts only while visible.
    for (ToolPropertiesCommandInput* panel : ToolPropertiesCommandInput::getToolPropertyCommandInputs()) {
        const CommandInputBase* input = panel->getPanelInput(key);
        if (!input || (panel->validatePanelVisibilityForAutomation() && !panel->isVisible()))
            continue;
        // The panel's inputs are its own to hand out for replay.
        return input->isSameOrDerivedFrom(CommandInputBase::interfaceId()) ? const_cast<CommandInputBase*>(input)
                                                                           : nullptr;
    }
    error = noMatchingInputText();
    return nullptr;
}

Kr::TextCommandResult replayGroupButtonCommand(const Kr::TextCommandParameters& parameters)
{
    return replayGroupEvent<CommandInputQueryGroupButtonCommandEvent>(parameters);
}

Kr::TextCommandResult replayGroupMoreCommand(const Kr::TextCommandParameters& parameters)
{
    return replayGroupEvent<CommandInputTriggerGroupMoreCommandEvent>(parameters);
}

} // namespace Kv
