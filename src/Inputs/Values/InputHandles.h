#pragma once

#include "Inputs/CommandInputBase.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Values/ValueInputHandles.h"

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

/// Appends the handle of KIND that the input's interactive command makes, told of the input when
/// BINDING is `bound`; appends nothing outside an interactive command.
inline void append(ValueHandleKind kind, Binding binding, CommandInputBase& input,
                   std::vector<Manipulator*>& manipulators)
{
    InteractiveCommandBase* command = commandOf(input);
    if (!command)
        return;
    if (Manipulator* handle =
            ValueInputHandles::get().make(kind, *command, binding == Binding::bound ? &input : nullptr))
        manipulators.push_back(handle);
}

} // namespace InputHandles

} // namespace Kv
