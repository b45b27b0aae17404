#include "Common/Spin/Spin.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace Kv {

namespace {

/// Both ends included; NaN lies outside every range.
template <class T>
bool inRange(T value, T minimum, T maximum)
{
    return value >= minimum && value <= maximum;
}

template <class T>
bool usable(T minimum, T maximum, T initial, T step, T smallestStep)
{
    return maximum > minimum && inRange(initial, minimum, maximum) && !(step < smallestStep) && step > 0;
}

/// The decimal text of a whole number held in a double, of any size: no grouping, a minus sign
/// for negatives, and no conversion to an integer type.
std::wstring wholeNumberText(double whole)
{
    if (std::isnan(whole))
        return L"nan";
    if (std::isinf(whole))
        return whole < 0 ? L"-inf" : L"inf";
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", whole);
    std::wstring text(buffer, buffer + std::char_traits<char>::length(buffer));
    // A truncated value in (-1, 0) prints as "-0".
    return text == L"-0" ? L"0" : text;
}

} // namespace

Spin::Spin(bool enabled)
    : m_enabled(enabled)
{
}

Spin::Spin(bool enabled, int minimum, int maximum, int initial, int step)
    : m_enabled(enabled)
    , m_kind(Int)
    , m_intMinimum(minimum)
    , m_intMaximum(maximum)
    , m_intInitial(initial)
    , m_intStep(step)
    , m_longPress(true)
{
}

Spin::Spin(bool enabled, float minimum, float maximum, float initial, float step)
    : m_enabled(enabled)
    , m_kind(Float)
    , m_floatMinimum(minimum)
    , m_floatMaximum(maximum)
    , m_floatInitial(initial)
    , m_floatStep(step)
    , m_longPress(true)
{
}

Spin::Spin(bool enabled, double minimum, double maximum, double initial, double step)
    : m_enabled(enabled)
    , m_kind(Double)
    , m_doubleMinimum(minimum)
    , m_doubleMaximum(maximum)
    , m_doubleInitial(initial)
    , m_doubleStep(step)
    , m_longPress(true)
{
}

bool Spin::valid(int value) const
{
    return m_kind == Int && inRange(value, m_intMinimum, m_intMaximum);
}

bool Spin::valid(float value) const
{
    return m_kind == Float && inRange(value, m_floatMinimum, m_floatMaximum);
}

bool Spin::valid(double value) const
{
    return m_kind == Double && inRange(value, m_doubleMinimum, m_doubleMaximum);
}

bool Spin::valid() const
{
    switch (m_kind) {
    case NoValue: return true;
    case Float: return usable(m_floatMinimum, m_floatMaximum, m_floatInitial, m_floatStep, 0.0f);
    case Int: return usable(m_intMinimum, m_intMaximum, m_intInitial, m_intStep, 1);
    case Double: return usable(m_doubleMinimum, m_doubleMaximum, m_doubleInitial, m_doubleStep, 0.0);
    }
    return false;
}

std::wstring Spin::spinValue(double value, const std::wstring& units, const std::wstring& given, bool returnGiven)
{
    std::wstring built;
    switch (m_kind) {
    case Float: {
        // A double beyond the float range has no nearest float and lies outside every range.
        if (std::abs(value) <= std::numeric_limits<float>::max()) {
            const auto asFloat = static_cast<float>(value);
            if (inRange(asFloat, m_floatMinimum, m_floatMaximum))
                m_floatInitial = asFloat;
        }
        built = given;
        break;
    }
    case Int: {
        // Compared as a double: NaN and values beyond 32 bits have no integer to become.
        const double whole = std::trunc(value);
        if (inRange(whole, static_cast<double>(m_intMinimum), static_cast<double>(m_intMaximum)))
            m_intInitial = static_cast<std::int32_t>(whole);
        built = wholeNumberText(whole);
        if (!units.empty())
            built += L' ' + units;
        break;
    }
    case Double:
        if (inRange(value, m_doubleMinimum, m_doubleMaximum))
            m_doubleInitial = value;
        built = given;
        break;
    case NoValue: break;
    }
    if (!built.empty())
        m_unitsText = units;
    return returnGiven ? given : built;
}

} // namespace Kv
