/*
 * Judges a number against the limits without changing either. `admit` picks the lower end and
 * leaves the test to the shared function, while `admitOnSetting` compares each end here with
 * tolerance.
 */
#include "Inputs/Values/RealValueLimits.h"

#include "Units/Tolerance.h"

#include <cmath>

namespace Kv {

bool RealValueLimits::admit(double value, bool wholeOnly) const
{
    const RealValueLimit& lower = absoluteMinimum.has ? absoluteMinimum : minimum;
    // Both ends see the magnitude: with an absolute minimum of 2, a value of -5 is tested as 5
    // against the maximum too.
    const double tested = absoluteMinimum.has ? std::fabs(value) : value;
    return Kr::Utility::validateLimitedRealValue(lower.has, lower.inclusive, lower.value, maximum.has,
                                                 maximum.inclusive, maximum.value, wholeOnly, tested);
}

bool RealValueLimits::admitOnSetting(double value) const
{
    if (maximum.has) {
        const bool atInclusive = maximum.inclusive && Kr::Utility::essentiallyEqual(value, maximum.value);
        if (!atInclusive && !Kr::Utility::essentiallyLessThan(value, maximum.value))
            return false;
    }
    if (!minimum.has)
        return true;
    if (minimum.inclusive && Kr::Utility::essentiallyEqual(value, minimum.value))
        return true;
    return Kr::Utility::essentiallyGreaterThan(value, minimum.value);
}

} // namespace Kv
