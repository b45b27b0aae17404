/*
 * Defines the length and angle units, combines them into products and powers, and writes values as
 * text that reads back as the same value. Factors lead to internal units, centimetres and radians.
 * A ComplexUnit holds at most one simple unit with its exponent per base quantity, and its
 * arithmetic returns new objects. For writing, Unit::reconstructString takes the number from
 * exactEnough and the unit's text from displayText, which each kind of unit answers in its own
 * way.
 */
#include "Units/Unit.h"

#include "Units/NumberText.h"
#include "Units/Tolerance.h"
#include "Units/UnitDisplaySettings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Kr::Units {

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

std::wstring formatNumber(double value, const Unit& unit, const UnitDisplaySettings& settings)
{
    if (!std::isfinite(value))
        return formatShortest(value);
    const double magnitude = std::fabs(value);
    // The value is already in the display unit, so the thresholds apply to the number the user
    // sees. A threshold of zero or less is switched off. Zero itself is kept out of the lower
    // test, as it would lie below any positive threshold.
    const bool scientific = settings.scientificNotation()
                         || (settings.useScientificNotationAboveThreshold() > 0
                             && magnitude >= settings.useScientificNotationAboveThreshold())
                         || (settings.useScientificNotationBelowThreshold() > 0 && magnitude > 0
                             && magnitude < settings.useScientificNotationBelowThreshold());
    if (scientific)
        return formatScientific(value, settings.scientificPrecision());
    const bool angular = unit.dimension() == Dimension::of(BaseQuantity::Angle);
    const int decimals = angular ? settings.angularPrecision() : settings.generalPrecision();
    return formatFixed(value, decimals, settings.hideTrailingZeroes(), settings.minimumPrecision());
}

// The value in the unit, rounded as the settings say, unless the rounding loses the value: a text
// that is read back must give the value it was written from. The two are compared as written, in
// the unit, and only relatively: any absolute tolerance swallows every digit of a value small
// enough in its unit, such as 1e-12 m or a value in mm^13, and it would be written as 0. The
// rounding must keep within half the tolerance that its reader compares with, in the internal unit:
// a value rounded just inside it in the unit can lie just outside it once converted back.
std::wstring exactEnough(double internalValue, const Unit& unit, const UnitDisplaySettings& settings)
{
    constexpr double kRoundingTolerance = Utility::kRelativeTolerance / 2;
    const double inUnit = unit.toThisUnit(internalValue);
    std::wstring text = formatNumber(inUnit, unit, settings);
    if (!std::isfinite(inUnit))
        return text;
    // The sign is taken off before parsing and put back on the result, so the parser is handed a
    // bare number.
    const bool negative = !text.empty() && text.front() == L'-';
    const auto readBack = parseNumber(negative ? std::wstring_view(text).substr(1) : std::wstring_view(text));
    const double back = readBack ? (negative ? -*readBack : *readBack) : 0.0;
    // With three decimals, 12.3456789 becomes 12.346, which is off by about 3e-4 where some 6e-10
    // is allowed, so the rounded text is dropped. A value of 25.4 with noise in its last place
    // keeps its short text. For zero the allowance is zero too, and the strict comparison still
    // accepts the text.
    if (!readBack || std::fabs(back - inUnit) > kRoundingTolerance * std::max(std::fabs(back), std::fabs(inUnit)))
        text = formatShortest(inUnit);
    return text;
}

} // namespace

std::wstring Unit::displayText(const UnitDisplaySettings&, bool) const
{
    return abbreviation();
}

std::wstring Unit::reconstructString(double internalValue, EUnitDisplayMode mode,
                                     const UnitDisplaySettings& settings) const
{
    const std::wstring number = exactEnough(internalValue, *this, settings);
    // Singular or plural follows the written number, not the value: "1" takes the singular, but
    // "1.0" takes the plural. The number is therefore needed even when the unit alone is asked
    // for.
    const std::wstring unit = displayText(settings, number != L"1" && number != L"-1");
    switch (mode) {
    case eValueOnly: return number;
    case eUnitOnly: return unit;
    case eValueAndUnit: break;
    }
    if (unit.empty())
        return number;
    // A symbol such as the degree sign sits against the number; words are set apart.
    const wchar_t first = unit.front();
    // "90°" is joined, while "5 m" keeps its space because a lone ASCII letter counts as a word.
    const bool glued = unit.size() == 1 && !((first >= L'a' && first <= L'z') || (first >= L'A' && first <= L'Z'));
    return glued ? number + unit : number + L' ' + unit;
}

SimpleUnit::SimpleUnit(BaseQuantity quantity, double factor, std::wstring abbreviation, std::wstring name,
                       std::wstring pluralName, std::wstring symbol)
    : m_quantity(quantity)
    , m_factor(factor)
    , m_abbreviation(std::move(abbreviation))
    , m_name(std::move(name))
    , m_pluralName(std::move(pluralName))
    , m_symbol(std::move(symbol))
{
}

// Each unit is a single object that lives to the end of the program, so a ComplexUnit can hold
// plain pointers to it. The factor is the size in internal units: 25 mm is 25 * 0.1 = 2.5 cm.
const SimpleUnit& SimpleUnit::millimeter()
{
    static const SimpleUnit unit(BaseQuantity::Length, 0.1, L"mm", L"millimeter", L"millimeters");
    return unit;
}
const SimpleUnit& SimpleUnit::centimeter()
{
    static const SimpleUnit unit(BaseQuantity::Length, 1.0, L"cm", L"centimeter", L"centimeters");
    return unit;
}
const SimpleUnit& SimpleUnit::meter()
{
    static const SimpleUnit unit(BaseQuantity::Length, 100.0, L"m", L"meter", L"meters");
    return unit;
}
const SimpleUnit& SimpleUnit::inch()
{
    static const SimpleUnit unit(BaseQuantity::Length, 2.54, L"in", L"inch", L"inches");
    return unit;
}
const SimpleUnit& SimpleUnit::foot()
{
    static const SimpleUnit unit(BaseQuantity::Length, 30.48, L"ft", L"foot", L"feet");
    return unit;
}
const SimpleUnit& SimpleUnit::radian()
{
    static const SimpleUnit unit(BaseQuantity::Angle, 1.0, L"rad", L"radian", L"radians");
    return unit;
}
const SimpleUnit& SimpleUnit::degree()
{
    static const SimpleUnit unit(BaseQuantity::Angle, kRadiansPerDegree, L"deg", L"degree", L"degrees", L"\u00b0");
    return unit;
}

// A unit must be listed here to be found by name, and so to be read as a unit in an expression.
const std::vector<const SimpleUnit*>& SimpleUnit::all()
{
    static const std::vector<const SimpleUnit*> units{&millimeter(), &centimeter(), &meter(), &inch(),
                                                      &foot(),       &radian(),     &degree()};
    return units;
}

// Matches whole spellings with their case, so "MM" is not a unit and the tokenizer reads it as a
// name.
const SimpleUnit* SimpleUnit::find(std::wstring_view text)
{
    if (text.empty())
        return nullptr;
    for (const SimpleUnit* unit : all()) {
        if (text == unit->m_abbreviation || text == unit->m_name || text == unit->m_pluralName
            || (!unit->m_symbol.empty() && text == unit->m_symbol))
            return unit;
    }
    return nullptr;
}

// The symbol wins over the abbreviation when both are switched on; a unit without a symbol moves
// on to the next choice. The plural matters only for full names, as in "1 inch" and "2 inches".
std::wstring SimpleUnit::displayText(const UnitDisplaySettings& settings, bool plural) const
{
    if (settings.shouldDisplaySymbol() && !m_symbol.empty())
        return m_symbol;
    if (settings.shouldDisplayAbbreviation())
        return m_abbreviation;
    return plural ? m_pluralName : m_name;
}

ComplexUnit::ComplexUnit(const SimpleUnit& unit, int exponent)
{
    // A zero exponent leaves the slot empty, which means dimensionless. The other methods rely on
    // this rule: a slot with a unit has a nonzero exponent.
    if (exponent != 0)
        m_factors[static_cast<size_t>(unit.quantity())] = {&unit, exponent};
}

Dimension ComplexUnit::dimension() const
{
    Dimension d;
    for (size_t i = 0; i < kBaseQuantityCount; ++i)
        d.exponents[i] = m_factors[i].exponent;
    return d;
}

double ComplexUnit::factor() const
{
    double result = 1.0;
    for (const Factor& f : m_factors) {
        if (f.unit)
            result *= std::pow(f.unit->factor(), f.exponent);
    }
    return result;
}

// The parts follow the order of the base quantities, not the order of multiplication. An inverse
// is written with a negative exponent, as in "mm^-1", and a dimensionless unit gives an empty
// text.
std::wstring ComplexUnit::abbreviation() const
{
    std::wstring text;
    for (const Factor& f : m_factors) {
        if (!f.unit)
            continue;
        if (!text.empty())
            text += L'*';
        text += f.unit->abbreviation();
        if (f.exponent != 1)
            text += L'^' + std::to_wstring(f.exponent);
    }
    return text;
}

// Null for a dimensionless unit, a product or any power other than 1, none of which has a name of
// its own.
const SimpleUnit* ComplexUnit::simpleUnit() const
{
    const SimpleUnit* found = nullptr;
    for (const Factor& f : m_factors) {
        if (!f.unit)
            continue;
        if (found || f.exponent != 1)
            return nullptr;
        found = f.unit;
    }
    return found;
}

// When both sides measure the same quantity, the left unit is kept: mm times in gives mm^2, not
// mm*in. Its factor is 0.01 and not 0.1 * 2.54 = 0.254, so a number multiplied in the two original
// units needs converting before it is paired with the result.
ComplexUnit ComplexUnit::times(const ComplexUnit& other) const
{
    ComplexUnit result = *this;
    for (size_t i = 0; i < kBaseQuantityCount; ++i) {
        Factor& mine = result.m_factors[i];
        const Factor& theirs = other.m_factors[i];
        if (!theirs.unit)
            continue;
        if (!mine.unit)
            mine.unit = theirs.unit;
        mine.exponent += theirs.exponent;
        // Cleared when the exponents cancel, as in mm times cm^-1; a unit left behind with
        // exponent 0 would be written as "mm^0".
        if (mine.exponent == 0)
            mine = {};
    }
    return result;
}

ComplexUnit ComplexUnit::inverse() const
{
    return power(-1);
}

ComplexUnit ComplexUnit::power(int exponent) const
{
    ComplexUnit result;
    // Returned early because the loop would otherwise store units with a zero exponent.
    if (exponent == 0)
        return result;
    for (size_t i = 0; i < kBaseQuantityCount; ++i) {
        if (m_factors[i].unit)
            result.m_factors[i] = {m_factors[i].unit, m_factors[i].exponent * exponent};
    }
    return result;
}

// Halves each exponent, so cm^2 gives cm and cm^3 is refused. The result is built separately,
// which leaves `out` untouched on failure. A dimensionless unit succeeds and stays dimensionless.
bool ComplexUnit::squareRoot(ComplexUnit& out) const
{
    ComplexUnit result;
    for (size_t i = 0; i < kBaseQuantityCount; ++i) {
        const Factor& f = m_factors[i];
        if (!f.unit)
            continue;
        // Compared with 0 and not 1, because the remainder of a negative odd exponent is -1.
        if (f.exponent % 2 != 0)
            return false;
        result.m_factors[i] = {f.unit, f.exponent / 2};
    }
    out = result;
    return true;
}

std::wstring ComplexUnit::displayText(const UnitDisplaySettings& settings, bool plural) const
{
    // The settings and the plural apply to a lone simple unit; a compound such as mm^2 is written
    // with abbreviations whatever they say.
    if (const SimpleUnit* unit = simpleUnit())
        return unit->displayText(settings, plural);
    return abbreviation();
}

} // namespace Kr::Units
