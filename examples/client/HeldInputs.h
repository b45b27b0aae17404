#pragma once

#include "CommandFramework/Events/CommandInputEvent.h"
#include "Common/Lifetime.h"
#include "Inputs/CommandInputBase.h"
#include "Inputs/CommandInputSet.h"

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

/// Gives HELD, an input the command has just made, what SETUP sets on it, and clears HELD when the
/// input went: destroyed as it was made, or by a listener of what a setter tells (a companion hears
/// a number's limits and value, a drop-down's list, a table's new cell). The command hears the
/// goodbyes of its inputs only once it has made them all, and of an input made while it runs only
/// once it subscribes to it: until then this is how it finds out. The input is kept until SETUP
/// returns, and a setter of an input that went does nothing, so SETUP need not test it between
/// its calls.
template <class Input, class Setup>
void setUp(Input*& held, Setup&& setup)
{
    if (held && !held->destroyed()) {
        const Kv::Lifetime::Call call(*held);
        setup(*held);
        if (call.lives())
            return;
    }
    held = nullptr;
}

/// The same for an input that takes nothing more: HELD is cleared when it was destroyed as it was
/// made.
template <class Input>
void setUp(Input*& held)
{
    setUp(held, [](Input&) {});
}

/// What `onCreateCommandInputs` answers once it has made its inputs into SET: SET, or null when a
/// listener destroyed the whole set on the way (a dialog that closes as it is made, or as an input
/// is). The inputs made into it went with it, and the command heard none of their goodbyes, so
/// HELD, its pointers to them, are cleared here.
template <class... Input>
Kv::CommandInputSet* madeSet(Kv::CommandInputSet* set, Input*&... held)
{
    if (set && !set->destroyed())
        return set;
    ((held = nullptr), ...);
    return nullptr;
}

} // namespace MyCommands
