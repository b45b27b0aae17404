#include "InputTestSupport.h"

#include "CommandFramework/Transcripts/CommandTranscriptTriggers.h"
#include "Common/Menus/MRUData.h"
#include "Foundation/Text/Transcript.h"
#include "Inputs/TranscriptCommandInputTrigger.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace KvTest;

namespace {

struct BeganInput {
    SetHolder holder;
    LoggingInput* input = LoggingInput::make(holder.set, L"Width");
    BeganInput()
    {
        holder.set->begin();
        input->log.clear();
    }
};

} // namespace

TEST(CommandInputBaseTest, AnAssignmentRunsTheWholeBracketInOrder)
{
    BeganInput began;
    EventLog events(began.input);

    began.input->value(5);

    EXPECT_EQ(began.input->value(), 5);
    EXPECT_EQ(began.input->log,
              (std::vector<std::string>{"beginValueChange", "changing", "validate", "changed", "endValueChange"}));
    EXPECT_EQ(events.events, (std::vector<std::string>{"value1", "value2", "value4"}));
    EXPECT_FALSE(began.input->changing());
}

TEST(CommandInputBaseTest, AnEqualValueChangesNothingUnlessUnsetOrForced)
{
    BeganInput began;
    EventLog events(began.input);

    began.input->value(0);
    EXPECT_TRUE(events.events.empty());
    EXPECT_TRUE(began.input->log.empty());

    began.input->valueUnset(true);
    began.input->value(0);
    EXPECT_EQ(events.events.size(), 3u);
    EXPECT_FALSE(began.input->valueUnset());

    began.input->value(0, true);
    EXPECT_EQ(events.events.size(), 6u);
}

TEST(CommandInputBaseTest, AnInputNotYetBegunStoresWithoutEventsButStillCompletes)
{
    SetHolder holder;
    LoggingInput* input = LoggingInput::make(holder.set, L"Width");
    EventLog events(input);
    bool notified = false;
    input->changedNotification()->subscribe(&notified, [&notified](bool) { notified = true; });
    input->complete = true;

    input->value(7);

    EXPECT_EQ(input->value(), 7);
    EXPECT_EQ(input->log, (std::vector<std::string>{"changing", "changed"}));
    EXPECT_TRUE(notified);
    EXPECT_TRUE(events.events.empty());
    EXPECT_FALSE(input->changing());
}

TEST(CommandInputBaseTest, NestedBracketsAreReportedAsOneChange)
{
    BeganInput began;
    EventLog events(began.input);

    began.input->beginChange();
    began.input->beginChange();
    began.input->value(1);
    began.input->value(2);
    EXPECT_TRUE(began.input->changing());
    began.input->endChange();
    began.input->endChange();

    EXPECT_EQ(events.events, (std::vector<std::string>{"value1", "value2", "value2", "value4"}));
    EXPECT_FALSE(began.input->changing());

    // An unbalanced end still closes with an end phase and never goes below zero.
    began.input->endChange();
    EXPECT_EQ(events.events.back(), "value4");
    EXPECT_FALSE(began.input->changing());
}

TEST(CommandInputBaseTest, TheToleranceFormIgnoresSmallChangesOfADouble)
{
    struct Case {
        double value;
        bool force;
        int changes;
    };
    for (const Case& c :
         {Case{1.0005, false, 0}, Case{1.002, false, 1}, Case{1.0005, true, 1}, Case{1.0 + 1e-14, false, 0}}) {
        SetHolder holder;
        DoubleInput* input = DoubleInput::make(holder.set);
        input->initialize(1.0);
        input->value(c.value, 0.001, c.force);
        EXPECT_EQ(input->changes, c.changes) << c.value << " force " << c.force;
    }
    SetHolder holder;
    DoubleInput* input = DoubleInput::make(holder.set);
    input->initialize(1.0);
    input->value(1.0 + 1e-14);
    EXPECT_EQ(input->changes, 0) << "essentially equal doubles are unchanged";
}

TEST(CommandInputBaseTest, AListenerThatDestroysTheInputEndsTheAssignment)
{
    for (int context : {1, 2, 4}) {
        SetHolder holder;
        LoggingInput* input = LoggingInput::make(holder.set, L"Doomed");
        holder.set->begin();
        EventLog events(input);
        events.onEvent = [&](Kv::CommandInputEvent* event) {
            if (Kv::isValueChange(event, static_cast<Kv::ValueChangeContext>(context))) {
                event->markCommandInputDestroyed();
                input->destroy();
            }
        };
        input->value(3);
        EXPECT_EQ(holder.set->getInputCount(), 0);
        // No phase follows the one whose listener destroyed the input.
        EXPECT_EQ(events.events.back(), "preDelete") << context;
    }
}

TEST(CommandInputBaseTest, AListenerOfTheSuspensionOrResumptionThatDestroysTheInputStopsIt)
{
    for (const bool resuming : {false, true}) {
        BeganInput began;
        LoggingInput* input = began.input;
        if (resuming)
            input->suspend();
        input->suspendedNotification()->subscribe(&began, [input](bool) { input->destroy(); });
        EventLog goodbyes(input);
        resuming ? input->resume() : input->suspend();
        EXPECT_EQ(began.holder.set->getInputCount(), 0) << resuming;
        EXPECT_EQ(goodbyes.events, std::vector<std::string>{"preDelete"}) << resuming;
    }
}

// A listener of the visible notice destroys the input as it is shown: its hook does not run on the
// destroyed input, kept here until the test lets go of it.
TEST(CommandInputBaseTest, AnInputThatAListenerDestroysAsItIsShownRunsNoHook)
{
    BeganInput began;
    LoggingInput* input = began.input;
    input->hide();
    input->log.clear();
    input->visibleNotification()->subscribe(&began, [input](bool) { input->destroy(); });
    const Kv::Lifetime::Call kept(*input);
    input->show(true);
    EXPECT_TRUE(input->destroyed());
    EXPECT_TRUE(input->log.empty());
}

TEST(CommandInputBaseTest, InputsHeldDisabledOrHiddenStaySoThroughBegin)
{
    SetHolder holder;
    LoggingInput* held = LoggingInput::make(holder.set, L"Held");
    LoggingInput* plain = LoggingInput::make(holder.set, L"Plain");
    held->disable();
    held->hide();

    holder.set->begin();
    EXPECT_FALSE(held->enabled());
    EXPECT_FALSE(held->visible());
    EXPECT_TRUE(plain->enabled());
    EXPECT_TRUE(plain->visible());

    held->show();
    EXPECT_FALSE(held->visible()) << "show without force leaves a held input hidden";
    held->visible(true);
    EXPECT_TRUE(held->visible());

    held->enable();
    holder.set->end();
    holder.set->begin();
    EXPECT_TRUE(held->enabled()) << "enabling drops the hold";
}

// A listener of the visible notice, or the hook, throws as a begun input is shown or hidden: its
// hook runs and its listeners hear the event all the same, and the throw comes out after.
TEST(CommandInputBaseTest, AnInputShownOrHiddenPastAThrowIsToldSo)
{
    BeganInput began;
    LoggingInput* input = began.input;
    for (const bool hookThrows : {false, true})
        for (const bool showing : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (showing ? "shown, " : "hidden, ")
                         << (hookThrows ? "its hook throwing" : "a listener of its notice throwing"));
            input->log.clear();
            EventLog events(input);
            const int site = 0;
            if (!hookThrows)
                input->visibleNotification()->subscribe(&site, [](bool) { throw std::runtime_error("visible"); });
            input->hooksThrow = hookThrows;
            EXPECT_THROW(showing ? input->show(true) : input->hide(), std::runtime_error);
            input->hooksThrow = false;
            input->visibleNotification()->unsubscribe(&site);
            EXPECT_EQ(input->visible(), showing);
            EXPECT_EQ(input->log, std::vector<std::string>{showing ? "show" : "hide"});
            EXPECT_EQ(events.events, std::vector<std::string>{showing ? "shown" : "hidden"});
        }
}

TEST(CommandInputBaseTest, RepeatedStateChangesNotifyWithoutEvents)
{
    BeganInput began;
    LoggingInput* input = began.input;
    EventLog events(input);
    std::vector<bool> visibleNotes;
    input->visibleNotification()->subscribe(&visibleNotes, [&](bool v) { visibleNotes.push_back(v); });

    input->show(true);
    input->hide();
    input->hide();
    input->enable();
    input->disable();
    input->disable();
    input->resume();
    input->suspend();

    EXPECT_EQ(visibleNotes, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(events.events, (std::vector<std::string>{"hidden", "disabled"}));
    EXPECT_EQ(input->log, (std::vector<std::string>{"hide", "disabled"}));
    EXPECT_FALSE(input->suspended()) << "a disabled input does not suspend";
}

TEST(CommandInputBaseTest, ValidityChangesOnlyOnADifferenceOrWhenForced)
{
    SetHolder holder;
    LoggingInput* input = LoggingInput::make(holder.set, L"Width");
    int notes = 0;
    input->validNotification()->subscribe(&notes, [&notes](bool) { ++notes; });
    input->valid(false);
    EXPECT_EQ(notes, 0);
    input->valid(false, true);
    EXPECT_EQ(notes, 1);
}

TEST(CommandInputBaseTest, FieldsSetBeforeAnyoneFollowsThemStayAndLaterChangesAreHeardOnce)
{
    SetHolder holder;
    LoggingInput* input = LoggingInput::make(holder.set, L"Width");
    input->readOnly(true);
    input->commandInputName(L"width");
    input->resourceId(L"res://width");
    input->cursorPrompt(L"Pick a width");
    EXPECT_TRUE(input->readOnly());
    EXPECT_EQ(input->commandInputName(), L"width");
    EXPECT_EQ(input->resourceId(), L"res://width");
    EXPECT_EQ(input->prompt(), L"Pick a width");

    const auto& names = input->commandInputNameNotification();
    EXPECT_EQ(names, input->commandInputNameNotification()) << "asked again, the same notification";
    std::vector<std::wstring> heard;
    names->subscribe(&heard, [&heard](const std::wstring& name) { heard.push_back(name); });
    input->resourceIdNotification()->subscribe(&heard, [&heard](const std::wstring& id) { heard.push_back(id); });
    input->promptNotification()->subscribe(&heard, [&heard](const std::wstring& text) { heard.push_back(text); });
    input->readOnlyNotification()->subscribe(&heard, [&heard](bool on) { heard.push_back(on ? L"on" : L"off"); });

    for (int twice = 0; twice < 2; ++twice) {
        input->commandInputName(L"depth");
        input->resourceId(L"res://depth");
        input->cursorPrompt(L"Pick a depth");
        input->readOnly(false);
    }
    EXPECT_EQ(heard, (std::vector<std::wstring>{L"depth", L"res://depth", L"Pick a depth", L"off"}));
    EXPECT_EQ(input->commandInputName(), L"depth");
    EXPECT_FALSE(input->readOnly());
}

TEST(CommandInputBaseTest, DescribesItselfAndCopesWithoutAnInfo)
{
    SetHolder holder;
    LoggingInput* input = LoggingInput::make(holder.set, L"Width");
    EXPECT_EQ(input->toString(), L"Width name + invalid + disabled + requiresExecution + selectionDependant");

    LoggingInput* anonymous = LoggingInput::make(holder.set, L"");
    EXPECT_EQ(anonymous->toString(), L" + invalid + disabled + requiresExecution + selectionDependant");
    EXPECT_EQ(anonymous->key(), L"");
    EXPECT_EQ(anonymous->rememberLastSettingKey(), "-");

    anonymous->setCommandDefIdOverride(L"ExtrudeCommand");
    input->setCommandDefIdOverride(L"ExtrudeCommand");
    EXPECT_EQ(input->rememberLastSettingKey(), "ExtrudeCommand-Width");
}

TEST(CommandInputBaseTest, SettingTheHeldInfoKeepsItAndStillNotifies)
{
    SetHolder holder;
    LoggingInput* input = LoggingInput::make(holder.set, L"Width");
    Kv::Info* info = input->info();
    int notes = 0;
    input->infoNotification()->subscribe(&notes, [&notes](Kv::Info*) { ++notes; });
    input->info(info);
    EXPECT_EQ(input->info(), info);
    EXPECT_EQ(notes, 1);
}

TEST(CommandInputBaseTest, ReadOnlyInputsWriteTheirLinesAsComments)
{
    Kr::TranscriptMgr& transcript = Kr::TranscriptMgr::get();
    transcript.startRecording();
    BeganInput began;
    LoggingInput* input = began.input;

    input->value(1);
    input->readOnly(true);
    input->value(2);
    input->line = L"# already a comment";
    input->value(3);
    input->enableTranscript(false);
    input->value(4);
    transcript.stopRecording();

    EXPECT_EQ(transcript.lines(),
              (std::vector<std::wstring>{
                  L"Commands.SetValue Width 1",
                  Kv::TranscriptCommandInputTrigger::reactionLinePrefix() + L"Commands.SetValue Width 2",
                  L"# already a comment",
              }));
    EXPECT_EQ(Kv::TranscriptCommandInputTrigger::reactionLinePrefix().size(), 62u);
}

namespace {

class MenuInput : public LoggingInput {
public:
    static MenuInput* make(Kv::CommandInputSet* set)
    {
        auto* input = new MenuInput(set);
        input->postCreation();
        return input;
    }
    std::vector<Kv::Info*> commands;

protected:
    explicit MenuInput(Kv::CommandInputSet* set)
        : LoggingInput(set, makeInfo(L"Menu"))
    {
    }
    void populateMRUCommands(std::vector<Kv::Info*>& out) override { out = commands; }
};

} // namespace

TEST(CommandInputBaseTest, MostRecentlyUsedItemsListExtrasThenOrderedCommands)
{
    SetHolder holder;
    MenuInput* input = MenuInput::make(holder.set);
    Kv::Info reanchor(L"Reanchor", L"Re-anchor", static_cast<Kr::ImageSetResource*>(nullptr));
    Kv::Info other(L"Other", L"Other", static_cast<Kr::ImageSetResource*>(nullptr));
    Kv::Info measure(L"MeasureCommand", L"Measure", static_cast<Kr::ImageSetResource*>(nullptr));
    input->commands = {&reanchor, &other, &measure};
    input->appendToMRUMenu({Kv::MRUData::getMRUData(false, L"Cmd", L"Val"), Kv::MRUData::getMRUData(true, L"", L"")});

    EXPECT_TRUE(input->mruItems().empty()) << "an input that does not want them has none";

    input->wantsMRU(true);
    const std::wstring sepCmd = L"MRUSeparatorCommand", sepVal = L"MRUSeparatorValue";
    EXPECT_EQ(input->mruItems(), (std::vector<std::wstring>{sepCmd, sepVal, L"Cmd", L"Val", sepCmd, sepVal, sepCmd,
                                                            sepVal, L"MeasureCommand", L"Measure", L"Reanchor",
                                                            L"Re-anchor", L"Other", L"Other"}));
}

TEST(CommandInputBaseTest, ATriggeredRecentCommandIsRecordedOnceWhenAllItsTextsAreThere)
{
    KvTest::SetHolder holder;
    auto* input = KvTest::LoggingInput::make(holder.set, L"Depth value");
    Kr::TranscriptMgr& transcript = Kr::TranscriptMgr::get();
    transcript.startRecording();
    const Kv::CommandInputTriggerMRUCommandEvent chosen(input, L"Preset", L"Reset \"Depth\"");
    Kv::CommandInputTriggerMRUCommandEventTranscriptTrigger trigger(&chosen);
    const Kv::CommandInputTriggerMRUCommandEvent untitled(input, L"Preset", L"");
    Kv::CommandInputTriggerMRUCommandEventTranscriptTrigger skipped(&untitled);
    Kv::CommandInputTriggerMRUCommandEventTranscriptTrigger none(nullptr);
    transcript.stopRecording();
    EXPECT_EQ(transcript.lines(), (std::vector<std::wstring>{L"Commands.CommandInputTriggerMRUCommandEvent "
                                                             L"\"Depth value\" \"Preset\" \"Reset \\\"Depth\\\"\""}));
}
