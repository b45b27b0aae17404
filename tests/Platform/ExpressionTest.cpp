/*
 * Runs expression texts through the parser, the evaluator and the tokenizer and compares the
 * numbers, units, error texts and tokens that come back. The table tests call evaluateText on
 * whole texts; the later tests keep the parsed node and ask it for its value and unit, or read the
 * token list itself. Lengths come back in centimetres and angles in radians whatever unit the
 * context names, so the expected numbers are written that way. The contexts at the top are
 * constants that the table rows point to.
 */
#include "Units/Expression.h"
#include "Units/Tokenizer.h"
#include "Units/Tolerance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace Kr;
using Units::ComplexUnit;
using Units::SimpleUnit;
using Units::UnitContext;

namespace {

constexpr double pi = std::numbers::pi;

struct Outcome {
    bool ok = false;
    double value = 0;
    std::wstring error;
};

// The number is copied even when the evaluation fails, so a caller has to look at ok before it
// uses value.
Outcome evaluate(const std::wstring& text, const UnitContext& units)
{
    Outcome outcome;
    Expressions::Value value;
    outcome.ok = Expressions::Interface::evaluateText(text, units, nullptr, value, outcome.error);
    outcome.value = value.number;
    return outcome;
}

// A context names the unit that a bare number takes and that the result has to fit. The last one
// has no unit at all, so in it "7" is just 7 and "2 mm" is refused.
const UnitContext mm{ComplexUnit(SimpleUnit::millimeter())};
const UnitContext cm{ComplexUnit(SimpleUnit::centimeter())};
const UnitContext deg{ComplexUnit(SimpleUnit::degree())};
const UnitContext plain{ComplexUnit()};

struct Good {
    const wchar_t* text;
    const UnitContext* units;
    // In centimetres or radians, not in the context's unit: "5" in the millimetre context is 0.5.
    double internal;
};

} // namespace

// A bare number takes the context's unit only where one is needed. In "1 m + 5" the 5 becomes 5
// mm, giving 100 + 0.5 = 100.5, while the 2 in "2 * 5 mm" stays a plain factor. For "2 ^ 3" the
// unit goes onto the finished 8, so the answer is 8 mm, or 0.8.
TEST(ExpressionTest, GoodExpressionsGiveInternalUnits)
{
    // Some rows settle a choice. "-2 ^ 2" is -(2 ^ 2) = -4, and "2 ^ 3 ^ 2" is 2 ^ 9 = 512.
    // "floor(2.5 mm)" rounds in the written unit to 2 mm, or 0.2; rounding the internal 0.25 would
    // give 0. "2 * sin(30)" reads the bare 30 as degrees even in the plain context, and
    // "round(2.5)" goes up to 3.
    const Good cases[] = {
        {L"5", &cm, 5},
        {L"5", &mm, 0.5},
        {L"10 mm", &cm, 1},
        {L"1 in", &mm, 2.54},
        {L"2 ft", &mm, 60.96},
        {L"1 m + 5", &mm, 100.5},
        {L"2 * 5 mm", &mm, 1.0},
        {L"(2 + 3) in", &cm, 12.7},
        {L"10 mm / 4", &mm, 0.25},
        {L"2 ^ 3", &mm, 0.8},
        {L"-3 mm", &cm, -0.3},
        {L"+4mm", &cm, 0.4},
        {L"2 * -3", &cm, -6},
        {L"-2 ^ 2", &plain, -4},
        {L"2 ^ 3 ^ 2", &plain, 512},
        {L"sqrt(9 mm^2)", &mm, 0.3},
        {L"3 millimeters + 1 inch", &mm, 2.84},
        {L"max(1 mm, 2 mm, 0.1 cm)", &mm, 0.2},
        {L"min(3, 2 mm)", &mm, 0.2},
        {L"abs(-2 cm)", &mm, 2},
        {L"floor(2.5 mm)", &mm, 0.2},
        {L"round(2.5)", &plain, 3},
        {L"1e1 mm", &cm, 1},
        {L".5", &cm, 0.5},
        {L"90", &deg, pi / 2},
        {L"30\u00b0", &deg, pi / 6},
        {L"pi rad", &deg, pi},
        {L"(pi / 2) rad", &deg, pi / 2},
        {L"asin(1)", &deg, pi / 2},
        {L"atan2(1 mm, 1 mm)", &deg, pi / 4},
        {L"45 deg + 45", &deg, pi / 2},
        {L"2 * sin(30)", &plain, 1},
        {L"cos(pi rad)", &plain, -1},
        {L"ln(exp(2))", &plain, 2},
        {L"log(1000)", &plain, 3},
        {L"sign(-4 mm)", &plain, -1},
        {L"pow(2, 10)", &plain, 1024},
        {L"10 mm / 5 mm", &plain, 2},
        {L"  7 ", &plain, 7},
    };
    for (const Good& c : cases) {
        const Outcome outcome = evaluate(c.text, *c.units);
        // EXPECT rather than ASSERT, so that one bad row does not hide the rows after it.
        EXPECT_TRUE(outcome.ok) << std::string(c.text, c.text + wcslen(c.text)) << ": "
                                << std::string(outcome.error.begin(), outcome.error.end());
        EXPECT_TRUE(Utility::essentiallyEqual(outcome.value, c.internal))
            << std::string(c.text, c.text + wcslen(c.text)) << " gave " << outcome.value;
    }
}

// A chain of exponents reads right to left whether it raises a number or a unit: "mm^1^2" is
// "mm^(1^2)", and the exponent of a unit never reaches back over the number before it.
TEST(ExpressionTest, ChainedExponentsReadRightToLeftWithAndWithoutUnits)
{
    // "3 mm^1^2 / 1 mm" shows the grouping: mm^(1^2) is mm, so 0.3 / 0.1 gives a plain 3, where
    // (mm^1)^2 would leave a length. "3 mm^2 / 1 mm" squares the unit alone: 0.03 / 0.1 = 0.3.
    // With parentheses, "(3 mm)^2 / 1 mm" squares the 3 too: 0.09 / 0.1 = 0.9.
    const struct {
        const wchar_t* text;
        double internal;
        // Abbreviation of the unit that the result must carry; empty for a plain number.
        const wchar_t* unit;
    } cases[] = {
        {L"2^1^2", 2, L""},
        {L"2^-1^2", 0.5, L""},
        {L"2^1^2 * 1 mm", 0.2, L"mm"},
        {L"3 mm^2 / 1 mm", 0.3, L"mm"},
        {L"3 mm^1^2 / 1 mm", 3, L""},
        {L"3 mm^1^2", 0.3, L"mm"},
        {L"3 mm^-1^2 * 1 mm", 3, L""},
        {L"3 mm^2^2 / 1 mm^3", 0.3, L"mm"},
        {L"mm^1^2 * 3", 0.3, L"mm"},
        {L"3 in^2 / 1 in", 7.62, L"in"},
        {L"3 mm^(2) / 1 mm", 0.3, L"mm"},
        {L"3 mm^(1 + 1) / 1 mm", 0.3, L"mm"},
        {L"(3 mm)^2 / 1 mm", 0.9, L"mm"},
        {L"(3 mm)^1^2", 0.3, L"mm"},
        {L"sqrt(9 mm^2^1)", 0.3, L"mm"},
    };
    for (const auto& c : cases) {
        const std::string text(c.text, c.text + wcslen(c.text));
        Expressions::Value value;
        std::wstring error;
        // The default context asks for no unit, so lengths and plain numbers can share one table
        // and each result keeps the unit it worked out for itself.
        ASSERT_TRUE(Expressions::Interface::evaluateText(c.text, UnitContext(), nullptr, value, error))
            << text << ": " << std::string(error.begin(), error.end());
        EXPECT_TRUE(Utility::essentiallyEqual(value.number, c.internal)) << text << " gave " << value.number;
        // The number alone would not tell 0.3 cm from a plain 0.3, so the unit is compared as
        // well.
        EXPECT_EQ(value.unit.abbreviation(), c.unit) << text;
    }
}

TEST(ExpressionTest, BadExpressionsFailWithAReason)
{
    // Depth is limited in more than one way of writing: 200 parentheses, 200 minus signs in a row
    // and a flat sum of 401 ones must all be turned down with the same reason.
    const std::wstring deepParentheses = std::wstring(200, L'(') + L"1" + std::wstring(200, L')');
    std::wstring longChain = L"1";
    for (int i = 0; i < 400; ++i)
        longChain += L" + 1";
    const struct {
        // Held by value because some rows are put together at run time. A pointer into the joined
        // string of minus signs would dangle as soon as the table was built.
        std::wstring text;
        const UnitContext* units;
        // Only a piece of the message, so the words around it can change without breaking the row.
        const wchar_t* reason;
    } cases[] = {
        {L"", &mm, L"empty"},
        {L"   ", &mm, L"empty"},
        {L"5 mm + 3 deg", &mm, L"mixes"},
        {L"5 mm", &deg, L"expected unit"},
        {L"5 mm * 2 mm", &mm, L"expected unit"},
        {L"2 mm", &plain, L"expected unit"},
        {L"1 / 0", &mm, L"Division by zero"},
        {L"1 mm / (2 - 2)", &mm, L"Division by zero"},
        {L"width", &mm, L"Unknown name \"width\""},
        {L"sin(2 mm)", &plain, L"angle"},
        {L"ln(2 mm)", &plain, L"plain number"},
        {L"foo(2)", &mm, L"Unknown function"},
        {L"sin(1, 2)", &plain, L"one argument"},
        {L"(1 + 2", &mm, L"closing parenthesis"},
        {L"1 +", &mm, L"ends too early"},
        {L"1 2", &mm, L"after the expression"},
        {L"5 mm mm", &mm, L"after the expression"},
        {L"5 furlongs", &mm, L"Unknown unit \"furlongs\""},
        {L"2 * 5mmm + 1", &mm, L"Unknown unit \"mmm\""},
        {L"(2 + 3) furlongs", &mm, L"Unknown unit \"furlongs\""},
        {L"5 foo(2)", &mm, L"after the expression"},
        {L"2 $ 3", &mm, L"Unexpected character"},
        {L"\"abc", &plain, L"not closed"},
        {L"\"a\" * 2", &plain, L"text"},
        {L"a = 3", &mm, L"after the expression"},
        {L"= 3", &mm, L"\"=\""},
        {L"10 ^ 400", &plain, L"finite"},
        {L"1e999", &plain, L"finite"},
        {L"sqrt(-1)", &plain, L"finite"},
        {L"ln(0)", &plain, L"finite"},
        {L"sqrt(2 mm)", &plain, L"square root"},
        {L"(2 mm) ^ 0.5", &plain, L"whole exponent"},
        {L"1 mm^2^0.5", &mm, L"whole exponent"},
        {L"1 mm^2^7", &mm, L"whole exponent"},
        {L"1 mm^(1 / 2)", &mm, L"whole exponent"},
        {L"2 ^ (1 mm)", &plain, L"plain number"},
        {deepParentheses, &plain, L"nested too deeply"},
        {std::wstring(200, L'-') + L"1", &plain, L"nested too deeply"},
        {longChain, &plain, L"nested too deeply"},
    };
    // Which reason is given matters as much as the failure. In "5 foo(2)" the name before a
    // parenthesis is no unit, so the complaint is about what comes after the expression. "1
    // mm^2^7" asks for the exponent 128, which is whole but still answered with the whole exponent
    // reason.
    for (const auto& c : cases) {
        const Outcome outcome = evaluate(c.text, *c.units);
        const std::string text(c.text.begin(), c.text.end());
        EXPECT_FALSE(outcome.ok) << text;
        EXPECT_NE(outcome.error.find(c.reason), std::wstring::npos)
            << text << ": " << std::string(outcome.error.begin(), outcome.error.end());
    }
}

TEST(ExpressionTest, ADefaultContextKeepsTheExpressionsOwnUnitAndTexts)
{
    Expressions::ParseResult parsed;
    auto node = Expressions::Interface::parse(L"2 in + 5.08 cm", UnitContext(), parsed);
    ASSERT_TRUE(node);
    EXPECT_EQ(parsed.result, Expressions::ParseResult::eSuccess);

    // The number is in the expression's own unit here, not in centimetres: 5.08 cm is 2 in, so the
    // sum is 4 in, where evaluateText would speak of 10.16.
    const auto result = Expressions::Interface::evaluate(*node, true);
    ASSERT_TRUE(result.success);
    EXPECT_TRUE(Utility::essentiallyEqual(result.number, 4.0));
    ComplexUnit unit;
    ASSERT_TRUE(Expressions::Interface::unitEvaluate(*node, unit, UnitContext()));
    // The first operand decides the unit: inches, although the second is in centimetres.
    EXPECT_EQ(unit, ComplexUnit(SimpleUnit::inch()));
    // The node expects an internal number, so 4 in is first turned into 10.16 and then written out
    // as "4 in" again.
    EXPECT_EQ(node->createStringFromNumber(result.unit.toInternal(4.0)), L"4 in");

    // A bare number in a context of its own takes that context's unit.
    node = Expressions::Interface::parse(L"3", mm, parsed);
    ASSERT_TRUE(Expressions::Interface::unitEvaluate(*node, unit, mm));
    EXPECT_EQ(unit, ComplexUnit(SimpleUnit::millimeter()));

    node = Expressions::Interface::parse(L"\"Bolt \" + \"M6\"", UnitContext(), parsed);
    const auto text = Expressions::Interface::evaluate(*node, false);
    ASSERT_TRUE(text.success);
    EXPECT_EQ(text.kind, Expressions::EvaluationResult::eText);
    EXPECT_EQ(text.text, L"Bolt M6");
    double number = 0;
    // A text has no number to give, so the overload that fills a double must answer false.
    EXPECT_FALSE(Expressions::Interface::evaluate(*node, number, false));
}

TEST(ExpressionTest, TokensCarryTypesAndOffsetsAndTheListFreesItself)
{
    using T = Expressions::Token;
    // Letters and digits are split differently by what comes first: "d12" stays one name, while
    // "2.5mm" becomes a number at 6 and a unit at 9. The text token starts at its opening quote,
    // at 24.
    const std::wstring text = L"d12 * 2.5mm + sin(pi) - \"x\"";
    T* head = Expressions::TokenizerMgr::get().tokenize(text, false, false);
    ASSERT_TRUE(head);
    std::vector<std::pair<T::ETokenType, size_t>> seen;
    for (T* t = head; t; t = t->nextToken()) {
        // The offset and the token's own string have to agree with the source, so that a token can
        // be found again in the text.
        EXPECT_EQ(text.substr(t->start(), t->tokenString().size()), t->tokenString());
        seen.emplace_back(t->type(), t->start());
    }
    // The caller owns the list and deletes it through its head alone, once the last token has been
    // read.
    delete head;
    const std::vector<std::pair<T::ETokenType, size_t>> expected{{T::eName, 0},
                                                                 {T::eMultiply, 4},
                                                                 {T::eNumber, 6},
                                                                 {T::eUnit, 9},
                                                                 {T::ePlus, 12},
                                                                 {T::eFunction, 14},
                                                                 {T::eOpenParenthesis, 17},
                                                                 {T::eConstant, 18},
                                                                 {T::eCloseParenthesis, 20},
                                                                 {T::eMinus, 22},
                                                                 {T::eText, 24}};
    EXPECT_EQ(seen, expected);
    // Pins the number behind the enumerator, so that a value put in before it is noticed here.
    EXPECT_EQ(T::eName, 14);

    // Null stands for two cases, a character that cannot be read and a text without tokens, and
    // there is no list to delete in either.
    EXPECT_EQ(Expressions::TokenizerMgr::get().tokenize(L"2 $ x", false, false), nullptr);
    EXPECT_EQ(Expressions::TokenizerMgr::get().tokenize(L"  ", false, false), nullptr);
    // With both flags set, the text that was refused above gives five tokens: the blanks are kept
    // and the "$" becomes an unknown token instead of ending the work.
    T* tolerant = Expressions::TokenizerMgr::get().tokenize(L"2 $ x", true, true);
    ASSERT_TRUE(tolerant);
    std::vector<T::ETokenType> types;
    for (T* t = tolerant; t; t = t->nextToken())
        types.push_back(t->type());
    delete tolerant;
    EXPECT_EQ(types, (std::vector<T::ETokenType>{T::eNumber, T::eWhitespace, T::eUnknown, T::eWhitespace, T::eName}));
}
