/*
 * Converts geometry values, colours and single doubles to and from text such as (1,2.5,-3).
 * Writers pass through formOf and appendNumber, readers through readForm and readNumber, and each
 * pair must keep the same order of components. Readers accept blanks around the whole form and
 * around each number, and assign the target only after the entire text has parsed.
 */
#include "Geometry/TypesText.h"
#include "Geometry/OvGeMatrix3d.h"
#include "Geometry/OvGePoint2d.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>

namespace Kr::Types {

namespace {

// Number stays float for colours, so 0.1f is written as 0.1 and not with the digits of its double
// value.
template <class Number>
void appendNumber(std::wstring& out, Number value)
{
    // Gives every NaN one spelling, whatever its sign bit.
    if (std::isnan(value)) {
        out += L"nan";
        return;
    }
    // Shortest round-trip form, independent of the locale; at most a few dozen characters.
    std::array<char, 64> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    // to_chars writes no terminating zero, so result.ptr marks the end.
    out.append(buffer.data(), result.ptr);
}

template <class Number, size_t N>
std::wstring formOf(const std::array<Number, N>& numbers)
{
    std::wstring out = L"(";
    for (size_t i = 0; i < N; ++i) {
        if (i)
            out += L',';
        appendNumber(out, numbers[i]);
    }
    out += L')';
    return out;
}

bool isBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r';
}

std::wstring_view trimmed(std::wstring_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

template <class Number>
std::optional<Number> readNumber(std::wstring_view text)
{
    text = trimmed(text);
    std::string narrow;
    narrow.reserve(text.size());
    for (wchar_t c : text) {
        // Refuses non-ASCII characters before the narrowing cast, which could otherwise turn
        // U+0131 into the digit 1 (0x31).
        if (c <= 0 || c > 0x7f)
            return std::nullopt;
        narrow += static_cast<char>(c);
    }
    if (narrow.empty())
        return std::nullopt;
    Number value{};
    const char* end = narrow.data() + narrow.size();
    const auto result = std::from_chars(narrow.data(), end, value);
    // The whole text must be consumed, so 1.5x fails, as does 1e999, which is out of range for a
    // double.
    if (result.ec != std::errc{} || result.ptr != end)
        return std::nullopt;
    return value;
}

template <class Number, size_t N>
std::optional<std::array<Number, N>> readForm(std::wstring_view text)
{
    text = trimmed(text);
    // The size test comes first because front and back need a non-empty text.
    if (text.size() < 2 || text.front() != L'(' || text.back() != L')')
        return std::nullopt;
    text = text.substr(1, text.size() - 2);
    std::array<Number, N> numbers{};
    for (size_t i = 0; i < N; ++i) {
        const size_t comma = text.find(L',');
        // A comma must follow every number but the last. With N = 3, (1,2) fails at the second
        // number for lack of one, and (1,2,3,4) at the third for having one.
        if ((comma == std::wstring_view::npos) != (i == N - 1))
            return std::nullopt;
        const auto number = readNumber<Number>(text.substr(0, comma));
        if (!number)
            return std::nullopt;
        numbers[i] = *number;
        // Without the test, npos + 1 would wrap to 0 and select the whole text again.
        text = comma == std::wstring_view::npos ? std::wstring_view{} : text.substr(comma + 1);
    }
    return numbers;
}

} // namespace

std::wstring Point3dToString(const OvGePoint3d& point)
{
    return formOf(std::array{point.x, point.y, point.z});
}

std::wstring Vector3dToString(const OvGeVector3d& vector)
{
    return formOf(std::array{vector.x, vector.y, vector.z});
}

std::wstring Point2dToString(const OvGePoint2d& point)
{
    return formOf(std::array{point.x, point.y});
}

std::wstring Matrix3dToString(const OvGeMatrix3d& matrix)
{
    std::array<double, 16> entries;
    // Row by row: entry 6 is row 1, column 2.
    for (int i = 0; i < 16; ++i)
        entries[static_cast<size_t>(i)] = matrix.entry[i / 4][i % 4];
    return formOf(entries);
}

std::wstring BRectToString(const Kr::BRect& rect)
{
    return formOf(std::array{rect.xMin, rect.yMin, rect.xMax, rect.yMax});
}

std::wstring ColorToString(const Kr::Color& color)
{
    return formOf(std::array{color.red(), color.green(), color.blue(), color.alpha()});
}

bool StringToPoint3d(std::wstring_view text, OvGePoint3d& point)
{
    const auto numbers = readForm<double, 3>(text);
    if (numbers)
        point.set((*numbers)[0], (*numbers)[1], (*numbers)[2]);
    return numbers.has_value();
}

bool StringToMatrix3d(std::wstring_view text, OvGeMatrix3d& matrix)
{
    const auto numbers = readForm<double, 16>(text);
    // Writing straight into the target is fine here, as all sixteen numbers have already been
    // read.
    if (numbers)
        for (int i = 0; i < 16; ++i)
            matrix.entry[i / 4][i % 4] = (*numbers)[static_cast<size_t>(i)];
    return numbers.has_value();
}

bool StringToBRect(std::wstring_view text, Kr::BRect& rect)
{
    const auto numbers = readForm<double, 4>(text);
    if (numbers)
        rect = {(*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]};
    return numbers.has_value();
}

bool StringToColor(std::wstring_view text, Kr::Color& color)
{
    // Alpha is required, and components outside [0, 1] are kept, so a red, green and blue of -1
    // survive the round trip.
    const auto numbers = readForm<float, 4>(text);
    if (numbers)
        color = {(*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]};
    return numbers.has_value();
}

std::wstring DoubleToString(double value)
{
    std::wstring out;
    appendNumber(out, value);
    return out;
}

bool StringToDouble(std::wstring_view text, double& value)
{
    // A bare number without parentheses, the form DoubleToString writes.
    const auto number = readNumber<double>(text);
    if (number)
        value = *number;
    return number.has_value();
}

} // namespace Kr::Types
