#pragma once

#include "Inputs/CommandInputBase.h"
#include "Inputs/CommandInputSet.h"

#include <vector>

namespace Kv {

class InteractiveCommandBase;
class Manipulator;

/// How a value input makes the one handle it drives. Handles exist inside an interactive command
/// only; a bound handle knows its input and moves when a typed value changes it, an unbound one
/// is read by the input as it is dragged.
namespace InputHandles {

/// The interactive command of the input's set; null outside one.
inline InteractiveCommandBase* commandOf(const CommandInputBase& input)
{
    CommandInputSet* set = input.commandInputSet();
    return set ? set->command() : nullptr;
}

enum class Binding { unbound, bound };

/// Appends the handle that `Handle::make` gives for the input's interactive command, told of the
/// input when `binding` is `bound`; appends nothing outside an interactive command.
template <class Handle, Binding binding, class Input>
void append(Input& input, std::vector<Manipulator*>& manipulators)
{
    InteractiveCommandBase* command = commandOf(input);
    if (!command)
        return;
    if (auto* handle = Handle::make(command)) {
        if constexpr (binding == Binding::bound)
            handle->commandInput(&input);
        manipulators.push_back(handle);
    }
}

} // namespace InputHandles

} // namespace Kv
