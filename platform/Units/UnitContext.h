#pragma once

#include "Foundation/Export.h"
#include "Foundation/RefCounted.h"
#include "Model/Design/DesignEntity.h"
#include "Units/Unit.h"

#include <optional>
#include <string>

namespace Kr::Units {

/// The kinds of unit that a unit system chooses.
enum UnitSystemChoiceById { modelingLengthId = 0, angleId = 1 };

/// The units a design works in: one unit per choice. Held by strong reference; a null system
/// means the defaults of each context. An entity of the asset it is made for, outside the
/// design's entity table; its units are not transacted.
class KR_PLATFORM_API UnitSystem : public Design::DesignEntity {
    KR_INTERFACE(Kr::Units::UnitSystem, Design::DesignEntity)

public:
    explicit UnitSystem(Asset* asset = nullptr);
    UnitSystem(const SimpleUnit& modelingLength, const SimpleUnit& angle, Asset* asset = nullptr);
    static const EntityMetaType* s_metaType();

    const SimpleUnit& unitFor(UnitSystemChoiceById choice) const;
    void setUnit(UnitSystemChoiceById choice, const SimpleUnit& unit);

private:
    const SimpleUnit* m_modelingLength = &SimpleUnit::centimeter();
    const SimpleUnit* m_angle = &SimpleUnit::degree();
};

/// The units in which an expression is read: a number without a unit is taken in the expected
/// units, and a result must have their dimension. A context without expected units (the default
/// one) takes bare numbers as plain numbers and accepts any dimension. Trigonometric functions
/// read a bare argument in the angle unit.
class KR_PLATFORM_API UnitContext {
public:
    UnitContext() = default;
    /// Expects `units`; null expects nothing.
    explicit UnitContext(const ComplexUnit* units);
    explicit UnitContext(const ComplexUnit& units);
    /// Expects the system's unit of the quantity of `defaultUnit`, or `defaultUnit` without a system.
    UnitContext(const StrongRef<UnitSystem>& system, const SimpleUnit& defaultUnit);
    /// Expects the system's unit for the choice, or the unit spelled `defaultUnitText` without a
    /// system; a text that names no unit leaves the context without expected units.
    UnitContext(const StrongRef<UnitSystem>& system, UnitSystemChoiceById choice, const std::wstring& defaultUnitText);

    bool hasExpectedUnits() const { return m_expected.has_value(); }
    /// The expected units; a plain number when there are none.
    const ComplexUnit& expectedUnits() const;
    /// The expected units when they are one simple unit, else null. Not owned.
    const SimpleUnit* findSimpleExpectedUnits() const;
    /// A copy of the expected units that the caller owns.
    ComplexUnit* cloneExpectedUnits() const { return expectedUnits().clone(); }
    /// The unit of a bare trigonometric argument: the expected unit when it is an angle, else the system's.
    const SimpleUnit& angleUnit() const;

private:
    std::optional<ComplexUnit> m_expected;
    const SimpleUnit* m_angleUnit = &SimpleUnit::degree();
};

} // namespace Kr::Units
