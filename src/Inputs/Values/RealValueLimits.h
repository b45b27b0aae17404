#pragma once

#include "Common/Export.h"

namespace Kv {

/// One end of the range a real-value input accepts. An end that is not set keeps its value and
/// inclusive flag all the same: the dialog reads them back.
struct RealValueLimit {
    double value = 0.0;
    bool has = false;
    bool inclusive = true;
};

/// The limits of a real-value input. They only judge a value: one outside them is stored all the
/// same and makes the input invalid.
struct KV_API RealValueLimits {
    RealValueLimit minimum;
    RealValueLimit maximum;
    /// A lower limit on the magnitude of the value; when set it stands in for `minimum`.
    RealValueLimit absoluteMinimum;

    /// The judgement of validation, through the sibling library's limit test; `wholeOnly` is
    /// handed to it as the input's whole-number rule.
    bool admit(double value, bool wholeOnly) const;
    /// The looser judgement made when a limit is set: `minimum` and `maximum` alone, an end that
    /// the value essentially equals counting as inside when it is inclusive.
    bool admitOnSetting(double value) const;
};

} // namespace Kv
