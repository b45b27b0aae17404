#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace Kv {

/// Converts a real number to a 32-bit integer without undefined behaviour: the number is first
/// truncated toward zero, a value beyond the integer range gives the nearest bound and NaN gives 0.
/// Counts derived from dragged or typed values go through it, so that a quotient by an angle near
/// zero gives a bound instead of garbage.
inline std::int32_t saturatingInt32(double value)
{
    constexpr double lowest = static_cast<double>(std::numeric_limits<std::int32_t>::min());
    constexpr double highest = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    if (std::isnan(value))
        return 0;
    const double truncated = std::trunc(value);
    if (truncated <= lowest)
        return std::numeric_limits<std::int32_t>::min();
    if (truncated >= highest)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(truncated);
}

/// The nearest 32-bit integer, halves away from zero, saturated as `saturatingInt32` is.
inline std::int32_t saturatingRoundInt32(double value)
{
    return saturatingInt32(std::round(value));
}

/// The magnitude of a saturated integer; the most negative one has none and gives the largest.
inline std::int32_t saturatingAbs(std::int32_t value)
{
    return value == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max()
                                                             : (value < 0 ? -value : value);
}

} // namespace Kv
