/*
 * Exercises a table of named length parameters and the functions that evaluate, negate and inspect
 * the text typed into a parameter input. The shared fixture fills a table, and its helper passes
 * typed text through the evaluator together with the naming and permission settings, then hands
 * back the outcome for checking. Names found in a typed expression are looked up first in a map
 * supplied by the caller and then in the table. Lengths are entered in millimetres but the
 * resulting numbers are in centimetres, so 10 mm reads back as 1.0. The last tests cover value
 * objects and the table that belongs to a document's asset.
 */
#include "Units/Parameter.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Units/Expression.h"
#include "Units/ParamExpressionUtil.h"
#include "Units/ParameterValue.h"
#include "Units/Tolerance.h"
#include "Units/VariableContext.h"

#include <gtest/gtest.h>

using namespace Kr;
using Parameters::ParameterTable;
using Units::ComplexUnit;
using Units::SimpleUnit;
using Units::UnitContext;

namespace {

// Each wide character is cut down to one char, so only ASCII text comes through unchanged. That is
// enough here because the result is used just for failure messages.
std::string narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Serves both as the unit of the fixture's parameters and as the context for typed text, so a bare
// 5 means 5 mm, or 0.5 in the resulting number.
const ComplexUnit mmUnit{SimpleUnit::millimeter()};

// Outcome of one evaluation. It starts out as a failure with empty texts, so whatever a test finds
// filled in was written by that call.
struct Typed {
    bool ok = false;
    double value = 0;
    std::wstring valueText, nameText, error;
};

// The defaults permit everything and name nothing, so a test spells out only what differs.
// Designated initializers must follow the declaration order, so moving a member can break the
// tests that set several of them.
struct Options {
    // The proposed name is the one the input already carries, and the edited name is that of an
    // existing parameter being changed. A typed name that is already taken is accepted when it
    // matches.
    std::wstring proposed, edited;
    bool naming = true, driven = true, expressions = true;
    // Maps a name to its expression text, which may also be written as a whole "name =
    // expression".
    std::map<std::wstring, std::wstring> names;
    // Names that are taken although the table does not hold them, such as d7 in the refusal cases.
    std::vector<std::wstring> defined;
};

/// A design's table: d1 = 10 mm, d2 = d1 * 2, and a driven d9.
class ParameterTest : public testing::Test {
protected:
    // The trailing true makes d9 driven, which lets a test forbid expressions that read it. The
    // nullptr before it means that no error text is wanted.
    void SetUp() override
    {
        ASSERT_TRUE(table.add(L"d1", L"10 mm", mmUnit));
        ASSERT_TRUE(table.add(L"d2", L"d1 * 2", mmUnit));
        ASSERT_TRUE(table.add(L"d9", L"3", mmUnit, nullptr, true));
    }

    Typed type(const std::wstring& text, const Options& o = Options())
    {
        Typed t;
        t.ok = ParamExpressionUtil::evaluateExpressionString(
            text, &table, o.proposed, o.edited, UnitContext(mmUnit), Expressions::Interface::latestVersion(), o.naming,
            o.driven, t.value, t.valueText, t.nameText, o.names, o.defined, o.expressions, &t.error);
        return t;
    }

    // The test framework builds a new fixture for each test, so one test may change or remove
    // parameters without affecting the next.
    ParameterTable table;
};

} // namespace

TEST_F(ParameterTest, TheTableEvaluatesItsParametersAndRefusesBadChanges)
{
    double value = 0;
    // d1 is 10 mm, so d2 is 20 mm and reads as 2.0 in centimetres.
    ASSERT_TRUE(table.value(L"d2", value));
    EXPECT_DOUBLE_EQ(value, 2.0);

    std::wstring error;
    // The names cover empty text, a leading digit, a unit, a function, a constant, a space and a
    // duplicate. The duplicate d1 has to stay last, because the check after the loop reads the
    // error left by the final refusal.
    for (const wchar_t* bad : {L"", L"2x", L"mm", L"sin", L"pi", L"a b", L"d1"})
        EXPECT_FALSE(table.add(bad, L"1", mmUnit, &error)) << narrow(bad);
    EXPECT_NE(error.find(L"already taken"), std::wstring::npos);
    // The name is free, but an angle cannot be the value of a length parameter.
    EXPECT_FALSE(table.add(L"d3", L"5 deg", mmUnit, &error));
    EXPECT_EQ(table.size(), 3u);

    // A cycle through another parameter is refused and the old expression stays.
    EXPECT_FALSE(table.setExpression(L"d1", L"d2 / 2", &error));
    EXPECT_NE(error.find(L"Circular reference"), std::wstring::npos) << narrow(error);
    EXPECT_EQ(table.parameter(L"d1")->expression(), L"10 mm");

    // d2 still reads d1, so d1 can only go after d2 has been removed.
    EXPECT_FALSE(table.remove(L"d1"));
    EXPECT_TRUE(table.remove(L"d2"));
    EXPECT_TRUE(table.remove(L"d1"));
}

TEST_F(ParameterTest, CompletionItemsStayTheSameObjectsUntilTheirParameterChanges)
{
    const auto first = table.getAutoCompleteDataForHandler();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->items.size(), 3u);
    EXPECT_EQ(first->items.at(0)->name, L"d1");
    const auto again = table.getAutoCompleteDataForHandler();
    EXPECT_EQ(again->items.at(0), first->items.at(0));

    // d2 also changes in value, from 20 mm to 24 mm, but its own expression stays the same and so
    // its item must remain the same object. Only the item of d1 is replaced.
    ASSERT_TRUE(table.setExpression(L"d1", L"12 mm"));
    const auto changed = table.getAutoCompleteDataForHandler();
    EXPECT_NE(changed->items.at(0), first->items.at(0));
    EXPECT_EQ(changed->items.at(0)->description, L"12 mm");
    EXPECT_EQ(changed->items.at(1), first->items.at(1));
    // A table without parameters yields no data at all instead of an empty list.
    EXPECT_FALSE(ParameterTable().getAutoCompleteDataForHandler());
}

TEST_F(ParameterTest, ATypedNameIsDefinedKeptOrRefused)
{
    // The text is split at the equals sign into a name and an expression. d1 gives 1.0 and the
    // bare 5 counts as 5 mm, or 0.5, which makes 1.5.
    Typed t = type(L"d3 = d1 + 5");
    ASSERT_TRUE(t.ok) << narrow(t.error);
    EXPECT_DOUBLE_EQ(t.value, 1.5);
    EXPECT_EQ(t.valueText, L"d1 + 5");
    EXPECT_EQ(t.nameText, L"d3");

    // The input's own defined name is kept when only the expression is typed.
    t = type(L"6", {.proposed = L"d3"});
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.nameText, L"d3");
    EXPECT_EQ(t.valueText, L"6");

    // Editing d1 keeps its name without defining a new one.
    t = type(L"7 mm", {.proposed = L"d1", .edited = L"d1"});
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.nameText, L"");
    EXPECT_TRUE(type(L"d1 = 7", {.proposed = L"d1", .edited = L"d1"}).ok);

    // The reason is a fragment expected somewhere in the message, so the wording around it may
    // change freely.
    struct Refusal {
        std::wstring text;
        Options options;
        const wchar_t* reason;
    };
    // Each row breaks one rule while the other settings stay permissive. For the division, d2 - 2
    // * d1 is 20 mm - 20 mm, so the divisor becomes zero only once the values are worked out. In
    // the two circular rows, the expression reads the very name it is meant to define.
    const Refusal refusals[] = {
        {L"d1 = 5", {}, L"already taken"},
        {L"d7 = 4", {.defined = {L"d7"}}, L"already taken"},
        {L"d3 = 5", {.naming = false}, L"cannot be given"},
        {L"sin = 5", {}, L"not a valid parameter name"},
        {L"d3 =", {}, L"empty"},
        {L"", {}, L"empty"},
        {L"d1 + 1", {.proposed = L"d1", .edited = L"d1"}, L"Circular reference"},
        {L"d4 = d4 * 2", {}, L"Circular reference"},
        {L"d9 * 2", {.driven = false}, L"driven"},
        {L"d1 + 1", {.expressions = false}, L"Only a value"},
        {L"d1 + 5 deg", {}, L"mixes"},
        {L"d1 / (d2 - 2 * d1)", {}, L"Division by zero"},
        {L"\"text\"", {}, L"text"},
        {L"nothing * 2", {}, L"Unknown name"},
    };
    for (const auto& r : refusals) {
        t = type(r.text, r.options);
        EXPECT_FALSE(t.ok) << narrow(r.text);
        EXPECT_NE(t.error.find(r.reason), std::wstring::npos) << narrow(r.text) << ": " << narrow(t.error);
        // A refused text must not leave an expression behind that a caller could store.
        EXPECT_TRUE(t.valueText.empty());
    }
    // These are the accepted counterparts of three refusals. A taken name is fine when it is the
    // input's own, a driven parameter may be read when that is permitted, and a signed number with
    // a unit still counts as a plain value.
    EXPECT_TRUE(type(L"d7 = 4", {.proposed = L"d7", .defined = {L"d7"}}).ok);
    EXPECT_TRUE(type(L"d9 * 2").ok);
    EXPECT_TRUE(type(L"-5 mm", {.expressions = false}).ok);
}

TEST_F(ParameterTest, TheCallersMapComesBeforeTheTableAndMayReadNameEqualsExpression)
{
    Options o;
    // The first entry repeats its own name before the equals sign and the second is a bare
    // expression. Both forms have to work.
    o.names = {{L"d1", L"d1 = 20 mm"}, {L"d5", L"d2 + 1"}};
    Typed t = type(L"d1 * 2", o);
    ASSERT_TRUE(t.ok) << narrow(t.error);
    // The map's 20 mm hides the table's 10 mm, so the result is 40 mm, or 4.0.
    EXPECT_DOUBLE_EQ(t.value, 4.0);
    // d2 reads d1 through the map too: (20 * 2 + 1) mm.
    t = type(L"d5", o);
    ASSERT_TRUE(t.ok) << narrow(t.error);
    EXPECT_DOUBLE_EQ(t.value, 4.1);

    // Neither name is in the table, so the cycle lies wholly inside the map. The message must
    // spell out the path that closes it.
    o.names = {{L"a", L"b + 1"}, {L"b", L"a + 1"}};
    t = type(L"a", o);
    EXPECT_FALSE(t.ok);
    EXPECT_NE(t.error.find(L"Circular reference: a -> b -> a"), std::wstring::npos) << narrow(t.error);
}

TEST_F(ParameterTest, EachNameIsWorkedOutOncePerEvaluation)
{
    // Every level reads the one below twice; evaluating names again each time would take 2^20 steps.
    Options o;
    o.names[L"x0"] = L"1";
    for (int i = 1; i <= 20; ++i)
        o.names[L"x" + std::to_wstring(i)] = L"x" + std::to_wstring(i - 1) + L" + x" + std::to_wstring(i - 1);
    const Typed t = type(L"x20", o);
    ASSERT_TRUE(t.ok) << narrow(t.error);
    // x0 is 1 mm, or 0.1, and each of the twenty levels doubles it, giving 1048576 mm.
    EXPECT_DOUBLE_EQ(t.value, 0.1 * (1 << 20));

    // This chain has no cycle and ends in a plain number, so only its depth of 41 names can be
    // refused. The 21 names behind x20 were still accepted.
    o.names.clear();
    for (int i = 0; i < 40; ++i)
        o.names[L"y" + std::to_wstring(i)] = L"y" + std::to_wstring(i + 1);
    o.names[L"y40"] = L"1";
    EXPECT_NE(type(L"y0", o).error.find(L"too deeply"), std::wstring::npos);
}

TEST_F(ParameterTest, NegationWrapsCompoundExpressionsAndUndoesItself)
{
    const UnitContext mm(mmUnit);
    const struct {
        const wchar_t* text;
        const wchar_t* negated;
    } cases[] = {
        {L"5 mm", L"-5 mm"},
        {L"-5 mm", L"5 mm"},
        {L"a + b", L"-(a + b)"},
        {L"-(a + b)", L"a + b"},
        {L"(a + b)", L"-(a + b)"},
        {L"d1", L"-d1"},
        {L"d1 * 2", L"-(d1 * 2)"},
        {L"d2 = d1 - 1", L"d2 = -(d1 - 1)"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParamExpressionUtil::negateExpressionString(c.text, &table, L"", mm), c.negated) << narrow(c.text);

    // The texts are now evaluated to show that the brackets matter. d1 - 3 is 7 mm and must become
    // -7 mm, whereas a bare minus in front would give -13 mm.
    Options o;
    for (const wchar_t* text : {L"d1 - 3", L"d2 / 4 + 1 mm", L"-(d1)"}) {
        const Typed plus = type(text, o);
        const Typed minus = type(ParamExpressionUtil::negateExpressionString(text, &table, L"", mm), o);
        ASSERT_TRUE(plus.ok && minus.ok) << narrow(text);
        EXPECT_DOUBLE_EQ(minus.value, -plus.value) << narrow(text);
    }
}

TEST_F(ParameterTest, TextInspectionsForWholeNumbersAndReferences)
{
    // A sign, a unit and a leading "name =" do not count against a single number, but an operator
    // or a parameter name does.
    for (const auto& [text, single] : std::vector<std::pair<std::wstring, bool>>{
             {L"3", true}, {L"3.0", true}, {L"-2 mm", true}, {L"d3 = 4", true}, {L"3 + 1", false}, {L"d1", false}}) {
        EXPECT_EQ(ParamExpressionUtil::hasSingleNumericToken(text), single) << narrow(text);
    }
    EXPECT_TRUE(ParamExpressionUtil::hasRefParameters(&table, &mmUnit, L"", L"d1 * 2"));
    EXPECT_FALSE(ParamExpressionUtil::hasRefParameters(&table, &mmUnit, L"", L"5 mm"));
    // The name being defined is not a reference, whether it stands before the equals sign or, as
    // in the next check, inside the expression.
    EXPECT_FALSE(ParamExpressionUtil::hasRefParameters(&table, &mmUnit, L"d3", L"d3 = 5"));
    EXPECT_FALSE(ParamExpressionUtil::hasRefParameters(&table, &mmUnit, L"d1", L"d1 + 2"));

    // A context without a unit is needed for counting. In the last case 20 mm / 1 mm cancels to
    // the plain number 20.
    const UnitContext count{ComplexUnit()};
    EXPECT_TRUE(ParamExpressionUtil::evaluatesToInteger(L"6 / 2", &table, count));
    EXPECT_FALSE(ParamExpressionUtil::evaluatesToInteger(L"5 / 2", &table, count));
    EXPECT_TRUE(ParamExpressionUtil::evaluatesToInteger(L"n = d2 / 1 mm", &table, count));
}

TEST(ParameterValueTest, IdentityComparesNumberAndExpressionOnly)
{
    Parameters::ParameterValue<double> a(2.0, L"d1 * 2", L"d5");
    Parameters::ParameterValue<double> b(2.0, L"d1 * 2", L"other");
    // Only the names differ, which matters to the equality operator but not to this comparison.
    EXPECT_TRUE(a.isIdentical(b));
    EXPECT_FALSE(a == b);
    b.clearExpression();
    EXPECT_FALSE(a.isIdentical(b));

    Parameters::ParameterValue<int> count(4, L"n", L"count");
    count.setIsConfigured(true);
    // Going from int to double must carry over the expression, the name and the configured mark,
    // not just the number.
    const auto asDouble = Parameters::ParameterUtil::toParameterDoubleValue(count);
    EXPECT_EQ(asDouble.value(), 4.0);
    EXPECT_EQ(asDouble.expression(), L"n");
    EXPECT_EQ(asDouble.name(), L"count");
    EXPECT_TRUE(asDouble.isConfigured());
}

TEST(ParameterTableTest, AnAssetHasOneTableThatItsExpressionsRead)
{
    using namespace Kr;
    EXPECT_EQ(Parameters::ParameterTable::find(nullptr), nullptr);
    auto* document = DocumentMgr::get().createDocument(L"Bracket");
    auto* asset = document->createAsset(L"Bracket Design", "DesignAsset");
    auto* table = Parameters::ParameterTable::find(asset);
    ASSERT_NE(table, nullptr);
    // A second lookup must return the same table, otherwise parameters added through one pointer
    // would be missing from the other.
    EXPECT_EQ(Parameters::ParameterTable::find(asset), table);

    const auto mm = Units::ComplexUnit(*Units::SimpleUnit::find(L"mm"));
    ASSERT_TRUE(table->add(L"thickness", L"4 mm", mm));
    double value = 0;
    std::wstring valueText, nameText, error;
    // Naming and driven parameters are both switched off here, yet reading an ordinary parameter
    // still works. 4 mm * 2 is 8 mm, or 0.8.
    EXPECT_TRUE(ParamExpressionUtil::evaluateExpressionString(L"thickness * 2", table, L"", L"", Units::UnitContext(mm),
                                                              Expressions::Interface::latestVersion(), false, false,
                                                              value, valueText, nameText, {}, {}, true, &error))
        << toUtf8(error);
    EXPECT_DOUBLE_EQ(value, 0.8);
    // The document manager is shared by the whole process, so the document must not be left open
    // for later tests. The asset and table pointers are not to be used after this.
    DocumentMgr::get().closeAll();
}
