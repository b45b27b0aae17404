#pragma once
// How a handle that makes its own inputs fills, announces and begins their set.

#include "Common/Lifetime.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/ManipulatorEvents.h"
#include "Manipulators/Manipulator.h"

namespace Kv {

/// Fills `set` with `fill`, announces it and begins it, each step only while both the handle and
/// the set live: a listener of the set may destroy it as an input is made, or as it is announced or
/// begun, and a listener of the announcement or of an input's beginning may destroy the handle.
/// Answers whether the set still lives; when it does not, the handle should forget it.
template <typename Fill>
bool fillAndBeginOwnInputSet(Manipulator& handle, const Manipulator::AnswerScope& answering, CommandInputSet& set,
                             Fill&& fill)
{
    const Lifetime::Call making(set);
    fill(&set);
    if (making.lives() && answering.handleLives()) {
        ManipulatorCommandInputSetEvent event(&handle, &set);
        ManipulatorEventSource::get().fireManipulatorCommandInputSetEvent(&event);
    }
    if (making.lives() && answering.handleLives())
        set.begin();
    return making.lives();
}

} // namespace Kv
