#pragma once
// The text commands that replay the input and preset lines of a recorded transcript into the
// running command.

#include <memory>

namespace KvHost {

/// While it lives, the text commands of the group "Commands" that replay the lines the inputs write
/// when the user changes them, one for each line of its own: "SetDouble", "SetSelections",
/// "PassObjectToSelectionInput", "PreSelection", "PreUnSelection", "SetBool" (check boxes and flip
/// arrows), "SetButtonValue", "SetGroup" (a group's header), "SetGroupStart", "SetGroupEnd",
/// "SetIntValue", "SetIntValues",
/// "SetDoubleValue", "SetDoubleValues", "ChildItemSelect", "SetString" (string inputs and
/// drop-downs), "SetTabIndex", "SetTextAreaString", "SetHTMLTextAreaString",
/// "SetTextAreaExpressionString", "CommandInputFocusChangeEvent",
/// "CommandInputTriggerMRUCommandEvent", "ActivateTableCommandInputRow",
/// "SelectTableCommandInputMultiRows" and "SelectTableCommandInputMultiColumns".
///
/// Each finds the input of its kind whose key the line names in the running interactive command of
/// the active session, reads the whole line, and changes the input through the operation a dialog
/// calls for the user's change, so that the change runs the input's own bracket. A line that names
/// no such input, holds a value that does not read or that the input does not offer, or has text
/// left over, fails before anything changes, and says why; so does a change the input refuses, and
/// one that a dialog would not let the user make: of a disabled or hidden input (unless the input
/// holds already what the line gives), or a pick that the selection input's filters, its rules or
/// the command refuse.
///
/// And the text commands of the group "CommandPresets" that replay the lines of the user's preset
/// operations: "Add ID "NAME"", "Remove ID [/silent]", "Load ID", "Save ID", "Rename ID "NAME"",
/// "Sorting "ORDER"", "Default ID" and "ResetValue "KEY"". Each finds the preset set of the running
/// command, which must take part in presets, and runs the operation as the user's does, writing
/// its line again while a transcript records. A line that names no preset of the set (a reserved
/// one may become the default before it is made), a name taken or empty, a read-only preset to
/// rename, an order outside 0 to 3 or a key of no input fails before anything changes.
///
/// "SetDouble KEY VALUE (EXPRESSION) (NAME)" gives the real-value input the expression (defining
/// NAME when there is one), or the value in internal units when the expression is empty;
/// "SetSelections KEY [PATH POINT]..." makes the selection input hold the objects that the paths
/// name, picked at the points, and nothing else.
class InputReplayCommands {
public:
    InputReplayCommands();
    ~InputReplayCommands();
    InputReplayCommands(const InputReplayCommands&) = delete;
    InputReplayCommands& operator=(const InputReplayCommands&) = delete;

private:
    struct Items;
    std::unique_ptr<Items> m_items;
};

} // namespace KvHost
