/*
 * Keeps a slider's limits and values consistent while either of them moves. Construction sorts the
 * starting values and may widen a limit to take them in; later values are judged by
 * `isValueValidAmong` against the list handed to it. A limit moves through `moveLimit`, which
 * marks the change for the length of the `limitModified` call, and `setMin` and `setMax` refuse a
 * further change until that mark is cleared.
 */
#include "Inputs/Ranges/RangeCommandInput.h"

#include "Units/Unit.h"

#include <algorithm>
#include <cmath>

namespace Kv {

namespace {

// Absorbs small float rounding, yet lies far below the step of 1 between integers, so for `int` it
// amounts to exact equality.
constexpr double tolerance = 1e-6;

} // namespace

template <class T>
RangeCommandInput<T>::RangeCommandInput(CommandInputSet* set, std::uint8_t id, Info* info, const T& min, const T& max,
                                        const std::vector<T>& values)
    : CommandInputEx<T>(set, id, info)
    , m_min(min)
    , m_max(max)
{
    applyInitialValues(values);
}

template <class T>
RangeCommandInput<T>::RangeCommandInput(CommandInputSet* set, std::uint8_t id, Info* info,
                                        const std::vector<T>& valueList, const std::vector<T>& values)
    : CommandInputEx<T>(set, id, info)
    , m_valueList(valueList)
{
    std::sort(m_valueList.begin(), m_valueList.end());
    m_min = m_valueList.front();
    m_max = m_valueList.back();
    applyInitialValues(values);
}

template <class T>
RangeCommandInput<T>::~RangeCommandInput()
{
    if (m_inputUnits)
        m_inputUnits->destroy();
}

template <class T>
bool RangeCommandInput<T>::isEqual(const T& a, const T& b)
{
    // Subtracting as doubles keeps two far-apart integers from overflowing.
    return std::fabs(static_cast<double>(a) - static_cast<double>(b)) <= tolerance;
}

template <class T>
void RangeCommandInput<T>::applyInitialValues(std::vector<T> values)
{
    // Once sorted, the first value decides on the lower limit and the last of several on the
    // upper. Without a value list, limits 0 to 10 and values 12, -1 end as limits -1 to 12.
    std::sort(values.begin(), values.end());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const T& v = values[i];
        if (i == 0) {
            if (hasValueList() ? !doesValueListContain(v) : v < m_min)
                m_min = v;
        } else if (i + 1 == values.size()) {
            if (hasValueList() ? !doesValueListContain(v) : v > m_max)
                m_max = v;
        }
        this->addValue(v);
    }
}

template <class T>
bool RangeCommandInput<T>::isValueValidAmong(int index, const T& v, const std::vector<T>& values) const
{
    const auto at = [&](int i) { return values[static_cast<std::size_t>(i)]; };
    const int count = static_cast<int>(values.size());
    // A missing neighbour is replaced by the limit, which may itself be taken, while a neighbour's
    // value may not. With limits 0 to 10 and values 3, 7, position 1 accepts 10 but refuses 3.
    const bool aboveLower = index - 1 >= 0 && index - 1 < count ? v > at(index - 1) : v > m_min || isEqual(v, m_min);
    const bool belowUpper = index + 1 >= 0 && index + 1 < count ? v < at(index + 1) : v < m_max || isEqual(v, m_max);
    return aboveLower && belowUpper && (!hasValueList() || doesValueListContain(v));
}

template <class T>
bool RangeCommandInput<T>::checkValue(int index, const T& v) const
{
    if (hasValueList() && std::find(m_valueList.begin(), m_valueList.end(), v) == m_valueList.end())
        return false;
    switch (this->numberOfValues()) {
    case 1: return index == 0 && m_min <= v && v <= m_max;
    case 2:
        if (index == 0)
            return m_min <= v && v < this->value(1);
        if (index == 1)
            return this->value(0) < v && v <= m_max;
        return false;
    default: return false;
    }
}

template <class T>
bool RangeCommandInput<T>::doesValueListContain(const T& v) const
{
    return std::any_of(m_valueList.begin(), m_valueList.end(), [&](const T& entry) { return isEqual(entry, v); });
}

template <class T>
void RangeCommandInput<T>::moveLimit(T& limit, const T& value, ChangingLimit which)
{
    // A listener of the move may destroy the input, or end its command: the input is kept until
    // the move is over, and goes then.
    const Lifetime::Call call(*this);
    limit = value;
    m_changingLimit = which;
    limitModified();
    m_changingLimit = eNoLimitChanging;
}

template <class T>
void RangeCommandInput<T>::setMin(const T& value)
{
    if (this->destroyed() || isChangingLimit() || value == m_min || !(value < m_max) || hasValueList())
        return;
    moveLimit(m_min, value, eMinChanging);
}

template <class T>
void RangeCommandInput<T>::setMax(const T& value)
{
    if (this->destroyed() || isChangingLimit() || value == m_max || !(value > m_min) || hasValueList())
        return;
    moveLimit(m_max, value, eMaxChanging);
}

template <class T>
bool RangeCommandInput<T>::moveLimits(const T& min, const T& max)
{
    if (isChangingLimit())
        return !this->destroyed();
    const Lifetime::Call call(*this);
    // The order keeps the minimum below the maximum between the two steps. From 0..10 to 20..30
    // the maximum goes first, since 20 would be refused as a minimum above 10; to -10..-5 the
    // minimum goes first, since -5 would be refused as a maximum below 0.
    if (min < m_max) {
        setMin(min);
        if (call.lives())
            setMax(max);
    } else {
        setMax(max);
        if (call.lives())
            setMin(min);
    }
    return call.lives();
}

template <class T>
void RangeCommandInput<T>::inputUnits(Kr::Units::ComplexUnit* units, bool show)
{
    // Without this return the units held would be destroyed and then kept.
    if (units == m_inputUnits)
        return;
    if (m_inputUnits)
        m_inputUnits->destroy();
    m_inputUnits = units;
    m_showUnit = show;
    if (units)
        onInputUnitsChanged();
}

// The members are defined in this source, so the types the header declares extern are instantiated
// here.
template class RangeCommandInput<int>;
template class RangeCommandInput<float>;

} // namespace Kv
