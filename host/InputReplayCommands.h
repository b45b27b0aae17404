#pragma once
// The text commands that replay the input lines of a recorded transcript into the running command.

#include <memory>

namespace KvHost {

/// While it lives, the text command "Commands.SetDouble KEY VALUE (EXPRESSION) (NAME)": it finds
/// the real-value input whose key is KEY in the running interactive command of the active session
/// and gives it the expression (defining NAME when there is one), or the value in internal units
/// when the expression is empty. A text that is not a finite number, or an expression that does not
/// evaluate, fails the line and leaves the input's value as it was; a value that the input takes but
/// finds invalid, outside its limits say, fails the line too. A failure says why.
///
/// And "Commands.SetSelections KEY [PATH POINT]...": the selection input whose key is KEY holds
/// the objects that the paths name, picked at the points, and nothing else.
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
