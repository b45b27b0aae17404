#include "Units/UnitContext.h"

#include "Model/Documents/Document.h"

namespace Kr::Units {

UnitSystem::UnitSystem(Asset* asset)
    : DesignEntity(asset ? asset->segment() : nullptr, s_metaType(), 0, nullptr)
{
}

UnitSystem::UnitSystem(const SimpleUnit& modelingLength, const SimpleUnit& angle, Asset* asset)
    : UnitSystem(asset)
{
    m_modelingLength = &modelingLength;
    m_angle = &angle;
}

const EntityMetaType* UnitSystem::s_metaType()
{
    static const EntityMetaType* const type = EntityMetaType::find("Kr::Units::UnitSystem");
    return type;
}

const SimpleUnit& UnitSystem::unitFor(UnitSystemChoiceById choice) const
{
    return choice == angleId ? *m_angle : *m_modelingLength;
}

void UnitSystem::setUnit(UnitSystemChoiceById choice, const SimpleUnit& unit)
{
    (choice == angleId ? m_angle : m_modelingLength) = &unit;
}

UnitContext::UnitContext(const ComplexUnit* units)
{
    if (units)
        m_expected = *units;
    if (const SimpleUnit* simple = units ? units->simpleUnit() : nullptr;
        simple && simple->quantity() == BaseQuantity::Angle)
        m_angleUnit = simple;
}

UnitContext::UnitContext(const ComplexUnit& units)
    : UnitContext(&units)
{
}

UnitContext::UnitContext(const StrongRef<UnitSystem>& system, const SimpleUnit& defaultUnit)
{
    const SimpleUnit* unit = &defaultUnit;
    if (system)
        unit = &system->unitFor(defaultUnit.quantity() == BaseQuantity::Angle ? angleId : modelingLengthId);
    m_expected = ComplexUnit(*unit);
    m_angleUnit = system ? &system->unitFor(angleId) : &SimpleUnit::degree();
    if (unit->quantity() == BaseQuantity::Angle)
        m_angleUnit = unit;
}

UnitContext::UnitContext(const StrongRef<UnitSystem>& system, UnitSystemChoiceById choice,
                         const std::wstring& defaultUnitText)
{
    const SimpleUnit* unit = system ? &system->unitFor(choice) : SimpleUnit::find(defaultUnitText);
    if (unit)
        m_expected = ComplexUnit(*unit);
    m_angleUnit = system ? &system->unitFor(angleId) : &SimpleUnit::degree();
    if (unit && unit->quantity() == BaseQuantity::Angle)
        m_angleUnit = unit;
}

const ComplexUnit& UnitContext::expectedUnits() const
{
    static const ComplexUnit none;
    return m_expected ? *m_expected : none;
}

const SimpleUnit* UnitContext::findSimpleExpectedUnits() const
{
    return m_expected ? m_expected->simpleUnit() : nullptr;
}

const SimpleUnit& UnitContext::angleUnit() const
{
    return *m_angleUnit;
}

} // namespace Kr::Units
