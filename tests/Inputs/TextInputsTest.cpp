/*
 * Exercises the string input, its interface data, the tab bar and the separator, mostly by
 * counting the transcript lines and notifications that a call causes. Where lines matter, the
 * input is made in a RecordedSet and start() is called afterwards, so making it adds nothing to
 * the count; the other tests use a plain SetHolder. Remembered texts sit in an option group
 * reached through a global accessor and are found by the input's key, which is how one input can
 * restore what another stored.
 */
#include "ChoiceTestSupport.h"
#include "Foundation/Data/JSON.h"
#include "Foundation/Options/Option.h"
#include "Inputs/Options/RememberedValueOptionGroups.h"
#include "Inputs/Text/SeparatorCommandInput.h"
#include "Inputs/Text/StringCommandInput.h"
#include "Inputs/Text/StringCommandInputUIData.h"
#include "Inputs/Text/TabBarCommandInput.h"

#include <gtest/gtest.h>

using namespace KvTest;
using Kv::StringCommandInput;

// A round trip: setting the value writes one line, and replayedParameters splits that line back
// into command, key and text. The samples hold characters that could split or end an argument
// early, such as spaces, quotes, line breaks and a backslash before a quote.
TEST(StringCommandInputTest, AnyTypedTextReadsBackFromItsLineAsOneToken)
{
    const std::wstring texts[] = {L"plain", L"two words",  L"say \"hi\"",  L"line\nbreak\r\nthen",
                                  L"",      L"C:\\dir\\f", L"#not a note", L"a,b",
                                  L"/o",    L"\\\"",       L"tab\there",   L"> out.txt"};
    for (const std::wstring& text : texts) {
        // A fresh set for each text keeps the expected count at one line.
        RecordedSet recorded;
        auto* input = StringCommandInput::make(recorded.set, 0, makeInfo(L"Field name"));
        recorded.start();
        input->value(text);
        // The empty text must give a line too, even though a new input's value is already empty.
        ASSERT_EQ(recorded.lines().size(), 1u) << Kr::toUtf8(text);
        const std::wstring line = recorded.lines().front();
        EXPECT_EQ(line.find(L'\n'), std::wstring::npos);
        EXPECT_EQ(replayedParameters(line), (std::vector<std::wstring>{L"Commands.SetString", L"Field name", text}))
            << Kr::toUtf8(line);
    }
}

TEST(StringCommandInputTest, APasswordReachesNoLinePresetRememberedOrRecentValue)
{
    RecordedSet recorded;
    auto* input = StringCommandInput::make(recorded.set, 0, makeInfo(L"Secret"));
    recorded.start();
    // The flag has to go on before the text is set: recording is already running, and an ordinary
    // text would be written at once.
    input->isPassword(true);
    // Switched on so that the empty preset list below is due to the password flag and not to
    // presets being off.
    input->storeWithPresets(true);
    // Counts both notifications together, so zero means that neither was sent.
    int recentRequests = 0;
    input->addToMRUNotification->subscribe(this, [&](bool) { ++recentRequests; });
    input->mruValueNotification->subscribe(this, [&](const std::wstring&) { ++recentRequests; });

    input->value(L"hunter2");
    Kv::CommandPresetValueList presets;
    input->savePresetValues(presets);
    input->updateLastSetting();
    input->editedByUI(true);
    input->preCommandEndNotification(true);
    input->addValueToMRU();
    input->updateMRU(L"hunter2", true);

    EXPECT_EQ(input->value(), L"hunter2");
    EXPECT_TRUE(recorded.lines().empty());
    EXPECT_TRUE(presets.empty());
    // A remembered value is filed under a dash followed by the key; null means that no such option
    // was made.
    EXPECT_EQ(Kv::UIRemLastSetValueOptionGroup::get()->option("-Secret"), nullptr);
    EXPECT_EQ(recentRequests, 0);

    // The control case: with the flag off, the same call gets through, which proves that the
    // listeners were connected all along.
    input->isPassword(false);
    input->addValueToMRU();
    EXPECT_EQ(recentRequests, 1);
}

TEST(StringCommandInputTest, ARejectedTextIsKeptApartUntilAnAcceptedOneClearsTheError)
{
    SetHolder holder;
    auto* input = StringCommandInput::make(holder.set, 0, makeInfo(L"Name"));
    input->validatorFunctor([](const std::wstring& text) { return text != L"abc"; });
    int validityNotices = 0;
    input->validityNotification->subscribe(this, [&](bool) { ++validityNotices; });

    // The refused text is readable only through getInvalidatedValue; the value itself stays as it
    // was, here empty.
    EXPECT_FALSE(input->validateTextChange(L"abc"));
    EXPECT_FALSE(input->getValid());
    EXPECT_FALSE(input->valid());
    EXPECT_TRUE(input->valueErrorFlag());
    EXPECT_EQ(input->getInvalidatedValue(), L"abc");
    EXPECT_TRUE(input->value().empty());

    EXPECT_TRUE(input->validateTextChange(L"ab"));
    EXPECT_TRUE(input->getValid());
    EXPECT_TRUE(input->valid());
    EXPECT_FALSE(input->valueErrorFlag());
    EXPECT_TRUE(input->getInvalidatedValue().empty());
    // One notice for turning invalid and one for turning valid again.
    EXPECT_EQ(validityNotices, 2);

    input->setValid(false);
    input->setValid(false);
    // The first setValid(false) is a change and adds the third notice; the repeat adds none.
    EXPECT_EQ(validityNotices, 3);
}

TEST(StringCommandInputTest, PresetsHoldTheTextAndIgnoreOtherKindsAndVersions)
{
    RecordedSet recorded;
    auto* input = StringCommandInput::make(recorded.set, 0, makeInfo(L"Label"));
    recorded.start();
    input->storeWithPresets(true);
    input->value(L"first");

    // Starts with an entry of the same name but another type. Saving must replace it, not append:
    // the list stays at one entry, and std::get would throw if the number were still there.
    Kv::CommandPresetValueList presets{{L"value", 4.0}};
    input->savePresetValues(presets);
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(std::get<std::wstring>(presets.front().second), L"first");

    // None of these three loads may have an effect: the first holds a number, the second comes
    // with version 1 instead of 0, and the third equals the current text, so it writes no second
    // line.
    input->loadPresetValues(0, {{L"value", 7}});
    input->loadPresetValues(1, {{L"value", std::wstring(L"other")}});
    input->loadPresetValues(0, {{L"value", std::wstring(L"first")}});
    EXPECT_EQ(input->value(), L"first");
    EXPECT_EQ(recorded.lines().size(), 1u);

    input->loadPresetValues(0, {{L"value", std::wstring(L"second")}});
    EXPECT_EQ(input->value(), L"second");
    EXPECT_EQ(recorded.lines().back(), L"Commands.SetString Label second");
}

TEST(StringCommandInputTest, TheRememberedTextComesBack)
{
    SetHolder holder;
    auto* input = StringCommandInput::make(holder.set, 0, makeInfo(L"Memo"));
    EXPECT_FALSE(input->restoreLastSetting());
    input->value(L"kept text");
    input->updateLastSetting();

    // Shares nothing with the first input but the key "Memo", by which the text is found.
    auto* later = StringCommandInput::make(holder.set, 1, makeInfo(L"Memo"));
    EXPECT_TRUE(later->restoreLastSetting());
    EXPECT_EQ(later->value(), L"kept text");
}

TEST(StringCommandInputTest, UIDataQueriesFallBackWithoutCompanions)
{
    SetHolder holder;
    auto* input = StringCommandInput::make(holder.set, 0, makeInfo(L"Styled"));
    auto data = Kv::StringCommandInputUIData::make(input);
    EXPECT_EQ(data->textColor(), Kv::StringCommandInputUIData::noColor);
    EXPECT_EQ(data->maxLength(), -1);

    int lengths = 0;
    int formats = 0;
    data->maxLengthNotification->subscribe(this, [&](int) { ++lengths; });
    data->textFormatNotification->subscribe(this, [&](auto) { ++formats; });
    // Equals the present maximum and so is silent; only the change to 40 is counted.
    data->maxLength(-1);
    data->maxLength(40);
    // The listener was subscribed through data, yet hears what is set through the copy. The format
    // is announced on both calls although the second changes nothing.
    Kv::StringCommandInputUIData copy(*data);
    copy.textFormat(Kv::StringCommandInputUIData::eDefaultTextFormat);
    copy.textFormat(Kv::StringCommandInputUIData::eDefaultTextFormat);
    EXPECT_EQ(lengths, 1);
    EXPECT_EQ(formats, 2);
}

// --- Tab bar ---------------------------------------------------------------------------------

TEST(TabBarCommandInputTest, TheFirstTabBecomesCurrentAndLaterOnesOnlyWhenAsked)
{
    RecordedSet recorded;
    auto* bar = Kv::TabBarCommandInput::make(recorded.set, 0, makeInfo(L"Pages"), true);
    recorded.start();
    EXPECT_TRUE(bar->isScrollable());
    EXPECT_EQ(bar->tabBarHeight(), 29);
    EXPECT_TRUE(bar->currentTabKey().empty());
    int listChanges = 0;
    bar->tabListNotification->subscribe(this, [&](bool) { ++listChanges; });

    // Becomes current although the last argument is false, because the bar was empty; that
    // selection writes the single line expected below. The second tab is accepted despite its
    // duplicate key.
    auto* first = bar->addTab(1, makeInfo(L"Shape"), false, false);
    auto* second = bar->addTab(2, makeInfo(L"Shape"), false, false);
    // Without an info no tab is made, and the list notification stays at two.
    EXPECT_EQ(bar->addTab(3, nullptr, false, true), nullptr);
    EXPECT_EQ(listChanges, 2);
    EXPECT_EQ(bar->currentTab(), 0);
    EXPECT_EQ(recorded.lines(), (std::vector<std::wstring>{L"Commands.SetTabIndex Pages 0"}));
    EXPECT_EQ(first->tabBar(), bar);

    // Selecting the current tab again succeeds but writes no line, so the total is two. With two
    // tabs, only the indexes 0 and 1 are accepted.
    EXPECT_TRUE(bar->currentTab(1));
    EXPECT_TRUE(bar->currentTab(1));
    EXPECT_FALSE(bar->currentTab(2));
    EXPECT_FALSE(bar->currentTab(-1));
    EXPECT_EQ(recorded.lines().size(), 2u);
    // Both tabs have this key, and the lookup gives the later one. Selecting by key does the same:
    // from index 0 it moves to 1.
    EXPECT_EQ(bar->tabKey(L"Shape"), second);
    EXPECT_TRUE(bar->currentTab(0) && bar->currentTab(L"Shape"));
    EXPECT_EQ(bar->currentTab(), 1);
}

TEST(TabBarCommandInputTest, RemovingTheCurrentLastTabLeavesTheIndexPastTheEnd)
{
    SetHolder holder;
    auto* bar = Kv::TabBarCommandInput::make(holder.set, 0, makeInfo(L"Pages"), false);
    bar->addTab(1, makeInfo(L"One"), false, false);
    auto* last = bar->addTab(2, makeInfo(L"Two"), false, true);
    ASSERT_EQ(bar->currentTabKey(), L"Two");

    // The index is not adjusted: it stays 1 while one tab is left, so it equals the count and
    // names no tab. Code that uses currentTab() as an index must allow for this; currentTabKey
    // answers with an empty text.
    bar->removeTab(last);
    EXPECT_EQ(bar->numberOfTabs(), 1);
    EXPECT_EQ(bar->currentTab(), 1);
    EXPECT_TRUE(bar->currentTabKey().empty());

    // A tab destroyed by other means leaves its bar first.
    auto* other = bar->addTab(3, makeInfo(L"Three"), false, false);
    other->destroy();
    EXPECT_EQ(bar->numberOfTabs(), 1);
    EXPECT_EQ(bar->findTab(other), -1);
}

TEST(SeparatorCommandInputTest, SeparatorsWithoutAnInfoShareOneAndWriteNoLine)
{
    RecordedSet recorded;
    auto* first = Kv::SeparatorCommandInput::make(recorded.set, 0, nullptr);
    auto* second = Kv::SeparatorCommandInput::make(recorded.set, 1, nullptr);
    recorded.start();
    // Compares pointers: both separators hold the very same info object, whose key is "Separator"
    // and whose name is empty.
    EXPECT_EQ(first->info(), second->info());
    EXPECT_EQ(first->key(), L"Separator");
    EXPECT_TRUE(first->name().empty());
    // Asked for its line outright while recording runs, the separator still writes none.
    first->transcriptCommandInput();
    EXPECT_TRUE(first->valid());
    EXPECT_TRUE(recorded.lines().empty());
}
