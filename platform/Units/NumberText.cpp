/*
 * Converts doubles to wide text and back without regard to the process locale. The formatters deal
 * with infinities and NaN before producing digits, then write into a fixed stack buffer and return
 * a wide string. Parsing goes the other way: it filters and narrows the characters, then accepts a
 * number when the conversion has consumed the whole text.
 */
#include "Units/NumberText.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cwchar>
#include <iterator>

#include <locale.h>

namespace Kr::Units {

namespace {

// Widens character by character, which is enough because the number conversions write plain ASCII.
std::wstring widen(const char* begin, const char* end)
{
    return std::wstring(begin, end);
}

// The sign of a NaN is dropped here, whereas `formatGeneral` keeps it.
std::wstring nonFinite(double value)
{
    if (std::isnan(value))
        return L"nan";
    return value < 0 ? L"-inf" : L"inf";
}

} // namespace

std::wstring formatShortest(double value)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    // Catches negative zero too, which would otherwise be written as "-0".
    if (value == 0)
        return L"0";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return widen(buffer, result.ptr);
}

std::wstring formatGeneral(double value, int significantDigits)
{
    if (std::isnan(value))
        return std::signbit(value) ? L"-nan" : L"nan";
    if (std::isinf(value))
        return value < 0 ? L"-inf" : L"inf";
    // The C library's general format in its own C locale, whatever the process's: the locale is
    // this thread's for the one call only.
    static const locale_t classic = newlocale(LC_NUMERIC_MASK, "C", locale_t{});
    // `uselocale` swaps the locale of the calling thread alone and returns the old one, which must
    // be put back before returning.
    const locale_t previous = uselocale(classic);
    wchar_t buffer[64];
    std::swprintf(buffer, std::size(buffer), L"%.*g", std::clamp(significantDigits, 1, 17), value);
    uselocale(previous);
    return buffer;
}

std::wstring formatFixed(double value, int decimals, bool hideTrailingZeroes, int minimumDecimals)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    decimals = std::clamp(decimals, 0, 17);
    minimumDecimals = std::clamp(minimumDecimals, 0, decimals);
    // The largest double has 309 digits before the point; with a sign, the point and 17 decimals
    // that makes 328 characters.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, result.ptr);
    if (hideTrailingZeroes && decimals > minimumDecimals) {
        const size_t point = text.find('.');
        size_t keep = text.size();
        // With three decimals and a minimum of 0, "2.500" is cut to "2.5", while "2.000" is cut to
        // "2." and then loses its point below. With a minimum of 2, "2.500" stops at "2.50".
        while (keep > point + 1 + minimumDecimals && text[keep - 1] == '0')
            --keep;
        if (keep == point + 1)
            keep = point;
        text.resize(keep);
    }
    // A small negative value can round to zero: -0.001 with two decimals is "-0.00", trimmed to
    // "-0", and loses its sign here.
    if (text.find_first_not_of("-0.") == std::string::npos && text.front() == '-')
        text.erase(0, 1);
    return widen(text.data(), text.data() + text.size());
}

std::wstring formatScientific(double value, int decimals)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                                      std::clamp(decimals, 0, 17));
    return widen(buffer, result.ptr);
}

std::optional<double> parseNumber(std::wstring_view text)
{
    if (text.empty() || text.size() > 128)
        return std::nullopt;
    std::string narrow;
    narrow.reserve(text.size());
    for (wchar_t c : text) {
        // Keeps out "inf" and "nan", which `from_chars` would accept, and makes the narrowing cast
        // below lossless.
        const bool allowed = (c >= L'0' && c <= L'9') || c == L'.' || c == L'e' || c == L'E' || c == L'+' || c == L'-';
        if (!allowed)
            return std::nullopt;
        narrow.push_back(static_cast<char>(c));
    }
    if (narrow.front() == '+' || narrow.front() == '-')
        return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large reads as infinity, which evaluation refuses; too small is zero.
        const bool tiny = narrow.find("e-") != std::string::npos || narrow.find("E-") != std::string::npos;
        return tiny ? 0.0 : HUGE_VAL;
    }
    // `from_chars` stops at the first character that doesn't fit, so "1.5.2" reads as 1.5 with a
    // rest and is refused.
    if (result.ec != std::errc() || result.ptr != narrow.data() + narrow.size())
        return std::nullopt;
    return value;
}

} // namespace Kr::Units
