/*
 * Compares doubles with a small margin, so that rounding noise does not decide the outcome. The
 * ordering tests and the limit check share essentiallyEqual.
 */
#include "Units/Tolerance.h"

#include <algorithm>
#include <cmath>

namespace Kr::Utility {

bool essentiallyZero(double value, double tolerance)
{
    return std::fabs(value) <= tolerance;
}

bool essentiallyEqual(double a, double b, double relativeTolerance)
{
    // Needed for equal infinities, whose difference is NaN.
    if (a == b)
        return true;
    if (!std::isfinite(a) || !std::isfinite(b))
        return false;
    const double difference = std::fabs(a - b);
    return difference <= kAbsoluteTolerance || difference <= relativeTolerance * std::max(std::fabs(a), std::fabs(b));
}

bool essentiallyLessThan(double a, double b)
{
    return a < b && !essentiallyEqual(a, b);
}

bool essentiallyGreaterThan(double a, double b)
{
    return a > b && !essentiallyEqual(a, b);
}

bool validateLimitedRealValue(bool hasMinimum, bool minimumInclusive, double minimum, bool hasMaximum,
                              bool maximumInclusive, double maximum, bool wholeNumbersOnly, double value)
{
    // NaN fails every comparison and would otherwise slip past both limits.
    if (std::isnan(value))
        return false;
    if (hasMinimum) {
        // Close to the limit the inclusive flag alone decides: with an exclusive minimum of 0,
        // 1e-11 is refused although it is larger.
        const bool atLimit = essentiallyEqual(value, minimum);
        if (atLimit ? !minimumInclusive : value < minimum)
            return false;
    }
    if (hasMaximum) {
        const bool atLimit = essentiallyEqual(value, maximum);
        if (atLimit ? !maximumInclusive : value > maximum)
            return false;
    }
    return !wholeNumbersOnly || essentiallyZero(value - std::round(value));
}

} // namespace Kr::Utility
