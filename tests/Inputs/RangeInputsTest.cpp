/*
 * Checks how integer and float range inputs are built, changed, remembered and restored, and which
 * numbers they refuse. The inputs come from the overloads of make and live in a set held by
 * SetHolder, or by RecordedSet when the test also reads the recorded command lines. Values reach
 * an input directly, as typed text, from a preset list or from an option remembered under the
 * input's name. The option group and the number locale are shared by the whole process, so tests
 * that restore values depend on their own input names, and the locale test has to put back what it
 * changes.
 */
#include "ChoiceTestSupport.h"
#include "Foundation/Options/Option.h"
#include "Inputs/Options/RememberedValueOptionGroups.h"
#include "Inputs/Ranges/RangeCommandInputUIData.h"
#include "Inputs/Ranges/RangeSliderInputs.h"
#include "Support/DecimalCommaLocale.h"
#include "Units/Unit.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>

using namespace KvTest;
using Kv::RangeCommandFloatInput;
using Kv::RangeCommandIntInput;

namespace {

// Allocates a new unit on every call and keeps no pointer to it; the tests hand the result
// straight to make.
Kr::Units::ComplexUnit* millimetres()
{
    return new Kr::Units::ComplexUnit(Kr::Units::SimpleUnit::millimeter());
}

/// Remembers `values` under the key of an input named `key` of a set without command.
void remember(const std::string& key, const std::wstring& grouped)
{
    // The option is filed in the group under the input's name with a leading dash, so an input
    // named Span1 finds its text under -Span1. The local pointer is dropped because restoring goes
    // through the group.
    auto* option = new Kr::Option<std::wstring>("-" + key, Kv::UIRemLastSetValueOptionGroup::get());
    option->dynamicSetting(true);
    option->value(grouped);
}

/// Numbers with a decimal comma and grouped thousands, for the process's C++ locale.
struct WideCommaNumbers : std::numpunct<wchar_t> {
    wchar_t do_decimal_point() const override { return L','; }
    wchar_t do_thousands_sep() const override { return L'.'; }
    // The string holds one character of value 3, not the digit 3, which means groups of three
    // digits: 1234567 would come out as 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

} // namespace

TEST(RangeCommandInputTest, MakeRefusesWhatItsOverloadCannotHold)
{
    SetHolder holder;
    // Refused inputs would leave an Info to the caller; these have none.
    const auto info = [] { return static_cast<Kv::Info*>(nullptr); };
    // Limits of 5 and 5 leave no range, so the overloads for two values, one value and no starting
    // value all return null.
    EXPECT_EQ(RangeCommandIntInput::make(holder.set, 0, info(), 5, 5, 5, 5, nullptr), nullptr);
    EXPECT_EQ(RangeCommandIntInput::make(holder.set, 0, info(), 5, 5, 5, nullptr), nullptr);
    EXPECT_EQ(RangeCommandIntInput::make(holder.set, 0, info(), 5, 5, true, nullptr), nullptr);
    // A start value may lie exactly on the maximum of 10, but 10.5 is beyond it and the whole
    // input is refused rather than the value clamped.
    EXPECT_NE(RangeCommandFloatInput::make(holder.set, 0, info(), 0.0f, 10.0f, 10.0f, nullptr), nullptr);
    EXPECT_EQ(RangeCommandFloatInput::make(holder.set, 0, info(), 0.0f, 10.0f, 10.5f, nullptr), nullptr);
    // Two equal start values are refused between plain limits, while the overload that takes a
    // list of allowed values accepts 4 and 4 further down.
    EXPECT_EQ(RangeCommandIntInput::make(holder.set, 0, info(), 0, 10, 4, 4, nullptr), nullptr);
    EXPECT_EQ(RangeCommandIntInput::make(holder.set, 0, info(), std::vector<int>{2, 2}, true, nullptr, false), nullptr);
    EXPECT_EQ(RangeCommandIntInput::make(holder.set, 0, info(), std::vector<int>{3, 1, 1}, false, nullptr, false),
              nullptr);

    auto* twice = RangeCommandIntInput::make(holder.set, 0, info(), std::vector<int>{4, 8}, 4, 4, nullptr);
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->values(), (std::vector<int>{4, 4}));
    // With false the input holds a single value, which starts at the first entry. The maximum is 5
    // and not the trailing 3, so it isn't simply the last entry of the list.
    auto* single =
        RangeCommandIntInput::make(holder.set, 0, info(), std::vector<int>{1, 5, 3, 3}, false, nullptr, false);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->values(), (std::vector<int>{1}));
    EXPECT_EQ(single->getMin(), 1);
    EXPECT_EQ(single->getMax(), 5);
}

TEST(RangeCommandInputTest, ValuesStayStrictlyBetweenTheirNeighboursAndTheLimits)
{
    SetHolder holder;
    auto* range = RangeCommandFloatInput::make(holder.set, 0, makeInfo(L"Band"), 0.0f, 10.0f, 2.0f, 8.0f, nullptr);
    ASSERT_NE(range, nullptr);
    // The lower value must stay below its neighbour at 8, so 8 itself is refused and 7.5 passes.
    // Against the outer limit equality is allowed: the upper value may be 10 but not 11.
    EXPECT_FALSE(range->isValueValid(0, 8.0f));
    EXPECT_TRUE(range->isValueValid(0, 7.5f));
    EXPECT_TRUE(range->isValueValid(1, 10.0f));
    EXPECT_FALSE(range->isValueValid(1, 11.0f));

    auto* single = RangeCommandFloatInput::make(holder.set, 0, makeInfo(L"Level"), 0.0f, 10.0f, 5.0f, nullptr);
    // isValueValid tolerates a tiny excess below the minimum of 0, while checkValue refuses the
    // same number. The two can't be swapped for one another.
    EXPECT_TRUE(single->isValueValid(0, -0.0000005f));
    EXPECT_FALSE(single->checkValue(0, -0.0000005f));

    // A minimum equal to the maximum is ignored and 0 stays. A minimum of 6 is taken although the
    // value is 5, and the value isn't pulled along, so after setMin a value can lie outside its
    // limits.
    single->setMin(10.0f);
    EXPECT_EQ(single->getMin(), 0.0f);
    single->setMin(6.0f);
    EXPECT_EQ(single->getMin(), 6.0f);
    EXPECT_EQ(single->value(0), 5.0f);

    auto* listed = RangeCommandIntInput::make(holder.set, 0, makeInfo(L"Steps"), std::vector<int>{1, 2, 4}, 2, nullptr);
    // With a list of allowed values the limits come from the list, so setMax changes nothing. A
    // value must also be an entry: 3 lies between 1 and 4 but is refused.
    listed->setMax(9);
    EXPECT_EQ(listed->getMax(), 4);
    EXPECT_FALSE(listed->isValueValid(0, 3));
    EXPECT_TRUE(listed->isValueValid(0, 4));
}

TEST(RangeCommandInputTest, RememberedValuesComeBackWheneverTheyAreValidTogether)
{
    // The input starts at before, and after is what it must hold once the remembered text has been
    // restored.
    struct Case {
        std::wstring remembered;
        std::vector<int> before, after;
    };
    // The order of setting matters. From 1 and 5, the pair 8 9 needs the upper value first, since
    // 8 can't pass 5; from 6 and 8, the pair 0 2 needs the lower first. The pair 9 2 is not valid
    // together, so 9 is refused against 5, 1 stays and 2 is taken. In the last text the 6 never
    // becomes a value.
    const Case cases[] = {
        {L"3 7", {0, 10}, {3, 7}}, {L"8 9", {1, 5}, {8, 9}},    {L"0 2", {6, 8}, {0, 2}},
        {L"9 2", {1, 5}, {1, 2}},  {L"4 5x 6", {1, 5}, {4, 5}},
    };
    SetHolder holder;
    int number = 0;
    for (const Case& c : cases) {
        // A fresh name for each case, Span1 to Span5, keeps an option remembered for one case from
        // being found by the next.
        const std::wstring key = L"Span" + std::to_wstring(++number);
        remember(Kr::toUtf8(key), c.remembered);
        auto* range =
            RangeCommandIntInput::make(holder.set, 0, makeInfo(key), 0, 10, c.before[0], c.before[1], nullptr);
        EXPECT_TRUE(range->restoreLastSetting());
        EXPECT_EQ(range->values(), c.after) << Kr::toUtf8(c.remembered);
    }
}

TEST(RangeCommandInputTest, AListenerThatDestroysTheInputEndsTheRestore)
{
    // Together valid, restored high end first; and not valid together, restored one by one.
    for (const std::wstring remembered : {L"8 9", L"3 2"}) {
        SetHolder holder;
        const std::wstring key = L"Doomed " + remembered;
        auto* range = RangeCommandIntInput::make(holder.set, 0, makeInfo(key), 0, 10, 1, 5, nullptr);
        holder.set->begin();
        remember(Kr::toUtf8(key), remembered);
        int changes = 0;
        EventLog events(range);
        // The first Changed event destroys the input in the middle of its own restore. The event
        // is marked before destroy is called, so whoever handles it afterwards can tell that its
        // input is gone.
        events.onEvent = [&](Kv::CommandInputEvent* event) {
            if (Kv::isValueChange(event, Kv::ValueChangeContext::Changed)) {
                ++changes;
                event->markCommandInputDestroyed();
                range->destroy();
            }
        };
        // The call still reports success. Only one change may be heard: after it, the restore must
        // not go on to the second value of an input that no longer exists.
        EXPECT_TRUE(range->restoreLastSetting());
        EXPECT_EQ(changes, 1) << Kr::toUtf8(remembered);
        EXPECT_EQ(holder.set->getInputCount(), 0);
    }
}

TEST(RangeCommandInputTest, AFloatIsRememberedToTheSameFloat)
{
    SetHolder holder;
    auto* level = RangeCommandFloatInput::make(holder.set, 0, makeInfo(L"Level"), 0.0f, 1.0f, 0.1f, nullptr);
    // Nothing may have been remembered under Level before this point, so a test that stores a
    // value for an input of that name would disturb this check.
    EXPECT_FALSE(level->restoreLastSetting());
    level->updateLastSetting();
    // Moving the value away makes the restore visible; otherwise 0.1 would be found even if
    // nothing had been read back.
    level->value(0, 0.5f);
    ASSERT_TRUE(level->restoreLastSetting());
    // The comparison is exact on purpose. 0.1f has no exact decimal short form, so the remembered
    // text must carry enough digits to give back the very same float.
    EXPECT_EQ(level->value(0), 0.1f);
}

TEST(RangeCommandInputTest, LinesAndRememberedFloatsKeepTheirPointWhateverTheProcessNumberFormat)
{
    // The application object sets the C locale from the user's environment; a host may set the C++
    // one too.
    const std::string previousC = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_TRUE(useDecimalCommaLocale()) << "no locale with a decimal comma could be had";
    // The locale takes ownership of the facet, so nothing deletes it here. Only the wide character
    // number format differs from the classic locale.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new WideCommaNumbers));

    RecordedSet recorded;
    auto* gain = RangeCommandFloatInput::make(recorded.set, 0, makeInfo(L"Gain"), 0.0f, 2000000.0f, 1.0f, nullptr);
    recorded.start();
    gain->value(0, 2.5f);
    gain->value(0, 1234567.0f);
    const std::vector<std::wstring> lines = recorded.lines();

    gain->value(0, 0.1f);
    gain->updateLastSetting();
    gain->value(0, 0.5f);
    const bool restored = gain->restoreLastSetting();

    // Both locales are put back before the results are checked, so a failing check can't leave the
    // comma format to later tests. The C++ locale goes first because setting a named one also
    // resets the C locale, which the next line then corrects.
    std::locale::global(previous);
    std::setlocale(LC_NUMERIC, previousC.c_str());
    // Lines carry six significant digits, so 1234567 is written as 1.23457e+06, while the
    // remembered 0.1f below must return exactly.
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"Commands.SetDoubleValue Gain 2.5",
                                                L"Commands.SetDoubleValue Gain 1.23457e+06"}));
    EXPECT_TRUE(restored);
    EXPECT_EQ(gain->value(0), 0.1f);
}

TEST(RangeCommandInputTest, PresetsMoveBothLimitsAndThenTheValues)
{
    RecordedSet recorded;
    auto* range = RangeCommandIntInput::make(recorded.set, 0, makeInfo(L"Window"), 0, 10, 2, 8, nullptr);
    recorded.start();
    range->storeWithPresets(true);

    // The range 20 to 30 lies wholly above 0 to 10, so 22 and 28 can be accepted only once both
    // limits have moved.
    range->loadPresetValues(0, {{L"min", 20}, {L"max", 30}, {L"values", std::vector<std::int32_t>{22, 28}}});
    EXPECT_EQ(range->getMin(), 20);
    EXPECT_EQ(range->getMax(), 30);
    EXPECT_EQ(range->values(), (std::vector<int>{22, 28}));
    EXPECT_EQ(recorded.lines().back(), L"Commands.SetIntValues Window 22 28");

    // Neither load may change anything: the first has another version number than the 0 used
    // above, and the second has limits but no values, so its limits aren't applied on their own.
    range->loadPresetValues(1, {{L"min", 0}, {L"max", 5}, {L"values", std::vector<std::int32_t>{1, 2}}});
    range->loadPresetValues(0, {{L"min", 0}, {L"max", 5}});
    EXPECT_EQ(range->getMin(), 20);

    Kv::CommandPresetValueList saved;
    range->savePresetValues(saved);
    // Three entries are saved, with the values last, at index 2.
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(std::get<std::vector<std::int32_t>>(saved[2].second), (std::vector<std::int32_t>{22, 28}));
}

TEST(RangeCommandInputTest, APresetMovesOneLimitAtATimeNamingItAndThenTheValues)
{
    struct Case {
        int min, max;
        std::vector<std::int32_t> values;
        std::vector<std::string> heard;
    };
    // The lower limit moves first when the new range begins below the old top, else the upper.
    const Case cases[] = {
        {-5, 5, {-4, 4}, {"min -5..10", "max -5..5", "values -4 8", "values -4 8", "values -4 4", "values -4 4"}},
        {20, 30, {22, 28}, {"max 0..30", "min 20..30", "values 2 28", "values 2 28", "values 22 28", "values 22 28"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.min);
        RecordedSet recorded;
        auto* range = RangeCommandIntInput::make(recorded.set, 0, makeInfo(L"Window"), 0, 10, 2, 8, nullptr);
        range->storeWithPresets(true);
        recorded.start();
        std::vector<std::string> heard;
        range->limitModifiedNotification->subscribe(&heard, [&](bool) {
            // The flags tell a listener which limit is moving during the notification. An entry
            // starting with none would show that neither was set, and after the load they must be
            // clear again.
            const char* which = range->isChangingMin() ? "min " : range->isChangingMax() ? "max " : "none ";
            heard.push_back(which + std::to_string(range->getMin()) + ".." + std::to_string(range->getMax()));
        });
        range->changedNotification()->subscribe(&heard, [&](bool) {
            heard.push_back("values " + std::to_string(range->value(0)) + " " + std::to_string(range->value(1)));
        });
        range->loadPresetValues(0, {{L"min", c.min}, {L"max", c.max}, {L"values", c.values}});
        EXPECT_EQ(heard, c.heard);
        EXPECT_FALSE(range->isChangingLimit());
    }
}

TEST(RangeCommandInputTest, ADestroyedSliderMovesNoLimitInsideItsLastCall)
{
    SetHolder holder;
    auto* range = RangeCommandIntInput::make(holder.set, 0, makeInfo(L"Window"), 0, 10, 2, 8, nullptr);
    range->storeWithPresets(true);
    int told = 0;
    range->limitModifiedNotification->subscribe(&told, [&told](bool) { ++told; });
    // Holding a call on the input lets destroy mark it as destroyed while the object can still be
    // used until the end of the test. The lines below need that, as they go on calling it.
    const Kv::Lifetime::Call call(*range);
    range->destroy();
    ASSERT_TRUE(range->destroyed());
    range->setMin(1);
    range->setMax(9);
    range->loadPresetValues(0, {{L"min", -5}, {L"max", 5}, {L"values", std::vector<std::int32_t>{-4, 4}}});
    EXPECT_EQ(told, 0);
    EXPECT_EQ(range->getMin(), 0);
    EXPECT_EQ(range->getMax(), 10);
    EXPECT_EQ(range->values(), (std::vector<int>{2, 8}));
}

TEST(RangeCommandInputTest, TypedNumbersThatDoNotFitAnIntegerAreRefused)
{
    SetHolder holder;
    auto* count = RangeCommandIntInput::make(holder.set, 0, makeInfo(L"Count"), 0, 100, 5, millimetres());
    ASSERT_NE(count, nullptr);
    int value = 7;
    // The result is counted in the input's own unit, so 2 mm times 3 gives 6.
    EXPECT_TRUE(count->evaluateString(0, L"2 mm * 3", value));
    EXPECT_EQ(value, 6);
    // 1e30 is far beyond an int in either direction, 0/0 is not a number, and the last text is
    // incomplete. In each case the caller's variable must keep its 7.
    for (const wchar_t* text : {L"1e30 mm", L"-1e30 mm", L"(0/0) mm", L"2 +"}) {
        value = 7;
        EXPECT_FALSE(count->evaluateString(0, text, value)) << Kr::toUtf8(text);
        EXPECT_EQ(value, 7);
    }
    auto* plain = RangeCommandIntInput::make(holder.set, 0, makeInfo(L"Plain"), 0, 100, 5, nullptr);
    // Without a unit even a plain 3 is not evaluated.
    EXPECT_FALSE(plain->evaluateString(0, L"3", value));
}

TEST(RangeCommandInputTest, TypedNumbersThatDoNotFitAFloatAreRefused)
{
    SetHolder holder;
    auto* gain = RangeCommandFloatInput::make(holder.set, 0, makeInfo(L"Gain"), 0.0f, 100.0f, 5.0f, millimetres());
    ASSERT_NE(gain, nullptr);
    float value = 7.0f;
    EXPECT_TRUE(gain->evaluateString(0, L"2.5 mm * 2", value));
    EXPECT_FLOAT_EQ(value, 5.0f);
    // 1e39 still fits a double but exceeds the largest float, about 3.4e38, so the check has to be
    // made against the narrower type.
    for (const wchar_t* text : {L"1e39 mm", L"-1e300 mm", L"(0/0) mm"}) {
        value = 7.0f;
        EXPECT_FALSE(gain->evaluateString(0, text, value)) << Kr::toUtf8(text);
        EXPECT_EQ(value, 7.0f);
    }
}

TEST(RangeCommandInputTest, LimitsShareABudgetAndRise)
{
    SetHolder holder;
    auto* range = RangeCommandFloatInput::make(holder.set, 0, makeInfo(L"Marks"), 0.0f, 10.0f, false, nullptr, false);
    // A portion must lie between 0 and 100, both excluded. After 60 there is room for 10 more, yet
    // that limit is refused because its value 1.0 doesn't rise above the previous 1.0.
    EXPECT_FALSE(range->insertLimit(0, 1.0f, false));
    EXPECT_FALSE(range->insertLimit(100, 1.0f, false));
    EXPECT_TRUE(range->insertLimit(60, 1.0f, false));
    EXPECT_FALSE(range->insertLimit(10, 1.0f, false));
    EXPECT_TRUE(range->insertLimit(39, 2.0f, true));
    EXPECT_EQ(range->remainingLimitPortion(), 1);
    // 60 and 39 leave 1, and 3.0 would rise above 2.0, but taking the last portion is refused:
    // something must always remain after the inserted limits.
    EXPECT_FALSE(range->insertLimit(1, 3.0f, false));
}

TEST(RangeCommandInputTest, LinesWriteEveryValueAfterOneBlank)
{
    RecordedSet recorded;
    auto* single = RangeCommandFloatInput::make(recorded.set, 0, makeInfo(L"Gain"), 0.0f, 2000000.0f, 1.0f, nullptr);
    // Recording starts after the input exists, so the lines hold just the two value changes.
    recorded.start();
    single->value(0, 2.5f);
    single->value(0, 1234567.0f);
    EXPECT_EQ(recorded.lines(), (std::vector<std::wstring>{L"Commands.SetDoubleValue Gain 2.5",
                                                           L"Commands.SetDoubleValue Gain 1.23457e+06"}));
}

TEST(RangeCommandInputUIDataTest, AppearancesCompareByValueAndCopiesShareTheirSubscribers)
{
    EXPECT_FALSE(Kv::SliderControlAppearance().isValid());
    const Kv::SliderControlAppearance full(true, 1, 2, 3, 4, false, true, false);
    EXPECT_TRUE(full.isValid());
    EXPECT_EQ(full, Kv::SliderControlAppearance(true, 1, 2, 3, 4, false, true, false));
    EXPECT_NE(full, Kv::SliderControlAppearance(true, 1, 2, 3, 5, false, true, false));

    SetHolder holder;
    auto* input = RangeCommandFloatInput::make(holder.set, 0, makeInfo(L"Opacity"), 0.0f, 1.0f, 0.5f, nullptr);
    auto data = Kv::RangeCommandFloatInputUIData::make(input);
    const Kv::SliderControlAppearance* heard = nullptr;
    data->sliderControlNotification->subscribe(this, [&](const Kv::SliderControlAppearance* a) { heard = a; });
    // The copy is made after subscribing, and a call on the copy still reaches the subscriber of
    // the first object, so both use one notification. The listener gets the caller's pointer
    // itself, not the address of a copy.
    Kv::RangeCommandFloatInputUIData copy(*data);
    copy.makeSliderFloatControl(&full);
    EXPECT_EQ(heard, &full);
}
