#pragma once

#include "Foundation/Export.h"

namespace Kr::Utility {

/// The tolerances of the comparisons below. Values that come out of unit conversion and
/// trigonometry differ from the exact ones by a few units in the last place; these absorb that and
/// nothing a user could type on purpose.
inline constexpr double kAbsoluteTolerance = 1e-10;
inline constexpr double kRelativeTolerance = 1e-10;

/// True when |value| is within `tolerance`; cos(π/2) is essentially zero. NaN never is.
KR_PLATFORM_API bool essentiallyZero(double value, double tolerance = kAbsoluteTolerance);

/// True when a and b differ by at most the absolute tolerance or by at most the relative tolerance
/// of the larger magnitude, so that x equals x / r * r. Equal infinities are equal; NaN equals nothing.
KR_PLATFORM_API bool essentiallyEqual(double a, double b, double relativeTolerance = kRelativeTolerance);

/// a < b and not essentially equal to it.
KR_PLATFORM_API bool essentiallyLessThan(double a, double b);
/// a > b and not essentially equal to it.
KR_PLATFORM_API bool essentiallyGreaterThan(double a, double b);

/// Whether `value` lies within the limits that are set. An inclusive limit admits a value essentially
/// equal to it, an exclusive one refuses it. With `wholeNumbersOnly` the value must also be
/// essentially whole. NaN is never within limits.
KR_PLATFORM_API bool validateLimitedRealValue(bool hasMinimum, bool minimumInclusive, double minimum, bool hasMaximum,
                                              bool maximumInclusive, double maximum, bool wholeNumbersOnly,
                                              double value);

} // namespace Kr::Utility
