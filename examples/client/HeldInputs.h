#pragma once

#include "CommandFramework/Events/CommandInputEvent.h"
#include "Inputs/CommandInputBase.h"

namespace MyCommands {

/// Clears HELD, a command's pointer to one of its own inputs, when GOODBYE is that input's
/// pre-delete event: a listener may destroy the input from inside anything it tells, and the
/// command then carries on without it. Call it for each held input from
/// `onPreDeleteCommandInput`, and test the pointer wherever the command uses it after something
/// that may tell a listener.
template <class Input>
void forgetIfGoing(Input*& held, const Kv::CommandInputEvent* goodbye)
{
    if (held && static_cast<const Kv::CommandInputBase*>(held) == goodbye->commandInput())
        held = nullptr;
}

} // namespace MyCommands
