/*
 * Makes a distance handle from a placement record or from a command, and ties it to the input
 * before returning it.
 */
#include "Inputs/Values/RealValueDistanceHandle.h"

#include "Manipulators/Linear/DistanceManipulator.h"

namespace Kv::RealValueDistanceHandle {

namespace {

Manipulator* bound(RealValueCommandInput& input, DistanceManipulator* handle)
{
    // A null handle skips the binding and goes back to the caller as null.
    if (handle)
        handle->commandInput(&input);
    return handle;
}

} // namespace

Manipulator* make(RealValueCommandInput& input, LinearManipulatorPlacementData& record)
{
    return bound(input, DistanceManipulator::make(&record));
}

Manipulator* make(RealValueCommandInput& input, InteractiveCommandBase& command)
{
    return bound(input, DistanceManipulator::make(&command, 0, 0));
}

} // namespace Kv::RealValueDistanceHandle
