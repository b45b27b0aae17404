#include "Inputs/Values/RealValueUnit.h"

#include "Units/Unit.h"

namespace Kv {

namespace {

Kr::Units::ComplexUnit* defaultUnit()
{
    static Kr::Units::ComplexUnit unit;
    return &unit;
}

} // namespace

void RealValueUnit::Destroy::operator()(Kr::Units::ComplexUnit* unit) const
{
    unit->destroy();
}

RealValueUnit::RealValueUnit(Kr::Units::ComplexUnit* unit)
    : m_unit(defaultUnit())
{
    reset(unit);
}

RealValueUnit::~RealValueUnit() = default;

bool RealValueUnit::reset(Kr::Units::ComplexUnit* unit)
{
    if (unit == m_unit)
        return false;
    // A caller handing over the default unit itself keeps it unowned.
    m_owned.reset(unit && unit != defaultUnit() ? unit : nullptr);
    m_unit = unit ? unit : defaultUnit();
    return true;
}

} // namespace Kv
