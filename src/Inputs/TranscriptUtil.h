#pragma once

// Helpers with which the inputs' own text commands check the input a replayed line names and
// report how the line went.

#include "Common/Export.h"
#include "Foundation/Text/TextCommandResult.h"

#include <string>

namespace Kv {

class CommandInputBase;

namespace TranscriptUtil {

/// (1, error) without an input; (4, "Unexpected - command input is read-only.") for a read-only
/// input; otherwise (0, empty).
KV_API Kr::TextCommandResult checkInput(const CommandInputBase* input, const std::wstring& error);
/// Why a dialog would let nobody act on the input now, as a refused line says it ("the input is
/// hidden", "the table Grid that holds it is disabled"), or nothing: a disabled or hidden input
/// shows no control that the user could change, focus or press, nor does the item of a table, a
/// group or a tab that is disabled or hidden, or of a group that disables its items. Every replayed line of a user's
/// act on an input of the running command's dialog is refused for it, unless the input holds already what a changing
/// line gives.
KV_API std::wstring unreachable(const CommandInputBase& input);
/// (1, error) without an input; (0, empty) for an input of a set without command; otherwise the
/// alerts of the input's asset session, or (1, "Could not get alert controller.") when that session
/// has no command manager.
KV_API Kr::TextCommandResult succeeded(CommandInputBase* input, const std::wstring& error);

} // namespace TranscriptUtil
} // namespace Kv
