#pragma once

#include "Foundation/Export.h"

#include <optional>
#include <string>
#include <string_view>

namespace Kr::Units {

/// Numbers as expression texts write them, independent of the process locale: a full stop as the
/// decimal point, no grouping.

/// The shortest text that reads back as exactly `value`; "inf", "-inf" and "nan" for the others.
KR_PLATFORM_API std::wstring formatShortest(double value);

/// `value` with at most `significantDigits` significant digits (1 to 17), as "%.*g" writes it in the
/// C locale: fixed or scientific notation by the exponent, trailing zeros dropped; "inf", "-inf",
/// "nan" and "-nan" for the others.
KR_PLATFORM_API std::wstring formatGeneral(double value, int significantDigits);

/// `value` with `decimals` digits after the point (at most 17). With `hideTrailingZeroes` the zeros
/// at the end are dropped down to `minimumDecimals`, and the point with them. Negative zero is "0".
KR_PLATFORM_API std::wstring formatFixed(double value, int decimals, bool hideTrailingZeroes = true,
                                         int minimumDecimals = 0);

/// `value` in scientific notation with `decimals` digits after the point ("1.50e+06").
KR_PLATFORM_API std::wstring formatScientific(double value, int decimals);

/// The number that the whole text spells (digits, an optional point and exponent, no sign, no blanks),
/// or nothing.
KR_PLATFORM_API std::optional<double> parseNumber(std::wstring_view text);

} // namespace Kr::Units
