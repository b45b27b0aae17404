#include "Foundation/Text/Transcript.h"
#include "Foundation/Text/Strings.h"
#include "Foundation/Text/TextCommand.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Foundation/Text/TextSyntax.h"
#include "Foundation/Text/Tokenizer.h"
#include "Foundation/TextConversion.h"
#include "Support/Watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

/// A trigger that counts how often it is asked for its line.
class CountingTrigger : public Kr::TranscriptTrigger {
public:
    explicit CountingTrigger(std::wstring line, bool holdsNestedLines = true)
        : TranscriptTrigger(holdsNestedLines)
        , m_line(std::move(line))
    {
    }
    int asked = 0;

protected:
    void onCreateTextCommandTranscriptEntry(std::wstring& entry) override
    {
        ++asked;
        entry = m_line;
    }

private:
    std::wstring m_line;
};

/// The text line "Test.EndsTheLinesAndFails", whose command clears the lines or begins a new script,
/// asks triggers for their lines, and fails.
class EndsTheLinesAndFails {
public:
    enum class Ends { Clears, BeginsANewScript };

    /// Runs the line, whose command ends the lines as ENDS says, then asks the triggers of ASKS
    /// for their lines, in order, and then does THEN; writes the line where it does not count as
    /// recorded, as the host does for a line that it runs. Answers whether it counted as recorded.
    bool run(Ends ends, std::vector<Kr::TranscriptTrigger*> asks, std::function<void()> then = {})
    {
        m_ends = ends;
        m_asks = std::move(asks);
        m_then = std::move(then);
        bool recorded = false;
        Kr::TextCommandMgr::Options options;
        options.recorded = &recorded;
        EXPECT_FALSE(Kr::TextCommandMgr::get().executeCommand(L"Test.EndsTheLinesAndFails", options).succeeded());
        m_asks.clear();
        m_then = {};
        if (!recorded)
            Kr::TranscriptMgr::get().addTranscriptEntry(L"Test.EndsTheLinesAndFails");
        return recorded;
    }

private:
    Ends m_ends = Ends::Clears;
    std::vector<Kr::TranscriptTrigger*> m_asks;
    std::function<void()> m_then;
    const Kr::FunctionTextCommand m_command{L"Test", L"EndsTheLinesAndFails", L"End the lines, then fail",
                                            [this](const Kr::TextCommandParameters&) {
                                                if (m_ends == Ends::Clears)
                                                    Kr::TranscriptMgr::get().clearLines();
                                                else
                                                    Kr::TranscriptMgr::get().startRecording(true);
                                                for (Kr::TranscriptTrigger* each : m_asks)
                                                    each->writeTranscriptEntry();
                                                if (m_then)
                                                    m_then();
                                                return Kr::TextCommandResult(1, L"failed");
                                            }};
};

class TranscriptTest : public testing::Test {
protected:
    Kr::TranscriptMgr& transcript = Kr::TranscriptMgr::get();

    void write(const std::wstring& line)
    {
        Kr::FunctionTranscriptTrigger::write([&line](std::wstring& entry) { entry = line; });
    }

    /// The trigger, made to keep the lines it holds back and, when asked, to pass them on.
    static CountingTrigger& kept(CountingTrigger& trigger, bool passesOn = false)
    {
        trigger.keepHeldLines(true);
        trigger.passOnHeldLines(passesOn);
        return trigger;
    }

    /// Writes LINE from a trigger that keeps its lines, held back by the innermost holder.
    static void heldLine(const wchar_t* line)
    {
        CountingTrigger nested(line);
        kept(nested).writeTranscriptEntry();
    }

    /// Asks TRIGGER for its line while nothing records, so that it leaves none.
    void leavesNoLine(Kr::TranscriptTrigger& trigger)
    {
        transcript.stopRecording();
        trigger.writeTranscriptEntry();
        transcript.startRecording(false);
    }

    /// Writes A, B, C and D through WRITE, takes places between them through TAKE and puts lines in
    /// at those places through PUT, out of order: in the order of their places they read A, F1, F2,
    /// S, B, T, C, D.
    static void putInOutOfOrder(const std::function<void(const wchar_t*)>& write,
                                const std::function<std::shared_ptr<Kr::TranscriptPlace>()>& take,
                                const std::function<void(Kr::TranscriptPlace&, const wchar_t*)>& put)
    {
        write(L"A");
        const auto first = take();
        const auto second = take();
        write(L"B");
        const auto third = take();
        write(L"C");
        ASSERT_TRUE(first && second && third);
        put(*first, L"F1");
        put(*third, L"T");
        put(*second, L"S");
        put(*first, L"F2");
        write(L"D");
    }
};

/// Notes everything it hears, and can leave in the middle of a replay.
class Observer : public Kr::IReplayObserver {
public:
    std::vector<std::wstring> heard;
    Observer** selfDestructOnCommand = nullptr;

protected:
    void onBeginRecordScript() override { heard.push_back(L"begin record"); }
    void onEndRecordScript() override { heard.push_back(L"end record"); }
    void onBeginReplayScript() override
    {
        const auto info = Kr::TranscriptMgr::get().activeScriptDebugInfo();
        heard.push_back(L"begin replay at " + std::to_wstring(info ? info->stepLine : 99));
    }
    void onEndReplayScript(const Kr::Status& status) override
    {
        heard.push_back(L"end replay " + std::to_wstring(status.exitCode()));
    }
    void onBeginReplayCommand(const std::wstring& line) override { heard.push_back(L"run " + line); }
    void onEndReplayCommand(const std::wstring&, const Kr::TextCommandResult& result) override
    {
        heard.push_back(L"ran " + std::to_wstring(result.code()));
        if (selfDestructOnCommand) {
            auto** self = selfDestructOnCommand;
            delete this;
            *self = nullptr;
        }
    }
};

} // namespace

TEST_F(TranscriptTest, LinesAreKeptOnlyWhileRecordingAndEmptyOnesAreDropped)
{
    {
        CountingTrigger idle(L"Commands.Start Idle");
        idle.writeTranscriptEntry();
        EXPECT_EQ(idle.asked, 0);
    }

    transcript.startRecording();
    write(L"Commands.Start Box");
    write(L"");
    write(L"   ");
    transcript.stopRecording();
    write(L"Commands.Start Late");

    EXPECT_EQ(transcript.lines(), std::vector<std::wstring>{L"Commands.Start Box"});

    transcript.startRecording(false);
    EXPECT_FALSE(transcript.isRecordingNewScript());
    write(L"Commands.Start Sphere");
    EXPECT_EQ(transcript.lines().size(), 2u);
    transcript.startRecording(true);
    EXPECT_TRUE(transcript.isRecordingNewScript());
    EXPECT_TRUE(transcript.lines().empty());
}

TEST_F(TranscriptTest, LinesWrittenWhileAnOuterTriggerLivesAreSuppressed)
{
    transcript.startRecording();
    {
        CountingTrigger outer(L"CommandPresets.Load 1");
        outer.writeTranscriptEntry();
        CountingTrigger inner(L"Commands.SetString k v");
        inner.writeTranscriptEntry();
        EXPECT_EQ(inner.asked, 0);
        EXPECT_TRUE(inner.isNested());

        CountingTrigger wanted(L"Commands.Start Nested");
        wanted.setIgnoreNestedTrigger(false);
        wanted.writeTranscriptEntry();
    }
    {
        // Made while a holder lived, whose line stands for it, it stays nested once that one went.
        std::optional<CountingTrigger> outlives;
        {
            CountingTrigger outer(L"Commands.Start Outer");
            outer.writeTranscriptEntry();
            outlives.emplace(L"Commands.Start Outlives", false);
        }
        outlives->writeTranscriptEntry();
        EXPECT_EQ(outlives->asked, 0);
        EXPECT_TRUE(outlives->holdsBackItsLine());
    }
    {
        // Made while a holder lived that went without a line, nothing stands for it: it writes its own.
        std::optional<CountingTrigger> outlives;
        {
            CountingTrigger outer(L"Commands.Start Unwritten");
            outlives.emplace(L"Commands.Start Alone", false);
        }
        outlives->writeTranscriptEntry();
        EXPECT_FALSE(outlives->holdsBackItsLine());
    }
    {
        // A trigger that does not hold nested lines lets later ones through.
        CountingTrigger open(L"Commands.Start Open", false);
        open.writeTranscriptEntry();
        write(L"Commands.Start After");
    }
    {
        Kr::DisableNestedTranscriptTrigger off;
        write(L"Commands.Start Hidden");
    }
    write(L"Commands.Start Last");

    EXPECT_EQ(transcript.lines(),
              (std::vector<std::wstring>{L"CommandPresets.Load 1", L"Commands.Start Nested", L"Commands.Start Outer",
                                         L"Commands.Start Alone", L"Commands.Start Open", L"Commands.Start After",
                                         L"Commands.Start Last"}));
}

// A holder that writes no line of its own passes on, in order and as it goes, the lines that it
// and the holders in it kept: a kept line whose holder wrote stands by that line, a guard silences
// what reaches it, and what a holder that keeps nothing held back is dropped as before.
TEST_F(TranscriptTest, AHolderThatWritesNoLineOfItsOwnPassesOnTheLinesItKept)
{
    transcript.startRecording(true);
    {
        CountingTrigger failed(L"Commands.Start Failed");
        kept(failed, true);
        {
            // The holder's own work went: a line of it is never asked for.
            CountingTrigger own(L"Commands.SetString k v");
            own.writeTranscriptEntry();
            EXPECT_EQ(own.asked, 0);
        }
        {
            CountingTrigger first(L"Commands.Start First");
            {
                CountingTrigger within(L"Commands.Start Within");
                kept(within).writeTranscriptEntry();
            }
            kept(first).writeTranscriptEntry();
        }
        {
            CountingTrigger alsoFailed(L"Commands.Start AlsoFailed");
            kept(alsoFailed, true);
            CountingTrigger second(L"Commands.Start Second");
            kept(second).writeTranscriptEntry();
        }
        {
            Kr::DisableNestedTranscriptTrigger quiet;
            CountingTrigger silenced(L"Commands.Start Silenced");
            kept(silenced, true);
            CountingTrigger hidden(L"Commands.Start Hidden");
            kept(hidden).writeTranscriptEntry();
        }
        {
            CountingTrigger plain(L"Commands.SetString j w");
            {
                CountingTrigger under(L"Commands.Start Under");
                kept(under).writeTranscriptEntry();
                EXPECT_EQ(under.asked, 0);
            }
            plain.writeTranscriptEntry();
        }
        EXPECT_EQ(failed.asked, 0);
        EXPECT_TRUE(transcript.lines().empty()) << "passed on as the holder goes";
    }
    {
        CountingTrigger wrote(L"Commands.Start Wrote");
        kept(wrote, true);
        {
            CountingTrigger inner(L"Commands.Start Inner");
            kept(inner).writeTranscriptEntry();
        }
        wrote.writeTranscriptEntry();
    }
    transcript.stopRecording();

    EXPECT_EQ(transcript.lines(),
              (std::vector<std::wstring>{L"Commands.Start First", L"Commands.Start Second", L"Commands.Start Wrote"}));
}

// A trigger whose line is the work of a holder further out is held back by that one, past the holders
// made since: kept there in order with its other lines and passed on where that holder writes no line,
// stood for where it writes one. A guard between silences it, and an owner that is no holder of this
// thread leaves it to the innermost holder. Past the guards, what holds it back is the innermost
// holder outside them.
TEST_F(TranscriptTest, ALineThatIsTheWorkOfAnOuterHolderIsHeldBackByIt)
{
    transcript.startRecording(true);
    for (const bool ownerWrites : {false, true}) {
        CountingTrigger owner(L"Commands.Start Owner");
        kept(owner, true);
        {
            CountingTrigger before(L"Commands.Start Before");
            kept(before).writeTranscriptEntry();
        }
        {
            // Keeps nothing: what it holds back itself is dropped.
            CountingTrigger between(L"Test.Between");
            {
                CountingTrigger work(L"Commands.Start Work");
                kept(work).heldBackBy(&owner);
                EXPECT_EQ(work.holder(), &owner);
                EXPECT_EQ(work.holderPastGuards(), &owner);
                work.writeTranscriptEntry();
            }
            {
                CountingTrigger dropped(L"Commands.Start Dropped");
                kept(dropped).writeTranscriptEntry();
            }
            {
                Kr::DisableNestedTranscriptTrigger quiet;
                CountingTrigger silenced(L"Commands.Start Silenced");
                kept(silenced).heldBackBy(&owner);
                EXPECT_EQ(silenced.holder(), nullptr);
                EXPECT_TRUE(silenced.isHeldBack());
                EXPECT_EQ(silenced.holderPastGuards(), &between) << "the innermost holder outside the guard";
                silenced.writeTranscriptEntry();
            }
            between.writeTranscriptEntry();
        }
        if (ownerWrites)
            owner.writeTranscriptEntry();
    }
    {
        CountingTrigger notAHolder(L"Commands.Start NotAHolder", false);
        CountingTrigger holder(L"Commands.Start Holder");
        kept(holder, true);
        CountingTrigger late(L"Commands.Start Late");
        kept(late).heldBackBy(&notAHolder);
        EXPECT_EQ(late.holder(), &holder);
        late.writeTranscriptEntry();
    }
    {
        Kr::DisableNestedTranscriptTrigger alone;
        CountingTrigger guarded(L"Commands.Start Guarded", false);
        EXPECT_TRUE(guarded.isHeldBack());
        EXPECT_EQ(guarded.holderPastGuards(), nullptr) << "no trigger holds it back";
        guarded.writeTranscriptEntry();
    }
    transcript.stopRecording();

    EXPECT_EQ(transcript.lines(), (std::vector<std::wstring>{L"Commands.Start Before", L"Commands.Start Work",
                                                             L"Commands.Start Owner", L"Commands.Start Late"}));
}

// A holder stands for the lines made under it only where its own line was handed over in the
// script being recorded and kept since: one asked while nothing recorded, or whose line went with
// a script that a new one replaced or with the lines cleared since, stands for nothing, and a line
// made under it once the recording is on is written, or held back by what holds that holder back.
// A holder asked while recording, though the recording paused since, in the same script, and a
// holder not asked yet still hold it back.
TEST_F(TranscriptTest, AHolderWhoseLineWasNotRecordedHoldsBackNothing)
{
    enum class Holder {
        AskedWhileStopped,
        RecordedInAnEarlierScript,
        RecordedThenPaused,
        RecordedThenCleared,
        NotAskedYet
    };
    const struct {
        const char* name;
        Holder holder;
        bool underARecordedOne;
        bool underAGuard;
        std::vector<std::wstring> lines;
    } roads[] = {
        {"asked while stopped", Holder::AskedWhileStopped, false, false, {L"Test.Work"}},
        {"recorded in an earlier script", Holder::RecordedInAnEarlierScript, false, false, {L"Test.Work"}},
        {"recorded, the recording paused since", Holder::RecordedThenPaused, false, false, {L"Test.Holder"}},
        {"recorded, the transcript cleared since", Holder::RecordedThenCleared, false, false, {L"Test.Work"}},
        {"not asked yet", Holder::NotAskedYet, false, false, {}},
        {"asked while stopped, under one recorded", Holder::AskedWhileStopped, true, false, {L"Test.Outer"}},
        {"asked while stopped, under a guard", Holder::AskedWhileStopped, false, true, {}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        transcript.startRecording(true);
        {
            std::optional<CountingTrigger> outer;
            std::optional<Kr::DisableNestedTranscriptTrigger> guard;
            if (road.underARecordedOne)
                outer.emplace(L"Test.Outer").writeTranscriptEntry();
            if (road.underAGuard)
                guard.emplace();
            if (road.holder == Holder::AskedWhileStopped)
                transcript.stopRecording();
            CountingTrigger holder(L"Test.Holder");
            if (road.holder != Holder::NotAskedYet)
                holder.writeTranscriptEntry();
            if (road.holder == Holder::RecordedInAnEarlierScript)
                transcript.startRecording(true);
            if (road.holder == Holder::RecordedThenPaused)
                transcript.stopRecording();
            if (road.holder == Holder::RecordedThenCleared)
                transcript.clearLines();
            transcript.startRecording(false);
            const bool leftNoLine = road.holder == Holder::AskedWhileStopped
                                 || road.holder == Holder::RecordedInAnEarlierScript
                                 || road.holder == Holder::RecordedThenCleared;
            EXPECT_EQ(holder.leftNoLine(), leftNoLine);
            CountingTrigger work(L"Test.Work");
            work.writeTranscriptEntry();
            EXPECT_TRUE(work.handedOver());
            EXPECT_EQ(work.holdsBackItsLine(), road.lines != std::vector<std::wstring>{L"Test.Work"});
        }
        transcript.stopRecording();
        EXPECT_EQ(transcript.lines(), road.lines);
    }
}

// A holder that passes on what it kept, under a holder that keeps and passes on lines too but has
// left no line by the time the first goes, passes its lines on to that one, among its lines where it
// was made, or after them where it was made once that one left no line: the holder further out
// passes them all on in the order they were made, as where it goes first, and so the lines that
// waited among the first one's lines for their work to be done, which wait there where they were
// asked among those, also where the holder the first one was made under went before it. Made
// in a script that has ended since, the first one was made before all the lines of the one being
// recorded and the holders made since: its lines stand before theirs, and a line that was asked
// among its lines in the script that ended waits there for nothing. Gone while the holder further
// out still stood, the first one has a line that outlives it wait among that one's lines where it
// was asked: kept there where that one leaves no line before the line's work is done, and after
// its lines as they reached it where that work is done first, which puts what was asked or made
// there after it after it too: the lines that wait there, passed on with it or asked among that
// one's lines, and the lines of a holder made under that one since, also where those were asked
// before the first one went. So too where that one drops its lines, having left no line, and the
// line is kept after the lines of what holds it back then. A holder further out that keeps no
// lines, or drops them, has them written, as nothing else holds them back.
TEST_F(TranscriptTest, AHolderPassingOnUnderOneThatLeftNoLineHasItsLinesPassedOnInTheOrderMade)
{
    enum class Outer { PassesOn, KeepsNone, Drops };
    enum class Inner {
        MadeBeforeItLeftNoLine,
        MadeOnceItLeftNoLine,
        MadeOnceItLeftNoLineUnderOneFurtherOut,
        MadeBeforeItLeftNoLineUnderOneFurtherOut,
        MadeBeforeItAndOneFurtherOutLeftNoLine,
        MadeInTheScriptBefore,
        MadeInTheScriptBeforeWhichItLeftNoLineIn
    };
    enum class Waits {
        Nothing,
        ALineOfAHolder,
        ALineOfATriggerHoldingNothing,
        // Asked among the outer one's lines, held back past the inner one by the outer one.
        ALineOfATriggerHoldingNothingHeldBackPastTheInnerOne,
        ALineOfATriggerHoldingNothingAmongNoOtherLineOfTheInnerOne,
        ALineOfATriggerHoldingNothingAmongTheLinesOfAHolderUnderTheInnerOneGoneBeforeIt,
        ALineOfATriggerHoldingNothingAskedInTheScriptBefore,
        // Each asked after a line of the inner one's, after the first one's.
        TwoLinesOfTriggersHoldingNothing,
        ThreeLinesOfTriggersHoldingNothing,
        // The second asked after a line of the holder's, held back past it by the inner one.
        ALineOfAHolderThenOneHeldBackPastItByTheInnerOne,
        // The second held back past the holder by the inner one, then one of the inner one's.
        ALineOfAHolderHoldingNothingThenOneHeldBackPastItByTheInnerOne,
        // The second held back past the inner one by the outer one, and waiting among the lines of
        // what holds it back then.
        ALineOfATriggerHoldingNothingThenOneHeldBackPastTheInnerOne
    };
    // What is made last, before the outer one leaves no line.
    enum class Last {
        Nothing,
        ALineOfTheInnerOne,
        AHolderUnderTheOuterOneOnceTheInnerOneLeftNoLine,
        ALineOfTheOuterOneOnceTheInnerOneWent,
        ALineOfTheOuterOneOnceTheInnerOneWentThenTheWorkDone,
        ALineOfTheOuterOneOnceTheInnerOneWentThenTheWorkDoneThenAnother,
        ALineOfTheOuterOneOnceTheInnerOneWentThenTheSecondWorkDone,
        ALineOfTheOuterOneOnceTheInnerOneWentThenALineWaitingAmongItsLinesThenTheWorkDone,
        ALineOfTheOuterOneOnceTheInnerOneWentThenAHolderUnderItThenTheWorkDoneThenALineOfThatHolder,
        TheWorkDoneOnceTheInnerOneWent,
        // The work done once the outer one left no line, after a line asked then.
        TheInnerOneGoneThenALineAskedOnceTheOuterOneLeftNoLineThenTheWorkDone,
        // A line held back past the inner one by the outer one once that one left no line, then the
        // inner one gone, then the work done.
        ALineHeldBackPastTheInnerOneOnceTheOuterOneLeftNoLineThenTheWorkDoneOnceTheInnerOneWent
    };
    const std::vector<std::wstring> inOrder{L"Test.Pre", L"Test.Before"};
    const std::vector<std::wstring> withTheWork{L"Test.Pre", L"Test.Before", L"Test.Work"};
    const struct {
        const char* name;
        Outer outer;
        Inner inner;
        Waits waits;
        bool aLinePushedPast;
        bool innerGoesFirst;
        std::vector<std::wstring> lines;
        Last last = Last::Nothing;
    } roads[] = {
        {"the inner one goes first", Outer::PassesOn, Inner::MadeBeforeItLeftNoLine, Waits::Nothing, false, true,
         inOrder},
        {"the outer one goes first", Outer::PassesOn, Inner::MadeBeforeItLeftNoLine, Waits::Nothing, false, false,
         inOrder},
        {"a line held back past the inner one since it was made",
         Outer::PassesOn,
         Inner::MadeBeforeItLeftNoLine,
         Waits::Nothing,
         true,
         true,
         {L"Test.Pre", L"Test.Before", L"Test.Pushed"}},
        {"a line waiting among the inner one's lines", Outer::PassesOn, Inner::MadeBeforeItLeftNoLine,
         Waits::ALineOfAHolder, false, true, withTheWork},
        {"a line waiting among the inner one's lines, then one held back past it",
         Outer::PassesOn,
         Inner::MadeBeforeItLeftNoLine,
         Waits::ALineOfATriggerHoldingNothing,
         true,
         true,
         {L"Test.Pre", L"Test.Before", L"Test.Work", L"Test.Pushed"}},
        {"a line waiting among the inner one's lines, which outlives it, then one of the inner one's",
         Outer::PassesOn,
         Inner::MadeBeforeItLeftNoLine,
         Waits::ALineOfATriggerHoldingNothing,
         false,
         true,
         {L"Test.Pre", L"Test.Before", L"Test.Work", L"Test.After"},
         Last::ALineOfTheInnerOne},
        {"a line waiting among the inner one's lines, which outlives it, then one held back past it, then one of the "
         "inner one's",
         Outer::PassesOn,
         Inner::MadeBeforeItLeftNoLine,
         Waits::ALineOfATriggerHoldingNothing,
         true,
         true,
         {L"Test.Pre", L"Test.Before", L"Test.Work", L"Test.After", L"Test.Pushed"},
         Last::ALineOfTheInnerOne},
        {"the outer one goes first, under one further out, both having left no line, a line waiting among the inner "
         "one's lines, which outlives it, then one of the inner one's",
         Outer::PassesOn,
         Inner::MadeBeforeItAndOneFurtherOutLeftNoLine,
         Waits::ALineOfATriggerHoldingNothing,
         false,
         false,
         {L"Test.Pre", L"Test.Before", L"Test.Work", L"Test.After"},
         Last::ALineOfTheInnerOne},
        {"the inner one gone before the outer one left no line, a line waiting among its lines, which outlives it, "
         "then one of the outer one's",
         Outer::PassesOn,
         Inner::MadeBeforeItLeftNoLine,
         Waits::ALineOfATriggerHoldingNothing,
         false,
         true,
         {L"Test.Pre", L"Test.Before", L"Test.Work", L"Test.After"},
         Last::ALineOfTheOuterOneOnceTheInnerOneWent},
        {"the inner one gone before the outer one left no line, a line waiting among its lines, which outlives it, "
         "then one held back past it, then one of the outer one's",
         Outer::PassesOn,
         Inner::MadeBeforeItLeftNoLine,
         Waits::ALineOfATriggerHoldingNothing,
         true,
         true,
         {L"Test.Pre", L"Test.Pushed", L"Test.Before", L"Test.Work", L"Test.After"},
         Last::ALineOfTheOuterOneOnceTheInnerOneWent},
        {"a line waiting among the lines of a holder under the inner one gone before it, which outlives both, then "
         "one of the inner one's",
         Outer::PassesOn,
         Inner::MadeBeforeItLeftNoLine,
         Waits::ALineOfATriggerHoldingNothingAmongTheLinesOfAHolderUnderTheInnerOneGoneBeforeIt,
         false,
         true,
         {L"Test.Pre", L"Test.Before", L"Test.Work", L"Test.Mid", L"Test.After"},
         Last::ALineOfTheInnerOne},
        {"the inner one gone before the outer one left no line, a line waiting alone among its lines, which outlives "
         "it, then one of the outer one's",
         Outer::PassesOn,
         Inner::MadeBeforeItLeftNoLine,
         Waits::ALineOfATriggerHoldingNothingAmongNoOtherLineOfTheInnerOne,
         false,
         true,
         {L"Test.Pre", L"Test.Work", L"Test.After"},
         Last::ALineOfTheOuterOneOnceTheInnerOneWent},
        {"the inner one gone before the outer one left no line, a line waiting among its lines, which outlives it, "
         "then one of the outer one's, then that line's work done while the outer one stands, which keeps it after "
         "its lines as they reached it",
         Outer::PassesOn,
         Inner::MadeBeforeItLeftNoLine,
         Waits::ALineOfATriggerHoldingNothing,
         false,
         true,
         {L"Test.Pre", L"Test.Before", L"Test.After", L"Test.Work"},
         Last::ALineOfTheOuterOneOnceTheInnerOneWentThenTheWorkDone},
        {"the inner one gone before the outer one left no line, two lines waiting among its lines, which outlive "
         "it, then one of the outer one's, then the first line's work done while the outer one stands, the second's "
         "once it left no line, which keeps it after the first",
         Outer::PassesOn,
         Inner::MadeBeforeItLeftNoLine,
         Waits::TwoLinesOfTriggersHoldingNothing,
         false,
         true,
         {L"Test.Pre", L"Test.Before", L"Test.Mid", L"Test.After", L"Test.Work", L"Test.Work2"},
         Last::ALineOfTheOuterOneOnceTheInnerOneWentThenTheWorkDone},
        {"the inner one gone before the outer one left no line, two lines waiting among its lines, which outlive "
         "it, then one of the outer one's, then the first line's work done while the outer one stands, then "
         "another of the outer one's, the second's once it left no line, which keeps it after the first",
         Outer::PassesOn,
         Inner::MadeBeforeItLeftNoLine,
         Waits::TwoLinesOfTriggersHoldingNothing,
         false,
         true,
         {L"Test.Pre", L"Test.Before", L"Test.Mid", L"Test.After", L"Test.Work", L"Test.Work2", L"Test.After2"},
         Last::ALineOfTheOuterOneOnceTheInnerOneWentThenTheWorkDoneThenAnother},
        {"the inner one gone before the outer one left no line, two lines waiting among its lines, which outlive "
         "it, then one of the outer one's, then the second line's work done while the outer one stands, the "
         "first's once it left no line",
         Outer::PassesOn,
         Inner::MadeBeforeItLeftNoLine,
         Waits::TwoLinesOfTriggersHoldingNothing,
         false,
         true,
         {L"Test.Pre", L"Test.Before", L"Test.Work", L"Test.Mid", L"Test.After", L"Test.Work2"},
         Last::ALineOfTheOuterOneOnceTheInnerOneWentThenTheSecondWorkDone},
        {"the inner one gone before the outer one left no line, three lines waiting among its lines, which outlive "
         "it, then one of the outer one's, then the second line's work done while the outer one stands, the "
         "third's and then the first's once it left no line, which keeps the third after the second",
         Outer::PassesOn,
         Inner::MadeBeforeItLeftNoLine,
         Waits::ThreeLinesOfTriggersHoldingNothing,
         false,
         true,
         {L"Test.Pre", L"Test.Before", L"Test.Work", L"Test.Mid", L"Test.Mid2", L"Test.After", L"Test.Work2",
          L"Test.Work3"},
         Last::ALineOfTheOuterOneOnceTheInnerOneWentThenTheSecondWorkDone},
        {"the inner one gone before the outer one left no line, a line waiting among its lines, which outlives it, "
         "then one of the outer one's, then a line waiting among the outer one's lines, then the first line's work "
         "done while the outer one stands, the other's once it left no line, which keeps it after the first",
         Outer::PassesOn,
         Inner::MadeBeforeItLeftNoLine,
         Waits::ALineOfATriggerHoldingNothing,
         false,
         true,
         {L"Test.Pre", L"Test.Before", L"Test.After", L"Test.Work", L"Test.Work2"},
         Last::ALineOfTheOuterOneOnceTheInnerOneWentThenALineWaitingAmongItsLinesThenTheWorkDone},
        {"the inner one gone before the outer one left no line, a line waiting among its lines, which outlives it, "
         "then one of the outer one's, then a holder made under the outer one, then the line's work done while the "
         "outer one stands, then a line of that holder's, which passes it on after the line",
         Outer::PassesOn,
         Inner::MadeBeforeItLeftNoLine,
         Waits::ALineOfATriggerHoldingNothing,
         false,
         true,
         {L"Test.Pre", L"Test.Before", L"Test.After", L"Test.Work", L"Test.Since"},
         Last::ALineOfTheOuterOneOnceTheInnerOneWentThenAHolderUnderItThenTheWorkDoneThenALineOfThatHolder},
        {"a holder's line waiting among the inner one's lines, then one held back past it by the inner one, which "
         "stands for its work, waiting there too, then one of the inner one's, the holder holding none, both waiting "
         "lines outliving the inner one, then its work done while the outer one stands, the other line's once it "
         "left no line, which keeps that one where it was asked",
         Outer::PassesOn,
         Inner::MadeBeforeItLeftNoLine,
         Waits::ALineOfAHolderHoldingNothingThenOneHeldBackPastItByTheInnerOne,
         false,
         true,
         {L"Test.Pre", L"Test.Before", L"Test.Work2", L"Test.After"},
         Last::TheWorkDoneOnceTheInnerOneWent},
        {"a holder's line waiting among the inner one's lines, then one of the holder's, then one held back past it "
         "by the inner one, which stands for its work, waiting there too, both outliving the inner one, then another "
         "of the holder's, then its work done while the outer one stands, the other line's once it left no line, "
         "which keeps that one after the holder's lines",
         Outer::PassesOn,
         Inner::MadeBeforeItLeftNoLine,
         Waits::ALineOfAHolderThenOneHeldBackPastItByTheInnerOne,
         false,
         true,
         {L"Test.Pre", L"Test.Before", L"Test.Mid", L"Test.After", L"Test.Work2"},
         Last::ALineOfTheOuterOneOnceTheInnerOneWentThenTheWorkDone},
        {"the inner one gone while the outer one stood, a line waiting among its lines, which outlives it, the outer "
         "one leaving no line and dropping its lines, then a line asked among those of the one further out, then the "
         "first line's work done, which that one keeps after its lines, and so before the line asked since",
         Outer::Drops,
         Inner::MadeBeforeItLeftNoLineUnderOneFurtherOut,
         Waits::ALineOfATriggerHoldingNothing,
         false,
         true,
         {L"Test.Work", L"Test.Late"},
         Last::TheInnerOneGoneThenALineAskedOnceTheOuterOneLeftNoLineThenTheWorkDone},
        {"a line waiting among the outer one's lines, held back past the inner one, the outer one leaving no line "
         "and dropping its lines, then a line asked among those of the one further out, then the first line's work "
         "done, which that one keeps after its lines, and so before the line asked since",
         Outer::Drops,
         Inner::MadeBeforeItLeftNoLineUnderOneFurtherOut,
         Waits::ALineOfATriggerHoldingNothingHeldBackPastTheInnerOne,
         false,
         true,
         {L"Test.Work", L"Test.Late"},
         Last::TheInnerOneGoneThenALineAskedOnceTheOuterOneLeftNoLineThenTheWorkDone},
        {"the inner one gone once the outer one, which passes its lines on, left no line under one further out that "
         "stands, a line waiting among its lines, which outlives it, a line held back past it by the outer one asked "
         "then among the lines of the one further out, then the first line's work done among the outer one's lines, "
         "which it passes on before the line asked since",
         Outer::PassesOn,
         Inner::MadeBeforeItLeftNoLineUnderOneFurtherOut,
         Waits::ALineOfATriggerHoldingNothing,
         false,
         true,
         {L"Test.Pre", L"Test.Before", L"Test.Work", L"Test.Late"},
         Last::ALineHeldBackPastTheInnerOneOnceTheOuterOneLeftNoLineThenTheWorkDoneOnceTheInnerOneWent},
        {"a line waiting among the inner one's lines, then one held back past it among the outer one's, both "
         "outliving the inner one, then the first line's work done while the outer one stands, which keeps it after "
         "its lines as they reached it, and so before the line asked since",
         Outer::PassesOn,
         Inner::MadeBeforeItLeftNoLine,
         Waits::ALineOfATriggerHoldingNothingThenOneHeldBackPastTheInnerOne,
         false,
         true,
         {L"Test.Pre", L"Test.Before", L"Test.Work", L"Test.Late"},
         Last::TheWorkDoneOnceTheInnerOneWent},
        {"the inner one made once the outer one left no line and drops its lines, under one further out, a line "
         "waiting among its lines, then one held back past it among the lines of the one further out, both "
         "outliving the inner one, then the first line's work done, which that one keeps after its lines as they "
         "reached it, and so before the line asked since",
         Outer::Drops,
         Inner::MadeOnceItLeftNoLineUnderOneFurtherOut,
         Waits::ALineOfATriggerHoldingNothingThenOneHeldBackPastTheInnerOne,
         false,
         true,
         {L"Test.Before", L"Test.Work", L"Test.Late"},
         Last::TheWorkDoneOnceTheInnerOneWent},
        {"the inner one made in the script before, a line held back past it since",
         Outer::PassesOn,
         Inner::MadeInTheScriptBefore,
         Waits::Nothing,
         true,
         true,
         {L"Test.Before", L"Test.Pushed"}},
        {"the inner one made in the script before, which the outer one left no line in, a line held back past it since",
         Outer::PassesOn,
         Inner::MadeInTheScriptBeforeWhichItLeftNoLineIn,
         Waits::Nothing,
         true,
         true,
         {L"Test.Pushed", L"Test.Before"}},
        {"the inner one made in the script before, a line waiting among its lines, which outlives it, then one held "
         "back past it, then one of the inner one's",
         Outer::PassesOn,
         Inner::MadeInTheScriptBefore,
         Waits::ALineOfATriggerHoldingNothing,
         true,
         true,
         {L"Test.Before", L"Test.Work", L"Test.After", L"Test.Pushed"},
         Last::ALineOfTheInnerOne},
        {"the inner one made in the script before, a line waiting among its lines asked there, which outlives it, "
         "then one held back past it, then one of the inner one's",
         Outer::PassesOn,
         Inner::MadeInTheScriptBefore,
         Waits::ALineOfATriggerHoldingNothingAskedInTheScriptBefore,
         true,
         true,
         {L"Test.Before", L"Test.After", L"Test.Pushed"},
         Last::ALineOfTheInnerOne},
        {"the inner one made in the script before, a holder made under the outer one once the inner one left no line",
         Outer::PassesOn,
         Inner::MadeInTheScriptBefore,
         Waits::Nothing,
         false,
         true,
         {L"Test.Before", L"Test.Since"},
         Last::AHolderUnderTheOuterOneOnceTheInnerOneLeftNoLine},
        {"the inner one made once the outer one left no line", Outer::PassesOn, Inner::MadeOnceItLeftNoLine,
         Waits::Nothing, false, true, inOrder},
        {"the inner one made once the outer one left no line, under one further out, a line waiting among its lines",
         Outer::PassesOn, Inner::MadeOnceItLeftNoLineUnderOneFurtherOut, Waits::ALineOfAHolder, false, true,
         withTheWork},
        {"the outer one keeps no lines",
         Outer::KeepsNone,
         Inner::MadeBeforeItLeftNoLine,
         Waits::Nothing,
         false,
         true,
         {L"Test.Before"}},
        {"the outer one drops what it kept",
         Outer::Drops,
         Inner::MadeBeforeItLeftNoLine,
         Waits::Nothing,
         false,
         true,
         {L"Test.Before"}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        transcript.startRecording(true);
        {
            std::optional<CountingTrigger> further, outer, inner, work, later;
            // The lines waiting after the work, whose work is done last where the road does not say,
            // the last asked first.
            std::optional<CountingTrigger> moreWork[2];
            if (road.inner == Inner::MadeOnceItLeftNoLineUnderOneFurtherOut
                || road.inner == Inner::MadeBeforeItLeftNoLineUnderOneFurtherOut
                || road.inner == Inner::MadeBeforeItAndOneFurtherOutLeftNoLine)
                kept(further.emplace(L"Test.Further"), true);
            outer.emplace(L"Test.Outer").keepHeldLines(road.outer != Outer::KeepsNone);
            outer->passOnHeldLines(road.outer != Outer::Drops);
            heldLine(L"Test.Pre");
            const auto leavesNoLine = [this, &outer, &further, &road] {
                transcript.stopRecording();
                outer->writeTranscriptEntry();
                if (road.inner == Inner::MadeBeforeItAndOneFurtherOutLeftNoLine)
                    further->writeTranscriptEntry();
                transcript.startRecording(false);
            };
            if (road.inner == Inner::MadeOnceItLeftNoLine
                || road.inner == Inner::MadeOnceItLeftNoLineUnderOneFurtherOut)
                leavesNoLine();
            kept(inner.emplace(L"Test.Inner"), true);
            const auto asks = [](std::optional<CountingTrigger>& trigger, const wchar_t* line, bool aHolder = false,
                                 const CountingTrigger* by = nullptr) {
                kept(trigger.emplace(line, aHolder)).keepItsLineOnceItsWorkIsDone(true);
                trigger->heldBackBy(by);
                trigger->writeTranscriptEntry();
            };
            const auto asksTheWork = [&asks, &work, &outer, &road] {
                asks(work, L"Test.Work",
                     road.waits == Waits::ALineOfAHolder
                         || road.waits == Waits::ALineOfAHolderThenOneHeldBackPastItByTheInnerOne
                         || road.waits == Waits::ALineOfAHolderHoldingNothingThenOneHeldBackPastItByTheInnerOne,
                     road.waits == Waits::ALineOfATriggerHoldingNothingHeldBackPastTheInnerOne ? &*outer : nullptr);
            };
            if (road.inner == Inner::MadeInTheScriptBefore
                || road.inner == Inner::MadeInTheScriptBeforeWhichItLeftNoLineIn) {
                heldLine(L"Test.Old");
                if (road.waits == Waits::ALineOfATriggerHoldingNothingAskedInTheScriptBefore)
                    asksTheWork();
                if (road.inner == Inner::MadeInTheScriptBeforeWhichItLeftNoLineIn)
                    leavesNoLine();
                transcript.startRecording(true);
            }
            if (road.waits != Waits::ALineOfATriggerHoldingNothingAmongNoOtherLineOfTheInnerOne)
                heldLine(L"Test.Before");
            if (road.waits == Waits::ALineOfAHolder || road.waits == Waits::ALineOfATriggerHoldingNothing
                || road.waits == Waits::ALineOfATriggerHoldingNothingHeldBackPastTheInnerOne
                || road.waits == Waits::ALineOfATriggerHoldingNothingAmongNoOtherLineOfTheInnerOne
                || road.waits == Waits::ALineOfATriggerHoldingNothingThenOneHeldBackPastTheInnerOne)
                asksTheWork();
            if (road.waits == Waits::ALineOfATriggerHoldingNothingThenOneHeldBackPastTheInnerOne)
                asks(moreWork[0], L"Test.Late", false, &*outer);
            if (road.waits == Waits::TwoLinesOfTriggersHoldingNothing
                || road.waits == Waits::ThreeLinesOfTriggersHoldingNothing) {
                asksTheWork();
                heldLine(L"Test.Mid");
                asks(moreWork[0], L"Test.Work2");
            }
            if (road.waits == Waits::ThreeLinesOfTriggersHoldingNothing) {
                heldLine(L"Test.Mid2");
                asks(moreWork[1], L"Test.Work3");
            }
            if (road.waits == Waits::ALineOfAHolderThenOneHeldBackPastItByTheInnerOne) {
                asksTheWork();
                heldLine(L"Test.Mid");
                asks(moreWork[0], L"Test.Work2", false, &*inner);
            }
            if (road.waits == Waits::ALineOfAHolderHoldingNothingThenOneHeldBackPastItByTheInnerOne) {
                asksTheWork();
                asks(moreWork[0], L"Test.Work2", false, &*inner);
                CountingTrigger after(L"Test.After");
                kept(after).heldBackBy(&*inner);
                after.writeTranscriptEntry();
            }
            if (road.waits == Waits::ALineOfATriggerHoldingNothingAmongTheLinesOfAHolderUnderTheInnerOneGoneBeforeIt) {
                CountingTrigger under(L"Test.Under");
                kept(under, true);
                asksTheWork();
                heldLine(L"Test.Mid");
            }
            if (road.aLinePushedPast) {
                CountingTrigger pushed(L"Test.Pushed");
                kept(pushed).heldBackBy(&*outer);
                pushed.writeTranscriptEntry();
            }
            if (road.last == Last::ALineOfTheInnerOne)
                heldLine(L"Test.After");
            if (road.last == Last::ALineOfTheOuterOneOnceTheInnerOneWent
                || road.last == Last::ALineOfTheOuterOneOnceTheInnerOneWentThenTheWorkDone
                || road.last == Last::ALineOfTheOuterOneOnceTheInnerOneWentThenTheWorkDoneThenAnother
                || road.last == Last::ALineOfTheOuterOneOnceTheInnerOneWentThenTheSecondWorkDone) {
                inner.reset();
                heldLine(L"Test.After");
            }
            if (road.last == Last::ALineOfTheOuterOneOnceTheInnerOneWentThenTheWorkDone
                || road.last == Last::ALineOfTheOuterOneOnceTheInnerOneWentThenTheWorkDoneThenAnother)
                work.reset();
            if (road.last == Last::ALineOfTheOuterOneOnceTheInnerOneWentThenTheWorkDoneThenAnother)
                heldLine(L"Test.After2");
            if (road.last == Last::ALineOfTheOuterOneOnceTheInnerOneWentThenTheSecondWorkDone)
                moreWork[0].reset();
            if (road.last == Last::TheWorkDoneOnceTheInnerOneWent) {
                inner.reset();
                work.reset();
            }
            if (road.last == Last::TheInnerOneGoneThenALineAskedOnceTheOuterOneLeftNoLineThenTheWorkDone)
                inner.reset();
            if (road.last
                == Last::ALineOfTheOuterOneOnceTheInnerOneWentThenAHolderUnderItThenTheWorkDoneThenALineOfThatHolder) {
                inner.reset();
                heldLine(L"Test.After");
                kept(later.emplace(L"Test.Later"), true);
                work.reset();
                heldLine(L"Test.Since");
            }
            if (road.last == Last::ALineOfTheOuterOneOnceTheInnerOneWentThenALineWaitingAmongItsLinesThenTheWorkDone) {
                inner.reset();
                heldLine(L"Test.After");
                asks(moreWork[0], L"Test.Work2");
                work.reset();
            }
            if (road.last == Last::AHolderUnderTheOuterOneOnceTheInnerOneLeftNoLine) {
                transcript.stopRecording();
                inner->writeTranscriptEntry();
                transcript.startRecording(false);
                kept(later.emplace(L"Test.Later"), true);
                heldLine(L"Test.Since");
            }
            if (road.inner == Inner::MadeBeforeItLeftNoLine || road.inner == Inner::MadeInTheScriptBefore
                || road.inner == Inner::MadeBeforeItLeftNoLineUnderOneFurtherOut
                || road.inner == Inner::MadeBeforeItAndOneFurtherOutLeftNoLine)
                leavesNoLine();
            EXPECT_TRUE(outer->leftNoLine());
            if (road.last == Last::TheInnerOneGoneThenALineAskedOnceTheOuterOneLeftNoLineThenTheWorkDone) {
                asks(moreWork[0], L"Test.Late");
                work.reset();
            }
            if (road.last
                == Last::ALineHeldBackPastTheInnerOneOnceTheOuterOneLeftNoLineThenTheWorkDoneOnceTheInnerOneWent) {
                asks(moreWork[0], L"Test.Late", false, &*outer);
                inner.reset();
                work.reset();
            }
            if (road.innerGoesFirst)
                inner.reset();
            else
                outer.reset();
            inner.reset();
            later.reset();
            moreWork[1].reset();
            moreWork[0].reset();
            work.reset();
            outer.reset();
        }
        transcript.stopRecording();
        EXPECT_EQ(transcript.lines(), road.lines);
    }
}

// A client's line kept once its work is done, passed on to a holder that stood and then left no
// line but drops what it kept, is kept after the lines of what holds it back then: a line that
// waits among those, asked before it, stands before it.
TEST_F(TranscriptTest, ALineKeptAfterTheLinesOfAHolderFurtherOutStandsAfterOneAskedThereBeforeIt)
{
    transcript.startRecording(true);
    {
        std::optional<CountingTrigger> further, early, outer, inner, work;
        kept(further.emplace(L"Test.Further"), true);
        heldLine(L"Test.Pre");
        kept(early.emplace(L"Test.Early", false)).keepItsLineOnceItsWorkIsDone(true);
        early->writeTranscriptEntry();
        kept(outer.emplace(L"Test.Outer"));
        kept(inner.emplace(L"Test.Inner"), true);
        heldLine(L"Test.Before");
        kept(work.emplace(L"Test.Work", false)).keepItsLineOnceItsWorkIsDone(true);
        work->writeTranscriptEntry();
        inner.reset();
        transcript.stopRecording();
        outer->writeTranscriptEntry();
        transcript.startRecording(false);
        work.reset();
        early.reset();
        outer.reset();
        further.reset();
    }
    transcript.stopRecording();
    EXPECT_EQ(transcript.lines(), (std::vector<std::wstring>{L"Test.Pre", L"Test.Early", L"Test.Work"}));
}

// A holder passing on what it kept to one further out that stands passes it on after that one's
// lines as they reached it, also those that reached it after the holder was made, and before the
// clients' lines asked for there since it was made and kept at their places, also where a line made
// since that stood for a client's work left that client nothing to keep. A line waiting among its
// lines waits on there among them, and is kept there where that one leaves no line before its work
// is done. Made in a script that has ended since, it was made before all the lines of the one being
// recorded. Made under a holder that went first, having left no line, or under a guard gone since,
// it was made there among that one's lines all the same, and so too where it passes them on past the
// holder it was made under, which has left no line and passes nothing on, or stands while this one
// is the work of the one further out.
TEST_F(TranscriptTest, AHolderPassingOnToOneThatStandsPassesItsLinesOnBeforeTheLinesAskedThereSinceItWasMade)
{
    enum class Under {
        TheOneFurtherOut,
        AHolderThatGoesFirst,
        AHolderThatLeftNoLinePassingNothingOn,
        AHolderWhileItIsTheWorkOfTheOneFurtherOut,
        AGuardGoneSince
    };
    const struct {
        const char* name;
        Under under;
        bool theLineAskedBeforeItWasMade;
        bool aLineReachesItSince;
        bool aLineWaitsAmongItsLines;
        bool madeInTheScriptBefore;
        std::vector<std::wstring> lines;
    } roads[] = {
        {"no line reaching it since",
         Under::TheOneFurtherOut,
         false,
         false,
         false,
         false,
         {L"Test.Pre", L"Test.Mid", L"Test.Late", L"Test.Since"}},
        {"a line reaching it since, before the clients' lines were asked for",
         Under::TheOneFurtherOut,
         false,
         true,
         false,
         false,
         {L"Test.Pre", L"Test.Reached", L"Test.Mid", L"Test.Late", L"Test.Since"}},
        {"a line waiting among its lines, whose work is done once the one further out left no line",
         Under::TheOneFurtherOut,
         false,
         false,
         true,
         false,
         {L"Test.Pre", L"Test.Mid", L"Test.Waiting", L"Test.Late", L"Test.Since"}},
        {"made in the script before, a line reaching it in the one begun since",
         Under::TheOneFurtherOut,
         false,
         true,
         false,
         true,
         {L"Test.Reached", L"Test.Mid", L"Test.Late", L"Test.Since"}},
        {"made under a holder that passes on, which goes first having left no line and kept none",
         Under::AHolderThatGoesFirst,
         false,
         false,
         false,
         false,
         {L"Test.Pre", L"Test.Mid", L"Test.Late", L"Test.Since"}},
        {"made under a guard gone since",
         Under::AGuardGoneSince,
         false,
         false,
         false,
         false,
         {L"Test.Pre", L"Test.Mid", L"Test.Late", L"Test.Since"}},
        {"a client's line asked for before it was made under a holder that goes first",
         Under::AHolderThatGoesFirst,
         true,
         false,
         false,
         false,
         {L"Test.Pre", L"Test.Late", L"Test.Mid", L"Test.Since"}},
        {"a client's line asked for before it was made under a guard gone since",
         Under::AGuardGoneSince,
         true,
         false,
         false,
         false,
         {L"Test.Pre", L"Test.Late", L"Test.Mid", L"Test.Since"}},
        {"made under a holder that has left no line since and passes nothing on",
         Under::AHolderThatLeftNoLinePassingNothingOn,
         false,
         false,
         false,
         false,
         {L"Test.Pre", L"Test.Mid", L"Test.Late", L"Test.Since"}},
        {"made under a holder that stands, as the work of the one further out",
         Under::AHolderWhileItIsTheWorkOfTheOneFurtherOut,
         false,
         false,
         false,
         false,
         {L"Test.Pre", L"Test.Mid", L"Test.Late", L"Test.Since"}},
        {"a client's line asked for before it was made under a holder that has left no line since",
         Under::AHolderThatLeftNoLinePassingNothingOn,
         true,
         false,
         false,
         false,
         {L"Test.Pre", L"Test.Late", L"Test.Mid", L"Test.Since"}},
        {"a client's line asked for before it was made as the work of the one further out",
         Under::AHolderWhileItIsTheWorkOfTheOneFurtherOut,
         true,
         false,
         false,
         false,
         {L"Test.Pre", L"Test.Late", L"Test.Mid", L"Test.Since"}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        transcript.startRecording(true);
        {
            std::optional<CountingTrigger> further, first, outer, waiting, late, work, since;
            std::optional<Kr::DisableNestedTranscriptTrigger> guard;
            const auto asks = [](std::optional<CountingTrigger>& trigger, const wchar_t* line, bool aHolder,
                                 const CountingTrigger* by) {
                kept(trigger.emplace(line, aHolder)).keepItsLineOnceItsWorkIsDone(true);
                trigger->heldBackBy(by);
                trigger->writeTranscriptEntry();
            };
            kept(further.emplace(L"Test.Further"), true);
            heldLine(L"Test.Pre");
            if (road.theLineAskedBeforeItWasMade) {
                asks(late, L"Test.Late", false, &*further);
                late.reset();
            }
            if (road.under == Under::AGuardGoneSince)
                guard.emplace();
            else if (road.under != Under::TheOneFurtherOut)
                kept(first.emplace(L"Test.First"), road.under == Under::AHolderThatGoesFirst);
            kept(outer.emplace(L"Test.Outer"), true);
            if (road.under == Under::AHolderWhileItIsTheWorkOfTheOneFurtherOut)
                outer->heldBackBy(&*further);
            guard.reset();
            if (road.madeInTheScriptBefore)
                transcript.startRecording(true);
            heldLine(L"Test.Mid");
            if (road.aLineWaitsAmongItsLines)
                asks(waiting, L"Test.Waiting", false, nullptr);
            if (road.aLineReachesItSince) {
                CountingTrigger reached(L"Test.Reached");
                kept(reached).heldBackBy(&*further);
                reached.writeTranscriptEntry();
            }
            if (!road.theLineAskedBeforeItWasMade) {
                asks(late, L"Test.Late", false, &*further);
                late.reset();
            }
            // The line made under it stands for its work, which leaves it nothing to keep.
            asks(work, L"Test.Work", true, &*further);
            asks(since, L"Test.Since", false, &*further);
            since.reset();
            work.reset();
            if (road.under == Under::AHolderThatGoesFirst) {
                leavesNoLine(*first);
                first.reset();
            } else if (road.under == Under::AHolderThatLeftNoLinePassingNothingOn) {
                leavesNoLine(*first);
            }
            leavesNoLine(*outer);
            outer.reset();
            first.reset();
            if (road.aLineWaitsAmongItsLines) {
                leavesNoLine(*further);
                waiting.reset();
            }
            further.reset();
        }
        transcript.stopRecording();
        EXPECT_EQ(transcript.lines(), road.lines);
    }
}

// A line waiting among the lines of a holder that passes on and has kept none, passed on to the one
// further out, which stands, waits there after that one's lines as they reached it, before those it
// keeps since, and is kept there, where it was asked, once that one left no line by the time its
// work is done: also where a new script began once that one kept its lines, which stand nowhere in it.
TEST_F(TranscriptTest, ALineWaitingAmongTheLinesOfAHolderThatKeptNoneWaitsOnBeforeTheLinesKeptFurtherOutSince)
{
    for (const bool aNewScriptSinceTheOneFurtherOutKeptItsLines : {false, true}) {
        SCOPED_TRACE(aNewScriptSinceTheOneFurtherOutKeptItsLines ? "a new script begun since" : "in one script");
        transcript.startRecording(true);
        {
            CountingTrigger further(L"Test.Further");
            kept(further, true);
            heldLine(L"Test.Old");
            if (aNewScriptSinceTheOneFurtherOutKeptItsLines)
                transcript.startRecording(true);
            auto between = std::make_unique<CountingTrigger>(L"Test.Between");
            kept(*between, true);
            auto waiting = std::make_unique<CountingTrigger>(L"Test.Waiting", false);
            kept(*waiting).keepItsLineOnceItsWorkIsDone(true);
            waiting->writeTranscriptEntry();
            leavesNoLine(*between);
            between.reset();
            heldLine(L"Test.Since");
            leavesNoLine(further);
            waiting.reset();
        }
        transcript.stopRecording();
        std::vector<std::wstring> lines{L"Test.Old", L"Test.Waiting", L"Test.Since"};
        if (aNewScriptSinceTheOneFurtherOutKeptItsLines)
            lines.erase(lines.begin());
        EXPECT_EQ(transcript.lines(), lines);
    }
}

// A holder made under one that passes on what it kept, and goes first having left no line, stands
// where that one's lines went, where it was made among them, before those made there since, as it
// would had it gone first: among the lines of the one further out, whether that one stands or has
// left no line too, before the lines asked for there since that one was made and the holders made
// there after it, also through a holder between that went first in turn.
TEST_F(TranscriptTest, AHolderMadeUnderOneThatWentFirstPassesItsLinesOnWhereThatOnesLinesWent)
{
    const struct {
        const char* name;
        std::vector<std::wstring> lines;
        bool aLineOfThatOnesOwnMadeBeforeIt;
        bool madeUnderAHolderUnderThatOne;
        bool theClientsLineAskedBeforeItWasMade;
        bool theClientsLineAskedOnceThatOneWent;
        bool itsWorkDoneOnceItPassedItsLinesOn;
        bool theOneFurtherOutLeftNoLine;
    } roads[] = {
        {"a line of that one's own made before it, and one made once it left no line",
         {L"Test.Pre", L"Test.First", L"Test.Mid", L"Test.Then"},
         true,
         false,
         false,
         false,
         false,
         false},
        {"made under a holder under that one, which went first too, a holder made under that one after it",
         {L"Test.Pre", L"Test.Mid", L"Test.After"},
         false,
         true,
         false,
         false,
         false,
         false},
        {"a client's line asked for once that one was made and before it, its work done once that one went",
         {L"Test.Pre", L"Test.Mid", L"Test.Late"},
         false,
         false,
         true,
         false,
         false,
         false},
        {"a client's line asked for once that one was made and before it, its work done once it passed its lines on",
         {L"Test.Pre", L"Test.Mid", L"Test.Late"},
         false,
         false,
         true,
         false,
         true,
         false},
        {"a client's line asked for once that one went, its work done once it passed its lines on",
         {L"Test.Pre", L"Test.Mid", L"Test.Late"},
         false,
         false,
         false,
         true,
         true,
         false},
        {"the one further out left no line",
         {L"Test.Pre", L"Test.Mid", L"Test.Late"},
         false,
         false,
         false,
         false,
         false,
         true},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        transcript.startRecording(true);
        {
            std::optional<CountingTrigger> further, first, between, outer, after, late;
            const auto asksLate = [&late, &further] {
                kept(late.emplace(L"Test.Late", false)).keepItsLineOnceItsWorkIsDone(true);
                late->heldBackBy(&*further);
                late->writeTranscriptEntry();
            };
            kept(further.emplace(L"Test.Further"), true);
            heldLine(L"Test.Pre");
            kept(first.emplace(L"Test.First"), true);
            if (road.aLineOfThatOnesOwnMadeBeforeIt)
                heldLine(L"Test.First");
            if (road.madeUnderAHolderUnderThatOne)
                kept(between.emplace(L"Test.Between"), true);
            if (road.theClientsLineAskedBeforeItWasMade)
                asksLate();
            kept(outer.emplace(L"Test.Outer"), true);
            heldLine(L"Test.Mid");
            if (road.aLineOfThatOnesOwnMadeBeforeIt) {
                leavesNoLine(*outer);
                heldLine(L"Test.Then");
            }
            if (road.theOneFurtherOutLeftNoLine) {
                asksLate();
                late.reset();
            }
            if (road.madeUnderAHolderUnderThatOne) {
                // Both having left no line, the holder made now is made under the first one.
                leavesNoLine(*outer);
                leavesNoLine(*between);
                kept(after.emplace(L"Test.After"), true);
                heldLine(L"Test.After");
                between.reset();
            }
            if (road.theOneFurtherOutLeftNoLine)
                leavesNoLine(*further);
            leavesNoLine(*first);
            first.reset();
            if (road.theClientsLineAskedOnceThatOneWent)
                asksLate();
            if (!road.itsWorkDoneOnceItPassedItsLinesOn)
                late.reset();
            leavesNoLine(*outer);
            outer.reset();
            late.reset();
            if (after) {
                leavesNoLine(*after);
                after.reset();
            }
            further.reset();
        }
        transcript.stopRecording();
        EXPECT_EQ(transcript.lines(), road.lines);
    }
}

// A holder made under one that went first, having left no line and passed on what it kept, stands
// where that one's lines went among the lines of the holder further out, before the places a client
// took there once it was made, also one taken once that one went, the clients' lines kept there
// standing in the order their places were taken: while that holder stands, and once it went in turn,
// having passed them on to the one further out still.
TEST_F(TranscriptTest, AHolderCarriedOnByOneThatWentFirstStandsBeforeTheClientsPlacesTakenSinceInTheOrderTaken)
{
    for (const bool keptOnceItsHolderWent : {false, true}) {
        SCOPED_TRACE(keptOnceItsHolderWent ? "kept once the holder went" : "kept while the holder stands");
        transcript.startRecording(true);
        {
            CountingTrigger further(L"Test.Further");
            kept(further, true);
            heldLine(L"Test.Pre");
            std::optional<CountingTrigger> holder, gone, inner;
            kept(holder.emplace(L"Test.Holder"), true);
            kept(gone.emplace(L"Test.Gone"), true);
            kept(inner.emplace(L"Test.Inner"), true);
            heldLine(L"Test.Mid");
            const std::shared_ptr<Kr::TranscriptPlace> early = holder->placeAfterHeldLines();
            gone.reset();
            const std::shared_ptr<Kr::TranscriptPlace> later = holder->placeAfterHeldLines();
            Kr::TranscriptTrigger* keeper = &*holder;
            if (keptOnceItsHolderWent) {
                holder.reset();
                keeper = &further;
            }
            keeper->keepLinesAt(*early, {L"Test.Early"});
            keeper->keepLinesAt(*later, {L"Test.Later"});
            inner.reset();
            holder.reset();
            leavesNoLine(further);
        }
        transcript.stopRecording();
        EXPECT_EQ(transcript.lines(),
                  (std::vector<std::wstring>{L"Test.Pre", L"Test.Mid", L"Test.Early", L"Test.Later"}));
    }
}

// A holder made under a line kept once its work is done, which a line held back past it stands for,
// so that the lines it kept stand in its place as it goes, passes its lines on after the lines of the
// holder further out as they reached it, before a client's line kept at a place taken there since:
// so too where the lines were cleared before that line went, and it passed on where its lines would
// stand, none.
TEST_F(TranscriptTest, AHolderMadeUnderALineWhoseWorkALineMadeSinceStandsForPassesItsLinesOnBeforeAPlaceTakenSince)
{
    for (const bool cleared : {false, true}) {
        SCOPED_TRACE(cleared ? "the lines cleared before the line went" : "the lines kept");
        transcript.startRecording(true);
        {
            std::optional<CountingTrigger> work, inner;
            CountingTrigger holder(L"Test.Holder");
            kept(holder, true);
            heldLine(L"Test.Before");
            kept(work.emplace(L"Test.Work"), true).keepItsLineOnceItsWorkIsDone(true);
            work->writeTranscriptEntry();
            heldLine(L"Test.Under");
            kept(inner.emplace(L"Test.Inner"), true);
            heldLine(L"Test.Inner");
            {
                CountingTrigger pushed(L"Test.Pushed");
                kept(pushed).heldBackBy(&holder);
                pushed.writeTranscriptEntry();
            }
            EXPECT_TRUE(work->stoodForByALineMadeSince());
            if (cleared)
                transcript.clearLines();
            work.reset();
            const std::shared_ptr<Kr::TranscriptPlace> late = holder.placeAfterHeldLines();
            holder.keepLinesAt(*late, {L"Test.Late"});
            leavesNoLine(*inner);
            inner.reset();
            leavesNoLine(holder);
        }
        transcript.stopRecording();
        EXPECT_EQ(transcript.lines(), (std::vector<std::wstring>{L"Test.Before", L"Test.Under", L"Test.Pushed",
                                                                 L"Test.Inner", L"Test.Late"}));
    }
}

// A failing text line whose command clears the transcript or begins a new script, held back by a
// client's line still to be asked for through a line held back between them, or through a guard,
// counts as recorded: the client's line, written once its work is done, stands for both, so that
// the caller writes no line for it, and a replay runs it once, through the client's line. The line
// between stands so whether it was asked before the line ran, or by the line's command once it
// ended the lines. So too under a guard alone, which silences it whatever the script, also where
// the command destroyed that guard: the client writes the line that stands for its work itself,
// once that is done.
TEST_F(TranscriptTest, AFailingLineHeldBackThroughALineBetweenByALineToComeCountsAsRecorded)
{
    using Ends = EndsTheLinesAndFails::Ends;
    enum class Between { ALineAskedBefore, ALineAskedByTheCommand, AGuard, AGuardAlone, AGuardAloneThenGone };
    const struct {
        const char* name;
        Ends ends;
        Between between;
    } roads[] = {
        {"the line between asked before, the command clears", Ends::Clears, Between::ALineAskedBefore},
        {"the line between asked once the command cleared", Ends::Clears, Between::ALineAskedByTheCommand},
        {"the line between asked once the command began a new script", Ends::BeginsANewScript,
         Between::ALineAskedByTheCommand},
        {"a guard between, the command clears", Ends::Clears, Between::AGuard},
        {"a guard between, the command begins a new script", Ends::BeginsANewScript, Between::AGuard},
        {"a guard alone, the command clears", Ends::Clears, Between::AGuardAlone},
        {"a guard alone, the command begins a new script", Ends::BeginsANewScript, Between::AGuardAlone},
        {"a guard alone, gone once the command cleared", Ends::Clears, Between::AGuardAloneThenGone},
        {"a guard alone, gone once the command began a new script", Ends::BeginsANewScript,
         Between::AGuardAloneThenGone},
    };
    EndsTheLinesAndFails failing;
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        transcript.startRecording(true);
        bool recorded = false;
        {
            std::optional<CountingTrigger> client;
            const bool alone = road.between == Between::AGuardAlone || road.between == Between::AGuardAloneThenGone;
            if (!alone)
                client.emplace(L"Test.Client");
            std::optional<CountingTrigger> inner;
            std::optional<Kr::DisableNestedTranscriptTrigger> guard;
            if (road.between == Between::AGuard || alone)
                guard.emplace();
            else
                inner.emplace(L"Test.Between");
            std::vector<Kr::TranscriptTrigger*> asks;
            if (road.between == Between::ALineAskedBefore)
                inner->writeTranscriptEntry();
            else if (inner)
                asks = {&*inner};
            std::function<void()> then;
            if (road.between == Between::AGuardAloneThenGone)
                then = [&guard] { guard.reset(); };
            recorded = failing.run(road.ends, asks, then);
            if (inner) {
                EXPECT_EQ(inner->asked, 0) << "held back by the client's line";
            }
            guard.reset();
            if (client)
                client->writeTranscriptEntry();
            else
                CountingTrigger(L"Test.Client").writeTranscriptEntry();
        }
        transcript.stopRecording();
        EXPECT_TRUE(recorded);
        EXPECT_EQ(transcript.lines(), std::vector<std::wstring>{L"Test.Client"});
    }
}

// A failing line held back by a line between that its command asks for once it began a new script,
// itself held back then by a client's line still to be asked for, is stood for by the client's line
// only where that line comes: written, before the line between went or after, it stands for both,
// and the caller writes no line for the failing one. Where the client goes without its line, the
// line between stands for nothing, whether it lives on or went too, and the caller writes the
// failing line, which the replay runs once, as the run did.
TEST_F(TranscriptTest, AFailingLineHeldBackThroughALineBetweenIsStoodForByTheClientsLineOnlyWhereThatLineCame)
{
    using Ends = EndsTheLinesAndFails::Ends;
    enum class Client { NeverAsked, AskedAfterTheLineBetween, AskedOnceTheLineBetweenWent };
    const struct {
        const char* name;
        Client client;
        bool betweenGoes;
        bool recorded;
        std::vector<std::wstring> lines;
    } roads[] = {
        {"the client's line never came, the line between living",
         Client::NeverAsked,
         false,
         false,
         {L"New", L"Test.EndsTheLinesAndFails"}},
        {"the client's line never came, the line between gone too",
         Client::NeverAsked,
         true,
         false,
         {L"New", L"Test.EndsTheLinesAndFails"}},
        {"the client's line written once it held back the line between, then both gone",
         Client::AskedAfterTheLineBetween,
         true,
         true,
         {L"Test.Client", L"New"}},
        {"the client's line written once the line between went",
         Client::AskedOnceTheLineBetweenWent,
         true,
         true,
         {L"New", L"Test.Client"}},
    };
    EndsTheLinesAndFails failing;
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        transcript.startRecording(true);
        transcript.addTranscriptEntry(L"Before");
        bool recorded = false;
        {
            std::optional<CountingTrigger> client(std::in_place, L"Test.Client");
            std::optional<CountingTrigger> between(std::in_place, L"Test.Between");
            std::vector<Kr::TranscriptTrigger*> asks{&*between};
            if (road.client == Client::AskedAfterTheLineBetween)
                asks.push_back(&*client);
            recorded = failing.run(Ends::BeginsANewScript, asks, [&] {
                EXPECT_TRUE(between->holdsBackItsLine());
                transcript.addTranscriptEntry(L"New");
                if (road.betweenGoes)
                    between.reset();
                if (road.client == Client::AskedOnceTheLineBetweenWent)
                    client->writeTranscriptEntry();
                client.reset();
            });
        }
        transcript.stopRecording();
        EXPECT_EQ(recorded, road.recorded);
        EXPECT_EQ(transcript.lines(), road.lines);
    }
}

// A line made under a line between, held back by a client's line still to be asked for, and asked
// for once both have gone, is held back by the line between only where a line stands for that one:
// the client's, written before it went, or its own, kept by a client that passes on what it kept as
// it goes without a line of its own, or by whatever took it from the client, which wrote it. Where
// the client went without its line and the line between was not kept, nothing stands for the line,
// which is written on its own; and so where the client
// kept it and went without passing it on, or was held back itself by a line that never came, or
// passed it on to a keeper further out that went without its line and without passing it on.
TEST_F(TranscriptTest, ALineAskedOnceTheLinesItWasMadeUnderWentIsHeldBackOnlyWhereALineStandsForIt)
{
    enum class Client {
        NeverWrites,
        Writes,
        PassesOnTheLineBetween,
        KeepsTheLineBetweenWithoutPassingItOn,
        KeepsTheLineBetweenHeldBackByALineThatNeverCame,
        PassesOnTheLineBetweenToAKeeperThatNeverWrites,
        KeepsTheLineBetweenThatIsTakenAndWritten
    };
    const struct {
        const char* name;
        Client client;
        std::vector<std::wstring> lines;
    } roads[] = {
        {"the client's line never came", Client::NeverWrites, {L"Test.Late"}},
        {"the client's line written before it went", Client::Writes, {L"Test.Client"}},
        {"the line between kept by a client that passes it on as it goes",
         Client::PassesOnTheLineBetween,
         {L"Test.Between"}},
        {"the line between kept by a client that goes without passing it on",
         Client::KeepsTheLineBetweenWithoutPassingItOn,
         {L"Test.Late"}},
        {"the line between kept by a client held back by a line that never came",
         Client::KeepsTheLineBetweenHeldBackByALineThatNeverCame,
         {L"Test.Late"}},
        {"the line between passed on to a keeper further out that never writes",
         Client::PassesOnTheLineBetweenToAKeeperThatNeverWrites,
         {L"Test.Late"}},
        {"the line between kept by a client, taken from it and written by its taker",
         Client::KeepsTheLineBetweenThatIsTakenAndWritten,
         {L"Test.Between"}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        transcript.startRecording(true);
        std::optional<CountingTrigger> outer;
        if (road.client == Client::KeepsTheLineBetweenHeldBackByALineThatNeverCame
            || road.client == Client::PassesOnTheLineBetweenToAKeeperThatNeverWrites)
            outer.emplace(L"Test.Outer");
        std::optional<CountingTrigger> client(std::in_place, L"Test.Client");
        std::optional<CountingTrigger> between(std::in_place, L"Test.Between");
        if (road.client != Client::NeverWrites && road.client != Client::Writes) {
            kept(*client, road.client != Client::KeepsTheLineBetweenWithoutPassingItOn
                              && road.client != Client::KeepsTheLineBetweenThatIsTakenAndWritten);
            kept(*between);
        }
        if (road.client == Client::PassesOnTheLineBetweenToAKeeperThatNeverWrites)
            kept(*outer);
        between->writeTranscriptEntry();
        CountingTrigger late(L"Test.Late", false);
        if (road.client == Client::KeepsTheLineBetweenThatIsTakenAndWritten)
            for (const std::wstring& line : client->takeHeldLines())
                transcript.addTranscriptEntry(line);
        if (road.client == Client::Writes || road.client == Client::KeepsTheLineBetweenHeldBackByALineThatNeverCame)
            client->writeTranscriptEntry();
        client.reset();
        outer.reset();
        between.reset();
        late.writeTranscriptEntry();
        transcript.stopRecording();
        EXPECT_EQ(late.holdsBackItsLine(), road.lines != std::vector<std::wstring>{L"Test.Late"});
        EXPECT_EQ(transcript.lines(), road.lines);
    }
}

// A kept line that its holder, having left no line, passes on as it goes stands where the lines it
// was passed on among are written, and so stands for the line made under it, asked once they all
// went: its work is done again where it is replayed. So too where the holder it was passed on to had
// left no line either and took it as the first line it kept, and where the kept line was asked again
// once its holder had left no line, written on its own or held back by a holder further out that
// went without its line: one line of it is written all the same.
TEST_F(TranscriptTest, AKeptLinePassedOnByHoldersThatLeftNoLineStandsForTheLineMadeUnderIt)
{
    enum class Again { NotAsked, WrittenOnItsOwn, HeldBackByAHolderThatNeverCame };
    const struct {
        const char* name;
        Again again;
        std::vector<std::wstring> lines;
    } roads[] = {
        {"asked once, passed on through two holders that left no line", Again::NotAsked, {L"Test.Kept"}},
        {"asked again once both holders left no line", Again::WrittenOnItsOwn, {L"Test.Kept", L"Test.Kept"}},
        {"asked again under a holder further out that went without its line",
         Again::HeldBackByAHolderThatNeverCame,
         {L"Test.Kept"}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        transcript.startRecording(true);
        std::optional<CountingTrigger> further(std::in_place, L"Test.Further");
        if (road.again != Again::HeldBackByAHolderThatNeverCame)
            kept(*further, true);
        std::optional<CountingTrigger> holder(std::in_place, L"Test.Holder");
        kept(*holder, true);
        std::optional<CountingTrigger> line(std::in_place, L"Test.Kept");
        kept(*line);
        CountingTrigger late(L"Test.Late", false);
        line->writeTranscriptEntry();
        leavesNoLine(*holder);
        if (road.again != Again::HeldBackByAHolderThatNeverCame)
            leavesNoLine(*further);
        if (road.again != Again::NotAsked)
            line->writeTranscriptEntry();
        if (road.again == Again::HeldBackByAHolderThatNeverCame)
            further.reset();
        line.reset();
        holder.reset();
        further.reset();
        late.writeTranscriptEntry();
        transcript.stopRecording();
        EXPECT_TRUE(late.holdsBackItsLine());
        EXPECT_EQ(transcript.lines(), road.lines);
    }
}

// A line kept by a line kept once its work is done, whose work a line made since stands for, goes
// to that one's holder in its place; passed on from there by that holder, which left no line, it
// stands where it is written, and so stands for the line made under it.
TEST_F(TranscriptTest, ALineKeptInThePlaceOfALineStoodForSinceStandsForTheLineMadeUnderIt)
{
    transcript.startRecording(true);
    std::optional<CountingTrigger> holder(std::in_place, L"Test.Holder");
    kept(*holder, true);
    std::optional<CountingTrigger> work(std::in_place, L"Test.Work");
    kept(*work).keepItsLineOnceItsWorkIsDone(true);
    work->writeTranscriptEntry();
    std::optional<CountingTrigger> under(std::in_place, L"Test.Under");
    kept(*under);
    CountingTrigger late(L"Test.Late", false);
    under->writeTranscriptEntry();
    under.reset();
    leavesNoLine(*holder);
    {
        CountingTrigger pushed(L"Test.Pushed");
        pushed.heldBackBy(&*holder);
        pushed.writeTranscriptEntry();
    }
    ASSERT_TRUE(work->stoodForByALineMadeSince());
    work.reset();
    holder.reset();
    late.writeTranscriptEntry();
    transcript.stopRecording();
    EXPECT_TRUE(late.holdsBackItsLine());
    EXPECT_EQ(transcript.lines(), (std::vector<std::wstring>{L"Test.Pushed", L"Test.Under"}));
}

// A line between whose making stops the recording stands for the failing line it held back only
// where it is kept, in the script recorded as its making ends. Where the recording stays stopped, it
// keeps no line: the failing line counts as not recorded, and its caller writes it once the recording
// goes on, so the replay runs it as the run did. Where its making goes on with the recording, or
// begins a new script, its line is written there and stands for the failing line, which has no line
// of its own.
TEST_F(TranscriptTest, ALineBetweenWhoseMakingStopsTheRecordingStandsForAFailingLineOnlyWhereItIsKept)
{
    enum class Then { StaysStopped, GoesOn, BeginsANewScript };
    const struct {
        const char* name;
        Then then;
    } roads[] = {
        {"the recording stays stopped", Then::StaysStopped},
        {"the making goes on with the recording", Then::GoesOn},
        {"the making begins a new script", Then::BeginsANewScript},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        transcript.startRecording(true);
        Kr::FunctionTranscriptTrigger between([this, &road](std::wstring& entry) {
            entry = L"Test.Between";
            transcript.stopRecording();
            if (road.then != Then::StaysStopped)
                transcript.startRecording(road.then == Then::BeginsANewScript);
        });
        const Kr::FunctionTextCommand failing(L"Test", L"StopsTheRecordingAndFails", L"Stop the recording, then fail",
                                              [&](const Kr::TextCommandParameters&) {
                                                  transcript.clearLines();
                                                  between.writeTranscriptEntry();
                                                  if (!transcript.recording())
                                                      transcript.startRecording(false);
                                                  return Kr::TextCommandResult(1, L"failed");
                                              });
        bool recorded = false;
        Kr::TextCommandMgr::Options options;
        options.recorded = &recorded;
        EXPECT_FALSE(Kr::TextCommandMgr::get().executeCommand(L"Test.StopsTheRecordingAndFails", options).succeeded());
        if (!recorded)
            transcript.addTranscriptEntry(L"Test.StopsTheRecordingAndFails");
        transcript.stopRecording();
        const bool kept = road.then != Then::StaysStopped;
        EXPECT_EQ(recorded, kept) << "the line between stands for the failing line only where it was kept";
        EXPECT_EQ(transcript.lines(),
                  std::vector<std::wstring>{kept ? L"Test.Between" : L"Test.StopsTheRecordingAndFails"});
    }
}

// A line whose making makes triggers of its own, enough that the thread's holders move elsewhere in
// memory, goes where it would without them: held back by a holder that keeps it, or written on its
// own in the place of a holder that left no line, which it passed over.
TEST_F(TranscriptTest, ALineWhoseMakingMakesTriggersGoesWhereItWouldWithoutThem)
{
    // Each road makes ten times as many triggers as the one before, so that the holders move in each.
    int making = 100;
    for (const bool heldBack : {true, false}) {
        SCOPED_TRACE(heldBack ? "held back by a holder that keeps it" : "written in the place of a holder");
        transcript.startRecording(true);
        CountingTrigger holder(L"Test.Holder");
        kept(holder);
        if (!heldBack) {
            transcript.stopRecording();
            holder.writeTranscriptEntry();
            transcript.startRecording(false);
        }
        Kr::FunctionTranscriptTrigger work([making](std::wstring& entry) {
            std::vector<std::unique_ptr<CountingTrigger>> made;
            for (int each = 0; each < making; ++each)
                made.push_back(std::make_unique<CountingTrigger>(L"Test.Made"));
            entry = L"Test.Work";
        });
        work.keepHeldLines(true);
        work.writeTranscriptEntry();
        transcript.stopRecording();
        EXPECT_TRUE(work.handedOver());
        EXPECT_EQ(work.holdsBackItsLine(), heldBack);
        EXPECT_EQ(holder.passedOver(), !heldBack);
        EXPECT_EQ(holder.takeHeldLines(),
                  heldBack ? std::vector<std::wstring>{L"Test.Work"} : std::vector<std::wstring>{});
        EXPECT_EQ(transcript.lines(), heldBack ? std::vector<std::wstring>{} : std::vector<std::wstring>{L"Test.Work"});
        making *= 10;
    }
}

// A line asked before its work is done, held back by a holder that keeps lines, is kept by that
// holder only once that work is done, where it was asked for among the lines kept: before those kept
// meanwhile, and passed on with them where the holder writes no line, also where the lines were
// cleared meanwhile; what it held back itself goes with it. A line made under it meanwhile and held
// back past it by that holder, whose work that line is, stands for its work too: its own line is kept
// nowhere then, and the lines it kept itself stand in its place, as they do for work of its own that
// the line past it does not stand for. A new script begun meanwhile holds no line asked before it.
// A holder between them that it passed over as it was asked for, and that has written its line
// since, keeps it, that line standing for its work; a holder made since, innermost where the line
// holds nothing back itself, does not.
TEST_F(TranscriptTest, ALineKeptOnceItsWorkIsDoneStandsWhereItWasAskedUnlessALineMadeSinceStandsForThatWork)
{
    enum class Meanwhile {
        HolderKeepsALine,
        ALineUnderItHeldBackByIt,
        ALinePastIt,
        ALineUnderItThenOnePastIt,
        ANewScript,
        TheLinesCleared,
        AHolderBetweenThatLeftNoLineWritesItsLine,
        AHolderMadeSinceWritesItsLineAndOutlivesIt
    };
    const struct {
        const char* name;
        Meanwhile meanwhile;
        std::vector<std::wstring> lines;
        bool holdsNothingBack = false;
    } roads[] = {
        {"the holder keeps a line", Meanwhile::HolderKeepsALine, {L"Test.Before", L"Test.Work", L"Test.During"}},
        {"a line made under it held back by it", Meanwhile::ALineUnderItHeldBackByIt, {L"Test.Before", L"Test.Work"}},
        {"a line made under it held back past it", Meanwhile::ALinePastIt, {L"Test.Before", L"Test.Pushed"}},
        {"a line made under it held back by it, then one past it",
         Meanwhile::ALineUnderItThenOnePastIt,
         {L"Test.Before", L"Test.Under", L"Test.Pushed"}},
        {"a new script begun", Meanwhile::ANewScript, {}},
        {"the lines cleared", Meanwhile::TheLinesCleared, {L"Test.Before", L"Test.Work"}},
        {"a holder between, passed over as it was asked, writes its line since",
         Meanwhile::AHolderBetweenThatLeftNoLineWritesItsLine,
         {L"Test.Before", L"Test.Between"}},
        {"holding nothing back, a holder made since writes its line and outlives it",
         Meanwhile::AHolderMadeSinceWritesItsLineAndOutlivesIt,
         {L"Test.Before", L"Test.Work", L"Test.Since"},
         true},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        transcript.startRecording(true);
        {
            CountingTrigger holder(L"Test.Holder");
            kept(holder, true);
            heldLine(L"Test.Before");
            std::optional<CountingTrigger> between, since;
            if (road.meanwhile == Meanwhile::AHolderBetweenThatLeftNoLineWritesItsLine) {
                kept(between.emplace(L"Test.Between"));
                transcript.stopRecording();
                between->writeTranscriptEntry();
                transcript.startRecording(false);
            }
            CountingTrigger work(L"Test.Work", !road.holdsNothingBack);
            kept(work).keepItsLineOnceItsWorkIsDone(true);
            work.writeTranscriptEntry();
            EXPECT_TRUE(work.holdsBackItsLine());
            const auto pushed = [&holder] {
                CountingTrigger line(L"Test.Pushed");
                kept(line).heldBackBy(&holder);
                line.writeTranscriptEntry();
            };
            switch (road.meanwhile) {
            case Meanwhile::HolderKeepsALine: holder.keepLines({L"Test.During"}); break;
            case Meanwhile::ALineUnderItHeldBackByIt: heldLine(L"Test.Under"); break;
            case Meanwhile::ALinePastIt: pushed(); break;
            case Meanwhile::ALineUnderItThenOnePastIt:
                heldLine(L"Test.Under");
                pushed();
                break;
            case Meanwhile::ANewScript: transcript.startRecording(true); break;
            case Meanwhile::TheLinesCleared: transcript.clearLines(); break;
            case Meanwhile::AHolderBetweenThatLeftNoLineWritesItsLine: between->writeTranscriptEntry(); break;
            case Meanwhile::AHolderMadeSinceWritesItsLineAndOutlivesIt:
                kept(since.emplace(L"Test.Since")).writeTranscriptEntry();
                break;
            }
            EXPECT_EQ(work.stoodForByALineMadeSince(), road.meanwhile == Meanwhile::ALinePastIt
                                                           || road.meanwhile == Meanwhile::ALineUnderItThenOnePastIt);
        }
        transcript.stopRecording();
        EXPECT_EQ(transcript.lines(), road.lines);
    }
}

// A recorded text line whose command makes a line that keeps lines has that line made only where
// the text line's own is kept until its work is done, held back by a holder that keeps lines, for
// it to stand in the text line's place should a line made since stand for the text line's work:
// written on its own, the text line stands for that work, and the line under it is never made.
TEST_F(TranscriptTest, ARecordedTextLineHasTheLinesOfItsWorkMadeOnlyWhereItsOwnIsKeptUntilThatWorkIsDone)
{
    int asked = 0;
    const Kr::FunctionTextCommand makes(L"Test", L"MakesALine", L"", [&asked](const Kr::TextCommandParameters&) {
        CountingTrigger under(L"Test.Under");
        kept(under).writeTranscriptEntry();
        asked = under.asked;
        return Kr::TextCommandResult();
    });
    const struct {
        const char* name;
        bool underAHolder;
        std::vector<std::wstring> lines;
    } roads[] = {
        {"written on its own", false, {L"Test.MakesALine"}},
        {"held back by a holder that keeps lines and leaves none", true, {L"Test.MakesALine"}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        transcript.startRecording(true);
        {
            std::optional<CountingTrigger> holder;
            if (road.underAHolder)
                kept(holder.emplace(L"Test.Holder"), true);
            EXPECT_TRUE(Kr::TextCommandMgr::get().executeCommand(L"Test.MakesALine").succeeded());
        }
        transcript.stopRecording();
        EXPECT_EQ(asked, road.underAHolder ? 1 : 0);
        EXPECT_EQ(transcript.lines(), road.lines);
    }
    // A line that passes on what it kept, should it leave none, keeps the lines made under it.
    transcript.startRecording(true);
    {
        CountingTrigger blank(L"");
        kept(blank, true).keepItsLineOnceItsWorkIsDone(true);
        heldLine(L"Test.Under");
        blank.writeTranscriptEntry();
    }
    transcript.stopRecording();
    EXPECT_EQ(transcript.lines(), std::vector<std::wstring>{L"Test.Under"});
}

// A recorded text line kept until its work is done by a holder that keeps lines and leaves none
// stands in that holder's place as it does written on its own: alone where its command runs another
// recorded text line, whose replay its own runs again, and also where its command fails.
TEST_F(TranscriptTest, ARecordedTextLineKeptUntilItsWorkIsDoneStandsAsWrittenOnItsOwnWhateverItsCommandDoes)
{
    const Kr::FunctionTextCommand inner(L"Test", L"Inner", L"", [](const Kr::TextCommandParameters&) {
        CountingTrigger under(L"Test.Under");
        kept(under).writeTranscriptEntry();
        return Kr::TextCommandResult();
    });
    const Kr::FunctionTextCommand outer(L"Test", L"Outer", L"", [](const Kr::TextCommandParameters&) {
        EXPECT_TRUE(Kr::TextCommandMgr::get().executeCommand(L"Test.Inner").succeeded());
        return Kr::TextCommandResult();
    });
    const Kr::FunctionTextCommand fails(
        L"Test", L"Fails", L"",
        [](const Kr::TextCommandParameters&) -> Kr::TextCommandResult { throw std::runtime_error("failed"); });
    const struct {
        const wchar_t* line;
        bool succeeds;
    } roads[] = {{L"Test.Outer", true}, {L"Test.Fails", false}};
    for (const auto& road : roads) {
        SCOPED_TRACE(Kr::toUtf8(road.line));
        std::vector<std::wstring> onItsOwn;
        for (const bool underAHolder : {false, true}) {
            transcript.startRecording(true);
            {
                std::optional<CountingTrigger> holder;
                if (underAHolder)
                    kept(holder.emplace(L"Test.Holder"), true);
                heldLine(L"Test.Before");
                EXPECT_EQ(Kr::TextCommandMgr::get().executeCommand(road.line).succeeded(), road.succeeds);
            }
            transcript.stopRecording();
            if (!underAHolder)
                onItsOwn = transcript.lines();
        }
        EXPECT_EQ(onItsOwn, (std::vector<std::wstring>{L"Test.Before", road.line}));
        EXPECT_EQ(transcript.lines(), onItsOwn);
    }
}

// A client's holder that keeps lines and goes while the command of a recorded text line it holds
// back runs leaves the lines that it leaves going once that line ran: the text line's stands where
// it was asked for among the holder's lines, passed on with them where the holder leaves no line,
// stood for where it wrote its own, and dropped with them where it drops them, also where it goes
// on another thread. A line made under the text line once the holder went is the text line's work,
// which its line stands for, and a line made since that the holder further out, which took what the
// holder passed on, holds back past the text line stands for that work alone. Asked for its line
// while nothing recorded, or with the lines cleared since it wrote it, the holder stands for
// nothing: passing on what it kept, it passes the text line's line on among those lines, in the
// order they were made, and so does the holder further out it passed them to, where that one is
// asked so once it went, or was asked so before, where the line waits among its lines for a line
// made since to stand for its work; dropping them, it leaves the text line's line to what holds it
// back, or to be written where nothing does. That line stands for what its command made, unless a
// line made since stands for that work, where what else its command made stands in its place, and
// stands for what was made under those lines in turn; a guard silences it.
TEST_F(TranscriptTest, ARecordedTextLineWhoseHolderGoesWhileItsCommandRunsStandsAsWhereThatHolderGoesOnceItRan)
{
    enum class Outer { None, PassesOn, Drops, AGuard };
    enum class Meanwhile {
        Nothing,
        ItWritesItsLine,
        AskedUnrecorded,
        WritesThenTheLinesAreCleared,
        ALinePushedPastThenBothAskedUnrecorded,
        AskedUnrecordedThenALineMadeToOutliveAll,
        ALineIsMadeOnceItWent,
        ALinePushedPastOnceItWent,
        AskedUnrecordedThenALinePushedPastOnceItWent,
        TheHolderFurtherOutAskedUnrecordedOnceItWent,
        ALinePushedPastThenBothAskedUnrecordedWithALineMadeUnderItsWorkToOutliveAll,
        BothAskedUnrecordedThenALinePushedPastOnceItWent
    };
    struct Road {
        const char* name;
        bool passesOn;
        Outer outer;
        // What the text line's command does before the holder goes, or once it went.
        Meanwhile meanwhile;
        bool onAnotherThread;
        std::vector<std::wstring> lines;
        // Where they differ, the lines where it goes once the line ran: a line made where it would
        // have gone, while it lives, stands among those it keeps.
        std::optional<std::vector<std::wstring>> linesOnceItRan;
    };
    const std::vector<std::wstring> passedOn{L"Test.Before", L"Test.Line"};
    const std::vector<std::wstring> pushedLast{L"Test.Before", L"Test.Pushed", L"Test.Under"};
    const std::vector<std::wstring> pushedFirst{L"Test.Pushed", L"Test.Before", L"Test.Under"};
    const Road roads[] = {
        {"passing on, with nothing further out", true, Outer::None, Meanwhile::Nothing, false, passedOn},
        {"passing on, a line made once it went", true, Outer::None, Meanwhile::ALineIsMadeOnceItWent, false, passedOn},
        {"passing on, to a holder that passes on", true, Outer::PassesOn, Meanwhile::Nothing, false, passedOn},
        {"passing on, to a holder that passes on, whose line made since stands for the work", true, Outer::PassesOn,
         Meanwhile::ALinePushedPastOnceItWent, false, pushedLast, pushedFirst},
        {"asked while nothing records, passing on to a holder that passes on, whose line made since stands for the "
         "work",
         true, Outer::PassesOn, Meanwhile::AskedUnrecordedThenALinePushedPastOnceItWent, false, pushedLast,
         pushedFirst},
        {"passing on, to a holder that passes on, asked while nothing records once it went", true, Outer::PassesOn,
         Meanwhile::TheHolderFurtherOutAskedUnrecordedOnceItWent, false, passedOn},
        {"passing on, to a holder that drops", true, Outer::Drops, Meanwhile::Nothing, false, {}},
        {"dropping, under a holder that passes on", false, Outer::PassesOn, Meanwhile::Nothing, false, {}},
        {"writing its own line", true, Outer::PassesOn, Meanwhile::ItWritesItsLine, false, {L"Test.Holder"}},
        {"asked while nothing records", true, Outer::PassesOn, Meanwhile::AskedUnrecorded, false, passedOn},
        {"asked while nothing records, with nothing further out", true, Outer::None, Meanwhile::AskedUnrecorded, false,
         passedOn},
        {"asked while nothing records, a line made under the text line asked once all went", true, Outer::None,
         Meanwhile::AskedUnrecordedThenALineMadeToOutliveAll, false, passedOn},
        {"writing its own line, then the lines cleared", true, Outer::None, Meanwhile::WritesThenTheLinesAreCleared,
         false, passedOn},
        {"dropping, asked while nothing records, under a guard",
         false,
         Outer::AGuard,
         Meanwhile::AskedUnrecorded,
         false,
         {}},
        {"dropping, asked while nothing records, with nothing further out",
         false,
         Outer::None,
         Meanwhile::AskedUnrecorded,
         false,
         {L"Test.Line"}},
        {"asked while nothing records, under a guard", true, Outer::AGuard, Meanwhile::AskedUnrecorded, false, {}},
        {"asked while nothing records, as the holder further out is, whose line made since stands for the text line",
         true,
         Outer::PassesOn,
         Meanwhile::ALinePushedPastThenBothAskedUnrecorded,
         false,
         {L"Test.Before", L"Test.Under", L"Test.Pushed"}},
        {"dropping, asked while nothing records, as the holder further out is, whose line made since stands for the "
         "text line",
         false,
         Outer::PassesOn,
         Meanwhile::ALinePushedPastThenBothAskedUnrecorded,
         false,
         {L"Test.Under", L"Test.Pushed"}},
        {"dropping, asked while nothing records, as the holder further out is, whose line made since stands for the "
         "text line, a line made under the line of its work asked once all went",
         false,
         Outer::PassesOn,
         Meanwhile::ALinePushedPastThenBothAskedUnrecordedWithALineMadeUnderItsWorkToOutliveAll,
         false,
         {L"Test.Under", L"Test.Pushed"}},
        {"asked while nothing records, as the holder further out is, passing on to it, whose line made since once it "
         "went stands for the work",
         true, Outer::PassesOn, Meanwhile::BothAskedUnrecordedThenALinePushedPastOnceItWent, false, pushedFirst},
        {"passing on, going on another thread", true, Outer::None, Meanwhile::Nothing, true, passedOn},
        {"asked while nothing records, under a holder that drops, going on another thread", true, Outer::Drops,
         Meanwhile::AskedUnrecorded, true, passedOn},
    };
    std::optional<CountingTrigger> outer;
    std::optional<CountingTrigger> holder;
    std::optional<CountingTrigger> outlives;
    bool goesWhileItRuns = false;
    const auto goes = [&holder](bool onAnotherThread) {
        if (onAnotherThread)
            std::thread([&holder] { holder.reset(); }).join();
        else
            holder.reset();
    };
    const Road* now = nullptr;
    const Kr::FunctionTextCommand line(L"Test", L"Line", L"", [&](const Kr::TextCommandParameters&) {
        if (now->meanwhile == Meanwhile::ALinePushedPastThenBothAskedUnrecordedWithALineMadeUnderItsWorkToOutliveAll) {
            CountingTrigger under(L"Test.Under");
            kept(under);
            outlives.emplace(L"Test.Outlives", false);
            under.writeTranscriptEntry();
        } else {
            heldLine(L"Test.Under");
        }
        if (now->meanwhile == Meanwhile::ItWritesItsLine || now->meanwhile == Meanwhile::WritesThenTheLinesAreCleared)
            holder->writeTranscriptEntry();
        if (now->meanwhile == Meanwhile::WritesThenTheLinesAreCleared)
            transcript.clearLines();
        const bool pushedThenBothAskedUnrecorded =
            now->meanwhile == Meanwhile::ALinePushedPastThenBothAskedUnrecorded
            || now->meanwhile == Meanwhile::ALinePushedPastThenBothAskedUnrecordedWithALineMadeUnderItsWorkToOutliveAll;
        if (pushedThenBothAskedUnrecorded) {
            CountingTrigger pushed(L"Test.Pushed");
            kept(pushed).heldBackBy(&*outer);
            pushed.writeTranscriptEntry();
        }
        const bool bothAskedUnrecorded = pushedThenBothAskedUnrecorded
                                      || now->meanwhile == Meanwhile::BothAskedUnrecordedThenALinePushedPastOnceItWent;
        if (bothAskedUnrecorded || now->meanwhile == Meanwhile::AskedUnrecorded
            || now->meanwhile == Meanwhile::AskedUnrecordedThenALineMadeToOutliveAll
            || now->meanwhile == Meanwhile::AskedUnrecordedThenALinePushedPastOnceItWent) {
            transcript.stopRecording();
            holder->writeTranscriptEntry();
            if (bothAskedUnrecorded)
                outer->writeTranscriptEntry();
            transcript.startRecording(false);
        }
        if (now->meanwhile == Meanwhile::AskedUnrecordedThenALineMadeToOutliveAll)
            outlives.emplace(L"Test.Outlives", false);
        if (goesWhileItRuns)
            goes(now->onAnotherThread);
        if (now->meanwhile == Meanwhile::ALineIsMadeOnceItWent)
            heldLine(L"Test.After");
        if (now->meanwhile == Meanwhile::ALinePushedPastOnceItWent
            || now->meanwhile == Meanwhile::AskedUnrecordedThenALinePushedPastOnceItWent
            || now->meanwhile == Meanwhile::BothAskedUnrecordedThenALinePushedPastOnceItWent) {
            CountingTrigger pushed(L"Test.Pushed");
            kept(pushed).heldBackBy(&*outer);
            pushed.writeTranscriptEntry();
        }
        if (now->meanwhile == Meanwhile::TheHolderFurtherOutAskedUnrecordedOnceItWent) {
            transcript.stopRecording();
            outer->writeTranscriptEntry();
            transcript.startRecording(false);
        }
        return Kr::TextCommandResult();
    });
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        now = &road;
        for (const bool whileItRuns : {false, true}) {
            SCOPED_TRACE(whileItRuns ? "gone while the line's command runs" : "gone once the line ran");
            goesWhileItRuns = whileItRuns;
            transcript.startRecording(true);
            {
                std::optional<Kr::DisableNestedTranscriptTrigger> guard;
                if (road.outer == Outer::AGuard)
                    guard.emplace();
                if (road.outer == Outer::PassesOn || road.outer == Outer::Drops)
                    kept(outer.emplace(L"Test.Outer"), road.outer == Outer::PassesOn);
                kept(holder.emplace(L"Test.Holder"), road.passesOn);
                heldLine(L"Test.Before");
                EXPECT_TRUE(Kr::TextCommandMgr::get().executeCommand(L"Test.Line").succeeded());
                EXPECT_EQ(holder.has_value(), !whileItRuns);
                if (holder)
                    goes(road.onAnotherThread);
                outer.reset();
            }
            // Made under the text line, whose line stands for it.
            if (outlives)
                outlives->writeTranscriptEntry();
            outlives.reset();
            transcript.stopRecording();
            EXPECT_EQ(transcript.lines(), !whileItRuns && road.linesOnceItRan ? *road.linesOnceItRan : road.lines);
        }
    }
}

// A holder that left no line is passed over by a line made under it that a client's line still to
// be asked for holds back in its place: that line stands for the holder while the client's line is
// to come and once it is written, and no longer once the client went without it.
TEST_F(TranscriptTest, AHolderPassedOverByALineThatAClientsLineHoldsBackIsStoodForOnlyWhileThatLineMayCome)
{
    enum class Client { ToCome, Written, GoneWithoutItsLine };
    const struct {
        const char* name;
        Client client;
        bool passedOver;
        std::vector<std::wstring> lines;
    } roads[] = {
        {"the client's line still to come", Client::ToCome, true, {}},
        {"the client's line written", Client::Written, true, {L"Test.Client"}},
        {"the client gone without its line", Client::GoneWithoutItsLine, false, {}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        transcript.startRecording(true);
        std::optional<CountingTrigger> client(std::in_place, L"Test.Client");
        CountingTrigger holder(L"Test.Holder");
        transcript.stopRecording();
        holder.writeTranscriptEntry();
        transcript.startRecording(false);
        ASSERT_TRUE(holder.leftNoLine());
        CountingTrigger work(L"Test.Work");
        work.writeTranscriptEntry();
        EXPECT_TRUE(work.holdsBackItsLine());
        if (road.client == Client::Written)
            client->writeTranscriptEntry();
        if (road.client == Client::GoneWithoutItsLine)
            client.reset();
        EXPECT_EQ(holder.passedOver(), road.passedOver);
        transcript.stopRecording();
        EXPECT_EQ(transcript.lines(), road.lines);
    }
}

// What waits for a trigger's line is told once that line is asked for (written, blank, or asked while
// nothing records), at once where it was asked already, and as the trigger goes with its line never
// asked for; by then the line is to come no more, and its mark tells whether it came. What is told
// may wait for the line again, and is told at once, also as the trigger goes.
TEST_F(TranscriptTest, WhatWaitsForALineIsToldOnceThatLineComesOrNeverWill)
{
    enum class Line { Written, Blank, AskedWhileNothingRecords, AskedBefore, NeverAsked };
    const struct {
        const char* name;
        Line line;
        bool came;
    } roads[] = {
        {"written", Line::Written, true},
        {"blank", Line::Blank, false},
        {"asked while nothing records", Line::AskedWhileNothingRecords, false},
        {"asked before what waits for it", Line::AskedBefore, true},
        {"never asked, the trigger gone", Line::NeverAsked, false},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        transcript.startRecording(true);
        std::optional<CountingTrigger> client(std::in_place, road.line == Line::Blank ? L"" : L"Test.Client");
        const std::weak_ptr<const void> toCome = client->whileItsLineIsToCome();
        const std::shared_ptr<const Kr::ScriptMark> mark = client->handedOverMark();
        if (road.line == Line::AskedBefore)
            client->writeTranscriptEntry();
        int told = 0;
        int toldAgain = 0;
        std::vector<bool> stillToCome;
        bool came = false;
        // Told as it goes, the trigger is asked again through a pointer of its own.
        CountingTrigger* const trigger = &*client;
        trigger->onceItsLineIsAsked([&] {
            ++told;
            stillToCome.push_back(!toCome.expired());
            came = mark->holds();
            trigger->onceItsLineIsAsked([&] {
                ++toldAgain;
                stillToCome.push_back(!toCome.expired());
            });
        });
        EXPECT_EQ(told, road.line == Line::AskedBefore ? 1 : 0);
        if (road.line == Line::AskedWhileNothingRecords)
            transcript.stopRecording();
        if (road.line != Line::AskedBefore && road.line != Line::NeverAsked)
            client->writeTranscriptEntry();
        EXPECT_EQ(told, road.line == Line::NeverAsked ? 0 : 1);
        client.reset();
        EXPECT_EQ(told, 1);
        EXPECT_EQ(toldAgain, 1);
        EXPECT_EQ(stillToCome, (std::vector<bool>{false, false}));
        EXPECT_EQ(came, road.came);
        transcript.stopRecording();
    }
}

// What waits for a line is told all of it whatever one of them throws: once the line is asked for,
// or stands without it, the first throw passes on after; as the trigger goes never asked for,
// nobody is left to hear a throw, and it goes no further.
TEST_F(TranscriptTest, WhatWaitsForALineIsToldAllOfItWhateverOneThrows)
{
    enum class Told { Asked, StandsWithoutIt, Gone };
    const struct {
        const char* name;
        Told told;
        std::vector<std::wstring> lines;
    } roads[] = {
        {"its line asked for", Told::Asked, {L"Test.Line"}},
        {"its line standing without it", Told::StandsWithoutIt, {}},
        {"the trigger gone never asked for", Told::Gone, {}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        transcript.startRecording(true);
        std::vector<int> told;
        {
            CountingTrigger line(L"Test.Line");
            line.onceItsLineIsAsked([&] {
                told.push_back(1);
                throw std::runtime_error("first");
            });
            line.onceItsLineIsAsked([&] {
                told.push_back(2);
                throw std::runtime_error("second");
            });
            line.onceItsLineIsAsked([&] { told.push_back(3); });
            if (road.told != Told::Gone) {
                try {
                    if (road.told == Told::Asked)
                        line.writeTranscriptEntry();
                    else
                        line.standsWithoutItsLine();
                    ADD_FAILURE() << "nothing thrown";
                } catch (const std::runtime_error& thrown) {
                    EXPECT_STREQ(thrown.what(), "first");
                }
                EXPECT_EQ(told, (std::vector<int>{1, 2, 3}));
            }
        }
        EXPECT_EQ(told, (std::vector<int>{1, 2, 3}));
        transcript.stopRecording();
        EXPECT_EQ(transcript.lines(), road.lines);
    }
}

// A hand-over tells the line still to be asked for that it stands through: the line that holds it
// back while that one is to come, and once that one is asked for, held back by a line further out
// still to come, that one; none where it stands on its own, or nowhere, once the line it stood
// through went never asked for, or was asked while nothing recorded.
TEST_F(TranscriptTest, AHandOverTellsTheLineStillToComeThatItStandsThrough)
{
    enum class Through { Nothing, TheClient, TheOuter };
    enum class Client { ToCome, HeldBackByTheOuter, WrittenOnItsOwn, GoneNeverAsked, AskedWhileNothingRecords };
    const struct {
        const char* name;
        Client client;
        // The outer's line goes never asked for once the client's was.
        bool outerGone;
        Through through;
        bool stands;
    } roads[] = {
        {"the client's line still to come", Client::ToCome, false, Through::TheClient, true},
        {"the client's line held back by the outer's, still to come", Client::HeldBackByTheOuter, false,
         Through::TheOuter, true},
        {"the client's line held back by the outer's, which went never asked for", Client::HeldBackByTheOuter, true,
         Through::Nothing, false},
        {"the client's line written on its own", Client::WrittenOnItsOwn, false, Through::Nothing, true},
        {"the client gone with its line never asked for", Client::GoneNeverAsked, false, Through::Nothing, false},
        {"the client's line asked for while nothing records", Client::AskedWhileNothingRecords, false, Through::Nothing,
         false},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        transcript.startRecording(true);
        std::optional<CountingTrigger> outer;
        if (road.client == Client::HeldBackByTheOuter)
            outer.emplace(L"Test.Outer");
        std::optional<CountingTrigger> client(std::in_place, L"Test.Client");
        std::optional<CountingTrigger> work(std::in_place, L"Test.Work");
        work->writeTranscriptEntry();
        ASSERT_TRUE(work->holdsBackItsLine());
        const std::shared_ptr<const Kr::TranscriptTrigger::HandOver> handOver = work->handOverOfItsLine();
        work.reset();
        if (road.client == Client::AskedWhileNothingRecords)
            transcript.stopRecording();
        if (road.client != Client::ToCome && road.client != Client::GoneNeverAsked)
            client->writeTranscriptEntry();
        if (road.client == Client::GoneNeverAsked)
            client.reset();
        if (road.outerGone)
            outer.reset();
        const Kr::TranscriptTrigger* const expected = road.through == Through::TheClient ? &*client
                                                    : road.through == Through::TheOuter  ? &*outer
                                                                                         : nullptr;
        EXPECT_EQ(Kr::TranscriptTrigger::lineToComeItStandsThrough(*handOver), expected);
        EXPECT_EQ(Kr::TranscriptTrigger::stands(*handOver), road.stands);
        transcript.stopRecording();
    }
}

// A holder whose line is never asked for, to come instead as the line of a trigger made in its
// place, and in turn as that of one made later still, has what it held back stand through those:
// through the latest while its line is to come, as that one does once it is asked for, and nowhere
// where it goes never asked for; what waited for the holder's line waits for the latest one's. One
// whose line stands without it, its work stood for otherwise, has what it held back stand at once,
// and what waited for it told.
TEST_F(TranscriptTest, AHoldersLineThatComesAsALaterOnesStandsAsThatOneDoes)
{
    enum class Later { Written, GoneNeverAsked, NoneStandsWithoutIt };
    const struct {
        const char* name;
        Later later;
        bool stands;
    } roads[] = {
        {"the later line written", Later::Written, true},
        {"the later line gone never asked for", Later::GoneNeverAsked, false},
        {"the line in its place standing without it", Later::NoneStandsWithoutIt, true},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        transcript.startRecording(true);
        std::optional<CountingTrigger> holder(std::in_place, L"Test.Holder");
        std::optional<CountingTrigger> work(std::in_place, L"Test.Work");
        work->writeTranscriptEntry();
        ASSERT_TRUE(work->holdsBackItsLine());
        const std::shared_ptr<const Kr::TranscriptTrigger::HandOver> handOver = work->handOverOfItsLine();
        work.reset();
        int told = 0;
        holder->onceItsLineIsAsked([&] { ++told; });
        // Made while the holder lives, in its place, it holds nothing back.
        std::optional<CountingTrigger> inItsPlace(std::in_place, L"", false);
        holder->comesAs(*inItsPlace);
        holder.reset();
        EXPECT_EQ(told, 0) << "what waits for the holder's line waits on";
        EXPECT_EQ(Kr::TranscriptTrigger::lineToComeItStandsThrough(*handOver), &*inItsPlace);
        EXPECT_TRUE(Kr::TranscriptTrigger::stands(*handOver));
        std::optional<CountingTrigger> later;
        if (road.later == Later::NoneStandsWithoutIt) {
            inItsPlace->standsWithoutItsLine();
            EXPECT_EQ(told, 1);
        } else {
            later.emplace(L"Test.Later");
            inItsPlace->comesAs(*later);
        }
        inItsPlace.reset();
        if (later) {
            EXPECT_EQ(told, 0) << "told as the later line is asked for";
            EXPECT_EQ(Kr::TranscriptTrigger::lineToComeItStandsThrough(*handOver), &*later);
            if (road.later == Later::Written)
                later->writeTranscriptEntry();
            later.reset();
        }
        EXPECT_EQ(told, 1);
        EXPECT_EQ(Kr::TranscriptTrigger::stands(*handOver), road.stands);
        EXPECT_EQ(Kr::TranscriptTrigger::lineToComeItStandsThrough(*handOver), nullptr);
        EXPECT_EQ(transcript.lines(), road.later == Later::Written ? std::vector<std::wstring>{L"Test.Later"}
                                                                   : std::vector<std::wstring>{});
        transcript.stopRecording();
    }
}

// A line made now stands without a line of its own where it would be held back by a line yet to be
// asked for, by one written on its own among the lines kept, also through a line held back between,
// whose holder may have gone since, or by a guard alone; not where nothing lives to hold it back,
// nor under a line that left none, as one written before the lines were cleared did.
TEST_F(TranscriptTest, ALineMadeNowStandsWithoutItsOwnWhereALineOrAGuardStandsForIt)
{
    enum class Over {
        Nothing,
        ALineToCome,
        ALineWritten,
        ALineWrittenThenCleared,
        AGuardAlone,
        AHeldLineUnderALineWritten,
        AHeldLineUnderALineWrittenThenGone
    };
    const struct {
        const char* name;
        Over over;
        bool stands;
    } roads[] = {
        {"nothing lives", Over::Nothing, false},
        {"a line yet to be asked for", Over::ALineToCome, true},
        {"a line written on its own", Over::ALineWritten, true},
        {"a line written on its own, then the lines cleared", Over::ALineWrittenThenCleared, false},
        {"a guard alone", Over::AGuardAlone, true},
        {"a line held back by a line written on its own", Over::AHeldLineUnderALineWritten, true},
        {"a line held back by a line written on its own, gone since", Over::AHeldLineUnderALineWrittenThenGone, true},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        transcript.startRecording(true);
        std::optional<CountingTrigger> outer;
        std::optional<CountingTrigger> between;
        std::optional<Kr::DisableNestedTranscriptTrigger> guard;
        if (road.over == Over::AGuardAlone)
            guard.emplace();
        else if (road.over != Over::Nothing)
            outer.emplace(L"Test.Outer");
        if (road.over != Over::ALineToCome && outer)
            outer->writeTranscriptEntry();
        if (road.over == Over::ALineWrittenThenCleared)
            transcript.clearLines();
        if (road.over == Over::AHeldLineUnderALineWritten || road.over == Over::AHeldLineUnderALineWrittenThenGone)
            between.emplace(L"Test.Between").writeTranscriptEntry();
        if (road.over == Over::AHeldLineUnderALineWrittenThenGone)
            outer.reset();
        EXPECT_EQ(Kr::TranscriptTrigger::linesMadeNowStandWithoutTheirOwn(), road.stands);
        transcript.stopRecording();
    }
}

// A failing line held back by a line that writes its own line, as an outermost trigger does or one
// told not to ignore that it is nested, is stood for by that line where it was written among the
// lines kept once the line's command cleared them or began a new script: the caller writes no line
// for it, also where that line went before the command returned, and where it reaches that line
// through a line between that it held back once the command ended the lines. The search for what
// stands for a line held back goes on past a guard between two held lines, and where the outer
// one's line stands for nothing, as what held it back left no line, nothing stands for the failing
// line: the caller writes it.
TEST_F(TranscriptTest, AFailingLineUnderALineWrittenOnItsOwnIsStoodForByItAmongTheLinesKept)
{
    using Ends = EndsTheLinesAndFails::Ends;
    enum class Shape {
        WrittenUnderTheClient,
        WrittenOutermost,
        WrittenOutermostThenGone,
        WrittenPastAHeldLine,
        WrittenPastAHeldLineThenGone,
        AGuardBetweenHeldLinesUnderNoLine
    };
    const struct {
        const char* name;
        Ends ends;
        Shape shape;
        bool recorded;
        std::vector<std::wstring> lines;
    } roads[] = {
        {"a line between written once the command cleared",
         Ends::Clears,
         Shape::WrittenUnderTheClient,
         true,
         {L"Test.Between", L"Test.Client"}},
        {"a line between written once the command began a new script",
         Ends::BeginsANewScript,
         Shape::WrittenUnderTheClient,
         true,
         {L"Test.Between", L"Test.Client"}},
        {"the outermost line written once the command cleared",
         Ends::Clears,
         Shape::WrittenOutermost,
         true,
         {L"Test.Between"}},
        {"the outermost line written once the command cleared, then gone",
         Ends::Clears,
         Shape::WrittenOutermostThenGone,
         true,
         {L"Test.Between"}},
        {"the outermost line written once the command began a new script, then gone",
         Ends::BeginsANewScript,
         Shape::WrittenOutermostThenGone,
         true,
         {L"Test.Between"}},
        {"the outermost line written past a line it holds back once the command began a new script",
         Ends::BeginsANewScript,
         Shape::WrittenPastAHeldLine,
         true,
         {L"Test.Between"}},
        {"the outermost line written past a line it holds back once the command cleared, then gone",
         Ends::Clears,
         Shape::WrittenPastAHeldLineThenGone,
         true,
         {L"Test.Between"}},
        {"the outermost line written past a line it holds back once the command began a new script, then gone",
         Ends::BeginsANewScript,
         Shape::WrittenPastAHeldLineThenGone,
         true,
         {L"Test.Between"}},
        {"a guard between held lines under one that leaves none, the command clears",
         Ends::Clears,
         Shape::AGuardBetweenHeldLinesUnderNoLine,
         false,
         {L"Test.EndsTheLinesAndFails"}},
    };
    EndsTheLinesAndFails failing;
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        transcript.startRecording(true);
        bool recorded = false;
        {
            std::optional<CountingTrigger> client;
            std::optional<CountingTrigger> outer;
            std::optional<CountingTrigger> between;
            std::optional<Kr::DisableNestedTranscriptTrigger> guard;
            std::optional<CountingTrigger> inner;
            std::vector<Kr::TranscriptTrigger*> asks;
            std::function<void()> then;
            switch (road.shape) {
            case Shape::WrittenUnderTheClient:
                client.emplace(L"Test.Client");
                between.emplace(L"Test.Between").setIgnoreNestedTrigger(false);
                asks = {&*between};
                break;
            case Shape::WrittenOutermost: asks = {&between.emplace(L"Test.Between")}; break;
            case Shape::WrittenOutermostThenGone:
                asks = {&between.emplace(L"Test.Between")};
                then = [&between] { between.reset(); };
                break;
            case Shape::WrittenPastAHeldLineThenGone: then = [&between] { between.reset(); }; [[fallthrough]];
            case Shape::WrittenPastAHeldLine:
                between.emplace(L"Test.Between");
                inner.emplace(L"Test.Inner");
                asks = {&*inner, &*between};
                break;
            case Shape::AGuardBetweenHeldLinesUnderNoLine:
                outer.emplace(L"");
                between.emplace(L"Test.Between");
                guard.emplace();
                inner.emplace(L"Test.Inner");
                asks = {&*inner, &*between, &*outer};
                break;
            }
            recorded = failing.run(road.ends, asks, then);
            if (client)
                client->writeTranscriptEntry();
        }
        transcript.stopRecording();
        EXPECT_EQ(recorded, road.recorded);
        EXPECT_EQ(transcript.lines(), road.lines);
    }
}

// A holder that passes its kept lines on as it goes, after the recording stopped and started again,
// passes on only what it kept in the script being recorded: a new script holds none of the lines
// kept in the one before, a script that goes on keeps them. A holder whose own line went with the
// script before has written none of the new one, and passes on what it kept there.
TEST_F(TranscriptTest, ALineKeptBackInOneScriptIsNoLineOfANewOne)
{
    const struct {
        const char* name;
        bool newScript;
        bool keepsInIt;
        std::vector<std::wstring> lines;
    } roads[] = {
        {"a new script, in which it keeps a line", true, true, {L"Commands.Start Now"}},
        {"a new script, in which it keeps none", true, false, {}},
        {"the script goes on", false, true, {L"Commands.Start Old", L"Commands.Start Now"}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        transcript.startRecording(true);
        {
            CountingTrigger failed(L"Commands.Start Failed");
            kept(failed, true);
            {
                CountingTrigger old(L"Commands.Start Old");
                kept(old).writeTranscriptEntry();
            }
            transcript.stopRecording();
            transcript.startRecording(road.newScript);
            if (road.keepsInIt) {
                CountingTrigger now(L"Commands.Start Now");
                kept(now).writeTranscriptEntry();
            }
        }
        transcript.stopRecording();
        EXPECT_EQ(transcript.lines(), road.lines);
    }
    transcript.startRecording(true);
    {
        CountingTrigger wrote(L"Commands.Start Wrote");
        kept(wrote, true).writeTranscriptEntry();
        transcript.startRecording(true);
        wrote.keepLines({L"Commands.Start Kept"});
    }
    transcript.stopRecording();
    EXPECT_EQ(transcript.lines(), std::vector<std::wstring>{L"Commands.Start Kept"});
}

// Lines put in at places taken while the script was recorded stand there: in the order the places
// were taken and, at one place, in the order they were put in, whatever order they come in. A place
// taken before the lines were cleared puts its lines before those kept since; one of a script that
// has ended puts nothing in a new one, and one taken while the recording stopped puts its lines there
// once the recording goes on.
TEST_F(TranscriptTest, LinesPutInAtAPlaceStandWhereItWasTaken)
{
    transcript.startRecording(true);
    ASSERT_NO_FATAL_FAILURE(putInOutOfOrder([this](const wchar_t* line) { write(line); },
                                            [this] { return transcript.placeAfterTheLines(); },
                                            [this](Kr::TranscriptPlace& place, const wchar_t* line) {
                                                transcript.addTranscriptEntry(place, L"");
                                                transcript.addTranscriptEntry(place, line);
                                            }));
    EXPECT_EQ(transcript.lines(), (std::vector<std::wstring>{L"A", L"F1", L"F2", L"S", L"B", L"T", L"C", L"D"}));

    const auto cleared = transcript.placeAfterTheLines();
    transcript.clearLines();
    write(L"E");
    transcript.addTranscriptEntry(*cleared, L"G");
    EXPECT_EQ(transcript.lines(), (std::vector<std::wstring>{L"G", L"E"}));

    const auto ended = transcript.placeAfterTheLines();
    transcript.startRecording(true);
    write(L"H");
    transcript.addTranscriptEntry(*ended, L"Late");
    transcript.stopRecording();
    EXPECT_EQ(transcript.lines(), std::vector<std::wstring>{L"H"});

    const auto paused = transcript.placeAfterTheLines();
    ASSERT_TRUE(paused);
    transcript.addTranscriptEntry(*paused, L"Unrecorded");
    transcript.startRecording(false);
    write(L"I");
    transcript.addTranscriptEntry(*paused, L"P");
    transcript.stopRecording();
    EXPECT_EQ(transcript.lines(), (std::vector<std::wstring>{L"H", L"P", L"I"}));
}

// Lines kept at places taken among a trigger's held lines stand there, as at the transcript's: in the
// order the places were taken and, at one place, in the order they were kept, whatever order they
// come in. A place of a trigger that has gone keeps its lines in another trigger after those it
// holds, also in one made where the gone one lay, as one of a new script does, and one taken while
// the recording stopped keeps its lines there once the recording goes on.
TEST_F(TranscriptTest, LinesKeptAtAPlaceAmongAHoldersLinesStandWhereItWasTaken)
{
    transcript.startRecording(true);
    {
        CountingTrigger holder(L"Holder");
        kept(holder);
        ASSERT_NO_FATAL_FAILURE(putInOutOfOrder(
            heldLine, [&holder] { return holder.placeAfterHeldLines(); },
            [&holder](Kr::TranscriptPlace& place, const wchar_t* line) { holder.keepLinesAt(place, {line}); }));
        EXPECT_EQ(holder.takeHeldLines(),
                  (std::vector<std::wstring>{L"A", L"F1", L"F2", L"S", L"B", L"T", L"C", L"D"}));

        std::shared_ptr<Kr::TranscriptPlace> ofOneGone;
        {
            CountingTrigger gone(L"Gone");
            kept(gone);
            ofOneGone = gone.placeAfterHeldLines();
        }
        heldLine(L"E");
        holder.keepLinesAt(*ofOneGone, {L"G"});
        EXPECT_EQ(holder.takeHeldLines(), (std::vector<std::wstring>{L"E", L"G"}));
        // The place is none of a trigger made later where the gone one lay.
        alignas(CountingTrigger) unsigned char slot[sizeof(CountingTrigger)];
        CountingTrigger* const first = new (slot) CountingTrigger(L"First");
        kept(*first);
        heldLine(L"X");
        const std::shared_ptr<Kr::TranscriptPlace> amongItsLines = first->placeAfterHeldLines();
        heldLine(L"Y");
        first->~CountingTrigger();
        CountingTrigger* const there = new (slot) CountingTrigger(L"There");
        kept(*there);
        heldLine(L"V");
        heldLine(L"Z");
        EXPECT_FALSE(there->placeAmongHeldLines(*amongItsLines));
        there->keepLinesAt(*amongItsLines, {L"W"});
        EXPECT_EQ(there->takeHeldLines(), (std::vector<std::wstring>{L"V", L"Z", L"W"}));
        there->~CountingTrigger();
        heldLine(L"I");
        const auto ended = holder.placeAfterHeldLines();
        transcript.startRecording(true);
        heldLine(L"H");
        holder.keepLinesAt(*ended, {L"Late"});
        EXPECT_EQ(holder.takeHeldLines(), (std::vector<std::wstring>{L"H", L"Late"}));
    }
    transcript.stopRecording();
    {
        CountingTrigger holder(L"Holder");
        kept(holder);
        transcript.startRecording(true);
        heldLine(L"J");
        transcript.stopRecording();
        const auto paused = holder.placeAfterHeldLines();
        ASSERT_TRUE(paused);
        transcript.startRecording(false);
        heldLine(L"K");
        holder.keepLinesAt(*paused, {L"P"});
        EXPECT_EQ(holder.takeHeldLines(), (std::vector<std::wstring>{L"J", L"P", L"K"}));
    }
    transcript.stopRecording();
}

// A place taken at one of a holder's places stands right after it, also where the holder has kept no
// line of the script being recorded yet (none at all, or only lines of a script that has ended): the
// lines kept there stand after those kept at the first place and before what the holder held back
// since.
TEST_F(TranscriptTest, APlaceTakenAtAHoldersPlaceStandsAfterItBeforeTheHolderKeepsALineOfTheScript)
{
    const struct {
        const char* name;
        bool keptInAnEndedScript;
    } roads[] = {
        {"nothing kept before", false},
        {"lines kept in a script that has ended", true},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        transcript.startRecording(true);
        CountingTrigger holder(L"Holder");
        kept(holder);
        if (road.keptInAnEndedScript) {
            heldLine(L"Old");
            transcript.startRecording(true);
        }
        const auto first = holder.placeAfterHeldLines();
        const auto next = holder.placeAt(*first);
        heldLine(L"Later");
        holder.keepLinesAt(*next, {L"Next"});
        holder.keepLinesAt(*first, {L"First"});
        EXPECT_EQ(holder.takeHeldLines(), (std::vector<std::wstring>{L"First", L"Next", L"Later"}));
        transcript.stopRecording();
    }
}

// The lines a holder keeps are taken from it, as they go with the record of a begin that waits, while
// a place is taken among them: that place stands at the start of what the holder keeps from then
// on, so that lines kept there later come before those it held back since, as they were made first.
TEST_F(TranscriptTest, APlaceAmongAHoldersLinesThatAreTakenStandsBeforeWhatItKeepsFromThenOn)
{
    transcript.startRecording(true);
    {
        CountingTrigger holder(L"Holder");
        kept(holder);
        heldLine(L"A");
        const auto among = holder.placeAfterHeldLines();
        heldLine(L"B");
        ASSERT_TRUE(among);
        EXPECT_EQ(holder.takeHeldLines(), (std::vector<std::wstring>{L"A", L"B"}));
        heldLine(L"C");
        heldLine(L"D");
        holder.keepLinesAt(*among, {L"Kept"});
        EXPECT_EQ(holder.takeHeldLines(), (std::vector<std::wstring>{L"Kept", L"C", L"D"}));
    }
    transcript.stopRecording();
}

/// A thread of its own that runs each call it is given in turn, the caller waiting for its end.
class OtherThread {
public:
    OtherThread()
        : m_thread([this] { serve(); })
    {
    }
    ~OtherThread()
    {
        run({});
        m_thread.join();
    }
    OtherThread(const OtherThread&) = delete;
    OtherThread& operator=(const OtherThread&) = delete;

    /// Runs CALL there and returns once it ran; an empty CALL ends the thread.
    void run(std::function<void()> call)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_call = std::move(call);
        m_given = true;
        m_wake.notify_all();
        m_wake.wait(lock, [this] { return !m_given; });
    }

private:
    void serve()
    {
        for (;;) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_given; });
            const std::function<void()> call = std::exchange(m_call, {});
            if (call)
                call();
            m_given = false;
            m_wake.notify_all();
            if (!call)
                return;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::function<void()> m_call;
    bool m_given = false;
    std::thread m_thread;
};

// Two lines asked each on the thread of the other's holders, each held back there by the other,
// hold each other back: neither comes, so neither stands for what it held back, and a line made
// under one of them and asked once both went is written on its own, its question answered.
TEST_F(TranscriptTest, LinesAskedOnEachOthersThreadsThatHoldEachOtherBackStandForNothing)
{
    const auto started = std::chrono::steady_clock::now();
    const KvTest::Watchdog watchdog(std::chrono::milliseconds(100), [started] {
        return std::chrono::steady_clock::now() - started < std::chrono::seconds(20)
                 ? std::string()
                 : std::string("still asking what stands for a line after 20 s");
    });
    transcript.startRecording(true);
    std::optional<CountingTrigger> late;
    {
        OtherThread there;
        std::optional<Kr::DisableNestedTranscriptTrigger> guardHere(std::in_place);
        std::optional<CountingTrigger> here(std::in_place, L"Test.Here");
        std::unique_ptr<Kr::DisableNestedTranscriptTrigger> guardThere;
        std::unique_ptr<CountingTrigger> fromThere;
        there.run([&] {
            guardThere = std::make_unique<Kr::DisableNestedTranscriptTrigger>();
            fromThere = std::make_unique<CountingTrigger>(L"Test.There");
        });
        fromThere->writeTranscriptEntry();
        there.run([&] { here->writeTranscriptEntry(); });
        EXPECT_TRUE(fromThere->holdsBackItsLine());
        EXPECT_TRUE(here->holdsBackItsLine());
        late.emplace(L"Test.Late", false);
        here.reset();
        guardHere.reset();
        there.run([&] {
            fromThere.reset();
            guardThere.reset();
        });
    }
    late->writeTranscriptEntry();
    transcript.stopRecording();
    EXPECT_FALSE(late->holdsBackItsLine());
    EXPECT_EQ(transcript.lines(), std::vector<std::wstring>{L"Test.Late"});
}

// The hand-over of a line, read on another thread while the thread that made its trigger records and
// asks it again, reads as it stood at one moment each time, and at last as the recording left it: the
// line stands through its holder's line, written since. So too whether a line was handed over, also
// of a trigger whose hand-over is made as it is read there.
TEST_F(TranscriptTest, AHandOverReadOnAnotherThreadWhileItsLineIsAskedReadsAsTheRecordingLeftIt)
{
    transcript.startRecording(true);
    CountingTrigger holder(L"Test.Holder");
    CountingTrigger line(L"Test.Line");
    CountingTrigger fresh(L"Test.Fresh");
    const std::shared_ptr<const Kr::TranscriptTrigger::HandOver> handOver = line.handOverOfItsLine();
    const std::shared_ptr<const Kr::ScriptMark> mark = line.handedOverMark();
    std::atomic<int> reads{0};
    std::atomic<bool> recorded{false};
    bool stood = false;
    bool held = false;
    bool freshHandedOver = false;
    Kr::TranscriptTrigger* toCome = &line;
    std::thread reader([&] {
        // Only the read that follows the end of the recording is ordered after its writes.
        for (bool last = false; !last; std::this_thread::yield()) {
            last = recorded.load(std::memory_order_acquire);
            stood = Kr::TranscriptTrigger::stands(*handOver);
            toCome = Kr::TranscriptTrigger::lineToComeItStandsThrough(*handOver);
            held = mark->holds();
            freshHandedOver = fresh.handedOver();
            reads.fetch_add(1, std::memory_order_relaxed);
        }
    });
    for (int round = 0; round < 100; ++round) {
        // Each round waits for a read after the one before, so that the reads fall between them.
        const int before = reads.load(std::memory_order_relaxed);
        while (reads.load(std::memory_order_relaxed) == before)
            std::this_thread::yield();
        transcript.startRecording(true);
        line.writeTranscriptEntry();
        fresh.writeTranscriptEntry();
    }
    holder.writeTranscriptEntry();
    recorded.store(true, std::memory_order_release);
    reader.join();
    transcript.stopRecording();
    EXPECT_TRUE(stood);
    EXPECT_TRUE(held);
    EXPECT_TRUE(freshHandedOver);
    EXPECT_EQ(toCome, nullptr);
    EXPECT_EQ(transcript.lines(), std::vector<std::wstring>{L"Test.Holder"});
}

// A line asked again and again, blank on its own and then held back by a line held back in turn by
// one that never came, stands for nothing either way: read on another thread, through a long run of
// lines held back each by the next, it never stands, as its mark and what held it back are read as
// of one moment, never the one new and the other old.
TEST_F(TranscriptTest, ALineAskedAgainWhileReadOnAnotherThreadNeverReadsAsStandingWhereNeitherOfItsStatesDoes)
{
    transcript.startRecording(true);
    CountingTrigger neverCame(L"Test.NeverCame");
    CountingTrigger between(L"Test.Between");
    CountingTrigger line(L"");
    between.writeTranscriptEntry();
    leavesNoLine(neverCame);
    line.writeTranscriptEntry();
    ASSERT_TRUE(line.holdsBackItsLine());
    // The reader walks the run of lines under it before it reaches it, so that it is often on its
    // way as the line is asked.
    std::vector<std::unique_ptr<CountingTrigger>> run;
    for (int each = 0; each < 25; ++each)
        run.push_back(std::make_unique<CountingTrigger>(L"Test.Run"));
    for (const std::unique_ptr<CountingTrigger>& each : run)
        each->writeTranscriptEntry();
    const std::shared_ptr<const Kr::TranscriptTrigger::HandOver> innermost = run.back()->handOverOfItsLine();
    ASSERT_FALSE(Kr::TranscriptTrigger::stands(*innermost));
    std::atomic<int> reads{0};
    std::atomic<bool> asked{false};
    std::atomic<bool> stood{false};
    std::thread reader([&] {
        for (bool last = false; !last; std::this_thread::yield()) {
            last = asked.load(std::memory_order_acquire);
            if (Kr::TranscriptTrigger::stands(*innermost))
                stood = true;
            reads.fetch_add(1, std::memory_order_relaxed);
        }
    });
    for (int round = 0; round < 1000 && !stood; ++round) {
        // Each round waits for a read after the one before, so that the reads fall among the asks.
        const int before = reads.load(std::memory_order_relaxed);
        while (reads.load(std::memory_order_relaxed) == before)
            std::this_thread::yield();
        // Blank, written on its own, then held back by the line between.
        for (int again = 0; again < 10; ++again) {
            line.setIgnoreNestedTrigger(false);
            line.writeTranscriptEntry();
            line.setIgnoreNestedTrigger(true);
            line.writeTranscriptEntry();
        }
    }
    asked.store(true, std::memory_order_release);
    reader.join();
    EXPECT_FALSE(stood);
    run.clear();
    transcript.stopRecording();
    EXPECT_TRUE(transcript.lines().empty());
}

// A line that hands nothing over, blank or asked as its making stops the recording, while another
// thread asks for its mark for the first time, which makes the hand-over there: the mark holds
// nowhere, read on either thread.
TEST_F(TranscriptTest, AMarkFirstAskedForOnAnotherThreadWhileALineHandsNothingOverHoldsNowhere)
{
    const struct {
        const char* name;
        bool stopsTheRecording;
    } roads[] = {
        {"a blank line", false},
        {"a line whose making stops the recording", true},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        for (int round = 0; round < 20; ++round) {
            transcript.startRecording(true);
            Kr::FunctionTranscriptTrigger line([&](std::wstring& entry) {
                if (!road.stopsTheRecording)
                    return;
                entry = L"Test.Line";
                transcript.stopRecording();
            });
            std::shared_ptr<const Kr::ScriptMark> mark;
            std::thread asker([&] { mark = line.handedOverMark(); });
            line.writeTranscriptEntry();
            asker.join();
            EXPECT_FALSE(mark->holds());
            EXPECT_FALSE(line.handedOver());
            transcript.stopRecording();
            EXPECT_TRUE(transcript.lines().empty());
        }
    }
}
// A holder made on one thread and destroyed on another leaves the holders of the thread that made
// it: the triggers made there later are held back by nothing freed.
TEST_F(TranscriptTest, AHolderDestroyedOnAnotherThreadLeavesTheHoldersOfTheThreadThatMadeIt)
{
    const auto madeHereGoneThere = [] {
        auto* moved = new CountingTrigger(L"Commands.Start Moved");
        kept(*moved, true);
        std::thread([moved] { delete moved; }).join();
    };
    const auto madeThereGoneHere = [] {
        CountingTrigger* moved = nullptr;
        std::thread([&moved] { kept(*(moved = new CountingTrigger(L"Commands.Start Moved")), true); }).join();
        delete moved;
    };
    const struct {
        const char* name;
        std::function<void()> moves;
    } roads[] = {
        {"made here, destroyed on another thread", madeHereGoneThere},
        {"made on a thread that ended, destroyed here", madeThereGoneHere},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        transcript.startRecording(true);
        road.moves();
        {
            CountingTrigger after(L"Commands.Start After");
            EXPECT_FALSE(after.isNested());
            kept(after).writeTranscriptEntry();
        }
        transcript.stopRecording();
        EXPECT_EQ(transcript.lines(), std::vector<std::wstring>{L"Commands.Start After"});
    }
}

// A holder that passes on what it kept and is destroyed on another thread, while a holder of that
// thread lives, writes those lines as where none lives there: the holders of that thread hold back
// only the lines made under them, and one that drops its lines, or writes its own, takes nothing of
// a holder that went there.
TEST_F(TranscriptTest, AHolderDestroyedOnAnotherThreadPassesNothingOnToTheHoldersOfThatThread)
{
    for (const bool thereWritesItsLine : {false, true}) {
        SCOPED_TRACE(thereWritesItsLine ? "the holder there writes its line" : "the holder there writes none");
        transcript.startRecording(true);
        auto* moved = new CountingTrigger(L"Test.Moved");
        kept(*moved, true);
        heldLine(L"Test.Before");
        std::thread([moved, thereWritesItsLine] {
            CountingTrigger there(L"Test.There");
            kept(there);
            delete moved;
            if (thereWritesItsLine)
                there.writeTranscriptEntry();
        }).join();
        transcript.stopRecording();
        std::vector<std::wstring> lines{L"Test.Before"};
        if (thereWritesItsLine)
            lines.push_back(L"Test.There");
        EXPECT_EQ(transcript.lines(), lines);
    }
}

// A holder that passes on what it kept with no holder to take it as it goes, its holders having all
// gone on this thread or it going on another, passes nothing on where the line it was made under was
// handed over among the lines kept and stands there, which stands for its work, or where the guard it
// was made under silences it, as a line asked then would be: so too the lines made under it once that
// line was written, and what it kept stands as that line does. It writes them where that line left
// none, or stands nowhere among the lines kept.
TEST_F(TranscriptTest, AHolderPassingOnWhoseHoldersWentPassesNothingOnWhereTheLineItWasMadeUnderStands)
{
    enum class Under { ALineWritten, ALineHeldBackByOneThatLeavesNone, ALineLeftOut, AGuard };
    const struct {
        const char* name;
        Under under;
        bool goesElsewhere;
        bool aNewScriptSinceThatLine;
        std::vector<std::wstring> lines;
        bool whatItKeptStands;
    } roads[] = {
        {"a line written, gone first", Under::ALineWritten, false, false, {L"Test.Further"}, true},
        {"a line written, standing as it goes on another thread",
         Under::ALineWritten,
         true,
         false,
         {L"Test.Further"},
         true},
        {"a line held back by one that leaves none once it went on another thread",
         Under::ALineHeldBackByOneThatLeavesNone,
         true,
         false,
         {},
         false},
        {"a guard, gone first", Under::AGuard, false, false, {}, true},
        {"a guard, standing as it goes on another thread", Under::AGuard, true, false, {}, true},
        {"a line left out, gone first",
         Under::ALineLeftOut,
         false,
         false,
         {L"Test.Pre", L"Test.InBetween", L"Test.Post"},
         true},
        {"a line left out, standing as it goes on another thread",
         Under::ALineLeftOut,
         true,
         false,
         {L"Test.InBetween", L"Test.Post", L"Test.Pre"},
         true},
        {"a line written before a new script began", Under::ALineWritten, false, true, {L"Test.Post"}, false},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        transcript.startRecording(true);
        {
            std::optional<CountingTrigger> outer, further;
            std::optional<Kr::DisableNestedTranscriptTrigger> guard;
            if (road.under == Under::ALineHeldBackByOneThatLeavesNone)
                outer.emplace(L"Test.Outer");
            if (road.under == Under::AGuard)
                guard.emplace();
            else
                kept(further.emplace(L"Test.Further"), true);
            heldLine(L"Test.Pre");
            auto* between = new CountingTrigger(L"Test.Between");
            kept(*between, true);
            std::shared_ptr<const Kr::TranscriptTrigger::HandOver> inBetween;
            {
                CountingTrigger line(L"Test.InBetween");
                kept(line).writeTranscriptEntry();
                inBetween = line.handOverOfItsLine();
            }
            if (road.under == Under::ALineLeftOut)
                leavesNoLine(*further);
            else if (further)
                further->writeTranscriptEntry();
            if (road.aNewScriptSinceThatLine)
                transcript.startRecording(true);
            heldLine(L"Test.Post");
            leavesNoLine(*between);
            if (road.goesElsewhere) {
                std::thread([between] { delete between; }).join();
            } else {
                further.reset();
                guard.reset();
                delete between;
            }
            if (outer)
                leavesNoLine(*outer);
            EXPECT_EQ(Kr::TranscriptTrigger::stands(*inBetween), road.whatItKeptStands);
        }
        transcript.stopRecording();
        EXPECT_EQ(transcript.lines(), road.lines);
    }
}

// A trigger whose line waits among a holder's lines until its work is done, destroyed on another
// thread, has its line kept by that holder, as where it goes on the thread whose holders held it
// back, whatever holders live on the thread it goes on: the holder's own line stands for it, or the
// holder passes it on among its lines or drops it with them. Where that holder has left no line
// since, and drops what it kept, the line is written where nothing holds that holder back.
TEST_F(TranscriptTest, ALineKeptOnceItsWorkIsDoneWhoseTriggerGoesOnAnotherThreadIsKeptByTheHolderItWaitsAmong)
{
    enum class Holder { WritesItsLine, WritesNone, AskedUnrecorded };
    enum class There { Nothing, AHolderThatPassesOn, AHolderThatDrops, AHolderThatWritesItsLine };
    for (const bool itHolds : {true, false})
        for (const bool holderPassesOn : {false, true})
            for (const Holder holderDoes : {Holder::WritesItsLine, Holder::WritesNone, Holder::AskedUnrecorded})
                for (const There there : {There::Nothing, There::AHolderThatPassesOn, There::AHolderThatDrops,
                                          There::AHolderThatWritesItsLine}) {
                    // What holds back a holder that left no line, on the thread that made it, is out
                    // of reach of another: only a thread without holders is staged there.
                    if (holderDoes == Holder::AskedUnrecorded && !holderPassesOn && there != There::Nothing)
                        continue;
                    SCOPED_TRACE(testing::Message()
                                 << (itHolds ? "a holder, " : "holding nothing back, ")
                                 << (holderPassesOn ? "its holder passes on, " : "its holder drops, ") << "its holder "
                                 << static_cast<int>(holderDoes) << ", there " << static_cast<int>(there));
                    transcript.startRecording(true);
                    {
                        CountingTrigger holder(L"Test.Holder");
                        kept(holder, holderPassesOn);
                        heldLine(L"Test.Before");
                        auto* work = new CountingTrigger(L"Test.Work", itHolds);
                        kept(*work).keepItsLineOnceItsWorkIsDone(true);
                        work->writeTranscriptEntry();
                        if (holderDoes == Holder::AskedUnrecorded) {
                            transcript.stopRecording();
                            holder.writeTranscriptEntry();
                            transcript.startRecording(false);
                        }
                        std::thread([work, there] {
                            std::optional<CountingTrigger> holderThere;
                            if (there != There::Nothing)
                                kept(holderThere.emplace(L"Test.There"), there == There::AHolderThatPassesOn);
                            delete work;
                            if (there == There::AHolderThatWritesItsLine)
                                holderThere->writeTranscriptEntry();
                        }).join();
                        if (holderDoes == Holder::WritesItsLine)
                            holder.writeTranscriptEntry();
                    }
                    transcript.stopRecording();
                    std::vector<std::wstring> lines;
                    if (there == There::AHolderThatWritesItsLine)
                        lines.push_back(L"Test.There");
                    if (holderDoes == Holder::WritesItsLine)
                        lines.push_back(L"Test.Holder");
                    else if (holderPassesOn)
                        lines.insert(lines.end(), {L"Test.Before", L"Test.Work"});
                    else if (holderDoes == Holder::AskedUnrecorded)
                        lines.insert(lines.begin(), L"Test.Work");
                    EXPECT_EQ(transcript.lines(), lines);
                }
}

// A trigger that holds nothing back, and so stands among the holders of no thread, passes the lines
// it was given to keep on to the holder that lives as it goes, whose own line stands for them.
TEST_F(TranscriptTest, ATriggerThatHoldsNothingBackPassesTheLinesItKeptOnToItsHolder)
{
    transcript.startRecording(true);
    {
        CountingTrigger holder(L"Test.Holder");
        kept(holder);
        {
            CountingTrigger given(L"Test.Given", false);
            kept(given, true).keepLines({L"Test.Kept"});
        }
        holder.writeTranscriptEntry();
    }
    transcript.stopRecording();
    EXPECT_EQ(transcript.lines(), std::vector<std::wstring>{L"Test.Holder"});
}

// A trigger that holds nothing back, made before the holder it passes the lines it kept on to,
// passes them on after that one's lines as they stand, also after a client's line kept there, and a
// client's place taken among them stands among them there: also where a new script began once that
// one kept its lines, which stand nowhere in it, so that what it passes on stands first.
TEST_F(TranscriptTest, ATriggerThatHoldsNothingBackMadeBeforeItsHolderPassesItsLinesOnAfterThatOnesLines)
{
    const struct {
        const char* name;
        bool aNewScriptSinceTheHolderKeptItsLines;
        std::vector<std::wstring> lines;
    } roads[] = {
        {"in the script the holder kept its lines in",
         false,
         {L"Test.Pre", L"Test.Late", L"Test.Kept", L"Test.AtGiven", L"Test.Post"}},
        {"a new script begun once the holder kept its lines", true, {L"Test.Kept", L"Test.AtGiven", L"Test.Post"}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        transcript.startRecording(true);
        {
            std::optional<CountingTrigger> given, holder, late;
            kept(given.emplace(L"Test.Given", false), true);
            kept(holder.emplace(L"Test.Holder"), true);
            heldLine(L"Test.Pre");
            kept(late.emplace(L"Test.Late", false)).keepItsLineOnceItsWorkIsDone(true);
            late->writeTranscriptEntry();
            late.reset();
            if (road.aNewScriptSinceTheHolderKeptItsLines)
                transcript.startRecording(true);
            given->keepLines({L"Test.Kept"});
            const std::shared_ptr<Kr::TranscriptPlace> atGiven = given->placeAfterHeldLines();
            given.reset();
            heldLine(L"Test.Post");
            holder->keepLinesAt(*atGiven, {L"Test.AtGiven"});
            leavesNoLine(*holder);
            holder.reset();
        }
        transcript.stopRecording();
        EXPECT_EQ(transcript.lines(), road.lines);
    }
}

TEST_F(TranscriptTest, AnEntryWithLineBreaksStaysOneLineThatReadsBackTheSame)
{
    const std::wstring value = L"a\r\nCommands.Start Evil";
    transcript.startRecording();
    write(L"Messages.Dismiss key \"" + value + L"\"");
    write(L"Commands.SetString\nkey " + Kr::Strings::quote(value));
    transcript.stopRecording();

    const auto lines = transcript.lines();
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.find_first_of(L"\r\n"), std::wstring::npos);
        Kr::Tokens tokens;
        ASSERT_TRUE(Kr::Tokenizer::get().parse(line, tokens));
        ASSERT_EQ(tokens.tokens(), 3u);
        EXPECT_EQ(tokens[2]->text(), value);
    }
}

TEST_F(TranscriptTest, AnEntryWithAnOpenQuoteStaysOpenWhenItsControlCharactersAreEscaped)
{
    // A line that failed on its open quote is recorded so that its replay fails on it too.
    transcript.startRecording();
    write(L"Commands.Start \"a\tb\nc");
    transcript.stopRecording();

    const auto lines = transcript.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(std::find_if(lines[0].begin(), lines[0].end(), Kr::TextSyntax::needsEscape), lines[0].end());
    EXPECT_EQ(lines[0].rfind(L"Commands.Start \"a", 0), 0u) << Kr::toUtf8(lines[0]);
    Kr::Tokens tokens;
    EXPECT_FALSE(Kr::Tokenizer::get().parse(lines[0], tokens)) << Kr::toUtf8(lines[0]);
}

TEST_F(TranscriptTest, ReplayRunsEachLineUntilTheFirstFailure)
{
    std::vector<std::wstring> ran;
    Kr::FunctionTextCommand step(L"Test", L"Step", L"", [&ran](const Kr::TextCommandParameters& p) {
        ran.push_back(p.parameter(0));
        return p.hasFlag(L"fail") ? Kr::TextCommandResult(3, L"refused") : Kr::TextCommandResult();
    });
    Observer observer;

    const auto status = transcript.replayScript(L"Test.Step one\r\n\n# comment\n  Test.Step \"two words\"\n"
                                                L"Test.Step three /fail\nTest.Step four\n");
    EXPECT_EQ(ran, (std::vector<std::wstring>{L"one", L"two words", L"three"}));
    EXPECT_TRUE(status.isError());
    EXPECT_EQ(status.exitCode(), 3);
    EXPECT_EQ(status.toString(), L"Line 5: refused");
    EXPECT_FALSE(transcript.replaying());
    EXPECT_EQ(transcript.activeScriptDebugInfo(), nullptr);
    EXPECT_EQ(observer.heard.front(), L"begin replay at 0");
    EXPECT_EQ(observer.heard.back(), L"end replay 3");
    EXPECT_EQ(observer.heard.size(), 8u);

    ran.clear();
    EXPECT_TRUE(transcript.replayScript(std::vector<std::wstring>{L"Test.Step a", L"Test.Step b"}, 2).isOk());
    EXPECT_EQ(ran, std::vector<std::wstring>{L"b"});
}

TEST_F(TranscriptTest, ObserversHearRecordingAndMayLeaveDuringANotification)
{
    Observer steady;
    auto* leaving = new Observer;
    leaving->selfDestructOnCommand = &leaving;
    Kr::FunctionTextCommand noop(L"Test", L"Noop", L"",
                                 [](const Kr::TextCommandParameters&) { return Kr::TextCommandResult(); });

    transcript.startRecording();
    transcript.stopRecording();
    EXPECT_TRUE(transcript.replayScript(L"Test.Noop\nTest.Noop").isOk());
    EXPECT_EQ(leaving, nullptr);

    const Observer copy = steady;
    transcript.startRecording();
    transcript.stopRecording();
    EXPECT_EQ(steady.heard, (std::vector<std::wstring>{L"begin record", L"end record", L"begin replay at 0",
                                                       L"run Test.Noop", L"ran 0", L"run Test.Noop", L"ran 0",
                                                       L"end replay 0", L"begin record", L"end record"}));
    EXPECT_EQ(copy.heard.size(), steady.heard.size());
}

// An observer that throws as it is told keeps none of the others from hearing: the first throw
// passes on once all heard, and the recording begun or ended stands so.
TEST_F(TranscriptTest, AnObserverThatThrowsKeepsNoneOfTheOthersFromHearing)
{
    class Throws final : public Kr::IReplayObserver {
    public:
        explicit Throws(std::string what)
            : m_what(std::move(what))
        {
        }

    protected:
        void onBeginRecordScript() override { throw std::runtime_error(m_what + " begin"); }
        void onEndRecordScript() override { throw std::runtime_error(m_what + " end"); }

    private:
        std::string m_what;
    };
    Observer before;
    const Throws first("first");
    const Throws second("second");
    Observer after;
    const auto throwsFirst = [](const std::function<void()>& call, const char* what) {
        try {
            call();
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error& thrown) {
            EXPECT_STREQ(thrown.what(), what);
        }
    };
    throwsFirst([this] { transcript.startRecording(); }, "first begin");
    EXPECT_TRUE(transcript.recording());
    throwsFirst([this] { transcript.stopRecording(); }, "first end");
    EXPECT_FALSE(transcript.recording());
    const std::vector<std::wstring> heard{L"begin record", L"end record"};
    EXPECT_EQ(before.heard, heard);
    EXPECT_EQ(after.heard, heard);
}

// An observer told of a notification may make others leave, and others come, also in the place of
// one that left, as a client's member made again is: those that left hear nothing more, and those
// that came hear nothing of the notification under way, only of the next one.
TEST_F(TranscriptTest, AnObserverThatComesDuringANotificationHearsOnlyTheNextOne)
{
    class Replaces final : public Kr::IReplayObserver {
    public:
        std::optional<Observer> inItsPlace;
        std::unique_ptr<Observer> gone;
        std::unique_ptr<Observer> elsewhere;

    protected:
        void onBeginRecordScript() override
        {
            if (elsewhere)
                return;
            gone.reset();
            inItsPlace.reset();
            inItsPlace.emplace();
            elsewhere = std::make_unique<Observer>();
        }
    } replaces;
    replaces.gone = std::make_unique<Observer>();
    replaces.inItsPlace.emplace();
    const Observer* const leaving = &*replaces.inItsPlace;
    Observer after;

    transcript.startRecording();
    ASSERT_EQ(&*replaces.inItsPlace, leaving) << "made again in the place of the one that left";
    EXPECT_TRUE(replaces.inItsPlace->heard.empty());
    EXPECT_TRUE(replaces.elsewhere->heard.empty());
    transcript.stopRecording();
    const std::vector<std::wstring> next{L"end record"};
    EXPECT_EQ(replaces.inItsPlace->heard, next);
    EXPECT_EQ(replaces.elsewhere->heard, next);
    EXPECT_EQ(after.heard, (std::vector<std::wstring>{L"begin record", L"end record"}));
}
