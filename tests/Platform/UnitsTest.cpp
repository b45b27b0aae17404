/*
 * Checks tolerant comparison, limits, unit conversion and the path from a value to its display
 * text and back. Values are held in internal units, centimeters for lengths and radians for
 * angles; a unit converts them only for display or parsing. The round-trip test joins the parts: a
 * display text is evaluated in a context with the same unit, and the result is compared by the
 * tolerance that the first test pins down.
 */
#include "Units/Expression.h"
#include "Units/ParamExpressionUtil.h"
#include "Units/Tolerance.h"
#include "Units/Unit.h"
#include "Units/UnitContext.h"
#include "Units/UnitDisplaySettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace Kr;
using Units::ComplexUnit;
using Units::SimpleUnit;
using Units::UnitContext;
using Units::UnitDisplaySettings;

namespace {

// Keeps one char for each wide character, so it suits only the failure messages it is used in, not
// text that must stay intact.
std::string narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

} // namespace

TEST(UnitsTest, ToleranceAbsorbsRoundingButNotRealDifferences)
{
    // The double nearest to pi/2 is not exactly pi/2, so the cosine comes out near 6e-17 instead
    // of 0.
    EXPECT_TRUE(Utility::essentiallyZero(std::cos(std::numbers::pi / 2)));
    EXPECT_FALSE(Utility::essentiallyZero(1e-6));
    EXPECT_FALSE(Utility::essentiallyZero(std::nan("")));

    for (double x : {0.1, 1.0 / 3, 2.54, 1e-8, 123456.789, 1e12, -7.25})
        for (double r : {3.0, 7.0, 0.1, 49.0, 1e-3})
            EXPECT_TRUE(Utility::essentiallyEqual(x, x / r * r)) << x << " " << r;

    EXPECT_FALSE(Utility::essentiallyEqual(1.0, 1.0001));
    // The relative difference here is only 1e-6, yet it must count as real.
    EXPECT_FALSE(Utility::essentiallyEqual(1e6, 1e6 + 1));
    const double inf = std::numeric_limits<double>::infinity();
    // Infinity minus infinity is NaN, so a comparison by difference alone would miss this case.
    EXPECT_TRUE(Utility::essentiallyEqual(inf, inf));
    EXPECT_FALSE(Utility::essentiallyEqual(inf, -inf));
    EXPECT_FALSE(Utility::essentiallyEqual(std::nan(""), std::nan("")));
    EXPECT_TRUE(Utility::essentiallyLessThan(1.0, 2.0));
    // Values equal within tolerance are neither less nor greater than one another, which keeps the
    // three comparisons consistent.
    EXPECT_FALSE(Utility::essentiallyLessThan(1.0, 1.0 + 1e-14));
    EXPECT_FALSE(Utility::essentiallyGreaterThan(1.0 + 1e-14, 1.0));
}

TEST(UnitsTest, LimitsAdmitInclusiveEdgesAndRefuseExclusiveOnes)
{
    // Slightly above 3 but equal to it within tolerance, so it is judged as if it lay on the limit
    // itself.
    const double nearThree = 3.0 + 1e-13;
    // A limit counts only when its has flag is set; the zeros beside unset flags are fillers. With
    // nearThree, an inclusive maximum of 3 admits the value although it is a little larger, and an
    // exclusive minimum of 3 refuses it although it is above. The whole flag refuses 2.5 but takes
    // 2.0, and NaN fails even between plain limits.
    const struct {
        bool hasMin, minInclusive;
        double min;
        bool hasMax, maxInclusive;
        double max;
        bool whole;
        double value;
        bool valid;
    } cases[] = {
        {false, true, 0, false, true, 0, false, -1e9, true},
        {true, true, 3, false, true, 0, false, nearThree, true},
        {true, false, 3, false, true, 0, false, nearThree, false},
        {true, true, 3, false, true, 0, false, 2.9, false},
        {false, true, 0, true, true, 3, false, nearThree, true},
        {false, true, 0, true, false, 3, false, nearThree, false},
        {false, true, 0, true, false, 3, false, 3.5, false},
        {true, true, 0, true, true, 10, true, 2.5, false},
        {true, true, 0, true, true, 10, true, 2.0, true},
        {true, true, 0, true, true, 10, false, std::nan(""), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utility::validateLimitedRealValue(c.hasMin, c.minInclusive, c.min, c.hasMax, c.maxInclusive, c.max,
                                                    c.whole, c.value),
                  c.valid)
            << c.value;
}

TEST(UnitsTest, UnitsConvertAndWriteThemselves)
{
    const ComplexUnit mm(SimpleUnit::millimeter());
    // The internal length is the centimeter: 25.4 mm are 2.54, and for the inch below the same
    // 2.54 gives 1.
    EXPECT_DOUBLE_EQ(mm.toInternal(25.4), 2.54);
    EXPECT_DOUBLE_EQ(ComplexUnit(SimpleUnit::inch()).toThisUnit(2.54), 1.0);
    EXPECT_EQ(mm.reconstructString(1.0, Units::eValueAndUnit, UnitDisplaySettings::standard()), L"10 mm");
    EXPECT_EQ(mm.reconstructString(1.0, Units::eValueOnly, UnitDisplaySettings::standard()), L"10");
    EXPECT_EQ(mm.reconstructString(1.0, Units::eUnitOnly, UnitDisplaySettings::standard()), L"mm");
    EXPECT_EQ(ComplexUnit().reconstructString(1.0, Units::eUnitOnly, UnitDisplaySettings::standard()), L"");
    EXPECT_EQ(mm.times(mm).abbreviation(), L"mm^2");
    // Millimeter times inch compares equal to millimeter squared, not to some mixed unit.
    EXPECT_EQ(mm.times(ComplexUnit(SimpleUnit::inch())), mm.power(2));
    EXPECT_TRUE(mm.times(mm.inverse()).isUnitless());

    UnitDisplaySettings words;
    words.displayAbbreviated(false);
    // 0.1 cm is 1 mm and takes the singular; 0.2 cm is 2 mm and takes the plural.
    EXPECT_EQ(mm.reconstructString(0.1, Units::eValueAndUnit, words), L"1 millimeter");
    EXPECT_EQ(mm.reconstructString(0.2, Units::eValueAndUnit, words), L"2 millimeters");
    UnitDisplaySettings symbol;
    symbol.displaySymbol(true);
    // pi/6 radians are 30 degrees. The symbol follows the number without the space that an
    // abbreviation gets.
    EXPECT_EQ(ComplexUnit(SimpleUnit::degree()).reconstructString(std::numbers::pi / 6, Units::eValueAndUnit, symbol),
              L"30\u00b0");

    // The system's unit wins over the default one; without a system the default holds.
    auto system = Kr::makeStrong<Units::UnitSystem>(SimpleUnit::inch(), SimpleUnit::radian());
    // The system is handed over to a shared reference, since several contexts below use it.
    Kr::StrongRef<Units::UnitSystem> held(std::move(system));
    EXPECT_EQ(UnitContext(held, Units::modelingLengthId, L"cm").findSimpleExpectedUnits(), &SimpleUnit::inch());
    EXPECT_EQ(UnitContext(nullptr, Units::modelingLengthId, L"cm").findSimpleExpectedUnits(),
              &SimpleUnit::centimeter());
    EXPECT_EQ(UnitContext(nullptr, Units::UnitDegree::get()).findSimpleExpectedUnits(), &SimpleUnit::degree());
    // The caller owns the clone and must release it through destroy(), hence the custom deleter in
    // place of plain delete.
    std::unique_ptr<ComplexUnit, void (*)(ComplexUnit*)> clone(
        UnitContext(held, Units::UnitDegree::get()).cloneExpectedUnits(), [](ComplexUnit* u) { u->destroy(); });
    // The system's radian displaces the degree that was passed as the default.
    EXPECT_EQ(*clone, ComplexUnit(SimpleUnit::radian()));
    EXPECT_FALSE(UnitContext().hasExpectedUnits());
}

TEST(UnitsTest, DisplayTextsParseBackToTheirValue)
{
    UnitDisplaySettings coarse;
    // Precision 0 is the hard case: a text rounded to it would turn 1/3 into 0, yet the value must
    // still be recovered below.
    coarse.generalPrecision(0);
    coarse.angularPrecision(0);
    UnitDisplaySettings words;
    words.displayAbbreviated(false);
    UnitDisplaySettings symbol;
    symbol.displaySymbol(true);
    UnitDisplaySettings scientific;
    scientific.scientificNotation(true);
    const UnitDisplaySettings* settings[] = {&UnitDisplaySettings::standard(), &coarse, &words, &symbol, &scientific};
    // The list includes no unit at all and, last, square millimeters, whose conversion factor is
    // the square of the simple one.
    const ComplexUnit units[] = {ComplexUnit(),
                                 ComplexUnit(SimpleUnit::millimeter()),
                                 ComplexUnit(SimpleUnit::inch()),
                                 ComplexUnit(SimpleUnit::foot()),
                                 ComplexUnit(SimpleUnit::degree()),
                                 ComplexUnit(SimpleUnit::millimeter(), 2)};
    // These are internal values, so with the degree pi means pi radians, shown as 180. Zero, a
    // negative, a tiny and a huge value try the edges of the number format.
    const double values[] = {0.0, 1.0, -2.54, 1.0 / 3, 0.1, 1e-7, 12345.6789, 1e20, std::numbers::pi};

    for (const auto* s : settings)
        for (const auto& unit : units)
            for (double v : values) {
                // Runs for 5 settings, 6 units and 9 values, 270 texts in all.
                const std::wstring text =
                    ParamExpressionUtil::constructDisplayStringFromValue(v, *s, &unit, false, false);
                Expressions::Value value;
                std::wstring error;
                // The context expects the unit used for display. An unreadable text ends the test
                // here, as its value would mean nothing.
                ASSERT_TRUE(Expressions::Interface::evaluateText(text, UnitContext(unit), nullptr, value, error))
                    << narrow(text) << ": " << narrow(error);
                // Compared with tolerance, since converting to the display unit and back may
                // round.
                EXPECT_TRUE(Utility::essentiallyEqual(value.number, v))
                    << narrow(text) << " read back as " << value.number;
            }

    const ComplexUnit mm(SimpleUnit::millimeter());
    EXPECT_EQ(
        ParamExpressionUtil::constructDisplayStringFromValue(1.0, UnitDisplaySettings::standard(), &mm, false, false),
        L"10 mm");
    // 0.125 cm is 1.25 mm: decimals appear as needed, where the whole 10 mm above has none.
    EXPECT_EQ(
        ParamExpressionUtil::constructDisplayStringFromValue(0.125, UnitDisplaySettings::standard(), &mm, false, false),
        L"1.25 mm");
    // A null unit means a bare number, without a suffix.
    EXPECT_EQ(
        ParamExpressionUtil::constructDisplayStringFromValue(3.0, UnitDisplaySettings::standard(), nullptr, true, true),
        L"3");
    // Negative zero loses its sign, so no "-0" is displayed.
    EXPECT_EQ(ParamExpressionUtil::constructDisplayStringFromValue(-0.0, UnitDisplaySettings::standard(), nullptr,
                                                                   false, false),
              L"0");
}
