/*
 * Checks an input for real numbers from typed text to stored value, shown text, validity, presets,
 * transcript lines and notifications. Text goes through textChanged, which evaluates it, stores
 * the result in centimetres for lengths and updates the validity; a text that fails leaves the
 * stored value alone. What is shown can differ from what is stored, because of units, symmetry or
 * an anchor. Names used in expressions live in static maps shared between inputs, so tests that
 * add names also cover their removal. The later tests build inputs from JSON descriptions and
 * drive them through manipulator handles.
 */
#include "Inputs/Values/RealValueCommandInput.h"
#include "Foundation/Data/JSON.h"
#include "Foundation/Options/Option.h"
#include "Foundation/Text/Transcript.h"
#include "Foundation/TextConversion.h"
#include "InputTestSupport.h"
#include "Inputs/JSON/JSONToInputFactory.h"
#include "Inputs/Options/RememberedValueOptionGroups.h"
#include "Manipulators/Linear/DistanceManipulator.h"
#include "Manipulators/Linear/LinearManipulator.h"
#include "Manipulators/ManipulatorFixture.h"
#include "Support/DecimalCommaLocale.h"
#include "Units/Unit.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

using namespace KvTest;
using Kv::RealValueCommandInput;

namespace {

// Allocates a new unit on every call, because an input takes over the unit it is given and two
// inputs can't share one.
Kr::Units::ComplexUnit* millimetres()
{
    return new Kr::Units::ComplexUnit(Kr::Units::SimpleUnit::millimeter());
}

/// A length input in millimetres in a begun set without a command; values are held in centimetres.
struct LengthField {
    // The holder must be declared before the input: members are initialised in this order, and
    // make needs the finished set.
    SetHolder holder;
    // This is a plain pointer that the struct never deletes; the input goes away together with the
    // set in holder.
    RealValueCommandInput* input = RealValueCommandInput::make(holder.set, 0, makeInfo(L"Distance"), millimetres());
    LengthField() { holder.set->begin(); }
};

} // namespace

TEST(RealValueCommandInputTest, TypedExpressionsWithUnitsBecomeTheValueAndTheShownText)
{
    LengthField field;
    field.input->textChanged(L"2 * 5 mm");
    // 2 * 5 mm is 10 mm, stored as 1.0 centimetre. The shown text stays the expression as typed,
    // not its result.
    EXPECT_DOUBLE_EQ(field.input->value(), 1.0);
    EXPECT_EQ(field.input->valueString(), L"2 * 5 mm");
    EXPECT_EQ(field.input->textRealValue(), L"2 * 5 mm");
    EXPECT_TRUE(field.input->valid());
    EXPECT_TRUE(field.input->editedByUI());
}

TEST(RealValueCommandInputTest, AShownTextThatFailsKeepsTheValueAndMarksTheInputInvalid)
{
    LengthField field;
    field.input->textChanged(L"12 mm");
    ASSERT_DOUBLE_EQ(field.input->value(), 1.2);

    // This sets only the shown text; valueChanged then evaluates it. The dangling plus makes that
    // fail, so 1.2 survives, while the accepted expression is emptied and the error flag is set.
    field.input->textRealValue(L"12 mm +");
    field.input->valueChanged();

    EXPECT_DOUBLE_EQ(field.input->value(), 1.2);
    EXPECT_TRUE(field.input->valueString().empty());
    EXPECT_FALSE(field.input->valid());
    EXPECT_TRUE(field.input->valueErrorFlag());
}

TEST(RealValueCommandInputTest, ReadingTheParameterValueAfterItsNameWentKeepsTheValue)
{
    LengthField field;
    // The map is static, so the name is visible to other inputs too. The text gives twice 3 mm,
    // which is 0.6 centimetres.
    RealValueCommandInput::transientExpressions()[L"gap"] = L"3 mm";
    field.input->textChanged(L"gap * 2");
    ASSERT_DOUBLE_EQ(field.input->value(), 0.6);

    // With the name gone the text can no longer be evaluated. Reading parameterValue evaluates it
    // again, so a mere read can turn the input invalid, though both the returned and the stored
    // value stay at 0.6.
    RealValueCommandInput::transientExpressions().erase(L"gap");
    const auto read = field.input->parameterValue();

    EXPECT_DOUBLE_EQ(read.value(), 0.6);
    EXPECT_DOUBLE_EQ(field.input->value(), 0.6);
    EXPECT_FALSE(field.input->valid());
}

TEST(RealValueCommandInputTest, ForcedValidationStillAppliesTheLimits)
{
    LengthField field;
    // The limit is given in stored centimetres, so 1.0 means 10 mm: 15 mm is over it and 5 mm is
    // within.
    field.input->maximumValue(true, 1.0, true);
    field.input->textChanged(L"15 mm");
    field.input->validate();
    ASSERT_FALSE(field.input->valid());

    // Forcing the validation repeats the judgement but doesn't override it; the value over the
    // limit stays invalid.
    field.input->forceValidate();
    EXPECT_FALSE(field.input->valid());

    field.input->textChanged(L"5 mm");
    field.input->forceValidate();
    EXPECT_TRUE(field.input->valid());
}

TEST(RealValueCommandInputTest, LimitChecksTellInclusiveFromExclusiveEnds)
{
    struct Case {
        bool hasMin, minInclusive;
        double min;
        bool hasMax, maxInclusive;
        double max, value;
        bool valid;
    };
    // A value equal to its limit passes only when that end is inclusive, as with 2 against a
    // maximum of 2. In the last case both flags are off, so the zeros given as limits don't count
    // and -7 is valid.
    const Case cases[] = {
        {false, true, 0, true, true, 2, 2, true},   {false, true, 0, true, false, 2, 2, false},
        {true, true, 1, false, true, 0, 1, true},   {true, false, 1, false, true, 0, 1, false},
        {true, false, 1, true, false, 3, 2, true},  {true, true, 1, true, true, 3, 4, false},
        {false, true, 0, false, true, 0, -7, true},
    };
    for (const auto& c : cases) {
        SetHolder holder;
        auto* input = RealValueCommandInput::make(holder.set, 0, makeInfo(L"Limited"));
        input->value(c.value);
        input->minimumValue(c.hasMin, c.min, c.minInclusive);
        input->maximumValue(c.hasMax, c.max, c.maxInclusive);
        // The value was set before the limits, so this call judges the value already held against
        // limits that arrived later.
        input->validateOnSettingLimit();
        EXPECT_EQ(input->valid(), c.valid) << c.value;
    }
}

TEST(RealValueCommandInputTest, AnAbsoluteMinimumJudgesTheMagnitude)
{
    SetHolder holder;
    auto* input = RealValueCommandInput::make(holder.set, 0, makeInfo(L"Offset"));
    input->minimumValue(true, 10, true);
    // The absolute minimum takes the place of the signed one: -5 is far below 10, yet its
    // magnitude 5 reaches 3 and it passes. -2 has magnitude 2 and fails.
    input->absMinimumValue(true, 3, true);
    input->value(-5);
    EXPECT_TRUE(input->valid());
    input->value(-2);
    EXPECT_FALSE(input->valid());
}

TEST(RealValueCommandInputTest, WholeNumberInputsRefuseFractionsAndDecimalPoints)
{
    SetHolder holder;
    auto* input = RealValueCommandInput::make(holder.set, 0, makeInfo(L"Count"));
    input->setPositiveIntValuesOnly(true);
    // Both the text and the result are judged. 3.0 is whole but has a decimal point and is
    // refused, while 5 / 5 has none and gives 1. The sign isn't judged, so -4 passes despite the
    // setter's name.
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"3", true}, {L"3.0", false}, {L"2.5", false}, {L"5 / 5", true}, {L"-4", true},
    };
    for (const auto& [text, accepted] : cases) {
        input->textChanged(text);
        EXPECT_EQ(input->valid(), accepted) << Kr::toUtf8(text);
    }
}

TEST(RealValueCommandInputTest, AFractionTypedIntoAWholeNumberInputKeepsTheValueAndSaysWhy)
{
    SetHolder holder;
    auto* input = RealValueCommandInput::make(holder.set, 0, makeInfo(L"Count"));
    input->setPositiveIntValuesOnly(true);
    input->textChanged(L"3");
    ASSERT_DOUBLE_EQ(input->value(), 3.0);

    // The three texts fail for different reasons: 2.5 has a point and a fraction, 4.0 only a
    // point, and 7 / 2 only a fractional result of 3.5. All give the same message and leave 3 in
    // place.
    for (const wchar_t* text : {L"2.5", L"4.0", L"7 / 2"}) {
        input->textChanged(text);
        EXPECT_DOUBLE_EQ(input->value(), 3.0) << Kr::toUtf8(text);
        EXPECT_EQ(input->evaluationError(), L"Only a whole number can be entered here") << Kr::toUtf8(text);
        EXPECT_FALSE(input->valid()) << Kr::toUtf8(text);
    }
}

TEST(RealValueCommandInputTest, SymmetricAndReanchoredInputsStoreWhatTheyShowConsistently)
{
    LengthField symmetric;
    symmetric.input->applySymmetryDimension(true);
    symmetric.input->textChanged(L"20 mm");
    // 20 mm is 2.0 centimetres, and a symmetric input stores half of what is typed.
    EXPECT_DOUBLE_EQ(symmetric.input->value(), 1.0);

    LengthField anchored;
    anchored.input->reanchoredValue(1.0);
    anchored.input->textChanged(L"25 mm");
    // The anchor is subtracted on the way in, 2.5 less 1.0 giving 1.5, and added again for
    // display, so the text shows 2.5 centimetres.
    EXPECT_DOUBLE_EQ(anchored.input->value(), 1.5);
    EXPECT_EQ(anchored.input->updatedTextValue(), anchored.input->parameterValueString(2.5));
}

TEST(RealValueCommandInputTest, PresetsOfSymmetricAndReanchoredInputsComeBackUnchanged)
{
    for (const bool symmetric : {false, true}) {
        LengthField field;
        field.input->storeWithPresets(true);
        field.input->applySymmetryDimension(symmetric);
        if (!symmetric)
            field.input->reanchoredValue(1.0);
        // The stored 0.7 is shown as 1.4 when symmetric and as 1.7 when anchored. Saving and
        // loading must apply and undo the same conversion, or the value would drift with each
        // round trip.
        field.input->value(0.7);

        Kv::CommandPresetValueList values;
        field.input->savePresetValues(values);
        // Another value in between proves that the load really brings 0.7 back.
        field.input->value(0.1);
        field.input->loadPresetValues(0, values);

        EXPECT_NEAR(field.input->value(), 0.7, 1e-9) << symmetric;
    }
}

TEST(RealValueCommandInputTest, PresetsOfOtherSchemaVersionsAreIgnored)
{
    LengthField field;
    field.input->value(0.5);
    // The text would give 0.9, but version 1 is not the version 0 used for loading above, so the
    // entry is passed over and 0.5 stays.
    field.input->loadPresetValues(1, {{L"value", std::wstring(L"9 mm")}});
    EXPECT_DOUBLE_EQ(field.input->value(), 0.5);
}

TEST(RealValueCommandInputTest, TheTranscriptLineWritesTheExactValueAndOneLine)
{
    SetHolder holder;
    auto* input = RealValueCommandInput::make(holder.set, 0, makeInfo(L"Distance"));
    input->value(0.1);
    // 17 significant digits are enough to read back exactly the same double. The first pair of
    // parentheses holds the typed expression and stays empty for a value set by code.
    EXPECT_EQ(input->getTranscriptEntry(), L"Commands.SetDouble Distance 0.10000000000000001 () ()");
    input->value(std::numeric_limits<double>::infinity());
    EXPECT_EQ(input->getTranscriptEntry(), L"Commands.SetDouble Distance inf () ()");

    // The line break stays in the expression but becomes a blank in the transcript, since an entry
    // must fit on one line.
    input->textChanged(L"1 +\n2");
    ASSERT_EQ(input->valueString(), L"1 +\n2");
    EXPECT_EQ(input->getTranscriptEntry(), L"Commands.SetDouble Distance 3 (1 + 2) ()");
}

TEST(RealValueCommandInputTest, TheTranscriptLineWritesADecimalPointWhateverTheSystemsNumberFormat)
{
    SetHolder holder;
    auto* input = RealValueCommandInput::make(holder.set, 0, makeInfo(L"Distance"));
    input->value(2.5);
    // The application object sets the C locale from the user's environment.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_TRUE(useDecimalCommaLocale()) << "no locale with a decimal comma could be had";
    // Comparing with a std::string compares the characters; two plain character pointers would
    // compare addresses.
    ASSERT_EQ(std::localeconv()->decimal_point, std::string(","));
    // The line is fetched while the comma locale is active, and the old locale is restored before
    // the check, so a failure doesn't leave the changed format behind.
    const std::wstring line = input->getTranscriptEntry();
    std::setlocale(LC_NUMERIC, previous.c_str());

    EXPECT_EQ(line, L"Commands.SetDouble Distance 2.5 () ()");
}

TEST(RealValueCommandInputTest, ATypedValueIsRecorded)
{
    Kr::TranscriptMgr& transcript = Kr::TranscriptMgr::get();
    LengthField field;
    transcript.startRecording();
    field.input->textChanged(L"4 mm");
    transcript.stopRecording();
    // The entry carries the stored 0.4 centimetres in 17 digits next to the text as typed. The
    // whole list is compared, so one edit must produce exactly one line.
    EXPECT_EQ(transcript.lines(),
              (std::vector<std::wstring>{L"Commands.SetDouble Distance 0.40000000000000002 (4 mm) ()"}));
}

TEST(RealValueCommandInputTest, ATextDefiningANameKeepsTheNameApartFromTheExpression)
{
    LengthField field;
    // The text before the equals sign becomes the name and the rest the expression. valueString
    // keeps both, while parameterValue returns them separately. The static map files the name
    // under the address of the input.
    field.input->textChanged(L"depth = 5 mm");
    EXPECT_EQ(field.input->parameterUserName(), L"depth");
    EXPECT_EQ(field.input->valueString(), L"depth = 5 mm");
    EXPECT_EQ(RealValueCommandInput::definedParameterNames().at(field.input), L"depth");

    const auto read = field.input->parameterValue();
    EXPECT_EQ(read.expression(), L"5 mm");
    EXPECT_EQ(read.name(), L"depth");

    // A text that fails also withdraws the name given by the earlier one, from the shared map as
    // well as from the input.
    field.input->textChanged(L"5 mm +");
    EXPECT_EQ(RealValueCommandInput::definedParameterNames().count(field.input), 0u);
    EXPECT_TRUE(field.input->parameterUserName().empty());
}

TEST(RealValueCommandInputTest, ReplacingTheParameterForgetsTheFormerName)
{
    LengthField field;
    // The braces hold value, expression and name. Taking over the parameter publishes its
    // expression under d1 in the shared map.
    field.input->parameterToBeEdited({0.5, L"5 mm", L"d1"});
    EXPECT_EQ(RealValueCommandInput::transientExpressions().at(L"d1"), L"5 mm");
    EXPECT_EQ(field.input->parameterValue().name(), L"d1");

    // The new parameter has no name, so d1 must leave the map; otherwise other texts could still
    // refer to a parameter that has been replaced.
    field.input->replaceParameter({0.8, L"", L""});
    EXPECT_EQ(RealValueCommandInput::transientExpressions().count(L"d1"), 0u);
    EXPECT_DOUBLE_EQ(field.input->value(), 0.8);
}

TEST(RealValueCommandInputTest, AnInputThatGoesTakesItsSharedNamesWithIt)
{
    const RealValueCommandInput* gone = nullptr;
    {
        // Two inputs in separate sets each add to a different map: one publishes d1 for the
        // parameter it edits, the other defines depth. The end of the block destroys both.
        LengthField editing;
        editing.input->parameterToBeEdited({0.5, L"5 mm", L"d1"});
        LengthField defining;
        defining.input->textChanged(L"depth = 5 mm");
        ASSERT_EQ(RealValueCommandInput::transientExpressions().count(L"d1"), 1u);
        gone = defining.input;
        ASSERT_EQ(RealValueCommandInput::definedParameterNames().count(gone), 1u);
    }
    EXPECT_EQ(RealValueCommandInput::transientExpressions().count(L"d1"), 0u);
    // The pointer now refers to a destroyed input and serves only as a key for the lookup; it must
    // not be dereferenced.
    EXPECT_EQ(RealValueCommandInput::definedParameterNames().count(gone), 0u);
}

TEST(RealValueCommandInputTest, AUnitGivenUpLeavesAPlainNumberAndTheInputOwnsOnlyItsOwn)
{
    LengthField field;
    field.input->inputUnits(nullptr);
    // Passing null doesn't leave the input without a unit: it falls back to a unitless default, so
    // inputUnits can still be followed.
    EXPECT_TRUE(field.input->inputUnits()->isUnitless());
    const Kr::Units::ComplexUnit* plain = field.input->inputUnits();
    // Giving up the default unit again must neither destroy it nor take another.
    field.input->inputUnits(nullptr);
    EXPECT_EQ(field.input->inputUnits(), plain);

    field.input->inputUnits(millimetres());
    field.input->textChanged(L"4");
    EXPECT_DOUBLE_EQ(field.input->value(), 0.4) << "a bare number is read in the new unit";
    // This replaces a unit that the input owns with another of its own, the case in which the
    // former one has to be released.
    field.input->inputUnits(millimetres());
}

TEST(RealValueCommandInputTest, ParameterValuesRespectTheTolerance)
{
    LengthField field;
    field.input->value(1.0);
    // The second argument is the smallest difference that matters. From 1.0 to 1.4 is 0.4, within
    // 0.5, so the value stays; 1.6 differs by 0.6 and is taken.
    field.input->parameterValue({1.4, L"", L""}, 0.5);
    EXPECT_DOUBLE_EQ(field.input->value(), 1.0);
    field.input->parameterValue({1.6, L"", L""}, 0.5);
    EXPECT_DOUBLE_EQ(field.input->value(), 1.6);

    field.input->negate();
    EXPECT_DOUBLE_EQ(field.input->value(), -1.6);
    // After negate the value no longer comes from a text, so no expression may be returned with
    // it.
    EXPECT_TRUE(field.input->parameterValue().expression().empty());
}

TEST(RealValueCommandInputTest, TheCommittedShownTextIsOfferedAsRecentValueWithoutTheOwnName)
{
    for (const bool committed : {true, false}) {
        LengthField field;
        field.input->textChanged(L"width = 3 mm");
        field.input->preCommandEndNotification(committed);
        // Only a committed command offers the text, and the name width with its equals sign is cut
        // off, so that reusing the recent value doesn't define the name a second time.
        EXPECT_EQ(field.input->mruValue(), committed ? L"3 mm" : L"");
    }
}

TEST(RealValueCommandInputTest, ItsInterfacesAreFoundFromEveryBase)
{
    SetHolder holder;
    auto* input = RealValueCommandInput::make(holder.set, 0, makeInfo(L"Distance"));
    const Kr::Object* object = input;
    // The search starts from a base pointer and must lead back to the same object, also for the
    // interfaces that are separate base classes.
    EXPECT_EQ(Kr::queryInterface<RealValueCommandInput>(object), input);
    EXPECT_EQ(Kr::queryInterface<Kv::CommandInputBase>(object), input);
    EXPECT_NE(object->query<Kv::IInputToJSON>(), nullptr);
    EXPECT_NE(object->query<Kv::ICommandPresetsExpressionTargetInput>(), nullptr);
    EXPECT_NE(object->query<Kv::UsesManipulator>(), nullptr);
    // Asking for no interface at all gives null instead of failing.
    EXPECT_EQ(input->queryInterface(nullptr), nullptr);

    input->value(2.5);
    Kr::JSONNode node;
    node.makeEmptyObject();
    // The cast selects storeValue of the JSON interface, which files the number in the node under
    // the input's name.
    static_cast<Kv::IInputToJSON*>(input)->storeValue(node);
    EXPECT_DOUBLE_EQ(node["Distance"].asDouble(), 2.5);
}

// --- JSON descriptions ---------------------------------------------------------------------

namespace {

/// Descriptions that make no input are given no Info, which nobody would own.
RealValueCommandInput* fromJSON(Kv::CommandInputSet* set, const char* text, std::wstring* error = nullptr,
                                bool makes = true)
{
    // The text is parsed into a node and handed to the factory, which chooses the input by the
    // type entry. Inputs that are made share the name Field.
    auto* made = Kv::JSONToInputFactoryMgr::get().makeCommandInput(Kr::JSONNode(text), set, 0,
                                                                   makes ? makeInfo(L"Field") : nullptr, error);
    // The result is null when the factory made nothing, but also when it made an input of another
    // class.
    return dynamic_cast<RealValueCommandInput*>(made);
}

} // namespace

TEST(JSONToInputFactoryTest, DoubleDescriptionsDropLimitsThatContradictTheValue)
{
    SetHolder holder;
    double limit = 0;
    bool inclusive = false;

    // When value and limit contradict each other the value wins: 5 is kept, the maximum of 3 is
    // dropped, and the minimum of 1, which fits, stays.
    auto* noMaximum = fromJSON(holder.set, R"({"type": "double", "value": 5, "max": 3, "min": 1})");
    ASSERT_NE(noMaximum, nullptr);
    EXPECT_DOUBLE_EQ(noMaximum->value(), 5);
    EXPECT_FALSE(noMaximum->hasMaximumValue(limit, inclusive));
    EXPECT_TRUE(noMaximum->hasMinimumValue(limit, inclusive));

    // The type is written with a capital here and entirely in capitals for integers below, so its
    // case doesn't matter.
    auto* noMinimum = fromJSON(holder.set, R"({"type": "Double", "value": 5, "min": 7})");
    ASSERT_NE(noMinimum, nullptr);
    EXPECT_FALSE(noMinimum->hasMinimumValue(limit, inclusive));
}

TEST(JSONToInputFactoryTest, IntegerDescriptionsGetASpinAndWholeNumbers)
{
    SetHolder holder;
    // With nothing but a type the input starts at 1 and gets a spin from 0 to 10000.
    auto* plain = fromJSON(holder.set, R"({"type": "INTEGER"})");
    ASSERT_NE(plain, nullptr);
    EXPECT_DOUBLE_EQ(plain->value(), 1);
    ASSERT_TRUE(plain->isSpinInt());
    EXPECT_EQ(plain->spin()->intMinimum(), 0);
    EXPECT_EQ(plain->spin()->intMaximum(), 10000);
    EXPECT_TRUE(plain->positiveIntValuesOnly());

    // 20000 lies beyond the default spin range. The value isn't clamped; the spin is left out, and
    // no maximum remains.
    auto* tooLarge = fromJSON(holder.set, R"({"type": "integer", "value": 20000})");
    ASSERT_NE(tooLarge, nullptr);
    EXPECT_FALSE(tooLarge->hasSpin());
    double limit = 0;
    bool inclusive = false;
    EXPECT_FALSE(tooLarge->hasMaximumValue(limit, inclusive));
}

TEST(JSONToInputFactoryTest, DescriptionsWithoutAKnownTypeSayWhy)
{
    SetHolder holder;
    std::wstring error;
    EXPECT_EQ(fromJSON(holder.set, R"({"value": 1})", &error, false), nullptr);
    EXPECT_EQ(error, L"No 'type' information (i.e. command input type) node in the JSON");
    // The error text is optional, so a caller that passes no string still just gets null.
    EXPECT_EQ(fromJSON(holder.set, R"({"value": 1})", nullptr, false), nullptr);

    EXPECT_EQ(fromJSON(holder.set, R"({"type": "slider"})", &error, false), nullptr);
    const std::wstring lead = L"The 'type' information doesn't correspond to a known command input type. "
                              L"Currently supported types are ";
    // Only the lead is compared exactly. The type names are searched one by one after it, so their
    // order and further types don't matter, but each is followed by a blank, including the last.
    ASSERT_EQ(error.substr(0, lead.size()), lead);
    const std::wstring listed = error.substr(lead.size());
    for (const wchar_t* type : {L"double ", L"integer ", L"length "})
        EXPECT_NE(listed.find(type), std::wstring::npos) << Kr::toUtf8(type);
    EXPECT_EQ(listed.back(), L' ');
}

// --- Handle drags ---------------------------------------------------------------------------

TEST(RealValueCommandInputTest, AHandleDragIsOneBracketOfPlainNumbersEndingInADragEnd)
{
    LengthField field;
    // A typed expression is in place first, so the test can show that the drag replaces it with a
    // plain number.
    field.input->textChanged(L"2 * 5 mm");
    // The cast gives the null pointer a type, which picks the overload of make that takes a
    // command.
    ManipulatorPtr<Kv::DistanceManipulator> handle{
        Kv::DistanceManipulator::make(static_cast<Kv::InteractiveCommandBase*>(nullptr))};
    EventLog events(field.input);
    const auto report = [&](Kv::ManipulatorChangeEvent::ChangeContext context) {
        Kv::ManipulatorChangeEvent event(handle.get(), context);
        field.input->onManipulatorEvent(&event);
    };

    report(Kv::ManipulatorChangeEvent::eChangesBegin);
    handle->distance(2.0);
    report(Kv::ManipulatorChangeEvent::eChanged);
    // The distance hasn't changed since the previous report, so this one must not produce another
    // value event.
    handle->distance(2.0);
    report(Kv::ManipulatorChangeEvent::eChanged);
    handle->distance(3.0);
    report(Kv::ManipulatorChangeEvent::eChanging);
    report(Kv::ManipulatorChangeEvent::eChangesEnd);

    EXPECT_DOUBLE_EQ(field.input->value(), 3.0);
    EXPECT_TRUE(field.input->valueString().empty());
    EXPECT_EQ(field.input->textRealValue(), field.input->parameterValueString(3.0));
    std::vector<std::string> values;
    // Other kinds of events are left out: rfind with position 0 matches only at the start of the
    // entry.
    for (const auto& event : events.events)
        if (event.rfind("value", 0) == 0)
            values.push_back(event);
    // Five reports give five entries, but not one each. The beginning gives one, the distances 2.0
    // and 3.0 one each, the repeated 2.0 none, and the end two: the drag end first and then the
    // close of the bracket.
    EXPECT_EQ(values, (std::vector<std::string>{"value1", "value2", "value2", "value20", "value4"}));

    // A change typed into the dialog ends without a drag end.
    events.events.clear();
    field.input->textChanged(L"7 mm");
    EXPECT_EQ(std::count(events.events.begin(), events.events.end(), "value20"), 0);
    EXPECT_EQ(std::count(events.events.begin(), events.events.end(), "value4"), 1);
}

TEST(RealValueCommandInputTest, APlacementRecordBindsAHandleEvenWithoutHandleUse)
{
    // The parent outlives the input, which owns the child handle.
    ManipulatorPtr<Kv::DistanceManipulator> parent{
        Kv::DistanceManipulator::make(static_cast<Kv::InteractiveCommandBase*>(nullptr))};
    SetHolder holder;
    Kv::LinearManipulatorPlacementData record;
    record.parentManipulator = parent.get();
    // The flag before the record is false, so no handle is asked for by it; the record alone is
    // enough to create one.
    auto* input = RealValueCommandInput::make(holder.set, 0, makeInfo(L"Placed"), nullptr, false, &record);
    ASSERT_EQ(input->getExistingManipulators().size(), 1u);
    auto* handle = dynamic_cast<Kv::DistanceManipulator*>(input->getExistingManipulators().front());
    ASSERT_NE(handle, nullptr);
    // The link runs both ways: the input lists the handle, and the handle names the input it
    // serves.
    EXPECT_EQ(handle->commandInput(), input);
}

TEST(RealValueCommandInputTest, TheRememberedValueComesBack)
{
    LengthField field;
    // This needs a group without an entry for Distance, the name other tests here use as well, so
    // none of them may store a value before this one runs.
    EXPECT_FALSE(field.input->restoreLastSetting());

    auto* group = Kv::UIRemLastSetValueOptionGroup::get();
    const std::string key = "-Distance";
    // The value is remembered as a double under the dashed name and comes back without a unit
    // conversion, as 0.7 centimetres.
    auto* stored = new Kr::Option<double>(key, group);
    stored->dynamicSetting(true);
    stored->value(0.7);
    ASSERT_TRUE(field.input->restoreLastSetting());
    EXPECT_DOUBLE_EQ(field.input->value(), 0.7);
}

TEST(RealValueCommandInputTest, AFocusChangeIsRecordedBeforeItIsAnnounced)
{
    LengthField field;
    Kr::TranscriptMgr& transcript = Kr::TranscriptMgr::get();
    EventLog events(field.input);
    std::size_t linesWhenHeard = 0;
    // Each event overwrites the count, so the last one decides. Two lines at that moment mean that
    // the line for losing the focus was already written when its event arrived.
    events.onEvent = [&](Kv::CommandInputEvent*) { linesWhenHeard = transcript.lines().size(); };

    transcript.startRecording();
    field.input->activeFocusChanged(true);
    field.input->activeFocusChanged(false);
    transcript.stopRecording();

    // Gaining the focus is written as 0 and losing it as 1, the reverse of the bool that is passed
    // in.
    EXPECT_EQ(transcript.lines(), (std::vector<std::wstring>{L"Commands.CommandInputFocusChangeEvent Distance 0",
                                                             L"Commands.CommandInputFocusChangeEvent Distance 1"}));
    EXPECT_EQ(linesWhenHeard, 2u);
}

TEST(RealValueCommandInputTest, ASpinOfEveryKindTakesTheUnitText)
{
    LengthField floating;
    // The type of the numbers selects the kind of spin: float here, double and int for the next
    // two. The third number, 2, becomes the value of the input.
    floating.input->hasSpin(Kv::Spin(true, 0.0f, 10.0f, 2.0f, 0.5f));
    LengthField doubled;
    doubled.input->hasSpin(Kv::Spin(true, 0.0, 10.0, 2.0, 0.5));
    LengthField whole;
    whole.input->hasSpin(Kv::Spin(true, 0, 10, 2, 1));

    ASSERT_TRUE(whole.input->hasSpin());
    // The text of the integer spin serves as the reference, so the three kinds must agree without
    // the test fixing its wording.
    const std::wstring units = whole.input->spin()->unitsText();
    EXPECT_FALSE(units.empty());
    for (const LengthField* field : {&floating, &doubled}) {
        ASSERT_TRUE(field->input->hasSpin());
        EXPECT_EQ(field->input->spin()->unitsText(), units);
        EXPECT_DOUBLE_EQ(field->input->value(), 2.0);
    }
}
