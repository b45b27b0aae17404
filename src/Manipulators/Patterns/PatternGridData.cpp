/*
 * Compares circular and rectangular pattern values and derives the spacing and entry total of a
 * rectangular one. Both results are computed from the two rows on each call, with nothing cached,
 * so they follow edits made through the access methods. The total builds on the spacing, which in
 * extent mode builds on the shared gap rule.
 */
#include "Manipulators/Patterns/PatternGridData.h"

#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Units/Tolerance.h"

#include <numbers>

namespace Kv {

namespace {

/// The number and both texts; a NaN number equals nothing.
template <class T>
bool sameParameter(const Kr::Parameters::ParameterValue<T>& a, const Kr::Parameters::ParameterValue<T>& b)
{
    // A value of 5 entered as 2+3 differs from a plain 5, because the texts count too.
    return a.value() == b.value() && a.expression() == b.expression() && a.name() == b.name();
}

} // namespace

CircularGridData::CircularGridData()
    : CircularGridData(4, eCircularGridFull)
{
}

CircularGridData::CircularGridData(std::int32_t count, CircularGridModelEnum model)
    : m_totalAngleParam(std::numbers::pi)
    , m_countParam(count)
    , m_gridModel(model)
{
}

bool CircularGridData::operator==(const CircularGridData& other) const
{
    // An object equals itself even with a NaN angle, which the comparison below would reject.
    if (this == &other)
        return true;
    return m_circularAxisPoint == other.m_circularAxisPoint && m_circularAxisDirection == other.m_circularAxisDirection
        && m_circularStartRefPoint == other.m_circularStartRefPoint && m_gridModel == other.m_gridModel
        && m_suppressedOccurrences == other.m_suppressedOccurrences && sameParameter(m_countParam, other.m_countParam)
        && sameParameter(m_totalAngleParam, other.m_totalAngleParam);
}

std::int32_t patternRowGaps(std::int32_t count, bool symmetric)
{
    // Integer division: five entries give 2 gaps when symmetric and 4 when one-sided; four give 2
    // and 3.
    return symmetric ? count / 2 : count - 1;
}

double RectangularGridData::spacingDistance(const OneDGridData& row) const
{
    const std::int32_t count = row.countParam().value();
    // A row of fewer than two entries has no gap; a count of 0, the default, would divide by
    // zero or by a negative number of gaps.
    if (count < 2)
        return 0.0;
    const double distance = row.distanceParam().value();
    if (!m_isExtentDistanceType)
        return distance;
    // The count is at least 2 here, so the divisor is at least 1. An extent of 100 over five
    // entries gives 25 one-sided, 50 symmetric.
    return distance / static_cast<double>(patternRowGaps(count, row.symmetric()));
}

std::int32_t RectangularGridData::nTotalCount() const
{
    const auto factor = [](double spacing, const OneDGridData& row) {
        return Kr::Utility::essentiallyZero(spacing) ? 1 : row.countParam().value();
    };
    // A row with a count of 0 or 1 has zero spacing and so contributes 1, which keeps a default
    // grid at one entry instead of none.
    return factor(uSpacingDistance(), m_uDirGridData) * factor(vSpacingDistance(), m_vDirGridData);
}

bool RectangularGridData::operator==(const RectangularGridData& other) const
{
    if (this == &other)
        return true;
    return m_uDirGridData == other.m_uDirGridData && m_vDirGridData == other.m_vDirGridData
        && m_suppressedGridEntries == other.m_suppressedGridEntries;
}

PatternGridManipulatorBase::~PatternGridManipulatorBase() = default;

bool PatternGridManipulatorBase::getSuppressionCheckboxValue() const
{
    return m_pSuppressionCheckbox && m_pSuppressionCheckbox->value();
}

void PatternGridManipulatorBase::setSuppressionCheckboxValue(bool value)
{
    if (m_pSuppressionCheckbox)
        m_pSuppressionCheckbox->value(value);
}

} // namespace Kv
