#include "Inputs/InputEventTextCommands.h"

#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Common/Info/Info.h"
#include "Common/Lifetime.h"
#include "Foundation/Text/LineReader.h"
#include "Foundation/Text/TextCommandParameters.h"
#include "Inputs/CommandInputBase.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Groups/CommandInputGroup.h"
#include "Inputs/Groups/GroupMoreCommand.h"
#include "Inputs/Groups/GroupTranscriptTriggers.h"
#include "Inputs/RegisteredCmdInputs.h"
#include "Inputs/ToolProperties/ToolPropertiesCommandInput.h"
#include "Inputs/TranscriptUtil.h"

#include <algorithm>
#include <optional>
#include <type_traits>
#include <vector>

namespace Kv {

namespace {

const std::wstring& noMatchingInputText()
{
    static const std::wstring text = L"There are no matching command inputs";
    return text;
}

/// Whether a header button, or one nested in it, carries the id. Which of a button's texts the
/// user interface gives as its id when it is pressed is the interface's own, so each counts; an
/// empty text is none, since no recorded line can give it.
bool hasButton(const std::vector<GroupButtonInfo>& buttons, const std::wstring& id)
{
    return !id.empty() && std::any_of(buttons.begin(), buttons.end(), [&](const GroupButtonInfo& button) {
        const std::wstring* texts[] = {&button.firstText, &button.secondText, &button.thirdText, &button.fourthText,
                                       &button.fifthText};
        return std::any_of(std::begin(texts), std::end(texts), [&](const std::wstring* text) { return *text == id; })
            || hasButton(button.children, id);
    });
}

bool hasMoreCommand(const GroupMoreCommand& node, const std::wstring& id)
{
    const std::vector<GroupMoreCommand>& children = node.getChildrenCommands();
    return std::any_of(children.begin(), children.end(), [&](const GroupMoreCommand& child) {
        return (child.getCmdInfo() && child.getCmdInfo()->key() == id) || hasMoreCommand(child, id);
    });
}

/// What the line presses, as its refusal names it.
std::wstring pressed(std::type_identity<CommandInputQueryGroupButtonCommandEvent>, const std::wstring& id,
                     const std::wstring& key)
{
    return L"The header button " + id + L" of " + key;
}

std::wstring pressed(std::type_identity<CommandInputTriggerGroupMoreCommandEvent>, const std::wstring& id,
                     const std::wstring& key)
{
    return L"The \"more\" command " + id + L" of " + key;
}

/// Why a group refuses to fire the event for the id, or nothing when it offers it: a header button
/// whose id it is, or an entry of the "more" menu as the command fills it when the menu opens.
std::wstring unofferedId(CommandInputGroup& group, std::type_identity<CommandInputQueryGroupButtonCommandEvent> kind,
                         const std::wstring& id)
{
    std::vector<GroupButtonInfo> buttons;
    group.getGroupButtons(buttons);
    const std::vector<std::wstring>& toolbar = group.toolbarButtonTexts();
    const bool onToolbar = std::find(toolbar.begin(), toolbar.end(), id) != toolbar.end();
    return hasButton(buttons, id) || onToolbar
             ? std::wstring()
             : pressed(kind, id, group.key()) + L" is not valid: the group has no button of that id";
}

std::wstring unofferedId(CommandInputGroup& group, std::type_identity<CommandInputTriggerGroupMoreCommandEvent> kind,
                         const std::wstring& id)
{
    GroupMoreCommand root;
    group.populateMoreCommands(root);
    return hasMoreCommand(root, id)
             ? std::wstring()
             : pressed(kind, id, group.key()) + L" is not valid: the group offers no command of that id";
}

/// Whether the input is one of the running command's dialog, where a user reaches only what is
/// shown and enabled; a tool-property panel's inputs follow their panel.
bool inRunningDialog(const CommandInputBase& input)
{
    InteractiveCommandBase* command = InteractiveCommandBaseUtil::activeInteractiveCommand();
    CommandInputSet* set = command ? command->commandInputSet() : nullptr;
    return set && set->getInputMatchingKey(input.key(), false) == &input;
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
    // Asking the command what the "more" menu holds, and the press itself, reach listeners who may
    // destroy the input or end its command: the input is kept while the line runs.
    const Lifetime::MaybeCall call(target);
    // A dialog lets nobody press what it does not show or enable.
    if (target && inRunningDialog(*target))
        if (const std::wstring why = TranscriptUtil::unreachable(*target); !why.empty())
            return Kr::TextCommandResult(1, pressed(std::type_identity<Event>(), commandId, label) + L" is not valid: "
                                                + why);
    // What the group offers the user is all a replayed press may reach; anything else is a line
    // that strayed from its recording.
    if (auto* group = Kr::queryInterface<CommandInputGroup>(target)) {
        const std::wstring refused = unofferedId(*group, std::type_identity<Event>(), commandId);
        if (!call.lives())
            return Kr::TextCommandResult(1, L"The group " + label + L" was removed while its commands were asked for");
        if (!refused.empty())
            return Kr::TextCommandResult(1, refused);
    }
    Event event(target, commandId, commandText);
    CommandInputEventSource::get().fireCommandInputEvent(&event);
    // A listener that destroyed the input has marked the event; the input is not touched again.
    if (event.isCommandInputDestroyed() || call.destroyed())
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
