#include "Inputs/Values/RealValueDistanceHandle.h"

#include "Inputs/Values/ValueInputHandles.h"

namespace Kv::RealValueDistanceHandle {

Manipulator* make(RealValueCommandInput& input, LinearManipulatorPlacementData& record)
{
    return ValueInputHandles::get().makeDistance(record, input);
}

Manipulator* make(RealValueCommandInput& input, InteractiveCommandBase& command)
{
    return ValueInputHandles::get().makeDistance(command, input);
}

} // namespace Kv::RealValueDistanceHandle
