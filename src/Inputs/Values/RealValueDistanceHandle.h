#pragma once

namespace Kv {

class InteractiveCommandBase;
class LinearManipulatorPlacementData;
class Manipulator;
class RealValueCommandInput;

/// The distance handle by which a real-value input is dragged on the canvas. Each maker binds the
/// handle to the input and hands it over unowned; the caller gives it its owner.
namespace RealValueDistanceHandle {

/// Null when the record makes no handle; the record stays the caller's.
Manipulator* make(RealValueCommandInput& input, LinearManipulatorPlacementData& record);
/// Null when the command makes no handle.
Manipulator* make(RealValueCommandInput& input, InteractiveCommandBase& command);

} // namespace RealValueDistanceHandle

} // namespace Kv
