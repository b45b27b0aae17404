#pragma once

#include <cstddef>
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
    /// The last kind: a new one goes before it, or `valueHandleKindCount` must name the new last.
    linearCount,
};

/// How many kinds there are; the handles' table has one line for each, which its compile-time
/// check holds to the kinds' order.
inline constexpr std::size_t valueHandleKindCount = static_cast<std::size_t>(ValueHandleKind::linearCount) + 1;

} // namespace Kv
