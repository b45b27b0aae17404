#pragma once

// The text commands that replay a group's header-button presses and "more" command choices: they
// find the group input again by its key and fire the same input event. A group refuses a line whose
// id it does not offer: no text of a header button, nested ones included, or of a button added to
// its toolbar is the id, or the "more" menu that its command fills does not list it; an input of the
// running command's dialog that is disabled or hidden refuses every press. The line then fails
// with the id, the group and why, and nothing is fired.

#include "Common/Export.h"
#include "Foundation/Text/TextCommand.h"

#include <string>

namespace Kv {

class CommandInputBase;

/// The input that a replayed line names: in the active command's set, among the registered inputs,
/// or among the visible tool-property panels. Null when none has the key; the error text is then
/// "There are no matching command inputs", or empty when a panel names something that is not an
/// input.
KV_API CommandInputBase* findReplayTargetInput(const std::wstring& key, std::wstring& error);

/// "Commands.CommandInputQueryGroupButtonCommandEvent label commandId [commandText]".
KV_API Kr::TextCommandResult replayGroupButtonCommand(const Kr::TextCommandParameters& parameters);
/// "Commands.CommandInputTriggerGroupMoreCommandEvent label commandId commandText".
KV_API Kr::TextCommandResult replayGroupMoreCommand(const Kr::TextCommandParameters& parameters);

} // namespace Kv
