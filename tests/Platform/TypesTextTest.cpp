/*
 * Checks the text form of geometry, rectangles, colors and doubles: numbers in parentheses, parted
 * by commas and without blanks. The fixture installs a global locale with a decimal comma for the
 * length of each test, so formatting or parsing that followed the locale would fail. Written text
 * is read back and compared exactly, and malformed text must be refused with the target unchanged.
 */
#include "Geometry/TypesText.h"
#include "Geometry/OvGeMatrix3d.h"
#include "Geometry/OvGePoint2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <locale>

namespace {

// A locale whose numbers use a decimal comma and group thousands, to show that it is ignored.
struct CommaNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Groups of three digits: a stream using this locale would write 1234567.5 as 1.234.567,5,
    // whose comma would also clash with the separator between coordinates.
    std::string do_grouping() const override { return "\3"; }
};

class TypesTextTest : public testing::Test {
protected:
    // The new locale owns the facet and deletes it with its last reference. Setting the global
    // locale returns the one before it, which is kept for TearDown.
    void SetUp() override { m_previous = std::locale::global(std::locale(std::locale::classic(), new CommaNumbers)); }
    // The global locale belongs to the whole process, so without this later tests would run with
    // comma numbers.
    void TearDown() override { std::locale::global(m_previous); }

private:
    std::locale m_previous;
};

// Unlike ==, this tells -0.0 from 0.0 and lets NaN match NaN. Any two NaNs match, whatever their
// sign or payload.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

} // namespace

TEST_F(TypesTextTest, FormsAreOneWordAndEveryDoubleRoundTrips)
{
    EXPECT_EQ(Kr::Types::Point3dToString({1, 2.5, -3}), L"(1,2.5,-3)");
    EXPECT_EQ(Kr::Types::Vector3dToString({0.1, 1e21, -0.0}), L"(0.1,1e+21,-0)");
    EXPECT_EQ(Kr::Types::Point2dToString({1234567.5, 0}), L"(1234567.5,0)");
    EXPECT_EQ(Kr::Types::BRectToString({0, 0, 1920, 1080}), L"(0,0,1920,1080)");
    EXPECT_EQ(Kr::Types::ColorToString({-1, -1, -1, 1}), L"(-1,-1,-1,1)");
    // Elements go row by row: the translation 7, 8, 9 stands in the fourth, eighth and twelfth
    // places, at the end of the first three rows.
    EXPECT_EQ(Kr::Types::Matrix3dToString(OvGeMatrix3d::translation({7, 8, 9})), L"(1,0,0,7,0,1,0,8,0,0,1,9,0,0,0,1)");

    const double awkward[] = {1.0 / 3.0,
                              0.1 + 0.2,
                              -0.0,
                              std::numeric_limits<double>::min(),
                              std::numeric_limits<double>::denorm_min(),
                              std::numeric_limits<double>::max(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(),
                              6.283185307179586};
    for (double value : awkward) {
        SCOPED_TRACE(value);
        OvGePoint3d read;
        // The negated value goes along too, so both signs of zero and of infinity are covered; the
        // 1.0 only fills the third place.
        ASSERT_TRUE(Kr::Types::StringToPoint3d(Kr::Types::Point3dToString({value, -value, 1.0}), read));
        EXPECT_TRUE(sameBits(read.x, value));
        EXPECT_TRUE(sameBits(read.y, -value));
        double single = 0.0;
        ASSERT_TRUE(Kr::Types::StringToDouble(Kr::Types::DoubleToString(value), single));
        EXPECT_TRUE(sameBits(single, value));
    }

    OvGeMatrix3d m = OvGeMatrix3d::rotation(0.123456789, {1, -2, 3}, {0.1, 0.2, 0.3});
    // Starts as something other than the result, so a reader that returned true without writing
    // would be caught.
    OvGeMatrix3d back = OvGeMatrix3d::scaling(5.0);
    ASSERT_TRUE(Kr::Types::StringToMatrix3d(Kr::Types::Matrix3dToString(m), back));
    EXPECT_TRUE(back.isEqualTo(m, OvGeTol(0, 0)));

    Kr::Color color;
    ASSERT_TRUE(Kr::Types::StringToColor(Kr::Types::ColorToString({0.1f, 0.2f, 0.3f, 0.4f}), color));
    // Exact equality of floats: the text must bring back the same float for each component.
    EXPECT_EQ(color, Kr::Color(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST_F(TypesTextTest, ReadersAcceptBlanksAndRejectAnythingElseWithoutTouchingTheTarget)
{
    OvGePoint3d point(9, 9, 9);
    // Blanks and tabs may stand around parentheses, numbers and commas, and exponents are read.
    EXPECT_TRUE(Kr::Types::StringToPoint3d(L"  ( 1 , -2.5e3,\t3 ) ", point));
    EXPECT_TRUE(point.isEqualTo({1, -2500, 3}, OvGeTol(0, 0)));

    // Covers missing and surplus numbers, absent parentheses, wrong separators, trailing text, an
    // empty place, hexadecimal, a leading plus, a non-ASCII digit (U+0663) and a number with two
    // points. "(1,5,3)(1,2,3)" begins with a valid point, so reading must reach the end of the
    // text before it succeeds.
    const wchar_t* bad[] = {L"",         L"()",        L"(1,2)",        L"(1,2,3,4)",      L"1,2,3",
                            L"(1,2,3",   L"(1;2;3)",   L"(1,2,3)x",     L"(1,,3)",         L"(1,2,0x3)",
                            L"(+1,2,3)", L"(1,2,3 4)", L"(1,2,\u0663)", L"(1,5,3)(1,2,3)", L"(1.5.2,2,3)"};
    for (const wchar_t* text : bad) {
        SCOPED_TRACE(testing::Message() << Kr::Types::Point3dToString(point));
        EXPECT_FALSE(Kr::Types::StringToPoint3d(text, point)) << static_cast<const void*>(text);
        EXPECT_TRUE(point.isEqualTo({1, -2500, 3}, OvGeTol(0, 0)));
    }

    Kr::BRect rect{1, 2, 3, 4};
    EXPECT_FALSE(Kr::Types::StringToBRect(L"(1,2,3)", rect));
    EXPECT_EQ(rect, (Kr::BRect{1, 2, 3, 4}));
    double value = 4.0;
    // The decimal comma is refused even though the installed locale uses it.
    EXPECT_FALSE(Kr::Types::StringToDouble(L"4,5", value));
    // 1e999 is beyond the largest double, about 1.8e308; it fails rather than turning into
    // infinity.
    EXPECT_FALSE(Kr::Types::StringToDouble(L"1e999", value));
    EXPECT_EQ(value, 4.0);
}
