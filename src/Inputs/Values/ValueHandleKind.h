#pragma once

#include <cstdint>

namespace Kv {

/// The handle kinds that a value input makes for its interactive command with nothing but the
/// command, and whose drag it reads as one quantity.
enum class ValueHandleKind : std::uint8_t {
    /// Shows the distance of any linear handle.
    linear,
    angle,
    circularAngle,
    circularCount,
    scaleLinear,
    fillet,
    holeDepth,
    singleDistanceChamfer,
    diameter,
    linearCount,
};

} // namespace Kv
