#include "Support/HostFixture.h"

#include "HostProgram.h"
#include "Samples/SampleCommands.h"

#include "CommandFramework/Commands/CommandContext.h"
#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "CommandFramework/InteractiveCommand.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/TranscriptCommandInputTrigger.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Notifications/Message.h"
#include "Notifications/MessageManager.h"
#include "Sessions/AssetSession.h"
#include "Sessions/SessionMgr.h"
#include "datamodel/EntityDM.h"
#include "datamodel/EntityManager.h"

#include "Foundation/AddIns/AddIn.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Task.h"
#include "Foundation/Tasks/Tasks.h"
#include "Model/Documents/DocumentEvents.h"
#include "Model/Documents/Entity.h"
#include "Replication/DataCatalog.h"

#include <QPointer>

#include "Foundation/Text/Console.h"
#include "Foundation/Text/TextCommand.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Foundation/Text/TextCommandsContext.h"
#include "Foundation/Text/Transcript.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>

using KvTest::CommandEnds;
using KvTest::HostTest;
using KvTest::TestCommandDefinition;

namespace {

const std::wstring kAddHole = L"Commands.Start AddHoleCommand Name string::Vent Diameter double::4";

/// The context a toolbar button gives the sample command.
Kv::CommandContext addHoleContext(const std::wstring& name, double diameter)
{
    Kv::CommandContext context = Kv::CommandContext::activeContext(Kv::CommandContext::eSpawned);
    context.addArgument(Kr::UniqueString::find("Name", true), name, nullptr);
    context.addArgument(Kr::UniqueString::find("Diameter", true), diameter);
    return context;
}

Kv::CommandDefinition* definition(const std::wstring& id)
{
    return Kv::CommandDefinitionMgr::get()->findCommandDefinitionById(id);
}

/// Closes DESIGN and opens a fresh sample design in its place: each recording of a table starts on
/// a design of its own, as its replay does.
void aDesignOfItsOwn(KvHost::Host& host, Kr::Document*& design)
{
    ASSERT_TRUE(host.closeDocument(design));
    design = host.openSampleDesign();
}

/// Runs EACH for every road of ROADS under the road's name, each after the first on a design of its
/// own in place of DESIGN, and stops at the first fatal failure.
template <class Roads, class Each>
void eachOnADesignOfItsOwn(KvHost::Host& host, Kr::Document*& design, const Roads& roads, const Each& each)
{
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        if (&road != std::begin(roads)) {
            ASSERT_NO_FATAL_FAILURE(aDesignOfItsOwn(host, design));
        }
        each(road);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

/// Records the hole "Before", what ACT does and, where asked, the hole "After", and drains; the
/// lines recorded come back in LINES.
void record(KvHost::Host& host, const std::function<void()>& act, bool holeAfter, std::vector<std::wstring>& lines)
{
    auto& transcript = Kr::TranscriptMgr::get();
    transcript.startRecording(true);
    ASSERT_TRUE(definition(L"AddHoleCommand")->executeCommand(addHoleContext(L"Before", 2.5)).isOk());
    act();
    if (holeAfter) {
        ASSERT_TRUE(definition(L"AddHoleCommand")->executeCommand(addHoleContext(L"After", 3.5)).isOk());
    }
    host.drain();
    transcript.stopRecording();
    lines = transcript.lines();
}

/// Replays LINES on a fresh design that takes the place of DESIGN, once PREPARE has had it, and
/// drains; the replay's answer comes back in REPLAYED.
void replayOnAFreshDesign(KvHost::Host& host, Kr::Document*& design, const std::vector<std::wstring>& lines,
                          Kr::Status& replayed, const std::function<void(Kr::Document*)>& prepare = {})
{
    ASSERT_NO_FATAL_FAILURE(aDesignOfItsOwn(host, design));
    if (prepare)
        prepare(design);
    replayed = Kr::TranscriptMgr::get().replayScript(lines);
    host.drain();
}

/// A site that hears every command's events from its making to its end; the listeners of these
/// tests state only what they do.
class ListeningSite : public Kv::CommandEventSite {
public:
    ListeningSite() { Kv::CommandEventSource::get().subscribe(this, true); }
    ~ListeningSite() override { Kv::CommandEventSource::get().unsubscribe(this); }
    ListeningSite(const ListeningSite&) = delete;
    ListeningSite& operator=(const ListeningSite&) = delete;
};

} // namespace

TEST_F(HostTest, TheSampleCommandAddsOneUndoableHoleAndRefusesBadArgumentsWithoutATrace)
{
    const Kr::DesignSnapshot before = design()->snapshot();
    const struct {
        const wchar_t* line;
        const wchar_t* message;
    } refused[] = {
        {L"Commands.Start AddHoleCommand Diameter double::4", L"A hole needs a name"},
        {L"Commands.Start AddHoleCommand Name string::Vent Diameter double::0", L"A hole needs a diameter above 0"},
        {L"Commands.Start AddHoleCommand Name string::Vent Diameter string::wide", L"A hole needs a diameter above 0"},
    };
    for (const auto& line : refused) {
        const Kr::TextCommandResult result = host().run(line.line);
        EXPECT_FALSE(result.succeeded()) << Kr::toUtf8(line.line);
        EXPECT_NE(result.message().find(line.message), std::wstring::npos) << Kr::toUtf8(result.message());
        EXPECT_EQ(design()->snapshot(), before) << Kr::toUtf8(line.line);
    }

    run(kAddHole);
    EXPECT_NE(host().describe(design()).find(L"Hole:2 parent 1 diameter=4 name=\"Vent\""), std::wstring::npos)
        << Kr::toUtf8(host().describe(design()));
    EXPECT_TRUE(design()->transactionMgr()->undo());
    EXPECT_EQ(design()->snapshot(), before);
    EXPECT_NE(host().describe(design()).find(L"Add hole (undone)"), std::wstring::npos);
}

TEST_F(HostTest, TheListingCannotBeForgedByANameAndShowsEachDiameterExactly)
{
    const std::wstring forged = L"Vent\n  Design/Plate:7 parent 0 name=\"Fake\" thickness=99";
    ASSERT_TRUE(definition(L"AddHoleCommand")->executeCommand(addHoleContext(forged, 1.0000004)).isOk());
    host().drain();

    const std::wstring listing = host().describe(design());
    EXPECT_NE(
        listing.find(L"\n  Design/Plate:1/Hole:2 parent 1 diameter=1.0000004 name=\"Vent\\u{A}  Design/Plate:7 parent "
                     L"0 name=\\\"Fake\\\" thickness=99\"\nUndo:\n"),
        std::wstring::npos)
        << Kr::toUtf8(listing);
}

TEST_F(HostTest, TheUtf8ListingIsTheListingLineForLineInPiecesOfWholeLines)
{
    // Long names with letters beyond ASCII: the listing runs to more than one piece.
    std::wstring name;
    for (int i = 0; i < 300; ++i)
        name += L"L\u00fcftung \u2713 ";
    for (int i = 0; i < 25; ++i) {
        ASSERT_TRUE(
            definition(L"AddHoleCommand")->executeCommand(addHoleContext(name + std::to_wstring(i), 1 + i)).isOk());
        host().drain();
    }
    ASSERT_TRUE(design()->transactionMgr()->undo());

    std::vector<std::string> pieces;
    KvHost::Host::describeUtf8(design(), [&pieces](std::string_view piece) { pieces.emplace_back(piece); });
    EXPECT_GT(pieces.size(), 1u);
    std::string joined;
    for (const std::string& piece : pieces) {
        EXPECT_EQ(piece.back(), '\n');
        joined += piece;
    }
    EXPECT_EQ(joined, Kr::toUtf8(host().describe(design())));

    // Through the console to a writer, each piece gives the lines that the wide listing gives.
    std::vector<std::wstring> lines;
    KvHost::Host::describe(design(), [&lines](std::wstring_view line) { lines.emplace_back(line); });
    ASSERT_EQ(lines.back(), L"  Add hole (undone)");
    Kr::ConsoleCapture console;
    for (const std::string& piece : pieces)
        Kr::Console::writeUtf8Lines(piece);
    EXPECT_EQ(console.lines(), lines);
}

TEST_F(HostTest, CommitAndCancelEndTheRunningCommandAndTheSelectCommandTakesOver)
{
    CommandEnds ends;

    run(L"Commands.Start HeldCommand");
    ASSERT_NE(activeCommand(), nullptr);
    EXPECT_EQ(activeCommand()->commandDefinition(), held());
    run(L"Commands.Start CommitCommand");
    // They stand for the dialog's buttons, and the select command for idle: "repeat" offers the
    // command they ended.
    EXPECT_EQ(host().commandManager()->lastCommandDef(), held());
    run(L"Commands.Start HeldCommand");
    run(L"Commands.Start CancelCommand");
    EXPECT_EQ(host().commandManager()->lastCommandDef(), held());

    ASSERT_NE(activeCommand(), nullptr);
    EXPECT_EQ(activeCommand()->commandDefinition()->id(), L"SelectCommand");
    const std::vector<std::wstring> endsOfHeld = [&] {
        std::vector<std::wstring> out;
        std::copy_if(ends.ends.begin(), ends.ends.end(), std::back_inserter(out),
                     [](const std::wstring& end) { return end.starts_with(L"HeldCommand:"); });
        return out;
    }();
    EXPECT_EQ(endsOfHeld, (std::vector<std::wstring>{L"HeldCommand:Completed", L"HeldCommand:Cancelled"}));
    // The host's commands leave alerts and the design alone.
    for (const wchar_t* id : {L"CommitCommand", L"CancelCommand", L"SelectCommand"})
        EXPECT_TRUE(definition(id)->readonly()) << Kr::toUtf8(id);
}

TEST_F(HostTest, ADocumentClosedUnderARunningCommandEndsTheCommandWithItsSession)
{
    CommandEnds ends;
    Kr::Document* other = host().openDocument(L"Other");
    ASSERT_TRUE(host().setCurrent(design()));
    run(L"Commands.Start HeldCommand");
    Kv::AssetSession* session = host().activeSession();
    ASSERT_NE(activeCommand(), nullptr);
    ASSERT_EQ(activeCommand()->commandDefinition(), held());

    EXPECT_TRUE(host().closeDocument(design()));

    EXPECT_NE(std::find(ends.ends.begin(), ends.ends.end(), L"HeldCommand:Session Ended"), ends.ends.end());
    EXPECT_FALSE(Kv::SessionMgr::assetSessionExists(session));
    EXPECT_EQ(Kr::TextCommandsContext::get().currentObject(Kr::UniqueString::find("document"), 0), other);
    // The host goes on in the document that is left.
    ASSERT_NE(host().activeSession(), nullptr);
    EXPECT_EQ(host().activeSession()->asset()->document(), other);
    run(L"Commands.Start HeldCommand");
    EXPECT_EQ(activeCommand()->commandDefinition(), held());
}

TEST_F(HostTest, ACommandRunFromTheUserInterfaceIsRecordedOnceAndReplaysToTheSameDesign)
{
    auto& transcript = Kr::TranscriptMgr::get();
    transcript.startRecording(true);
    ASSERT_TRUE(definition(L"AddHoleCommand")->executeCommand(addHoleContext(L"Vent \"A\"", 2.5)).isOk());
    host().drain();
    transcript.stopRecording();
    const std::vector<std::wstring> lines = transcript.lines();
    const Kr::DesignSnapshot recorded = design()->snapshot();

    ASSERT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::wstring& line) { return line.starts_with(L"Commands.Start AddHoleCommand"); }),
        1)
        << Kr::toUtf8(transcript.script());
    ASSERT_TRUE(host().closeDocument(design()));
    Kr::Document* fresh = host().openSampleDesign();
    EXPECT_NE(fresh->snapshot(), recorded);

    EXPECT_TRUE(transcript.replayScript(lines).isOk());
    host().drain();
    EXPECT_EQ(fresh->snapshot(), recorded) << fresh->snapshot().toString() << "\n" << recorded.toString();
}

namespace {

/// Where a command's begin throws, once armed.
enum class BeginThrowsOutOf { ThePreBeginHook, TheBeginHook, ThePostBeginHook, ItsBeginNotice };

/// A plain command that throws, once armed, out of one step of its begin, and counts its begins.
class ThrowsAsItBegins final : public Kv::CommandBase {
public:
    ThrowsAsItBegins(Kv::CommandDefinition* definition, const Kv::CommandContext* context,
                     const BeginThrowsOutOf& place, const bool& armed)
        : Kv::CommandBase(definition, context)
        , m_place(place)
        , m_armed(armed)
    {
    }

    void reach(BeginThrowsOutOf place) const
    {
        if (m_armed && m_place == place)
            throw std::runtime_error("the begin failed");
    }

private:
    ECommandType commandType() const override { return eOrdinary; }
    void onPreBegin() override { reach(BeginThrowsOutOf::ThePreBeginHook); }
    void onBegin() override { reach(BeginThrowsOutOf::TheBeginHook); }
    void onPostBegin() override { reach(BeginThrowsOutOf::ThePostBeginHook); }

    const BeginThrowsOutOf& m_place;
    const bool& m_armed;
};

/// The commands of a definition that throw, once armed, out of that place of their begin.
TestCommandDefinition::Factory throwingAsTheyBegin(const BeginThrowsOutOf& place, const bool& armed)
{
    return [&place, &armed](Kv::CommandDefinition* definition, Kv::CommandContext* context) {
        return new ThrowsAsItBegins(definition, context, place, armed);
    };
}

/// Counts the begins of that definition's commands, and has a begun one throw out of the notice
/// where it asks.
class BeginsOf final : public ListeningSite {
public:
    explicit BeginsOf(const Kv::CommandDefinition* definition)
        : m_definition(definition)
    {
    }

    int begun = 0;

private:
    void commandBegin(Kv::CommandBeginEvent* event) override
    {
        const auto* command = dynamic_cast<const ThrowsAsItBegins*>(event->command());
        if (!command || command->commandDefinition() != m_definition)
            return;
        ++begun;
        command->reach(BeginThrowsOutOf::ItsBeginNotice);
    }

    const Kv::CommandDefinition* m_definition;
};

} // namespace

// A command whose begin throws before it has begun never ran for the user: the recording holds no
// line of it, and a replay, where it would begin, goes as the user's session went. One that had
// begun when its begin notice threw keeps its line, begun once in each.
TEST_F(HostTest, ACommandWhoseBeginThrowsIsRecordedOnlyWhereItHadBegun)
{
    const struct {
        const char* name;
        BeginThrowsOutOf place;
        bool began;
    } roads[] = {
        {"the hook before its begin", BeginThrowsOutOf::ThePreBeginHook, false},
        {"its begin's own hook", BeginThrowsOutOf::TheBeginHook, false},
        {"the hook after its begin", BeginThrowsOutOf::ThePostBeginHook, false},
        {"its begin notice, begun", BeginThrowsOutOf::ItsBeginNotice, true},
    };
    BeginThrowsOutOf place = BeginThrowsOutOf::TheBeginHook;
    bool armed = false;
    TestCommandDefinition failing(L"FailingCommand", throwingAsTheyBegin(place, armed));
    BeginsOf begins(&failing);
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* current = design();
    eachOnADesignOfItsOwn(host(), current, roads, [&](const auto& road) {
        place = road.place;
        begins.begun = 0;
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                armed = true;
                EXPECT_THROW(failing.executeCommand(Kv::CommandContext::activeContext(Kv::CommandContext::eSpawned)),
                             std::runtime_error);
                armed = false;
            },
            true, lines));
        const Kr::DesignSnapshot recorded = current->snapshot();
        EXPECT_EQ(begins.begun, road.began ? 1 : 0);
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(),
                          [](const std::wstring& line) { return line.starts_with(L"Commands.Start FailingCommand"); }),
            road.began ? 1 : 0)
            << Kr::toUtf8(transcript.script());

        begins.begun = 0;
        Kr::Status replayed;
        ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), current, lines, replayed));
        EXPECT_TRUE(replayed.isOk()) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(begins.begun, road.began ? 1 : 0) << "begun in the replay as for the user";
        EXPECT_EQ(current->snapshot().toString(), recorded.toString());
    });
}

namespace {

/// While it lives, the text line "Test.MakeTheInnerHole" adds the sample's hole "Inner".
struct MakesTheInnerHole {
    const Kr::FunctionTextCommand command{
        L"Test", L"MakeTheInnerHole", L"Add the hole Inner", [](const Kr::TextCommandParameters&) {
            EXPECT_TRUE(definition(L"AddHoleCommand")->executeCommand(addHoleContext(L"Inner", 1.5)).isOk());
            return Kr::TextCommandResult();
        }};
};

/// Where a listener of a command's begin does its work.
enum class ListensTo { ThePreBeginEvent, TheBeginningNotice };

/// Runs the sample's hole "Inner" from the begin of that definition's commands, once per begin,
/// while armed: from the pre-begin event, or from the beginning notice of the manager it is given.
class RunsAHoleAsItBegins final : public ListeningSite {
public:
    RunsAHoleAsItBegins(const Kv::CommandDefinition* of, ListensTo place)
        : m_of(of)
        , m_place(place)
    {
    }
    ~RunsAHoleAsItBegins() override { listenTo(nullptr); }

    bool armed = true;
    int ran = 0;
    /// Set, the hole is made by that recorded text line, run on the host, instead.
    const wchar_t* byALine = nullptr;
    KvHost::Host* host = nullptr;
    /// Set, the recording stops once the hole was made, before the begin goes on.
    bool stopsTheRecording = false;
    /// Set, runs once the hole was made, before the begin goes on.
    std::function<void()> then;

    /// The manager whose beginning notice it hears, none for null.
    void listenTo(Kv::CommandMgr* manager)
    {
        if (m_manager)
            m_manager->commandBeginningNotification()->unsubscribe(this);
        m_manager = manager;
        if (m_manager && m_place == ListensTo::TheBeginningNotice)
            m_manager->commandBeginningNotification()->subscribe(this, [this](Kv::CommandBase* command) {
                if (command->commandDefinition() == m_of)
                    runHole();
            });
    }

private:
    void commandPreBegin(Kv::CommandPreBeginEvent* event) override
    {
        if (m_place == ListensTo::ThePreBeginEvent && event->command()->commandDefinition() == m_of)
            runHole();
    }
    void runHole()
    {
        if (!armed)
            return;
        ++ran;
        if (byALine) {
            EXPECT_TRUE(KvHost::runLine(*host, byALine).succeeded());
        } else {
            EXPECT_TRUE(definition(L"AddHoleCommand")->executeCommand(addHoleContext(L"Inner", 1.5)).isOk());
        }
        if (stopsTheRecording)
            Kr::TranscriptMgr::get().stopRecording();
        if (then)
            then();
    }

    const Kv::CommandDefinition* m_of;
    ListensTo m_place;
    Kv::CommandMgr* m_manager = nullptr;
};

Kv::CommandMgr* managerOf(Kr::Document* document)
{
    return Kv::SessionMgr::assetSession(document->activeAsset())->commandManager();
}

/// The context of a command spawned in that design.
Kv::CommandContext spawnedIn(Kr::Document* design)
{
    Kv::CommandContext context = Kv::CommandContext::activeContext(Kv::CommandContext::eSpawned);
    context.assetSession(Kv::SessionMgr::assetSession(design->activeAsset()));
    return context;
}

/// Subscribes under KEY to the beginning of the commands of OF that MANAGER makes: RUNS runs then,
/// and the manager is suspended, which defers that begin to the resumption. Where ASKED is given,
/// only once until the test clears it, once per recording or replay.
void defersTheBeginOf(Kv::CommandMgr* manager, const int* key, const Kv::CommandDefinition& of,
                      std::function<void()> runs, bool* asked = nullptr)
{
    manager->commandBeginningNotification()->subscribe(
        key, [manager, &of, runs = std::move(runs), asked](Kv::CommandBase* command) {
            if (command->commandDefinition() != &of || (asked && std::exchange(*asked, true)))
                return;
            runs();
            manager->suspend();
        });
}

/// How many of the lines hold the text.
std::ptrdiff_t linesWith(const std::vector<std::wstring>& lines, std::wstring_view text)
{
    return std::count_if(lines.begin(), lines.end(),
                         [text](const std::wstring& line) { return line.find(text) != std::wstring::npos; });
}

/// Where the first of the lines that hold the text stands; past the last line where none does.
std::ptrdiff_t lineWith(const std::vector<std::wstring>& lines, std::wstring_view text)
{
    return std::find_if(lines.begin(), lines.end(),
                        [text](const std::wstring& line) { return line.find(text) != std::wstring::npos; })
         - lines.begin();
}

} // namespace

// A listener of a command's begin runs a hole, which the user sees in the design, directly or by a
// recorded text line that makes it, and then the command's own begin throws before it has begun:
// the command has no line, but the hole's, or the text line's, stands in its place, so that the
// replay reaches the user's design without beginning the command, also where the listener stopped
// the recording once the hole was made, as the recording goes on with the same script. Where the
// begin goes on, the command's line stands for the hole, which its listener runs again.
TEST_F(HostTest, WorkThatAListenerOfABeginRanBeforeTheBeginThrewIsRecordedAndReplayed)
{
    const struct {
        const char* name;
        ListensTo place;
        bool throws;
        bool byALine = false;
        // The recording stops as the listener returns, and starts again with the same script once
        // the begin went.
        bool stopped = false;
    } roads[] = {
        {"from the pre-begin event, the begin throws", ListensTo::ThePreBeginEvent, true},
        {"from the beginning notice, the begin throws", ListensTo::TheBeginningNotice, true},
        {"from the pre-begin event, the begin goes on", ListensTo::ThePreBeginEvent, false},
        {"from the beginning notice, the begin goes on", ListensTo::TheBeginningNotice, false},
        {"from the pre-begin event by a text line, the begin throws", ListensTo::ThePreBeginEvent, true, true},
        {"from the beginning notice by a text line, the begin throws", ListensTo::TheBeginningNotice, true, true},
        {"from the pre-begin event by a text line, the begin throws while the recording is stopped",
         ListensTo::ThePreBeginEvent, true, true, true},
        {"from the pre-begin event by a text line, the begin goes on", ListensTo::ThePreBeginEvent, false, true},
    };
    const BeginThrowsOutOf place = BeginThrowsOutOf::TheBeginHook;
    bool armed = false;
    TestCommandDefinition failing(L"FailingCommand", throwingAsTheyBegin(place, armed));
    const MakesTheInnerHole makes;
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* current = design();
    eachOnADesignOfItsOwn(host(), current, roads, [&](const auto& road) {
        RunsAHoleAsItBegins listener(&failing, road.place);
        listener.listenTo(managerOf(current));
        listener.host = &host();
        listener.byALine = road.byALine ? L"Test.MakeTheInnerHole" : nullptr;
        listener.stopsTheRecording = road.stopped;
        armed = road.throws;
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                try {
                    failing.executeCommand(Kv::CommandContext::activeContext(Kv::CommandContext::eSpawned));
                } catch (const std::runtime_error&) {
                }
                if (road.stopped) {
                    EXPECT_FALSE(transcript.recording()) << "the listener stopped the recording";
                    transcript.startRecording(false);
                }
            },
            true, lines));
        listener.stopsTheRecording = false;
        const Kr::DesignSnapshot recorded = current->snapshot();
        EXPECT_EQ(listener.ran, 1);
        EXPECT_EQ(linesWith(lines, L"Commands.Start FailingCommand"), road.throws ? 0 : 1)
            << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, L"string::Inner"), road.throws && !road.byALine ? 1 : 0)
            << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, L"Test.MakeTheInnerHole"), road.throws && road.byALine ? 1 : 0)
            << Kr::toUtf8(transcript.script());

        listener.listenTo(nullptr);
        listener.ran = 0;
        Kr::Status replayed;
        ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(
            host(), current, lines, replayed, [&](Kr::Document* fresh) { listener.listenTo(managerOf(fresh)); }));
        EXPECT_TRUE(replayed.isOk()) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(listener.ran, road.throws ? 0 : 1) << "the hole is run by its line or by the command's";
        EXPECT_EQ(current->snapshot().toString(), recorded.toString()) << "the replay reaches the design the user saw";
        armed = false;
    });
}

// A client writes a line whose replay makes the hole "Inner", and then runs a command under it, or
// under a guard, whose begin throws before it has begun; a listener of that begin makes the hole and
// ends the client's line or guard as it goes. The command has no line, and the hole made under it is
// the client's line's work, or silenced, as where the client's line or guard outlives the command:
// the recording holds the client's line alone, and the replay makes the hole once, as the user did.
TEST_F(HostTest, WorkUnderABeginThatThrewStandsAsTheClientsLineItWasMadeUnderOnceThatLineWent)
{
    enum class Under { AClientsLine, AClientsGuard };
    const struct {
        const char* name;
        Under under;
        bool endedByTheListener;
    } roads[] = {
        {"a client's line that the listener ends", Under::AClientsLine, true},
        {"a client's guard that the listener ends", Under::AClientsGuard, true},
        {"a client's line that outlives the command", Under::AClientsLine, false},
    };
    const BeginThrowsOutOf place = BeginThrowsOutOf::TheBeginHook;
    bool armed = false;
    TestCommandDefinition failing(L"FailingCommand", throwingAsTheyBegin(place, armed));
    const MakesTheInnerHole makes;
    const auto itsLine = [](std::wstring& line) { line = L"Test.MakeTheInnerHole"; };
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* current = design();
    eachOnADesignOfItsOwn(host(), current, roads, [&](const auto& road) {
        RunsAHoleAsItBegins listener(&failing, ListensTo::ThePreBeginEvent);
        std::optional<Kr::FunctionTranscriptTrigger> clientsLine;
        std::optional<Kr::DisableNestedTranscriptTrigger> clientsGuard;
        if (road.endedByTheListener)
            listener.then = [&] {
                clientsLine.reset();
                clientsGuard.reset();
            };
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                if (road.under == Under::AClientsLine) {
                    clientsLine.emplace(itsLine);
                    clientsLine->writeTranscriptEntry();
                } else {
                    Kr::FunctionTranscriptTrigger::write(itsLine);
                    clientsGuard.emplace();
                }
                armed = true;
                EXPECT_THROW(failing.executeCommand(Kv::CommandContext::activeContext(Kv::CommandContext::eSpawned)),
                             std::runtime_error);
                armed = false;
                EXPECT_EQ(clientsLine || clientsGuard, !road.endedByTheListener);
                clientsLine.reset();
                clientsGuard.reset();
            },
            true, lines));
        const Kr::DesignSnapshot recorded = current->snapshot();
        EXPECT_EQ(listener.ran, 1);
        EXPECT_EQ(linesWith(lines, L"Test.MakeTheInnerHole"), 1) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, L"string::Inner"), 0) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, L"Commands.Start FailingCommand"), 0) << Kr::toUtf8(transcript.script());

        listener.armed = false;
        Kr::Status replayed;
        ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), current, lines, replayed));
        EXPECT_TRUE(replayed.isOk()) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(current->snapshot().toString(), recorded.toString()) << "the replay makes the hole once";
    });
}

namespace {

/// Counts the begins of that definition's commands.
class BegunOf final : public ListeningSite {
public:
    explicit BegunOf(const Kv::CommandDefinition* of)
        : m_of(of)
    {
    }

    int begun = 0;

private:
    void commandBegin(Kv::CommandBeginEvent* event) override
    {
        if (event->command()->commandDefinition() == m_of)
            ++begun;
    }

    const Kv::CommandDefinition* m_of;
};

/// A command that stays on the stack once it has begun, and whose begin throws while armed.
class HeldUnlessItThrows final : public Kv::CommandBase {
public:
    HeldUnlessItThrows(Kv::CommandDefinition* definition, const Kv::CommandContext* context, const bool& armed)
        : Kv::CommandBase(definition, context)
        , m_armed(armed)
    {
        commandCategory(eInteractiveCategory);
    }

private:
    ECommandType commandType() const override { return eOrdinary; }
    void onBegin() override
    {
        if (m_armed)
            throw std::runtime_error("the begin failed");
    }

    const bool& m_armed;
};

/// A factory of commands that stay on the stack once they have begun, whose begin throws while armed.
TestCommandDefinition::Factory heldUnlessItThrows(const bool& armed)
{
    return [&armed](Kv::CommandDefinition* definition, Kv::CommandContext* context) {
        return new HeldUnlessItThrows(definition, context, armed);
    };
}

/// Runs the command of a definition from the pre-begin event of another definition's commands, once
/// per begin: in the active design, or in the one it is given.
class RunsACommandAsItBegins final : public ListeningSite {
public:
    RunsACommandAsItBegins(const Kv::CommandDefinition* of, Kv::CommandDefinition* runs,
                           Kv::CommandContext::ECommandExecutionBehavior behavior, Kr::Document* design = nullptr)
        : m_of(of)
        , m_runs(runs)
        , m_behavior(behavior)
        , m_session(design ? Kv::SessionMgr::assetSession(design->activeAsset()) : nullptr)
    {
    }

    int ran = 0;
    /// Set, a throw out of the run goes no further than the listener.
    bool catches = false;
    /// Set, the recording stops once the run returned, before the begin goes on.
    bool stopsTheRecording = false;
    /// Set, the run is made under a guard, which silences its line.
    bool underAGuard = false;

private:
    void commandPreBegin(Kv::CommandPreBeginEvent* event) override
    {
        if (event->command()->commandDefinition() != m_of)
            return;
        ++ran;
        Kv::CommandContext context = Kv::CommandContext::activeContext(Kv::CommandContext::eSpawned);
        if (m_behavior != Kv::CommandContext::eNoExecutionBehavior)
            context.executionBehavior(m_behavior);
        if (m_session)
            context.assetSession(m_session);
        try {
            std::optional<Kr::DisableNestedTranscriptTrigger> guard;
            if (underAGuard)
                guard.emplace();
            (void)m_runs->executeCommand(context);
        } catch (const std::runtime_error&) {
            if (!catches)
                throw;
        }
        if (stopsTheRecording)
            Kr::TranscriptMgr::get().stopRecording();
    }

    const Kv::CommandDefinition* m_of;
    Kv::CommandDefinition* m_runs;
    Kv::CommandContext::ECommandExecutionBehavior m_behavior;
    Kv::AssetSession* m_session;
};

/// From the pre-begin event of a definition's commands, once per begin: runs the sample's hole
/// "Inner", runs the command of another definition in the design it is given, then resumes that
/// design's command manager, directly or by the recorded text line "Test.Resume".
class RunsAndResumesAsItBegins final : public ListeningSite {
public:
    RunsAndResumesAsItBegins(const Kv::CommandDefinition* of, Kv::CommandDefinition* runs, Kr::Document* design,
                             KvHost::Host& host, const bool& byALine)
        : m_of(of)
        , m_runs(runs)
        , m_design(design)
        , m_host(host)
        , m_byALine(byALine)
    {
    }

    int ran = 0;
    /// Set, the recording stops once the design was resumed, before the begin goes on.
    bool stopsTheRecording = false;

private:
    void commandPreBegin(Kv::CommandPreBeginEvent* event) override
    {
        if (event->command()->commandDefinition() != m_of)
            return;
        ++ran;
        EXPECT_TRUE(definition(L"AddHoleCommand")->executeCommand(addHoleContext(L"Inner", 1.5)).isOk());
        const Kv::CommandContext context = spawnedIn(m_design);
        (void)m_runs->executeCommand(context);
        if (m_byALine)
            EXPECT_TRUE(m_host.run(L"Test.Resume").succeeded());
        else if (Kv::CommandMgr* manager = managerOf(m_design); !manager->isActive())
            manager->resume();
        if (stopsTheRecording)
            Kr::TranscriptMgr::get().stopRecording();
    }

    const Kv::CommandDefinition* m_of;
    Kv::CommandDefinition* m_runs;
    Kr::Document* m_design;
    KvHost::Host& m_host;
    const bool& m_byALine;
};

} // namespace

// A listener of its manager's beginning notice suspends the manager as a held command is pushed,
// which defers the command's begin to the resumption. Begun there, it has its line once, and the
// replay begins it too; cancelled while deferred, or throwing out of that begin before it has
// begun, it never began and has none. Resumed by the listener within the notice, it begins with its
// push and has its line once as well; pushed while the manager was suspended already, it is begun
// and recorded by the resumption alike. Resumed by a line of the recording, it has its line after
// that one, which holds back the lines of what it runs but not this one. Where the listener adds a
// hole before it suspends the manager, and the recording is stopped before the command is cancelled
// or throws as the resumption begins it, the hole's line, made while recording, stands where it was
// made once the recording goes on with the same script.
TEST_F(HostTest, ACommandWhoseBeginAListenerDefersByASuspensionIsRecordedWhereItBegins)
{
    enum class Then {
        Resumed,
        CancelledWhileDeferred,
        ThrowsAsResumed,
        ResumedWithinTheNotice,
        SuspendedBefore,
        ResumedByALine
    };
    const struct {
        const char* name;
        Then then;
        bool began;
        // The listener adds a hole before it suspends, and the recording stops until the command went.
        bool holeWhileStopped = false;
    } roads[] = {
        {"begun by the resumption", Then::Resumed, true},
        {"cancelled while deferred", Then::CancelledWhileDeferred, false},
        {"throws as the resumption begins it", Then::ThrowsAsResumed, false},
        {"resumed within the notice", Then::ResumedWithinTheNotice, true},
        {"pushed while the manager was suspended", Then::SuspendedBefore, true},
        {"begun by a resumption that a recorded line makes", Then::ResumedByALine, true},
        {"cancelled while deferred with the recording stopped, once a listener added a hole",
         Then::CancelledWhileDeferred, false, true},
        {"throws as the resumption begins it with the recording stopped, once a listener added a hole",
         Then::ThrowsAsResumed, false, true},
    };
    bool throws = false;
    TestCommandDefinition deferred(L"DeferredCommand", heldUnlessItThrows(throws));
    BegunOf begins(&deferred);
    auto& transcript = Kr::TranscriptMgr::get();
    int key = 0;
    Kr::Document* current = design();
    const Kr::FunctionTextCommand resumes(L"Test", L"Resume", L"Resume the design's command manager",
                                          [&current](const Kr::TextCommandParameters&) {
                                              if (Kv::CommandMgr* manager = managerOf(current); !manager->isActive())
                                                  manager->resume();
                                              return Kr::TextCommandResult();
                                          });
    eachOnADesignOfItsOwn(host(), current, roads, [&](const auto& road) {
        Kv::CommandMgr* manager = managerOf(current);
        bool suspends = road.then != Then::SuspendedBefore;
        manager->commandBeginningNotification()->subscribe(&key, [&, manager](Kv::CommandBase* command) {
            if (command->commandDefinition() != &deferred || !std::exchange(suspends, false))
                return;
            if (road.holeWhileStopped) {
                EXPECT_TRUE(definition(L"AddHoleCommand")->executeCommand(addHoleContext(L"Inner", 1.5)).isOk());
            }
            manager->suspend();
            if (road.then == Then::ResumedWithinTheNotice)
                manager->resume();
        });
        throws = road.then == Then::ThrowsAsResumed;
        begins.begun = 0;
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                if (road.then == Then::SuspendedBefore)
                    manager->suspend();
                (void)deferred.executeCommand(Kv::CommandContext::activeContext(Kv::CommandContext::eSpawned));
                EXPECT_FALSE(suspends) << "the road was reached";
                if (road.holeWhileStopped)
                    transcript.stopRecording();
                if (road.then == Then::CancelledWhileDeferred)
                    host().cancelOpenCommands();
                bool threw = false;
                try {
                    if (road.then == Then::ResumedByALine)
                        EXPECT_TRUE(host().run(L"Test.Resume").succeeded());
                    else
                        manager->resume();
                } catch (const std::runtime_error&) {
                    threw = true;
                }
                EXPECT_EQ(threw, throws);
                throws = false;
                if (road.holeWhileStopped)
                    transcript.startRecording(false);
            },
            false, lines));
        EXPECT_EQ(begins.begun, road.began ? 1 : 0);
        EXPECT_EQ(linesWith(lines, L"Commands.Start DeferredCommand"), road.began ? 1 : 0)
            << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, L"Inner"), road.holeWhileStopped ? 1 : 0) << Kr::toUtf8(transcript.script());
        manager->commandBeginningNotification()->unsubscribe(&key);
        host().cancelOpenCommands();
        const Kr::DesignSnapshot recorded = current->snapshot();

        begins.begun = 0;
        Kr::Status replayed;
        ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), current, lines, replayed));
        EXPECT_TRUE(replayed.isOk()) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(begins.begun, road.began ? 1 : 0) << "begun in the replay as for the user";
        Kv::CommandBase* top = managerOf(current)->activeCommand();
        EXPECT_EQ(top && top->commandDefinition() == &deferred && top->isBegun(), road.began);
        host().cancelOpenCommands();
        EXPECT_EQ(current->snapshot().toString(), recorded.toString());
    });
}

// A held command whose begin a suspension defers begins once, at the resumption, where something
// else already stands for it: the text line that the user ran, before which or by a listener of whose
// beginning the manager was suspended, or the line of a command from whose pre-begin a listener ran
// it, whose replay runs it again. Its own line is given to what stands for it, and the replay begins
// it once, as the user saw.
TEST_F(HostTest, ADeferredCommandThatALineStandsForIsRecordedAndReplayedOnce)
{
    enum class StartedBy { ATextLine, APlainCommandsListener, AHeldCommandsListener };
    const struct {
        const char* name;
        StartedBy by;
        bool suspendedBefore;
        bool outerArmedToThrow;
    } roads[] = {
        {"a text line, the manager suspended before it", StartedBy::ATextLine, true, false},
        {"a text line, suspended by a listener of its beginning", StartedBy::ATextLine, false, false},
        {"a listener of a plain command's pre-begin", StartedBy::APlainCommandsListener, false, false},
        {"a listener of a plain command's pre-begin, whose begin it ends", StartedBy::APlainCommandsListener, false,
         true},
        {"a listener of a held command's pre-begin, whose begin it cuts short", StartedBy::AHeldCommandsListener, false,
         true},
    };
    const bool never = false;
    TestCommandDefinition deferred(L"DeferredCommand", heldUnlessItThrows(never));
    const BeginThrowsOutOf place = BeginThrowsOutOf::TheBeginHook;
    bool armed = false;
    bool held = false;
    TestCommandDefinition outer(L"OuterCommand", [&](Kv::CommandDefinition* definition, Kv::CommandContext* context) {
        return held ? static_cast<Kv::CommandBase*>(new HeldUnlessItThrows(definition, context, armed))
                    : new ThrowsAsItBegins(definition, context, place, armed);
    });
    BegunOf begins(&deferred);
    RunsACommandAsItBegins runs(&outer, &deferred, Kv::CommandContext::eNoExecutionBehavior);
    auto& transcript = Kr::TranscriptMgr::get();
    int key = 0;
    Kr::Document* current = design();
    eachOnADesignOfItsOwn(host(), current, roads, [&](const auto& road) {
        Kv::CommandMgr* manager = managerOf(current);
        bool suspends = !road.suspendedBefore;
        manager->commandBeginningNotification()->subscribe(&key, [&, manager](Kv::CommandBase* command) {
            if (command->commandDefinition() == &deferred && std::exchange(suspends, false))
                manager->suspend();
        });
        held = road.by == StartedBy::AHeldCommandsListener;
        armed = road.outerArmedToThrow;
        begins.begun = 0;
        runs.ran = 0;
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                if (road.suspendedBefore)
                    manager->suspend();
                if (road.by == StartedBy::ATextLine) {
                    (void)host().run(L"Commands.Start DeferredCommand");
                } else {
                    try {
                        (void)outer.executeCommand(Kv::CommandContext::activeContext(Kv::CommandContext::eSpawned));
                    } catch (const std::runtime_error&) {
                    }
                }
                EXPECT_EQ(begins.begun, 0) << "deferred";
                manager->resume();
            },
            false, lines));
        manager->commandBeginningNotification()->unsubscribe(&key);
        armed = false;
        EXPECT_FALSE(suspends) << "the road was reached";
        EXPECT_EQ(runs.ran, road.by == StartedBy::ATextLine ? 0 : 1);
        EXPECT_EQ(begins.begun, 1);
        EXPECT_EQ(linesWith(lines, L"Commands.Start DeferredCommand"), road.by == StartedBy::ATextLine ? 1 : 0)
            << Kr::toUtf8(transcript.script());
        host().cancelOpenCommands();
        const Kr::DesignSnapshot recorded = current->snapshot();

        begins.begun = 0;
        Kr::Status replayed;
        ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), current, lines, replayed));
        EXPECT_TRUE(replayed.isOk()) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(begins.begun, 1) << "begun in the replay as for the user";
        host().cancelOpenCommands();
        EXPECT_EQ(current->snapshot().toString(), recorded.toString());
    });
}

// A plain command that a listener of another command's pre-begin runs beside the stack, and that a
// suspension keeps from beginning, ends with its run, never begun: it has no line, also where that
// other command's begin then throws and passes on the lines of what it ran.
TEST_F(HostTest, ACommandBesideTheStackThatASuspensionKeepsFromBeginningHasNoLine)
{
    const BeginThrowsOutOf place = BeginThrowsOutOf::TheBeginHook;
    const bool never = false;
    TestCommandDefinition beside(L"BesideCommand", throwingAsTheyBegin(place, never));
    bool armed = true;
    TestCommandDefinition outer(L"OuterCommand", throwingAsTheyBegin(place, armed));
    BegunOf begins(&beside);
    RunsACommandAsItBegins runs(&outer, &beside, Kv::CommandContext::eNoExecutionBehavior);
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* current = design();
    Kv::CommandMgr* manager = managerOf(current);
    int key = 0;
    bool suspends = true;
    manager->commandBeginningNotification()->subscribe(&key, [&, manager](Kv::CommandBase* command) {
        if (command->commandDefinition() == &beside && std::exchange(suspends, false))
            manager->suspend();
    });
    std::vector<std::wstring> lines;
    ASSERT_NO_FATAL_FAILURE(record(
        host(),
        [&] {
            EXPECT_THROW(outer.executeCommand(Kv::CommandContext::activeContext(Kv::CommandContext::eSpawned)),
                         std::runtime_error);
            manager->resume();
        },
        false, lines));
    manager->commandBeginningNotification()->unsubscribe(&key);
    EXPECT_FALSE(suspends) << "the road was reached";
    EXPECT_EQ(runs.ran, 1);
    EXPECT_EQ(begins.begun, 0);
    EXPECT_EQ(linesWith(lines, L"BesideCommand"), 0) << Kr::toUtf8(transcript.script());
    const Kr::DesignSnapshot recorded = current->snapshot();

    Kr::Status replayed;
    ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), current, lines, replayed));
    EXPECT_TRUE(replayed.isOk()) << Kr::toUtf8(transcript.script());
    EXPECT_EQ(begins.begun, 0) << "begun in the replay as for the user";
    EXPECT_EQ(current->snapshot().toString(), recorded.toString());
}

// A listener of a plain command's begin runs a held command in another design whose manager is
// suspended, and that begin throws before it has begun, passing on what its listeners ran: the held
// command has its line where the resumption begins it, and none where it is cancelled while it
// waits, never begun.
TEST_F(HostTest, ADeferredCommandRunInAnotherDesignByABeginThatThrowsIsRecordedOnlyWhereItBegins)
{
    const bool never = false;
    TestCommandDefinition deferred(L"DeferredCommand", heldUnlessItThrows(never));
    const BeginThrowsOutOf place = BeginThrowsOutOf::TheBeginHook;
    bool armed = false;
    TestCommandDefinition outer(L"OuterCommand", throwingAsTheyBegin(place, armed));
    BegunOf begins(&deferred);
    auto& transcript = Kr::TranscriptMgr::get();
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled while it waits" : "begun by the resumption");
        Kr::Document* waiting = design();
        Kr::Document* current = host().openSampleDesign();
        Kv::CommandMgr* manager = managerOf(waiting);
        RunsACommandAsItBegins runs(&outer, &deferred, Kv::CommandContext::eNoExecutionBehavior, waiting);
        const Kv::CommandContext context = spawnedIn(current);
        begins.begun = 0;
        transcript.startRecording(true);
        manager->suspend();
        armed = true;
        EXPECT_THROW(outer.executeCommand(context), std::runtime_error);
        armed = false;
        EXPECT_EQ(runs.ran, 1);
        if (cancelled) {
            EXPECT_EQ(host().cancelOpenCommands(), std::vector<std::wstring>{L"DeferredCommand"});
        }
        manager->resume();
        host().drain();
        transcript.stopRecording();
        EXPECT_EQ(begins.begun, cancelled ? 0 : 1);
        EXPECT_EQ(linesWith(transcript.lines(), L"Commands.Start DeferredCommand"), cancelled ? 0 : 1)
            << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(transcript.lines(), L"OuterCommand"), 0) << Kr::toUtf8(transcript.script());
        host().cancelOpenCommands();
        ASSERT_TRUE(host().closeDocument(current));
    }
}

namespace {

/// A client's line that is written once the work it stands for is done, as a command's begin writes
/// its own: it holds back the lines of that work meanwhile.
class LineWrittenAfterItsWork final : public Kr::TranscriptTrigger {
public:
    explicit LineWrittenAfterItsWork(std::wstring line)
        : m_line(std::move(line))
    {
    }
    ~LineWrittenAfterItsWork() override
    {
        if (m_asks)
            writeTranscriptEntry();
    }
    LineWrittenAfterItsWork(const LineWrittenAfterItsWork&) = delete;
    LineWrittenAfterItsWork& operator=(const LineWrittenAfterItsWork&) = delete;

    /// Its work fails: it goes with its line never asked for.
    void goesUnasked() { m_asks = false; }

protected:
    void onCreateTextCommandTranscriptEntry(std::wstring& entry) override { entry = m_line; }

private:
    std::wstring m_line;
    bool m_asks = true;
};

} // namespace

// A listener of a held command's beginning runs a held command in another design whose manager is
// suspended, which the resumption is to begin. Where the outer's begin ends while the recording is
// on, the outer's line stands for the held command, whose replay runs that listener again, and so
// does a client's line that holds back the outer's as it begins, also past a guard inside it, and
// is written once it began, also in a new script begun once it began, or as the listener ends it,
// while where the listener drops that line unwritten the outer's own stands, written as its begin
// ends; where the client drops it unwritten once the begin ended, before the resumption or once
// that began the held command, or goes then with its line never asked for, nothing stands for the
// held command, which has its own line; so too where the client's line, written once it began,
// asked for by the listener as it pushes or as the resumption begins the held command, is held
// back by a line further out that never comes, gone before the resumption or once that began the
// held command, also where that line was asked for then, held back by one further out still that
// never comes; where the listener that asks for it as the resumption begins the held command then
// stops the recording, the held command, begun while nothing records, has no line, also where the
// recording goes on with the same script before that line further out goes, while where the
// recording stops once the held command began, its line kept, it has that line where it began as the
// recording goes on with the same script, before that line went or once it did, and so where the
// client drops its line unwritten, or goes with it never asked for, while the recording is stopped;
// where the listener stops
// the recording before the outer's begin ends, also under a client's line then written while stopped, with or without a
// guard inside it, or a new script begins before the resumption, also while lines written before the outer's work live
// on, the script recorded has no line of the outer, and the held command, begun once the recording is on again, has its
// own. Where the outer begins under a guard with no line outside it, the guard silences the held command whatever the
// script, also where the listener drops the guard as it pushes: the client writes the outer's line itself, in the new
// script, and the resumption writes none; where the recording stopped before the outer's begin ends, the guard silences
// nothing, and the held command has its own line. Either way the replay begins it once where it
// began while the recording was on, as the user saw, and not otherwise.
TEST_F(HostTest, AHeldCommandPushedUnderABeginThatEndsWhileNothingRecordsHasItsOwnLine)
{
    // The recording goes on, stops before the outer's begin ends and starts again before the
    // resumption, or goes on into a new script begun before the resumption, which holds no line of
    // the outer, or before the client's line is written, which holds that line.
    enum class Recording { On, StoppedThenStarted, NewScriptBeforeTheResumption, NewScriptBeforeTheClientsLine };
    // What the listener does to the client's line the outer begins under, before the outer's begin
    // ends: nothing, or ends it, which writes it, or drops it unwritten, or asks for it, holding it
    // still; or the client drops it unwritten once the begin ended, holding it still, before the
    // resumption or once the resumption began the held command, or goes then with its line never
    // asked for; or a listener of the held command's begin asks for it as the resumption begins it.
    enum class ClientsLine {
        Kept,
        EndedByTheListener,
        DroppedByTheListener,
        DroppedByTheClient,
        DroppedOnceResumed,
        GoneUnaskedOnceResumed,
        AskedByTheListener,
        AskedAsTheHeldCommandBegins
    };
    // What becomes of a line further out made before the client's, which holds that one back and
    // never comes: it goes before the resumption, or only once the client's line was asked for and
    // the resumption began the held command, asked for or not then, held back by a line further out
    // still that never comes either.
    enum class FurtherOut { None, GoesBeforeTheResumption, GoesOnceResumed, AskedOnceResumedUnderOneThatNeverComes };
    // Where the held command's line waits for that line further out, the recording stops: as the
    // listener that asks for the client's line as the held command begins returns, starting again,
    // with the same script, before the line further out goes; or once the held command began,
    // starting again before that line goes or only once it went, with the same script or a new one;
    // or a new script begins once the held command began, stopped before that line goes and started
    // again with that script once it went.
    enum class StopsWhileItWaits {
        Never,
        AsItBegins,
        OnceItBegan,
        UntilTheLineFurtherOutWent,
        UntilANewScriptOnceTheLineFurtherOutWent,
        InANewScriptUntilTheLineFurtherOutWent
    };
    const struct {
        const char* name;
        Recording recording;
        // Begun under a client's line of it, written once it began.
        bool underAClientsLine = false;
        ClientsLine clientsLine = ClientsLine::Kept;
        // Begun under a guard with no line outside it: the client writes the outer's line itself.
        bool underAGuardAlone = false;
        // The resumption comes before the client's line is written.
        bool resumedBeforeTheClientsLine = false;
        // The listener drops the guard as it pushes, before the outer's begin ends.
        bool guardDroppedByTheListener = false;
        // Begun under a line written before its work, held back by another written so before it,
        // both living through the resumption.
        bool underLinesWrittenBeforeItsWork = false;
        // Begun under a guard inside the client's line, which stands for what the guard holds back.
        bool underAGuardInsideTheClientsLine = false;
        // The client's line is held back by a line further out made before it, which never comes.
        FurtherOut furtherOut = FurtherOut::None;
        StopsWhileItWaits stops = StopsWhileItWaits::Never;
        // The kept lines are cleared once the held command began, before the line further out goes.
        bool clearedWhileItWaits = false;
    } roads[] = {
        {"the outer's begin ends while the recording is on", Recording::On},
        {"the outer's begin ends while the recording is on, under a client's line written once it began", Recording::On,
         true},
        {"the outer's begin ends while the recording is on, under a client's line that the listener writes as it "
         "pushes",
         Recording::On, true, ClientsLine::EndedByTheListener},
        {"the outer's begin ends while the recording is on, under a client's line that the listener drops unwritten "
         "as it pushes",
         Recording::On, true, ClientsLine::DroppedByTheListener},
        {"the recording stopped before the outer's begin ends, started again before the resumption",
         Recording::StoppedThenStarted},
        {"the outer's begin ends while the recording is on, a new script begun before the resumption",
         Recording::NewScriptBeforeTheResumption},
        {"the outer begun under a guard alone, a new script begun before the resumption, in which the client writes "
         "the outer's line",
         Recording::NewScriptBeforeTheResumption, false, ClientsLine::Kept, true},
        {"the outer begun under a guard alone, the recording stopped before its begin ends, in which the client "
         "writes the outer's line, and started again before the resumption",
         Recording::StoppedThenStarted, false, ClientsLine::Kept, true},
        {"the outer's begin ends while the recording is on, under a client's line written once it began, in a new "
         "script begun before it",
         Recording::NewScriptBeforeTheClientsLine, true},
        {"the outer's begin ends while the recording is on, under a client's line written once it began, in a new "
         "script begun before it and before the resumption, which comes before that line",
         Recording::NewScriptBeforeTheClientsLine, true, ClientsLine::Kept, false, true},
        {"the outer's begin ends while the recording is on, under a client's line that the client drops unwritten "
         "in a new script begun once it began, before the resumption",
         Recording::NewScriptBeforeTheClientsLine, true, ClientsLine::DroppedByTheClient, false, true},
        {"under a client's line, the recording stopped before the outer's begin ends, the client's line written while "
         "stopped, started again before the resumption",
         Recording::StoppedThenStarted, true},
        {"the outer's begin ends while the recording is on, under a client's line that the client drops unwritten "
         "once it began, before the resumption",
         Recording::On, true, ClientsLine::DroppedByTheClient},
        {"the outer's begin ends while the recording is on, under a client's line that the client drops unwritten "
         "once the resumption began the held command",
         Recording::On, true, ClientsLine::DroppedOnceResumed},
        {"the outer's begin ends while the recording is on, under a client's line that goes never asked for once the "
         "resumption began the held command",
         Recording::On, true, ClientsLine::GoneUnaskedOnceResumed},
        {"the outer begun under a guard alone that the listener drops as it pushes, a new script begun before the "
         "resumption, in which the client writes the outer's line",
         Recording::NewScriptBeforeTheResumption, false, ClientsLine::Kept, true, false, true},
        {"the outer begun under lines written before its work, a new script begun before the resumption, which comes "
         "while they live",
         Recording::NewScriptBeforeTheResumption, false, ClientsLine::Kept, false, false, false, true},
        {"the outer begun under a guard inside a client's line written once it began", Recording::On, true,
         ClientsLine::Kept, false, false, false, false, true},
        {"the outer begun under a guard inside a client's line that the client drops unwritten once it began, before "
         "the resumption",
         Recording::On, true, ClientsLine::DroppedByTheClient, false, false, false, false, true},
        {"the outer begun under a guard inside a client's line, the recording stopped before its begin ends, the "
         "client's line written while stopped, started again before the resumption",
         Recording::StoppedThenStarted, true, ClientsLine::Kept, false, false, false, false, true},
        {"the outer's begin ends while the recording is on, under a client's line written once it began, held back "
         "by a line further out that never comes, before the resumption",
         Recording::On, true, ClientsLine::Kept, false, false, false, false, false,
         FurtherOut::GoesBeforeTheResumption},
        {"the outer's begin ends while the recording is on, under a client's line written once it began, held back "
         "by a line further out that goes unasked only once the resumption began the held command",
         Recording::On, true, ClientsLine::Kept, false, false, false, false, false, FurtherOut::GoesOnceResumed},
        {"the outer's begin ends while the recording is on, under a client's line written once it began, held back "
         "by a line further out asked once the resumption began the held command, under one further out still that "
         "never comes",
         Recording::On, true, ClientsLine::Kept, false, false, false, false, false,
         FurtherOut::AskedOnceResumedUnderOneThatNeverComes},
        {"the outer's begin ends while the recording is on, under a client's line written once the resumption began "
         "the held command, held back by a line further out that then goes unasked",
         Recording::On, true, ClientsLine::Kept, false, true, false, false, false, FurtherOut::GoesOnceResumed},
        {"the outer's begin ends while the recording is on, under a client's line written once the resumption began "
         "the held command, held back by a line further out then asked, under one further out still that never comes",
         Recording::On, true, ClientsLine::Kept, false, true, false, false, false,
         FurtherOut::AskedOnceResumedUnderOneThatNeverComes},
        {"the outer's begin ends while the recording is on, under a client's line that the listener asks for as it "
         "pushes, held back by a line further out that never comes, before the resumption",
         Recording::On, true, ClientsLine::AskedByTheListener, false, false, false, false, false,
         FurtherOut::GoesBeforeTheResumption},
        {"the outer's begin ends while the recording is on, under a client's line that the listener asks for as it "
         "pushes, held back by a line further out that goes unasked only once the resumption began the held command",
         Recording::On, true, ClientsLine::AskedByTheListener, false, false, false, false, false,
         FurtherOut::GoesOnceResumed},
        {"the outer's begin ends while the recording is on, under a client's line asked for as the resumption begins "
         "the held command, held back by a line further out that goes unasked once it began",
         Recording::On, true, ClientsLine::AskedAsTheHeldCommandBegins, false, true, false, false, false,
         FurtherOut::GoesOnceResumed},
        {"the outer's begin ends while the recording is on, under a client's line asked for as the resumption begins "
         "the held command, which stops the recording, started again before a line further out that holds the "
         "client's back goes unasked",
         Recording::On, true, ClientsLine::AskedAsTheHeldCommandBegins, false, true, false, false, false,
         FurtherOut::GoesOnceResumed, StopsWhileItWaits::AsItBegins},
        {"the outer's begin ends while the recording is on, under a client's line asked for as the resumption begins "
         "the held command, held back by a line further out that goes unasked once the recording stopped and started "
         "again",
         Recording::On, true, ClientsLine::AskedAsTheHeldCommandBegins, false, true, false, false, false,
         FurtherOut::GoesOnceResumed, StopsWhileItWaits::OnceItBegan},
        {"the outer's begin ends while the recording is on, under a client's line asked for as the resumption begins "
         "the held command, held back by a line further out that goes unasked while the recording is stopped",
         Recording::On, true, ClientsLine::AskedAsTheHeldCommandBegins, false, true, false, false, false,
         FurtherOut::GoesOnceResumed, StopsWhileItWaits::UntilTheLineFurtherOutWent},
        {"the outer's begin ends while the recording is on, under a client's line that the client drops unwritten "
         "once the resumption began the held command, while the recording is stopped",
         Recording::On, true, ClientsLine::DroppedOnceResumed, false, false, false, false, false, FurtherOut::None,
         StopsWhileItWaits::UntilTheLineFurtherOutWent},
        {"the outer's begin ends while the recording is on, under a client's line that goes never asked for once the "
         "resumption began the held command, while the recording is stopped",
         Recording::On, true, ClientsLine::GoneUnaskedOnceResumed, false, false, false, false, false, FurtherOut::None,
         StopsWhileItWaits::UntilTheLineFurtherOutWent},
        {"the outer's begin ends while the recording is on, under a client's line asked for as the resumption begins "
         "the held command, held back by a line further out that goes unasked while the recording is stopped, "
         "started again with a new script",
         Recording::On, true, ClientsLine::AskedAsTheHeldCommandBegins, false, true, false, false, false,
         FurtherOut::GoesOnceResumed, StopsWhileItWaits::UntilANewScriptOnceTheLineFurtherOutWent},
        {"the outer's begin ends while the recording is on, under a client's line asked for as the resumption begins "
         "the held command, held back by a line further out that goes unasked once a new script began and stopped, "
         "started again with that script",
         Recording::On, true, ClientsLine::AskedAsTheHeldCommandBegins, false, true, false, false, false,
         FurtherOut::GoesOnceResumed, StopsWhileItWaits::InANewScriptUntilTheLineFurtherOutWent},
        {"the outer's begin ends while the recording is on, under a client's line asked for as the resumption begins "
         "the held command, held back by a line further out asked while the recording is stopped, under one further "
         "out still that never comes",
         Recording::On, true, ClientsLine::AskedAsTheHeldCommandBegins, false, true, false, false, false,
         FurtherOut::AskedOnceResumedUnderOneThatNeverComes, StopsWhileItWaits::UntilTheLineFurtherOutWent},
        {"the outer's begin ends while the recording is on, under a client's line asked for as the resumption begins "
         "the held command, held back by a line further out that goes unasked once the kept lines were cleared",
         Recording::On, true, ClientsLine::AskedAsTheHeldCommandBegins, false, true, false, false, false,
         FurtherOut::GoesOnceResumed, StopsWhileItWaits::Never, true},
        {"the outer's begin ends while the recording is on, under a client's line asked for as the resumption begins "
         "the held command, held back by a line further out that goes unasked once the kept lines were cleared while "
         "the recording is stopped",
         Recording::On, true, ClientsLine::AskedAsTheHeldCommandBegins, false, true, false, false, false,
         FurtherOut::GoesOnceResumed, StopsWhileItWaits::UntilTheLineFurtherOutWent, true},
    };
    const bool never = false;
    TestCommandDefinition outer(L"OuterCommand", heldUnlessItThrows(never));
    TestCommandDefinition deferred(L"DeferredCommand", heldUnlessItThrows(never));
    BegunOf begins(&deferred);
    BegunOf outerBegins(&outer);
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* waiting = design();
    Kr::Document* current = host().openSampleDesign();
    int key = 0;
    bool stops = false;
    std::unique_ptr<LineWrittenAfterItsWork> clients;
    ClientsLine clientsLine = ClientsLine::Kept;
    std::optional<Kr::DisableNestedTranscriptTrigger> guard;
    bool dropsTheGuard = false;
    const auto listen = [&](Kv::CommandMgr* manager) {
        manager->commandBeginningNotification()->subscribe(&key, [&](Kv::CommandBase* command) {
            if (command->commandDefinition() != &outer)
                return;
            (void)deferred.executeCommand(spawnedIn(waiting));
            if (std::exchange(stops, false))
                transcript.stopRecording();
            if (const ClientsLine what = std::exchange(clientsLine, ClientsLine::Kept);
                what == ClientsLine::EndedByTheListener || what == ClientsLine::DroppedByTheListener)
                clients.reset();
            else if (what == ClientsLine::AskedByTheListener) {
                clients->writeTranscriptEntry();
                clients->goesUnasked();
            }
            if (std::exchange(dropsTheGuard, false))
                guard.reset();
        });
    };
    const auto resumeWaiting = [&] {
        if (Kv::CommandMgr* manager = managerOf(waiting); !manager->isActive())
            manager->resume();
    };
    // Asks for the client's line as the held command begins, once, and then stops the recording
    // where the road says so.
    bool asksAsTheHeldCommandBegins = false;
    bool stopsAsTheHeldCommandBegins = false;
    class AsksForTheClientsLine final : public ListeningSite {
    public:
        AsksForTheClientsLine(const Kv::CommandDefinition* of, std::unique_ptr<LineWrittenAfterItsWork>& clients,
                              bool& asks, const bool& stops)
            : m_of(of)
            , m_clients(clients)
            , m_asks(asks)
            , m_stops(stops)
        {
        }

    private:
        void commandBegin(Kv::CommandBeginEvent* event) override
        {
            if (event->command()->commandDefinition() != m_of || !m_clients || !std::exchange(m_asks, false))
                return;
            m_clients->writeTranscriptEntry();
            m_clients->goesUnasked();
            if (m_stops)
                Kr::TranscriptMgr::get().stopRecording();
        }

        const Kv::CommandDefinition* m_of;
        std::unique_ptr<LineWrittenAfterItsWork>& m_clients;
        bool& m_asks;
        const bool& m_stops;
    };
    const AsksForTheClientsLine asksForTheClientsLine(&deferred, clients, asksAsTheHeldCommandBegins,
                                                      stopsAsTheHeldCommandBegins);
    eachOnADesignOfItsOwn(host(), current, roads, [&](const auto& road) {
        listen(managerOf(current));
        begins.begun = outerBegins.begun = 0;
        asksAsTheHeldCommandBegins = road.clientsLine == ClientsLine::AskedAsTheHeldCommandBegins;
        stopsAsTheHeldCommandBegins = road.stops == StopsWhileItWaits::AsItBegins;
        const bool stopped = road.recording == Recording::StoppedThenStarted;
        // The script recorded has no line of the outer: the held command has its own. Under a guard
        // alone, the client's line, written where the recording is on, stands for it.
        const bool goneUnasked = road.clientsLine == ClientsLine::GoneUnaskedOnceResumed;
        const bool droppedOnceResumed = road.clientsLine == ClientsLine::DroppedOnceResumed || goneUnasked;
        const bool dropped = road.clientsLine == ClientsLine::DroppedByTheClient || droppedOnceResumed;
        const bool ownLine =
            (road.recording != Recording::On && road.recording != Recording::NewScriptBeforeTheClientsLine
             && !(road.underAGuardAlone && !stopped))
            || dropped || road.furtherOut != FurtherOut::None;
        const auto clientWritesTheOutersLine = [&road] {
            if (road.underAGuardAlone)
                Kr::FunctionTranscriptTrigger::write([](std::wstring& line) { line = L"Commands.Start OuterCommand"; });
        };
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                managerOf(waiting)->suspend();
                stops = stopped;
                std::optional<Kr::FunctionTranscriptTrigger> first;
                std::optional<Kr::FunctionTranscriptTrigger> second;
                std::optional<Kr::FunctionTranscriptTrigger> furthest;
                if (road.furtherOut == FurtherOut::AskedOnceResumedUnderOneThatNeverComes)
                    furthest.emplace([](std::wstring& line) { line = L"Test.Furthest"; });
                std::optional<Kr::FunctionTranscriptTrigger> furtherOut;
                if (road.furtherOut != FurtherOut::None)
                    furtherOut.emplace([](std::wstring& line) { line = L"Test.FurtherOut"; });
                if (road.underLinesWrittenBeforeItsWork) {
                    first.emplace([](std::wstring& line) { line = L"Test.First"; });
                    first->writeTranscriptEntry();
                    second.emplace([](std::wstring& line) { line = L"Test.Second"; });
                    second->writeTranscriptEntry();
                }
                if (road.underAClientsLine)
                    clients = std::make_unique<LineWrittenAfterItsWork>(
                        road.clientsLine == ClientsLine::DroppedByTheListener || dropped
                            ? L""
                            : L"Commands.Start OuterCommand");
                clientsLine = road.clientsLine;
                if (road.underAGuardAlone || road.underAGuardInsideTheClientsLine)
                    guard.emplace();
                dropsTheGuard = road.guardDroppedByTheListener;
                (void)outer.executeCommand(spawnedIn(current));
                EXPECT_FALSE(dropsTheGuard) << "the guard's road was reached";
                guard.reset();
                if (road.recording == Recording::NewScriptBeforeTheClientsLine)
                    transcript.startRecording(true);
                if (dropped && !droppedOnceResumed)
                    clients->writeTranscriptEntry();
                if (road.resumedBeforeTheClientsLine || droppedOnceResumed)
                    resumeWaiting();
                if (road.stops == StopsWhileItWaits::AsItBegins) {
                    EXPECT_FALSE(transcript.recording()) << "the held command's begin stopped the recording";
                    transcript.startRecording(false);
                } else if (road.stops != StopsWhileItWaits::Never) {
                    if (road.stops == StopsWhileItWaits::InANewScriptUntilTheLineFurtherOutWent)
                        transcript.startRecording(true);
                    transcript.stopRecording();
                    if (road.stops == StopsWhileItWaits::OnceItBegan)
                        transcript.startRecording(false);
                }
                if (road.clearedWhileItWaits)
                    transcript.clearLines();
                if (goneUnasked)
                    clients->goesUnasked();
                else if (droppedOnceResumed)
                    clients->writeTranscriptEntry();
                clients.reset();
                EXPECT_FALSE(asksAsTheHeldCommandBegins) << "the held command's road was reached";
                const bool furtherOutGoesOnceResumed =
                    road.furtherOut == FurtherOut::GoesOnceResumed
                    || road.furtherOut == FurtherOut::AskedOnceResumedUnderOneThatNeverComes;
                if (furtherOutGoesOnceResumed)
                    resumeWaiting();
                if (road.furtherOut == FurtherOut::AskedOnceResumedUnderOneThatNeverComes)
                    furtherOut->writeTranscriptEntry();
                furtherOut.reset();
                furthest.reset();
                if (road.stops == StopsWhileItWaits::UntilTheLineFurtherOutWent
                    || road.stops == StopsWhileItWaits::InANewScriptUntilTheLineFurtherOutWent)
                    transcript.startRecording(false);
                else if (road.stops == StopsWhileItWaits::UntilANewScriptOnceTheLineFurtherOutWent)
                    transcript.startRecording(true);
                EXPECT_FALSE(stops) << "the road was reached";
                EXPECT_EQ(begins.begun,
                          road.resumedBeforeTheClientsLine || droppedOnceResumed || furtherOutGoesOnceResumed ? 1 : 0)
                    << "deferred";
                EXPECT_EQ(transcript.recording(), !stopped);
                if (stopped)
                    clientWritesTheOutersLine();
                if (road.recording == Recording::StoppedThenStarted
                    || road.recording == Recording::NewScriptBeforeTheResumption)
                    transcript.startRecording(!stopped);
                if (!stopped)
                    clientWritesTheOutersLine();
                resumeWaiting();
            },
            false, lines));
        managerOf(current)->commandBeginningNotification()->unsubscribe(&key);
        EXPECT_EQ(outerBegins.begun, 1);
        EXPECT_EQ(begins.begun, 1);
        // Begun while nothing recorded, or in a script that has ended since, the held command has no
        // line, and the replay none of it.
        const bool heldRecorded = road.stops != StopsWhileItWaits::AsItBegins
                               && road.stops != StopsWhileItWaits::UntilANewScriptOnceTheLineFurtherOutWent
                               && road.stops != StopsWhileItWaits::InANewScriptUntilTheLineFurtherOutWent;
        EXPECT_EQ(linesWith(lines, L"Commands.Start OuterCommand"), ownLine ? 0 : 1) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, L"Commands.Start DeferredCommand"), ownLine && heldRecorded ? 1 : 0)
            << Kr::toUtf8(transcript.script());
        host().cancelOpenCommands();

        begins.begun = outerBegins.begun = 0;
        Kr::Status replayed;
        ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), current, lines, replayed,
                                                     [&](Kr::Document* fresh) { listen(managerOf(fresh)); }));
        managerOf(current)->commandBeginningNotification()->unsubscribe(&key);
        resumeWaiting();
        host().drain();
        EXPECT_TRUE(replayed.isOk()) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(outerBegins.begun, ownLine ? 0 : 1);
        EXPECT_EQ(begins.begun, heldRecorded ? 1 : 0) << "begun in the replay as for the user";
        host().cancelOpenCommands();
    });
}

// A text line run while the recording is stopped pushes a held command on a suspended manager,
// whose resumption begins it once the recording started again: that line stands for nothing, and
// the resumption writes the command's line, as for a push outside any line; the replay begins it
// once.
TEST_F(HostTest, AHeldCommandPushedByATextLineRunWhileStoppedHasItsLineFromTheResumption)
{
    const bool never = false;
    TestCommandDefinition deferred(L"DeferredCommand", heldUnlessItThrows(never));
    BegunOf begins(&deferred);
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* waiting = design();
    Kr::Document* current = host().openSampleDesign();
    const Kr::FunctionTextCommand pushes(L"Test", L"Push", L"Push the deferred command",
                                         [&](const Kr::TextCommandParameters&) {
                                             (void)deferred.executeCommand(spawnedIn(waiting));
                                             return Kr::TextCommandResult();
                                         });
    std::vector<std::wstring> lines;
    ASSERT_NO_FATAL_FAILURE(record(
        host(),
        [&] {
            managerOf(waiting)->suspend();
            transcript.stopRecording();
            EXPECT_TRUE(KvHost::runLine(host(), L"Test.Push").succeeded());
            EXPECT_EQ(begins.begun, 0) << "deferred";
            transcript.startRecording(false);
            managerOf(waiting)->resume();
        },
        false, lines));
    EXPECT_EQ(begins.begun, 1);
    EXPECT_EQ(linesWith(lines, L"Test.Push"), 0) << Kr::toUtf8(transcript.script());
    EXPECT_EQ(linesWith(lines, L"Commands.Start DeferredCommand"), 1) << Kr::toUtf8(transcript.script());
    host().cancelOpenCommands();

    begins.begun = 0;
    Kr::Status replayed;
    ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), current, lines, replayed));
    host().drain();
    EXPECT_TRUE(replayed.isOk()) << Kr::toUtf8(replayed.toString()) << "\n" << Kr::toUtf8(transcript.script());
    EXPECT_EQ(begins.begun, 1) << "begun in the replay as for the user";
    host().cancelOpenCommands();
}

// A listener of a held command's beginning runs a held command in another design whose manager is
// suspended, then suspends its own manager, which defers that begin to the resumption. The outer's
// line, written by its resumption, stands for the held command, whose replay runs that listener
// again: the recording holds no line of the held command, and the replay begins it once, as the
// user saw. Where the outer is cancelled as it waits, before or after the held command began, or
// throws as its resumption begins it, no line stands for the held command but its own; so too where
// the outer runs beside the stack, from the pre-begin of a command whose begin then throws, and
// ends with its run, never begun.
TEST_F(HostTest, AHeldCommandRunInAnotherDesignByABeginThatASuspensionDefersIsReplayedOnce)
{
    enum class Then { OuterResumed, OuterCancelledAfter, OuterCancelledBefore, OuterThrowsAsResumed, OuterBeside };
    const struct {
        const char* name;
        Then then;
    } roads[] = {
        {"the outer begun by its resumption", Then::OuterResumed},
        {"the outer cancelled as it waits, after the held command began", Then::OuterCancelledAfter},
        {"the outer cancelled as it waits, before the held command began", Then::OuterCancelledBefore},
        {"the outer throwing as its resumption begins it", Then::OuterThrowsAsResumed},
        {"the outer beside the stack, under a begin that throws", Then::OuterBeside},
    };
    const bool never = false;
    bool throws = false;
    bool beside = false;
    const BeginThrowsOutOf place = BeginThrowsOutOf::TheBeginHook;
    TestCommandDefinition outer(L"OuterCommand", [&](Kv::CommandDefinition* definition, Kv::CommandContext* context) {
        return beside ? static_cast<Kv::CommandBase*>(new ThrowsAsItBegins(definition, context, place, never))
                      : new HeldUnlessItThrows(definition, context, throws);
    });
    bool starterArmed = false;
    TestCommandDefinition starter(L"StarterCommand", throwingAsTheyBegin(place, starterArmed));
    RunsACommandAsItBegins runsBeside(&starter, &outer, Kv::CommandContext::eNoExecutionBehavior);
    TestCommandDefinition deferred(L"DeferredCommand", heldUnlessItThrows(never));
    BegunOf begins(&deferred);
    BegunOf outerBegins(&outer);
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* waiting = design();
    Kr::Document* current = host().openSampleDesign();
    int key = 0;
    bool suspends = true;
    const auto listen = [&](Kv::CommandMgr* manager) {
        suspends = true;
        manager->commandBeginningNotification()->subscribe(&key, [&, manager](Kv::CommandBase* command) {
            if (command->commandDefinition() != &outer)
                return;
            const Kv::CommandContext context = spawnedIn(waiting);
            (void)deferred.executeCommand(context);
            if (std::exchange(suspends, false))
                manager->suspend();
        });
    };
    const auto resume = [](Kr::Document* design) {
        if (Kv::CommandMgr* manager = managerOf(design); !manager->isActive())
            manager->resume();
    };
    eachOnADesignOfItsOwn(host(), current, roads, [&](const auto& road) {
        const bool outerBegun = road.then == Then::OuterResumed;
        listen(managerOf(current));
        begins.begun = outerBegins.begun = 0;
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                managerOf(waiting)->suspend();
                const Kv::CommandContext context = spawnedIn(current);
                beside = starterArmed = road.then == Then::OuterBeside;
                if (beside) {
                    EXPECT_THROW(starter.executeCommand(context), std::runtime_error);
                    EXPECT_EQ(runsBeside.ran, 1);
                } else {
                    (void)outer.executeCommand(context);
                }
                beside = starterArmed = false;
                EXPECT_EQ(begins.begun + outerBegins.begun, 0) << "deferred";
                const auto cancelTheOuter = [&] {
                    Kv::CommandBase* top = managerOf(current)->activeCommand();
                    ASSERT_TRUE(top && top->commandDefinition() == &outer && !top->isBegun());
                    top->destroy(Kv::CommandBase::eCancelled);
                };
                if (road.then == Then::OuterCancelledBefore)
                    cancelTheOuter();
                resume(waiting);
                if (road.then == Then::OuterCancelledAfter)
                    cancelTheOuter();
                throws = road.then == Then::OuterThrowsAsResumed;
                if (throws) {
                    EXPECT_THROW(resume(current), std::runtime_error);
                } else {
                    resume(current);
                }
                throws = false;
            },
            false, lines));
        managerOf(current)->commandBeginningNotification()->unsubscribe(&key);
        EXPECT_FALSE(suspends) << "the road was reached";
        EXPECT_EQ(outerBegins.begun, outerBegun ? 1 : 0);
        EXPECT_EQ(begins.begun, 1);
        EXPECT_EQ(linesWith(lines, L"Commands.Start OuterCommand"), outerBegun ? 1 : 0)
            << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, L"Commands.Start DeferredCommand"), outerBegun ? 0 : 1)
            << Kr::toUtf8(transcript.script());
        host().cancelOpenCommands();
        const Kr::DesignSnapshot recorded = current->snapshot();

        begins.begun = outerBegins.begun = 0;
        Kr::Status replayed;
        ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), current, lines, replayed,
                                                     [&](Kr::Document* fresh) { listen(managerOf(fresh)); }));
        managerOf(current)->commandBeginningNotification()->unsubscribe(&key);
        // As in the user's session, the deferred begins are made once the other design is resumed.
        resume(waiting);
        resume(current);
        host().drain();
        EXPECT_TRUE(replayed.isOk()) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(outerBegins.begun, outerBegun ? 1 : 0);
        EXPECT_EQ(begins.begun, 1) << "begun in the replay as for the user";
        host().cancelOpenCommands();
        EXPECT_EQ(current->snapshot().toString(), recorded.toString());
    });
}

// A listener of a plain command's pre-begin runs a hole, then a held command in another design whose
// manager is suspended, and resumes that design while the begin still runs, which begins the held
// command there: directly, or by a recorded text line, whose own line the plain command's stands
// for. Where the plain command then begins, its line stands for both, whose replay runs the
// listener again; where its begin throws, the lines of the hole and of the held command are written
// in its place, in the order the user saw them begin, also where the listener stopped the recording
// once it resumed that design, as the recording goes on with the same script, and so is the line of
// a hole that the text line made first, which the held command's line does not stand for. Either way
// the replay begins the held command once.
TEST_F(HostTest, AHeldCommandResumedWhileTheBeginThatRanItStillRunsIsRecordedOnceWhereItBegins)
{
    const struct {
        const char* name;
        bool outerThrows;
        bool byALine;
        // The recording stops as the listener returns, and starts again with the same script once
        // the plain command's begin went.
        bool stopped = false;
        // The text line makes a hole of its own before it resumes that design.
        bool lineMakesAHole = false;
    } roads[] = {
        {"the outer begins, resumed directly", false, false},
        {"the outer begins, resumed by a text line", false, true},
        {"the outer throws, resumed directly", true, false},
        {"the outer throws, resumed by a text line", true, true},
        {"the outer throws, resumed directly, while the recording is stopped", true, false, true},
        {"the outer throws, resumed by a text line, while the recording is stopped", true, true, true},
        {"the outer throws, resumed by a text line that makes a hole first", true, true, false, true},
    };
    const bool never = false;
    TestCommandDefinition deferred(L"DeferredCommand", heldUnlessItThrows(never));
    const BeginThrowsOutOf place = BeginThrowsOutOf::TheBeginHook;
    bool armed = false;
    TestCommandDefinition outer(L"OuterCommand", throwingAsTheyBegin(place, armed));
    BegunOf begins(&deferred);
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* waiting = design();
    bool lineMakesAHole = false;
    const Kr::FunctionTextCommand resumes(
        L"Test", L"Resume", L"Resume the other design's command manager",
        [&waiting, &lineMakesAHole](const Kr::TextCommandParameters&) {
            if (lineMakesAHole) {
                EXPECT_TRUE(definition(L"AddHoleCommand")->executeCommand(addHoleContext(L"ByTheLine", 2)).isOk());
            }
            if (Kv::CommandMgr* manager = managerOf(waiting); !manager->isActive())
                manager->resume();
            return Kr::TextCommandResult();
        });
    bool byALine = false;
    RunsAndResumesAsItBegins runs(&outer, &deferred, waiting, host(), byALine);
    Kr::Document* current = host().openSampleDesign();
    eachOnADesignOfItsOwn(host(), current, roads, [&](const auto& road) {
        byALine = road.byALine;
        lineMakesAHole = road.lineMakesAHole;
        runs.stopsTheRecording = road.stopped;
        begins.begun = 0;
        runs.ran = 0;
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                managerOf(waiting)->suspend();
                armed = road.outerThrows;
                const Kv::CommandContext context = spawnedIn(current);
                try {
                    (void)outer.executeCommand(context);
                } catch (const std::runtime_error&) {
                }
                armed = false;
                if (road.stopped) {
                    EXPECT_FALSE(transcript.recording()) << "the listener stopped the recording";
                    transcript.startRecording(false);
                }
            },
            false, lines));
        runs.stopsTheRecording = false;
        EXPECT_EQ(runs.ran, 1);
        EXPECT_TRUE(managerOf(waiting)->isActive());
        EXPECT_EQ(begins.begun, 1);
        std::vector<std::wstring> due{L"Commands.Start OuterCommand"};
        if (road.outerThrows) {
            due = {L"Commands.Start AddHoleCommand Diameter double::1.5 Name string::Inner"};
            if (road.lineMakesAHole)
                due.emplace_back(L"Commands.Start AddHoleCommand Diameter double::2 Name string::ByTheLine");
            due.emplace_back(L"Commands.Start DeferredCommand");
        }
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(std::vector<std::wstring>(lines.begin() + 1, lines.end()), due) << Kr::toUtf8(transcript.script());
        host().cancelOpenCommands();
        const Kr::DesignSnapshot recorded = current->snapshot();

        // The window's switch to the fresh design suspends the other one again, as it stood.
        begins.begun = 0;
        runs.ran = 0;
        Kr::Status replayed;
        ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), current, lines, replayed, [&](Kr::Document*) {
            if (Kv::CommandMgr* manager = managerOf(waiting); manager->isActive())
                manager->suspend();
        }));
        if (Kv::CommandMgr* manager = managerOf(waiting); !manager->isActive())
            manager->resume();
        host().drain();
        EXPECT_TRUE(replayed.isOk()) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(runs.ran, road.outerThrows ? 0 : 1);
        EXPECT_EQ(begins.begun, 1) << "begun in the replay as for the user";
        host().cancelOpenCommands();
        EXPECT_EQ(current->snapshot().toString(), recorded.toString());
    });
    ASSERT_TRUE(host().closeDocument(current));
}

namespace {

/// Resumes MANAGER, on whose top the outer waits: cancelled first where CANCELS, and throwing as
/// the resumption begins it where THROWING, which THROWS, the outer's arming, tells it meanwhile.
void resumeTheOuter(Kv::CommandMgr* manager, bool cancels, bool& throws, bool throwing)
{
    if (cancels)
        manager->activeCommand()->destroy(Kv::CommandBase::eCancelled);
    throws = throwing;
    if (throws) {
        EXPECT_THROW(manager->resume(), std::runtime_error);
    } else {
        manager->resume();
    }
    throws = false;
}

/// Replays LINES on a fresh design that takes the place of DESIGN, with the manager of WAITING
/// suspended as the replay begins and resumed once it ran: the replay begins the held command that
/// BEGINS counts once, as the user saw, and reaches the design the user saw. Where given, LISTENIN
/// listens in the fresh design as the recording did, and the fresh design's manager, should its
/// listener suspend it, is resumed once the replay ran, as the user resumed it.
void replayWhileTheWaitingDesignIsSuspended(KvHost::Host& host, Kr::Document*& design, Kr::Document* waiting,
                                            const std::vector<std::wstring>& lines, BegunOf& begins,
                                            const std::function<void(Kr::Document*)>& listenIn = {})
{
    const Kr::DesignSnapshot recorded = design->snapshot();
    begins.begun = 0;
    Kr::Status replayed;
    ASSERT_NO_FATAL_FAILURE(
        replayOnAFreshDesign(host, design, lines, replayed, [waiting, &listenIn](Kr::Document* fresh) {
            if (Kv::CommandMgr* manager = managerOf(waiting); manager->isActive())
                manager->suspend();
            if (listenIn)
                listenIn(fresh);
        }));
    if (Kv::CommandMgr* manager = managerOf(design); listenIn && !manager->isActive())
        manager->resume();
    if (Kv::CommandMgr* manager = managerOf(waiting); !manager->isActive())
        manager->resume();
    host.drain();
    EXPECT_TRUE(replayed.isOk()) << Kr::toUtf8(Kr::TranscriptMgr::get().script());
    EXPECT_EQ(begins.begun, 1) << "begun in the replay as for the user";
    host.cancelOpenCommands();
    EXPECT_EQ(design->snapshot().toString(), recorded.toString());
}

} // namespace

// A listener of a starter's beginning, in a design of its own, makes a client's line and runs the
// outer under it, whose listener pushes a held command into a suspended design, then resumes that
// design: a listener of the held command's begin asks for the client's line, held back by the
// starter's, still to come as the starter's begin goes on, which the held command's line waits for.
// Where the starter begins, its line stands for the held command, whose replay runs those listeners
// again; where its begin throws, nothing stands for the held command but its own line, written
// where it began; where its manager's suspension defers the starter's begin, the starter's line,
// written by the resumption, stands for it as it would have as its begin went on, also where the
// starter's listener asks for the client's line itself and the held command begins only once the
// starter's begin went deferred, and where the starter is cancelled as it waits, or throws as the
// resumption begins it, the held command's own line is written where it began. Where a listener of
// the beginning of a command further out runs the starter, that command's line stands for the
// starter's work, the held command with it, whether the resumption begins the starter, which writes
// no line then, or the starter is cancelled as it waits, once that begin ended or while it runs,
// or throws as the resumption begins it while that begin runs. Where that begin then throws too,
// before its command began, the starter's line stands where it began, where the resumption began
// it, also where a listener of its begin notice threw; where it never began, the held command's own
// line is written where it began, and so is the line of a hole that a listener of the starter's
// pre-begin added, or of a command that one ran in another design, directly or by a recorded text
// line. Where a suspension defers that command's begin too, the line that its
// resumption writes stands for the starter's work, whatever became of the starter meanwhile, also
// where the starter began while nothing recorded and where a client's line that holds back the
// lines made as that command begins then goes never asked for; where that command is cancelled as
// it waits, or begun while nothing records, the starter's line stands for the held command where
// the resumption began the starter, and the held command's own line is written where it began
// otherwise, also where that command is cancelled while nothing records: made while recording,
// the starter's line stands where it was made once the recording goes on with the same script.
// Where, with no command further out, the resumption begins the starter, or it is cancelled, while
// nothing records, the held command's own line is written where it began once the recording goes
// on with the same script. Where that command waits too and the starter throws as the resumption
// begins it, the line of a command that a listener of the starter's pre-begin ran in another design,
// or of the recorded text line that ran it, stands where it began, whether the resumption begins
// the one further out or it is cancelled: the replay of that one's line never makes it; so too where
// that listener stops the recording once that command ran: made while recording, its line stands
// where it was made once the recording goes on with the same script, and where a recorded text line
// makes the resumption, whose replay finds no starter waiting yet: it waits there only once the line
// of the command further out ran; so too where a listener of another command's begin makes the
// resumption, directly or by that text line, whose lines stand, in the order the work was made,
// before that line too. Under a guard around the resumption, around the text line or around the
// other command's begin it has none, silenced as every line made under the guard is; a client's line
// written on its own under the guard, around the text line, holds back what is made under it, which
// the guard silences no more: it stands as under the text line alone.
// Either way the replay begins the held command once, as the user saw.
TEST_F(HostTest, AHeldCommandWaitingForTheLineOfABeginUnderWayFollowsThatBegin)
{
    // What becomes of the starter's begin: it begins, or throws; or a suspension of its manager
    // defers it, and the resumption begins it, or it is cancelled as it waits, or throws as the
    // resumption begins it, or a listener of its begin notice throws once the resumption began it.
    enum class Starter {
        Begins,
        Throws,
        Deferred,
        DeferredThenCancelled,
        DeferredThenThrows,
        DeferredThenThrowsOnceBegun
    };
    enum class ResumedUnder {
        Nothing,
        AGuard,
        ATextLine,
        ATextLineUnderAGuard,
        ATextLineUnderABegin,
        ABegin,
        ATextLineUnderABeginUnderAGuard,
        ABeginUnderAGuard,
        ATextLineUnderALineWrittenUnderAGuard,
        ATextLineUnderABeginUnderATextLineUnderABegin
    };
    enum class Further {
        GoesOn,
        DeferredThenBegun,
        DeferredThenCancelled,
        DeferredThenBegunUnderALineThatNeverComes,
        DeferredThenBegunWhileNothingRecordsUnderALineThatNeverComes,
        DeferredThenCancelledWhileNothingRecords,
        DeferredThenThrowsWhileNothingRecords
    };
    const struct {
        const char* name;
        Starter starter;
        // The starter's listener asks for the client's line itself, and the held command's design
        // is resumed only once the starter's begin went, deferred.
        bool heldResumedOnceDeferred = false;
        // A listener of the beginning of a command further out, in the design shown, runs the
        // starter: the starter's begin is that one's work, whose line stands for it.
        bool underAFurtherBegin = false;
        // That listener cancels the starter as it waits, while the begin further out still runs.
        bool cancelledUnderTheFurtherBegin = false;
        // The recording stops before the resumption, and starts again with the same script once the
        // starter began or went.
        bool stoppedAroundTheResumption = false;
        // The listener that runs the starter resumes the starter's manager, whose resumption begins
        // the starter, or it throws, while the begin further out still runs.
        bool resumedUnderTheFurtherBegin = false;
        // The begin further out throws once that listener returned, before its command began.
        bool furtherThrows = false;
        // A listener of the starter's pre-begin, which only the begin the resumption makes reaches,
        // adds a hole in the design shown first.
        bool makesAHoleAsResumed = false;
        // What becomes of the begin further out once the starter ran: it goes on, or a suspension of
        // its manager defers it too, and once the starter began or went the resumption begins it,
        // also under a client's line that goes never asked for once that begin ended, or under one
        // with the recording stopped around the resumption, or it is cancelled as it waits, also
        // while the recording is stopped, or throws as the resumption begins it while the recording
        // is stopped.
        Further further = Further::GoesOn;
        // That listener runs a plain command in another design instead, the design shown waiting
        // for its resumption then.
        bool runsElsewhereAsResumed = false;
        // That listener stops the recording once the plain command ran, and it starts again with the
        // same script once the starter went.
        bool stopsOnceItRanElsewhere = false;
        // It runs that command by a recorded text line, whose line stands for it.
        bool byALine = false;
        // What the resumption that begins the starter, or cancels it, runs under: a guard, which
        // silences the lines made then, or a recorded text line that resumes the starter, whose
        // replay finds nothing to resume, as the starter waits there only once the line of the
        // command further out ran, also under a guard; or a listener of the begin of a command in a
        // design of its own, which makes the resumption directly or by that text line, also with
        // that command run under a guard, or with that command run in turn by a recorded text line
        // that a listener of the begin of a command in a third design runs; or that text line run under
        // a client's line written on its own under a guard, before its work, which stands for that
        // work.
        ResumedUnder resumedUnder = ResumedUnder::Nothing;
    } roads[] = {
        {"the starter begins", Starter::Begins},
        {"the starter's begin throws", Starter::Throws},
        {"the starter's begin deferred by a suspension, which the resumption begins", Starter::Deferred},
        {"the starter's begin deferred by a suspension, cancelled as it waits", Starter::DeferredThenCancelled},
        {"the starter's begin deferred by a suspension, throwing as the resumption begins it",
         Starter::DeferredThenThrows},
        {"the held command resumed once the starter's begin went deferred, which the resumption begins",
         Starter::Deferred, true},
        {"the held command resumed once the starter's begin went deferred, cancelled as it waits",
         Starter::DeferredThenCancelled, true},
        {"the starter run as a command further out begins, its begin deferred, which the resumption begins",
         Starter::Deferred, false, true},
        {"the starter run as a command further out begins, its begin deferred, cancelled as it waits",
         Starter::DeferredThenCancelled, false, true},
        {"the starter run as a command further out begins, its begin deferred, cancelled as it waits while that "
         "one's begin runs",
         Starter::Deferred, false, true, true},
        {"the starter's begin deferred by a suspension, which the resumption begins while the recording is stopped",
         Starter::Deferred, false, false, false, true},
        {"the starter's begin deferred by a suspension, cancelled as it waits while the recording is stopped",
         Starter::DeferredThenCancelled, false, false, false, true},
        {"the starter run as a command further out begins, its begin deferred, throwing as the resumption begins it "
         "while that one's begin runs",
         Starter::DeferredThenThrows, false, true, false, false, true},
        {"the starter run as a command further out begins, its begin deferred, which the resumption begins while "
         "that one's begin runs, which throws then",
         Starter::Deferred, false, true, false, false, true, true},
        {"the starter run as a command further out begins, its begin deferred, throwing as the resumption begins it "
         "while that one's begin runs, which throws then",
         Starter::DeferredThenThrows, false, true, false, false, true, true},
        {"the starter run as a command further out begins, its begin deferred, throwing as the resumption begins it "
         "once a listener added a hole, while that one's begin runs, which throws then",
         Starter::DeferredThenThrows, false, true, false, false, true, true, true},
        {"the starter run as a command further out begins, its begin deferred, whose notice throws once the "
         "resumption began it while that one's begin runs, which throws then",
         Starter::DeferredThenThrowsOnceBegun, false, true, false, false, true, true},
        {"the starter run as a command further out begins, both begins deferred, the resumptions begin both",
         Starter::Deferred, false, true, false, false, false, false, false, Further::DeferredThenBegun},
        {"the starter run as a command further out begins, both begins deferred, the starter cancelled as it waits, "
         "the resumption begins the one further out",
         Starter::DeferredThenCancelled, false, true, false, false, false, false, false, Further::DeferredThenBegun},
        {"the starter run as a command further out begins, both begins deferred, the starter throwing as the "
         "resumption begins it, the resumption begins the one further out",
         Starter::DeferredThenThrows, false, true, false, false, false, false, false, Further::DeferredThenBegun},
        {"the starter run as a command further out begins, both begins deferred, the held command resumed once the "
         "starter's begin went, the resumptions begin both",
         Starter::Deferred, true, true, false, false, false, false, false, Further::DeferredThenBegun},
        {"the starter run as a command further out begins, both begins deferred, the resumption begins the starter "
         "while the recording is stopped, then the one further out",
         Starter::Deferred, false, true, false, true, false, false, false, Further::DeferredThenBegun},
        {"the starter run as a command further out begins, both begins deferred, the resumption begins the starter, "
         "the one further out cancelled as it waits",
         Starter::Deferred, false, true, false, false, false, false, false, Further::DeferredThenCancelled},
        {"the starter run as a command further out begins, both begins deferred, the resumption begins the starter, "
         "then the one further out under a client's line that never comes",
         Starter::Deferred, false, true, false, false, false, false, false,
         Further::DeferredThenBegunUnderALineThatNeverComes},
        {"the starter run as a command further out begins, both begins deferred, the resumption begins the starter "
         "while the recording is stopped, then the one further out under a client's line that never comes",
         Starter::Deferred, false, true, false, true, false, false, false,
         Further::DeferredThenBegunUnderALineThatNeverComes},
        {"the starter run as a command further out begins, both begins deferred, the resumption begins the starter, "
         "then the one further out while the recording is stopped, under a client's line that never comes",
         Starter::Deferred, false, true, false, false, false, false, false,
         Further::DeferredThenBegunWhileNothingRecordsUnderALineThatNeverComes},
        {"the starter run as a command further out begins, both begins deferred, the resumptions begin both while the "
         "recording is stopped, the one further out under a client's line that never comes",
         Starter::Deferred, false, true, false, true, false, false, false,
         Further::DeferredThenBegunWhileNothingRecordsUnderALineThatNeverComes},
        {"the starter run as a command further out begins, both begins deferred, the resumption begins the starter, "
         "the one further out cancelled as it waits while the recording is stopped",
         Starter::Deferred, false, true, false, false, false, false, false,
         Further::DeferredThenCancelledWhileNothingRecords},
        {"the starter run as a command further out begins, both begins deferred, the resumption begins the starter, "
         "the one further out throwing as the resumption begins it while the recording is stopped",
         Starter::Deferred, false, true, false, false, false, false, false,
         Further::DeferredThenThrowsWhileNothingRecords},
        {"the starter run as a command further out begins, both begins deferred, both cancelled as they wait",
         Starter::DeferredThenCancelled, false, true, false, false, false, false, false,
         Further::DeferredThenCancelled},
        {"the starter run as a command further out begins, both begins deferred, the starter throwing as the "
         "resumption begins it, the one further out cancelled as it waits",
         Starter::DeferredThenThrows, false, true, false, false, false, false, false, Further::DeferredThenCancelled},
        {"the starter run as a command further out begins, both begins deferred, the starter throwing as the "
         "resumption begins it once a listener ran a command elsewhere, the resumption begins the one further out",
         Starter::DeferredThenThrows, false, true, false, false, false, false, false, Further::DeferredThenBegun, true},
        {"the starter run as a command further out begins, both begins deferred, the starter throwing as the "
         "resumption begins it once a listener ran a command elsewhere, the one further out cancelled as it waits",
         Starter::DeferredThenThrows, false, true, false, false, false, false, false, Further::DeferredThenCancelled,
         true},
        {"the starter run as a command further out begins, both begins deferred, the starter throwing as the "
         "resumption begins it once a listener ran a command elsewhere and stopped the recording, the resumption "
         "begins the one further out",
         Starter::DeferredThenThrows, false, true, false, false, false, false, false, Further::DeferredThenBegun, true,
         true},
        {"the starter run as a command further out begins, both begins deferred, the starter throwing as the "
         "resumption begins it once a listener ran a command elsewhere and stopped the recording, the one further "
         "out cancelled as it waits",
         Starter::DeferredThenThrows, false, true, false, false, false, false, false, Further::DeferredThenCancelled,
         true, true},
        {"the starter run as a command further out begins, both begins deferred, the starter throwing as the "
         "resumption begins it once a listener ran a command elsewhere by a text line, the resumption begins the one "
         "further out",
         Starter::DeferredThenThrows, false, true, false, false, false, false, false, Further::DeferredThenBegun, true,
         false, true},
        {"the starter run as a command further out begins, both begins deferred, the starter throwing as the "
         "resumption begins it once a listener ran a command elsewhere by a text line, the one further out cancelled "
         "as it waits",
         Starter::DeferredThenThrows, false, true, false, false, false, false, false, Further::DeferredThenCancelled,
         true, false, true},
        {"the starter run as a command further out begins, its begin deferred, throwing as the resumption begins it "
         "once a listener ran a command elsewhere, while that one's begin runs, which throws then",
         Starter::DeferredThenThrows, false, true, false, false, true, true, false, Further::GoesOn, true},
        {"the starter run as a command further out begins, its begin deferred, throwing as the resumption begins it "
         "once a listener ran a command elsewhere by a text line, while that one's begin runs, which throws then",
         Starter::DeferredThenThrows, false, true, false, false, true, true, false, Further::GoesOn, true, false, true},
        {"the starter run as a command further out begins, both begins deferred, the starter throwing as the "
         "resumption begins it under a guard once a listener ran a command elsewhere, the resumption begins the one "
         "further out",
         Starter::DeferredThenThrows, false, true, false, false, false, false, false, Further::DeferredThenBegun, true,
         false, false, ResumedUnder::AGuard},
        {"the starter run as a command further out begins, both begins deferred, the starter throwing as the "
         "resumption that a text line makes begins it once a listener ran a command elsewhere, the resumption begins "
         "the one further out",
         Starter::DeferredThenThrows, false, true, false, false, false, false, false, Further::DeferredThenBegun, true,
         false, false, ResumedUnder::ATextLine},
        {"the starter run as a command further out begins, both begins deferred, the starter throwing as the "
         "resumption that a text line run as another command begins makes begins it once a listener ran a command "
         "elsewhere, the resumption begins the one further out",
         Starter::DeferredThenThrows, false, true, false, false, false, false, false, Further::DeferredThenBegun, true,
         false, false, ResumedUnder::ATextLineUnderABegin},
        {"the starter run as a command further out begins, both begins deferred, the starter throwing as the "
         "resumption that a listener of another command's begin makes begins it once a listener ran a command "
         "elsewhere, the resumption begins the one further out",
         Starter::DeferredThenThrows, false, true, false, false, false, false, false, Further::DeferredThenBegun, true,
         false, false, ResumedUnder::ABegin},
        {"the starter run as a command further out begins, both begins deferred, the starter throwing as the "
         "resumption that a text line run as another command begins under a guard makes begins it once a listener "
         "ran a command elsewhere, the resumption begins the one further out",
         Starter::DeferredThenThrows, false, true, false, false, false, false, false, Further::DeferredThenBegun, true,
         false, false, ResumedUnder::ATextLineUnderABeginUnderAGuard},
        {"the starter run as a command further out begins, both begins deferred, the starter throwing as the "
         "resumption that a text line run under a guard makes begins it once a listener ran a command elsewhere, the "
         "resumption begins the one further out",
         Starter::DeferredThenThrows, false, true, false, false, false, false, false, Further::DeferredThenBegun, true,
         false, false, ResumedUnder::ATextLineUnderAGuard},
        {"the starter run as a command further out begins, both begins deferred, the starter throwing as the "
         "resumption that a listener of another command's begin under a guard makes begins it once a listener ran "
         "a command elsewhere, the resumption begins the one further out",
         Starter::DeferredThenThrows, false, true, false, false, false, false, false, Further::DeferredThenBegun, true,
         false, false, ResumedUnder::ABeginUnderAGuard},
        {"the starter run as a command further out begins, both begins deferred, the starter throwing as the "
         "resumption that a text line run under a client's line written on its own under a guard makes begins it "
         "once a listener ran a command elsewhere, the resumption begins the one further out",
         Starter::DeferredThenThrows, false, true, false, false, false, false, false, Further::DeferredThenBegun, true,
         false, false, ResumedUnder::ATextLineUnderALineWrittenUnderAGuard},
        {"the starter run as a command further out begins, both begins deferred, the starter throwing as the "
         "resumption that a text line run as another command begins makes begins it, that command run by a text "
         "line run as a third command begins, once a listener ran a command elsewhere, the resumption begins the "
         "one further out",
         Starter::DeferredThenThrows, false, true, false, false, false, false, false, Further::DeferredThenBegun, true,
         false, false, ResumedUnder::ATextLineUnderABeginUnderATextLineUnderABegin},
    };
    const bool never = false;
    bool throws = false;
    TestCommandDefinition starter(L"StarterCommand", heldUnlessItThrows(throws));
    TestCommandDefinition outer(L"OuterCommand", heldUnlessItThrows(never));
    TestCommandDefinition deferred(L"DeferredCommand", heldUnlessItThrows(never));
    bool furtherThrows = false;
    TestCommandDefinition further(L"FurtherCommand", heldUnlessItThrows(furtherThrows));
    BegunOf begins(&deferred);
    TestCommandDefinition plain(L"PlainCommand", heldUnlessItThrows(never));
    BegunOf plainBegins(&plain);
    TestCommandDefinition resumer(L"ResumerCommand", heldUnlessItThrows(never));
    int resumerKey = 0;
    TestCommandDefinition outermost(L"OutermostCommand", heldUnlessItThrows(never));
    int outermostKey = 0;
    // The design where the resumer begins, where a road has one.
    Kr::Document* resumes = nullptr;
    // Its window is not the one shown: its manager is resumed to begin it.
    const auto runTheResumer = [&] {
        if (Kv::CommandMgr* resumers = managerOf(resumes); !resumers->isActive())
            resumers->resume();
        (void)resumer.executeCommand(spawnedIn(resumes));
    };
    const Kr::FunctionTextCommand runsTheResumerByALine(L"Test", L"RunTheResumer", L"Run the resumer in its design",
                                                        [&](const Kr::TextCommandParameters&) {
                                                            runTheResumer();
                                                            return Kr::TextCommandResult();
                                                        });
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* waiting = design();
    Kr::Document* current = host().openSampleDesign();
    // Shown, the starter's design is where the lines replay.
    Kr::Document* third = host().openSampleDesign();
    std::unique_ptr<LineWrittenAfterItsWork> clients;
    bool defersTheStarter = false;
    bool resumesLater = false;
    int key = 0;
    int outerKey = 0;
    int furtherKey = 0;
    bool cancelsTheStarter = false;
    bool resumesTheStarter = false;
    bool starterThrowsAsResumed = false;
    bool furtherThrowsThen = false;
    bool defersTheFurther = false;
    managerOf(current)->commandBeginningNotification()->subscribe(&outerKey, [&](Kv::CommandBase* command) {
        if (command->commandDefinition() == &outer)
            (void)deferred.executeCommand(spawnedIn(waiting));
    });
    const auto listenIn = [&](Kr::Document* design) {
        managerOf(design)->commandBeginningNotification()->subscribe(&key, [&](Kv::CommandBase* command) {
            if (command->commandDefinition() != &starter)
                return;
            clients = std::make_unique<LineWrittenAfterItsWork>(L"Test.Client");
            // The window shows the starter's design: the outer's manager is resumed to begin it.
            if (Kv::CommandMgr* outers = managerOf(current); !outers->isActive())
                outers->resume();
            (void)outer.executeCommand(spawnedIn(current));
            if (resumesLater) {
                clients->writeTranscriptEntry();
                clients->goesUnasked();
            } else if (Kv::CommandMgr* held = managerOf(waiting); !held->isActive()) {
                held->resume();
            }
            clients.reset();
            if (defersTheStarter)
                managerOf(third)->suspend();
        });
    };
    // Heard only by the begin that the resumption makes: the starter's first begin is deferred before
    // it is announced.
    class ListensAsTheStarterBegins final : public ListeningSite {
    public:
        ListensAsTheStarterBegins(const Kv::CommandDefinition* of, Kv::CommandDefinition* runs, Kr::Document* elsewhere,
                                  KvHost::Host& host)
            : m_of(of)
            , m_runs(runs)
            , m_elsewhere(elsewhere)
            , m_host(host)
        {
        }

        bool addsAHole = false;
        bool runsElsewhere = false;
        bool stopsTheRecordingThen = false;
        /// Set, the command elsewhere is run by that recorded text line, run on the host.
        const wchar_t* byALine = nullptr;
        bool throwsOnceBegun = false;

    private:
        void commandPreBegin(Kv::CommandPreBeginEvent* event) override
        {
            if (addsAHole && event->command()->commandDefinition() == m_of) {
                EXPECT_TRUE(definition(L"AddHoleCommand")->executeCommand(addHoleContext(L"Inner", 1.5)).isOk());
            }
            if (runsElsewhere && byALine && event->command()->commandDefinition() == m_of) {
                EXPECT_TRUE(KvHost::runLine(m_host, byALine).succeeded());
            } else if (runsElsewhere && event->command()->commandDefinition() == m_of) {
                EXPECT_TRUE(m_runs->executeCommand(spawnedIn(m_elsewhere)).isOk());
                if (stopsTheRecordingThen)
                    Kr::TranscriptMgr::get().stopRecording();
            }
        }
        void commandBegin(Kv::CommandBeginEvent* event) override
        {
            if (throwsOnceBegun && event->command()->commandDefinition() == m_of)
                throw std::runtime_error("the listener failed");
        }

        const Kv::CommandDefinition* m_of;
        Kv::CommandDefinition* m_runs;
        Kr::Document* m_elsewhere;
        KvHost::Host& m_host;
    } starters(&starter, &plain, current, host());
    const Kr::FunctionTextCommand resumesTheStarterByALine(
        L"Test", L"ResumeTheStarter", L"Resume the starter waiting in its design",
        [&](const Kr::TextCommandParameters&) {
            if (const Kv::CommandBase* waits = managerOf(third)->activeCommand();
                waits && waits->commandDefinition() == &starter && !waits->isBegun())
                resumeTheOuter(managerOf(third), false, throws, starterThrowsAsResumed);
            return Kr::TextCommandResult();
        });
    const Kr::FunctionTextCommand runsPlain(L"Test", L"RunThePlainCommand", L"Run the plain command elsewhere",
                                            [&](const Kr::TextCommandParameters&) {
                                                EXPECT_TRUE(plain.executeCommand(spawnedIn(current)).isOk());
                                                return Kr::TextCommandResult();
                                            });
    const auto runsTheStarterAsItBegins = [&](Kr::Document* design) {
        managerOf(design)->commandBeginningNotification()->subscribe(
            &furtherKey, [&, design](Kv::CommandBase* command) {
                if (command->commandDefinition() != &further)
                    return;
                if (Kv::CommandMgr* starters = managerOf(third); !starters->isActive())
                    starters->resume();
                (void)starter.executeCommand(spawnedIn(third));
                if (cancelsTheStarter) {
                    Kv::CommandBase* waits = managerOf(third)->activeCommand();
                    ASSERT_TRUE(waits && waits->commandDefinition() == &starter && !waits->isBegun());
                    waits->destroy(Kv::CommandBase::eCancelled);
                }
                if (resumesTheStarter && starters.throwsOnceBegun) {
                    EXPECT_THROW(managerOf(third)->resume(), std::runtime_error);
                    starters.throwsOnceBegun = false;
                } else if (resumesTheStarter) {
                    resumeTheOuter(managerOf(third), false, throws, starterThrowsAsResumed);
                }
                furtherThrows = furtherThrowsThen;
                if (defersTheFurther)
                    managerOf(design)->suspend();
            });
    };
    class AsksForTheClientsLine final : public ListeningSite {
    public:
        AsksForTheClientsLine(const Kv::CommandDefinition* of, std::unique_ptr<LineWrittenAfterItsWork>& clients)
            : m_of(of)
            , m_clients(clients)
        {
        }

    private:
        void commandBegin(Kv::CommandBeginEvent* event) override
        {
            if (event->command()->commandDefinition() != m_of || !m_clients)
                return;
            m_clients->writeTranscriptEntry();
            m_clients->goesUnasked();
        }

        const Kv::CommandDefinition* m_of;
        std::unique_ptr<LineWrittenAfterItsWork>& m_clients;
    } const asks(&deferred, clients);
    eachOnADesignOfItsOwn(host(), third, roads, [&](const auto& road) {
        resumesLater = road.heldResumedOnceDeferred;
        const bool deferredBegin = road.starter != Starter::Begins && road.starter != Starter::Throws;
        listenIn(third);
        // The design where a listener of another command's begin makes the resumption, directly or by
        // the recorded text line, opened first: the design further out is the one shown.
        const bool underALineUnderABegin =
            road.resumedUnder == ResumedUnder::ATextLineUnderABeginUnderATextLineUnderABegin;
        const bool resumedByALineUnderABegin = road.resumedUnder == ResumedUnder::ATextLineUnderABegin
                                            || road.resumedUnder == ResumedUnder::ATextLineUnderABeginUnderAGuard
                                            || underALineUnderABegin;
        const bool underAGuard = road.resumedUnder == ResumedUnder::AGuard
                              || road.resumedUnder == ResumedUnder::ATextLineUnderAGuard
                              || road.resumedUnder == ResumedUnder::ATextLineUnderABeginUnderAGuard
                              || road.resumedUnder == ResumedUnder::ABeginUnderAGuard;
        resumes = resumedByALineUnderABegin || road.resumedUnder == ResumedUnder::ABegin
                       || road.resumedUnder == ResumedUnder::ABeginUnderAGuard
                    ? host().openSampleDesign()
                    : nullptr;
        if (resumes)
            managerOf(resumes)->commandBeginningNotification()->subscribe(
                &resumerKey, [&, byALine = resumedByALineUnderABegin](Kv::CommandBase* command) {
                    if (command->commandDefinition() != &resumer)
                        return;
                    if (byALine) {
                        EXPECT_TRUE(KvHost::runLine(host(), L"Test.ResumeTheStarter").succeeded());
                    } else {
                        resumeTheOuter(managerOf(third), false, throws, starterThrowsAsResumed);
                    }
                });
        // So is the design where a listener of a third command's begin runs the resumer by a recorded
        // text line.
        Kr::Document* runsTheResumer = underALineUnderABegin ? host().openSampleDesign() : nullptr;
        if (runsTheResumer)
            managerOf(runsTheResumer)
                ->commandBeginningNotification()
                ->subscribe(&outermostKey, [&](Kv::CommandBase* command) {
                    if (command->commandDefinition() == &outermost) {
                        EXPECT_TRUE(KvHost::runLine(host(), L"Test.RunTheResumer").succeeded());
                    }
                });
        // Shown, the design of the command further out is where the lines replay.
        Kr::Document* fourth = road.underAFurtherBegin ? host().openSampleDesign() : nullptr;
        if (fourth)
            runsTheStarterAsItBegins(fourth);
        defersTheStarter = deferredBegin;
        cancelsTheStarter = road.cancelledUnderTheFurtherBegin;
        resumesTheStarter = road.resumedUnderTheFurtherBegin;
        starterThrowsAsResumed = road.starter == Starter::DeferredThenThrows;
        furtherThrowsThen = road.furtherThrows;
        starters.addsAHole = road.makesAHoleAsResumed;
        starters.runsElsewhere = road.runsElsewhereAsResumed;
        starters.stopsTheRecordingThen = road.stopsOnceItRanElsewhere;
        starters.byALine = road.byALine ? L"Test.RunThePlainCommand" : nullptr;
        starters.throwsOnceBegun = road.starter == Starter::DeferredThenThrowsOnceBegun;
        defersTheFurther = road.further != Further::GoesOn;
        const bool furtherUnrecorded =
            road.further == Further::DeferredThenBegunWhileNothingRecordsUnderALineThatNeverComes;
        const bool cancelledUnrecorded = road.further == Further::DeferredThenCancelledWhileNothingRecords;
        const bool throwsUnrecorded = road.further == Further::DeferredThenThrowsWhileNothingRecords;
        const bool furtherGone = road.further == Further::DeferredThenCancelled || furtherUnrecorded
                              || cancelledUnrecorded || throwsUnrecorded;
        begins.begun = 0;
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                managerOf(waiting)->suspend();
                throws = road.starter == Starter::Throws;
                const Kv::CommandContext context = spawnedIn(fourth ? fourth : third);
                if (fourth) {
                    if (road.furtherThrows) {
                        EXPECT_THROW((void)further.executeCommand(context), std::runtime_error);
                    } else {
                        (void)further.executeCommand(context);
                    }
                    furtherThrows = false;
                    managerOf(fourth)->commandBeginningNotification()->unsubscribe(&furtherKey);
                } else if (throws) {
                    EXPECT_THROW((void)starter.executeCommand(context), std::runtime_error);
                } else {
                    (void)starter.executeCommand(context);
                }
                throws = false;
                managerOf(third)->commandBeginningNotification()->unsubscribe(&key);
                if (resumesLater)
                    managerOf(waiting)->resume();
                EXPECT_EQ(begins.begun, 1) << "begun as the starter's begin went on, or once it went";
                if (road.stoppedAroundTheResumption)
                    transcript.stopRecording();
                if (deferredBegin && !road.resumedUnderTheFurtherBegin) {
                    std::optional<Kr::DisableNestedTranscriptTrigger> guard;
                    if (underAGuard || road.resumedUnder == ResumedUnder::ATextLineUnderALineWrittenUnderAGuard)
                        guard.emplace();
                    // Written on its own, the client's line names the text line that does its work.
                    std::optional<Kr::FunctionTranscriptTrigger> written;
                    if (road.resumedUnder == ResumedUnder::ATextLineUnderALineWrittenUnderAGuard) {
                        written.emplace([](std::wstring& line) { line = L"Test.ResumeTheStarter"; });
                        written->setIgnoreNestedTrigger(false);
                        written->writeTranscriptEntry();
                    }
                    if (road.resumedUnder == ResumedUnder::ATextLine
                        || road.resumedUnder == ResumedUnder::ATextLineUnderAGuard || written) {
                        EXPECT_TRUE(KvHost::runLine(host(), L"Test.ResumeTheStarter").succeeded());
                    } else if (runsTheResumer) {
                        // Its window is not the one shown: its manager is resumed to begin it.
                        if (Kv::CommandMgr* outermosts = managerOf(runsTheResumer); !outermosts->isActive())
                            outermosts->resume();
                        (void)outermost.executeCommand(spawnedIn(runsTheResumer));
                        managerOf(runsTheResumer)->commandBeginningNotification()->unsubscribe(&outermostKey);
                        managerOf(resumes)->commandBeginningNotification()->unsubscribe(&resumerKey);
                    } else if (resumes) {
                        runTheResumer();
                        managerOf(resumes)->commandBeginningNotification()->unsubscribe(&resumerKey);
                    } else {
                        resumeTheOuter(managerOf(third), road.starter == Starter::DeferredThenCancelled, throws,
                                       road.starter == Starter::DeferredThenThrows);
                    }
                }
                if (road.stopsOnceItRanElsewhere) {
                    EXPECT_FALSE(transcript.recording()) << "the listener stopped the recording";
                }
                if (road.stoppedAroundTheResumption || road.stopsOnceItRanElsewhere)
                    transcript.startRecording(false);
                if (road.further != Further::GoesOn) {
                    const Kv::CommandBase* waits = managerOf(fourth)->activeCommand();
                    EXPECT_TRUE(waits && waits->commandDefinition() == &further && !waits->isBegun()) << "deferred";
                    std::optional<LineWrittenAfterItsWork> outside;
                    if (road.further == Further::DeferredThenBegunUnderALineThatNeverComes || furtherUnrecorded)
                        outside.emplace(L"Test.Outside");
                    if (furtherUnrecorded || cancelledUnrecorded || throwsUnrecorded)
                        transcript.stopRecording();
                    resumeTheOuter(managerOf(fourth),
                                   road.further == Further::DeferredThenCancelled || cancelledUnrecorded, furtherThrows,
                                   throwsUnrecorded);
                    if (furtherUnrecorded || cancelledUnrecorded || throwsUnrecorded)
                        transcript.startRecording(false);
                    if (outside)
                        outside->goesUnasked();
                }
            },
            false, lines));
        const std::string script = Kr::toUtf8(transcript.script());
        // Where the command further out never began, the starter's line stands where it began, and so
        // where it was cancelled, or begun while nothing recorded: it has no line to stand for the
        // starter's work; begun by the resumption, it writes its line whatever holds back the lines
        // made then. Begun while nothing recorded, the starter has no line to stand for the held
        // command; kept for the command further out that went while nothing recorded, its line
        // stands where it was made once the recording goes on with the same script.
        const bool furtherStands = fourth && !road.furtherThrows && !furtherGone;
        const bool ownLine = !furtherStands
                          && ((road.starter != Starter::Begins && road.starter != Starter::Deferred
                               && road.starter != Starter::DeferredThenThrowsOnceBegun)
                              || road.stoppedAroundTheResumption);
        EXPECT_EQ(linesWith(lines, L"Commands.Start FurtherCommand"), furtherStands ? 1 : 0) << script;
        EXPECT_EQ(linesWith(lines, L"Commands.Start StarterCommand"), ownLine || furtherStands ? 0 : 1) << script;
        EXPECT_EQ(linesWith(lines, L"Commands.Start DeferredCommand"), ownLine ? 1 : 0) << script;
        EXPECT_EQ(linesWith(lines, L"Test.Client") + linesWith(lines, L"Test.Outside"), 0) << script;
        // Made as the starter's begin that never began ran, the hole stands on its own line.
        EXPECT_EQ(linesWith(lines, L"string::Inner"), road.makesAHoleAsResumed ? 1 : 0) << script;
        // So does the line of the command run then, or of the text line that ran it, which the replay
        // runs again.
        // Made under a guard, it has none: the guard silences it, and the replay never makes it.
        const bool ranElsewhere = road.runsElsewhereAsResumed && !underAGuard;
        EXPECT_EQ(linesWith(lines, L"Commands.Start PlainCommand"), ranElsewhere && !road.byALine ? 1 : 0) << script;
        EXPECT_EQ(linesWith(lines, L"Test.RunThePlainCommand"), road.byALine ? 1 : 0) << script;
        starters.addsAHole = false;
        starters.runsElsewhere = false;
        starters.stopsTheRecordingThen = false;
        plainBegins.begun = 0;
        host().cancelOpenCommands();
        ASSERT_NO_FATAL_FAILURE(replayWhileTheWaitingDesignIsSuspended(host(), fourth ? fourth : third, waiting, lines,
                                                                       begins, [&](Kr::Document* fresh) {
                                                                           if (furtherStands) {
                                                                               runsTheStarterAsItBegins(fresh);
                                                                               listenIn(third);
                                                                           } else if (!ownLine) {
                                                                               listenIn(fresh);
                                                                           }
                                                                       }));
        EXPECT_EQ(plainBegins.begun, ranElsewhere ? 1 : 0) << "begun again in the replay";
        managerOf(third)->commandBeginningNotification()->unsubscribe(&key);
        if (fourth) {
            managerOf(fourth)->commandBeginningNotification()->unsubscribe(&furtherKey);
            if (!managerOf(third)->isActive())
                managerOf(third)->resume();
            host().cancelOpenCommands();
            ASSERT_TRUE(host().closeDocument(fourth));
        }
        if (resumes) {
            ASSERT_TRUE(host().closeDocument(resumes));
        }
        if (runsTheResumer) {
            ASSERT_TRUE(host().closeDocument(runsTheResumer));
        }
    });
    managerOf(current)->commandBeginningNotification()->unsubscribe(&outerKey);
    ASSERT_TRUE(host().closeDocument(third));
    ASSERT_TRUE(host().closeDocument(current));
}

// A listener of the outer's beginning pushes a held command into a design shown in another window,
// whose manager waits while that window is not the active one, and the outer begins under a
// client's line; bringing that window forward cancels the outer, running in the window left, and
// begins the held command. Where the client writes its line, it stands for the held command, whose
// replay runs that listener again; where a listener of the held command's begin asks for the client's
// line, held back by a line further out that never comes, the held command's own line is written
// where it began, also where the user goes back to the first window, which cancels the held command,
// before that line goes. Either way the replay begins the held command once, as the user saw.
TEST_F(HostTest, AHeldCommandBegunAsItsWindowComesForwardIsRecordedOnce)
{
    enum class Client { Writes, AskedAsTheHeldCommandBegins, AskedAndTheFirstWindowBroughtBack };
    const bool never = false;
    TestCommandDefinition outer(L"OuterCommand", heldUnlessItThrows(never));
    TestCommandDefinition deferred(L"DeferredCommand", heldUnlessItThrows(never));
    BegunOf begins(&deferred);
    BegunOf outerBegins(&outer);
    auto& transcript = Kr::TranscriptMgr::get();
    host().switchWindow(1);
    Kr::Document* other = host().openSampleDesign(L"Other");
    ASSERT_NE(other, nullptr);
    host().switchWindow(0);
    ASSERT_FALSE(managerOf(other)->isActive()) << "the other window's design waits";
    // Kept open in the first window throughout: closed, it would leave the other design to show
    // there in its place.
    Kr::Document* current = host().openSampleDesign();
    std::unique_ptr<LineWrittenAfterItsWork> clients;
    bool asks = false;
    int key = 0;
    managerOf(current)->commandBeginningNotification()->subscribe(&key, [&](Kv::CommandBase* command) {
        if (command->commandDefinition() == &outer)
            (void)deferred.executeCommand(spawnedIn(other));
    });
    class AsksForTheClientsLine final : public ListeningSite {
    public:
        AsksForTheClientsLine(const Kv::CommandDefinition* of, std::unique_ptr<LineWrittenAfterItsWork>& clients,
                              bool& asks)
            : m_of(of)
            , m_clients(clients)
            , m_asks(asks)
        {
        }

    private:
        void commandBegin(Kv::CommandBeginEvent* event) override
        {
            if (event->command()->commandDefinition() != m_of || !m_clients || !std::exchange(m_asks, false))
                return;
            m_clients->writeTranscriptEntry();
            m_clients->goesUnasked();
        }

        const Kv::CommandDefinition* m_of;
        std::unique_ptr<LineWrittenAfterItsWork>& m_clients;
        bool& m_asks;
    } const asksForTheClientsLine(&deferred, clients, asks);
    for (const Client road :
         {Client::Writes, Client::AskedAsTheHeldCommandBegins, Client::AskedAndTheFirstWindowBroughtBack}) {
        SCOPED_TRACE(road == Client::Writes ? "the client writes its line"
                     : road == Client::AskedAsTheHeldCommandBegins
                         ? "the client's line asked for as the held command begins"
                         : "the client's line asked for as the held command begins, the first window brought back");
        begins.begun = outerBegins.begun = 0;
        asks = road != Client::Writes;
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                std::unique_ptr<Kr::FunctionTranscriptTrigger> furtherOut;
                if (asks)
                    furtherOut = std::make_unique<Kr::FunctionTranscriptTrigger>(
                        [](std::wstring& line) { line = L"Test.FurtherOut"; });
                clients = std::make_unique<LineWrittenAfterItsWork>(L"Commands.Start OuterCommand");
                (void)outer.executeCommand(spawnedIn(current));
                EXPECT_EQ(begins.begun, 0) << "the held command waits with its window";
                host().switchWindow(1);
                EXPECT_EQ(begins.begun, 1) << "begun as its window comes forward";
                const Kv::CommandBase* left = managerOf(current)->activeCommand();
                EXPECT_TRUE(!left || left->commandDefinition() != &outer) << "the outer cancelled with its window";
                EXPECT_FALSE(asks) << "the held command's road was reached";
                if (road == Client::AskedAndTheFirstWindowBroughtBack)
                    host().switchWindow(0);
                clients.reset();
                furtherOut.reset();
            },
            false, lines));
        const std::string script = Kr::toUtf8(transcript.script());
        const bool ownLine = road != Client::Writes;
        EXPECT_EQ(outerBegins.begun, 1);
        EXPECT_EQ(linesWith(lines, L"Commands.Start OuterCommand"), ownLine ? 0 : 1) << script;
        EXPECT_EQ(linesWith(lines, L"Commands.Start DeferredCommand"), ownLine ? 1 : 0) << script;
        host().cancelOpenCommands();
        host().switchWindow(0);
        host().cancelOpenCommands();

        // The replay runs in the first window, the other one's design waiting as it did.
        begins.begun = outerBegins.begun = 0;
        const Kr::Status replayed = transcript.replayScript(lines);
        host().drain();
        EXPECT_TRUE(replayed.isOk()) << script;
        EXPECT_EQ(outerBegins.begun, ownLine ? 0 : 1);
        host().switchWindow(1);
        EXPECT_EQ(begins.begun, 1) << "begun in the replay as for the user";
        host().cancelOpenCommands();
        host().switchWindow(0);
        host().cancelOpenCommands();
    }
    managerOf(current)->commandBeginningNotification()->unsubscribe(&key);
}

// A listener of a plain command's pre-begin runs a second plain command, from whose pre-begin a
// listener runs a held command in another design whose manager is suspended, and the second's begin
// throws before it has begun: the held command's push goes on to the first command's begin. Where
// that one begins, its line stands for the held command, whose replay runs both listeners again;
// where it throws too, nothing stands for the held command but its own line, written where the
// resumption begins it.
TEST_F(HostTest, AHeldCommandUnderTwoBeginsThatThrowFollowsTheOuterOne)
{
    const bool never = false;
    TestCommandDefinition deferred(L"DeferredCommand", heldUnlessItThrows(never));
    const BeginThrowsOutOf place = BeginThrowsOutOf::TheBeginHook;
    bool outerArmed = false;
    const bool middleArmed = true;
    TestCommandDefinition outer(L"OuterCommand", throwingAsTheyBegin(place, outerArmed));
    TestCommandDefinition middle(L"MiddleCommand", throwingAsTheyBegin(place, middleArmed));
    BegunOf begins(&deferred);
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* waiting = design();
    RunsACommandAsItBegins runsMiddle(&outer, &middle, Kv::CommandContext::eNoExecutionBehavior);
    runsMiddle.catches = true;
    RunsACommandAsItBegins runsDeferred(&middle, &deferred, Kv::CommandContext::eNoExecutionBehavior, waiting);
    Kr::Document* current = host().openSampleDesign();
    for (const bool outerThrows : {false, true}) {
        SCOPED_TRACE(outerThrows ? "the outer throws too" : "the outer begins");
        if (outerThrows) {
            ASSERT_NO_FATAL_FAILURE(aDesignOfItsOwn(host(), current));
        }
        begins.begun = 0;
        runsDeferred.ran = 0;
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                managerOf(waiting)->suspend();
                outerArmed = outerThrows;
                try {
                    (void)outer.executeCommand(Kv::CommandContext::activeContext(Kv::CommandContext::eSpawned));
                } catch (const std::runtime_error&) {
                }
                outerArmed = false;
                EXPECT_EQ(begins.begun, 0) << "deferred";
                managerOf(waiting)->resume();
            },
            false, lines));
        EXPECT_EQ(runsDeferred.ran, 1);
        EXPECT_EQ(begins.begun, 1);
        EXPECT_EQ(linesWith(lines, L"Commands.Start DeferredCommand"), outerThrows ? 1 : 0)
            << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, L"OuterCommand"), outerThrows ? 0 : 1) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, L"MiddleCommand"), 0) << Kr::toUtf8(transcript.script());
        host().cancelOpenCommands();
        ASSERT_NO_FATAL_FAILURE(replayWhileTheWaitingDesignIsSuspended(host(), current, waiting, lines, begins));
    }
    ASSERT_TRUE(host().closeDocument(current));
}

// A listener of a plain command's pre-begin runs a second plain command, which begins, from whose
// pre-begin a listener runs a held command in another design whose manager is suspended: the second's
// line, held back by the first's, stands for the held command as the first's line does. Where the
// first begins while the recording is on, its line stands for the held command; where it throws
// before it has begun, it passes the second's line on, which stands for it, also through a command
// further out that throws too. Where the first's listener stops the recording once the second began
// and the first throws, the second's line, made while the recording was on, is written where it was
// passed on once the recording goes on with the same script, and stands for the held command, also
// through the command further out; under a guard there, nothing of it is. Where the first begins once
// that listener stopped the recording, or that listener runs the second under a guard and the first
// throws, the script recorded has no line that stands for the held command, which, begun once the
// recording is on again, has its own. Either way the replay begins it once, as the user saw.
TEST_F(HostTest, AHeldCommandUnderABeginUnderAnotherFollowsTheLineOfTheOuterOne)
{
    const struct {
        const char* name;
        bool outerThrows;
        bool stops;
        // The outer's listener runs the inner under a guard, which silences the inner's line.
        bool underAGuard = false;
        // The outer is run by a listener of a first command's pre-begin, whose begin throws too.
        bool underAFirstThatThrows = false;
        // That listener runs the outer under a guard.
        bool outerUnderAGuard = false;
    } roads[] = {
        {"the outer begins while the recording is on", false, false},
        {"the outer throws before it has begun, passing the inner's line on", true, false},
        {"the outer's listener stops the recording once the inner began, the outer begins", false, true},
        {"the outer's listener stops the recording once the inner began, the outer throws before it has begun", true,
         true},
        {"the inner begun under a guard, the outer begins while the recording is on", false, false, true},
        {"the inner begun under a guard, the outer throws before it has begun", true, false, true},
        {"the inner begun under a guard, the outer's listener stops the recording once the inner began, the outer "
         "begins",
         false, true, true},
        {"the outer run by a first command, both throwing before they have begun, passing the inner's line on", true,
         false, false, true},
        {"the outer run by a first command, both throwing before they have begun once the outer's listener stopped "
         "the recording, passing the inner's line on",
         true, true, false, true},
        {"the outer run under a guard by a first command, both throwing before they have begun once the outer's "
         "listener stopped the recording",
         true, true, false, true, true},
    };
    const bool never = false;
    TestCommandDefinition deferred(L"DeferredCommand", heldUnlessItThrows(never));
    const BeginThrowsOutOf place = BeginThrowsOutOf::TheBeginHook;
    bool outerArmed = false;
    const bool innerArmed = false;
    TestCommandDefinition first(L"FirstCommand", throwingAsTheyBegin(place, outerArmed));
    TestCommandDefinition outer(L"OuterCommand", throwingAsTheyBegin(place, outerArmed));
    TestCommandDefinition inner(L"InnerCommand", throwingAsTheyBegin(place, innerArmed));
    BegunOf begins(&deferred);
    BegunOf innerBegins(&inner);
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* waiting = design();
    RunsACommandAsItBegins runsOuter(&first, &outer, Kv::CommandContext::eNoExecutionBehavior);
    runsOuter.catches = true;
    RunsACommandAsItBegins runsInner(&outer, &inner, Kv::CommandContext::eNoExecutionBehavior);
    RunsACommandAsItBegins runsDeferred(&inner, &deferred, Kv::CommandContext::eNoExecutionBehavior, waiting);
    Kr::Document* current = host().openSampleDesign();
    eachOnADesignOfItsOwn(host(), current, roads, [&](const auto& road) {
        begins.begun = innerBegins.begun = 0;
        runsDeferred.ran = runsOuter.ran = 0;
        // Where the script recorded has no line of the outer, nor one of the inner that stands for the
        // held command, that one has its own.
        const bool silenced = road.underAGuard || road.outerUnderAGuard;
        const bool ownLine = (road.stops && !road.outerThrows) || (road.outerThrows && silenced);
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                managerOf(waiting)->suspend();
                outerArmed = road.outerThrows;
                runsInner.stopsTheRecording = road.stops;
                runsInner.underAGuard = road.underAGuard;
                runsOuter.underAGuard = road.outerUnderAGuard;
                try {
                    (void)(road.underAFirstThatThrows ? first : outer)
                        .executeCommand(Kv::CommandContext::activeContext(Kv::CommandContext::eSpawned));
                } catch (const std::runtime_error&) {
                }
                outerArmed = false;
                runsInner.stopsTheRecording = runsInner.underAGuard = runsOuter.underAGuard = false;
                EXPECT_EQ(innerBegins.begun, 1) << "the inner began";
                EXPECT_EQ(begins.begun, 0) << "deferred";
                EXPECT_EQ(transcript.recording(), !road.stops);
                if (road.stops)
                    transcript.startRecording(false);
                managerOf(waiting)->resume();
            },
            false, lines));
        EXPECT_EQ(runsDeferred.ran, 1);
        EXPECT_EQ(runsOuter.ran, road.underAFirstThatThrows ? 1 : 0);
        EXPECT_EQ(begins.begun, 1);
        EXPECT_EQ(linesWith(lines, L"Commands.Start DeferredCommand"), ownLine ? 1 : 0)
            << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, L"OuterCommand"), road.outerThrows || road.stops ? 0 : 1)
            << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, L"FirstCommand"), 0) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, L"InnerCommand"), road.outerThrows && !silenced ? 1 : 0)
            << Kr::toUtf8(transcript.script());
        host().cancelOpenCommands();
        ASSERT_NO_FATAL_FAILURE(replayWhileTheWaitingDesignIsSuspended(host(), current, waiting, lines, begins));
    });
    ASSERT_TRUE(host().closeDocument(current));
}

namespace {

/// An outer and a held command, both staying on the stack once begun, and a listener of the outer's
/// beginning in the managers it listens in: it runs the held command in the waiting design, whose
/// manager the test suspends, then suspends the outer's manager, which defers the outer's begin to
/// the resumption with the held command's line kept for it.
class AHeldCommandKeptForADeferredBegin {
public:
    explicit AHeldCommandKeptForADeferredBegin(Kr::Document* waiting)
        : m_waiting(waiting)
    {
    }

    void listenIn(Kv::CommandMgr* manager)
    {
        defersTheBeginOf(manager, &m_key, outer, [this] { (void)deferred.executeCommand(spawnedIn(m_waiting)); });
    }

    void stopListeningIn(Kv::CommandMgr* manager) { manager->commandBeginningNotification()->unsubscribe(&m_key); }

    /// Runs the outer in that design with the waiting design suspended, which defers the outer's begin,
    /// then resumes the waiting design, which begins the held command while the outer still waits.
    void deferTheOuterIn(Kr::Document* design)
    {
        Kv::CommandMgr* manager = managerOf(design);
        listenIn(manager);
        managerOf(m_waiting)->suspend();
        const Kv::CommandContext context = spawnedIn(design);
        (void)outer.executeCommand(context);
        stopListeningIn(manager);
        managerOf(m_waiting)->resume();
    }

    /// Whether the outer is on top of that manager, waiting unbegun.
    bool theOuterWaitsOn(Kv::CommandMgr* manager) const
    {
        const Kv::CommandBase* top = manager->activeCommand();
        return top && top->commandDefinition() == &outer && !top->isBegun();
    }

private:
    const bool m_never = false;
    Kr::Document* m_waiting;
    int m_key = 0;

public:
    TestCommandDefinition outer{L"OuterCommand", heldUnlessItThrows(m_never)};
    TestCommandDefinition deferred{L"DeferredCommand", heldUnlessItThrows(m_never)};
    BegunOf begins{&deferred};
};

/// As above, with a starter, staying on the stack once begun and throwing as it begins while armed,
/// and a listener of its beginning in another design's manager: it runs the outer in the design it
/// is given, resuming that design's manager where it is suspended (the window shows the starter's
/// design), then does what the test asks of it there.
class AHeldCommandKeptForADeferredBeginUnderAStarter : public AHeldCommandKeptForADeferredBegin {
public:
    using AHeldCommandKeptForADeferredBegin::AHeldCommandKeptForADeferredBegin;

    /// Runs the outer in DESIGN from the beginning of each starter that STARTERS makes, then THEN,
    /// until `stopRunningTheOuter()`, which the test calls before it closes the starter's design.
    void runTheOuterAsTheStarterBegins(Kv::CommandMgr* starters, Kr::Document* design, std::function<void()> then = {})
    {
        stopRunningTheOuter();
        m_starters = starters;
        Kv::CommandMgr* manager = managerOf(design);
        starters->commandBeginningNotification()->subscribe(
            &m_starterKey, [this, manager, design, then = std::move(then)](Kv::CommandBase* command) {
                if (command->commandDefinition() != &starter)
                    return;
                if (!manager->isActive())
                    manager->resume();
                (void)outer.executeCommand(spawnedIn(design));
                if (then)
                    then();
            });
    }

    void stopRunningTheOuter()
    {
        if (m_starters)
            m_starters->commandBeginningNotification()->unsubscribe(&m_starterKey);
        m_starters = nullptr;
    }

    bool throws = false;
    TestCommandDefinition starter{L"StarterCommand", heldUnlessItThrows(throws)};

private:
    Kv::CommandMgr* m_starters = nullptr;
    int m_starterKey = 0;
};

/// A plain command, from whose pre-begin a listener pushes a held command into the waiting design,
/// whose manager the test suspends, as the begin of another command, which a suspension defers,
/// runs the plain command: the line of one or the other is to stand for the held command.
class AHeldCommandPushedAsAPlainCommandBegins {
public:
    explicit AHeldCommandPushedAsAPlainCommandBegins(Kr::Document* waiting)
        : m_waiting(waiting)
    {
    }

    /// Records FIRST run in CURRENT, with the waiting design suspended, whose begin a listener
    /// subscribed under KEY defers, and what WHILEITWAITS does then; the lines recorded come back in
    /// LINES.
    void record(KvHost::Host& host, Kr::Document* current, Kv::CommandDefinition& first, const int* key,
                const std::function<void()>& whileItWaits, std::vector<std::wstring>& lines)
    {
        begins.begun = 0;
        runsDeferred.ran = 0;
        Kv::CommandMgr* manager = managerOf(current);
        ASSERT_NO_FATAL_FAILURE(::record(
            host,
            [&] {
                managerOf(m_waiting)->suspend();
                (void)first.executeCommand(spawnedIn(current));
                manager->commandBeginningNotification()->unsubscribe(key);
                const Kv::CommandBase* top = manager->activeCommand();
                ASSERT_TRUE(top && top->commandDefinition() == &first && !top->isBegun()) << "its begin waits";
                whileItWaits();
            },
            false, lines));
    }

    /// Has the deferred begin on MANAGER go, while the recording is stopped where STOPS: cancelled
    /// first where CANCELS, throwing as its resumption begins it where THROWING, which THROWS arms;
    /// then resumes the waiting design, which begins the held command.
    void theDeferredBeginGoes(KvHost::Host& host, Kv::CommandMgr* manager, bool stops, bool cancels, bool& throws,
                              bool throwing)
    {
        auto& transcript = Kr::TranscriptMgr::get();
        if (stops)
            transcript.stopRecording();
        resumeTheOuter(manager, cancels, throws, throwing);
        host.drain();
        if (stops)
            transcript.startRecording(false);
        EXPECT_EQ(begins.begun, 0) << "deferred";
        managerOf(m_waiting)->resume();
    }

    /// Checks LINES, recorded as the user saw the held command begin once: where nothing stands for
    /// it (OWNLINE), the held command has its own line; otherwise the line of the deferred begin's
    /// command, BEGUN, stands for it, where it began (ITBEGAN), or the plain command's. Then replays
    /// them in place of CURRENT, listening there as LISTENIN does: the replay begins the held command
    /// once, pushed by the plain command's listener or by its own line.
    void checkTheLinesAndTheirReplay(KvHost::Host& host, Kr::Document*& current, const std::vector<std::wstring>& lines,
                                     bool ownLine, const std::wstring& begun, bool itBegan,
                                     const std::function<void(Kr::Document*)>& listenIn)
    {
        const std::string script = Kr::toUtf8(Kr::TranscriptMgr::get().script());
        EXPECT_EQ(runsDeferred.ran, 1);
        EXPECT_EQ(begins.begun, 1);
        EXPECT_EQ(linesWith(lines, L"Commands.Start DeferredCommand"), ownLine ? 1 : 0) << script;
        EXPECT_EQ(linesWith(lines, L"InnerCommand"), ownLine || itBegan ? 0 : 1) << script;
        EXPECT_EQ(linesWith(lines, begun), !ownLine && itBegan ? 1 : 0) << script;
        host.cancelOpenCommands();
        runsDeferred.ran = 0;
        ASSERT_NO_FATAL_FAILURE(
            replayWhileTheWaitingDesignIsSuspended(host, current, m_waiting, lines, begins, listenIn));
        EXPECT_EQ(runsDeferred.ran, ownLine ? 0 : 1)
            << "the held command is pushed by the plain command's listener, or by its own line";
    }

private:
    const bool m_never = false;
    Kr::Document* m_waiting;

public:
    TestCommandDefinition inner{L"InnerCommand", throwingAsTheyBegin(BeginThrowsOutOf::TheBeginHook, m_never)};
    TestCommandDefinition deferred{L"DeferredCommand", heldUnlessItThrows(m_never)};
    BegunOf begins{&deferred};
    RunsACommandAsItBegins runsDeferred{&inner, &deferred, Kv::CommandContext::eNoExecutionBehavior, m_waiting};
};

/// A starter, in the design shown, and levels, each a held command in a design of its own, all
/// staying on the stack once begun and throwing as they begin while armed: the starter's beginning
/// runs the first level, and each level's beginning runs the next, resuming that one's manager where
/// it is suspended, then suspends its own manager, which defers its begin. The last level's
/// beginning does the innermost work instead, which the test gives, in that level's design.
class DeferredBeginsInTurn {
public:
    /// Opens a design for each of the LEVELS, named from the outermost in, and then the starter's,
    /// which is shown.
    DeferredBeginsInTurn(KvHost::Host& host, std::initializer_list<const wchar_t*> levels,
                         std::function<void(Kr::Document*)> innermost)
        : m_host(host)
        , m_innermost(std::move(innermost))
    {
        for (const wchar_t* name : levels)
            m_levels.push_back(std::make_unique<Level>(name));
        for (auto each = m_levels.rbegin(); each != m_levels.rend(); ++each)
            (*each)->design = host.openSampleDesign();
        shown = host.openSampleDesign();
        for (std::size_t at = 0; at < m_levels.size(); ++at) {
            Level& level = *m_levels[at];
            defersTheBeginOf(managerOf(at), &level.key, level.definition, [this, at] {
                const Level& beginning = *m_levels[at];
                if (beginning.hole && *beginning.holeFirst)
                    addTheHole(beginning.hole);
                if (at + 1 < m_levels.size())
                    run(at + 1);
                else
                    m_innermost(beginning.design);
                if (beginning.hole && !*beginning.holeFirst)
                    addTheHole(beginning.hole);
            });
        }
    }
    ~DeferredBeginsInTurn() { stopListeningInTheLevels(); }
    DeferredBeginsInTurn(const DeferredBeginsInTurn&) = delete;
    DeferredBeginsInTurn& operator=(const DeferredBeginsInTurn&) = delete;

    TestCommandDefinition& definitionOf(std::size_t at) { return m_levels[at]->definition; }
    /// Arms that level's command to throw as it begins.
    bool& throwsAsItBegins(std::size_t at) { return m_levels[at]->throws; }
    Kr::Document* designOf(std::size_t at) const { return m_levels[at]->design; }
    Kv::CommandMgr* managerOf(std::size_t at) const { return ::managerOf(m_levels[at]->design); }

    /// Has that level's beginning add the hole NAME in the design shown as it runs the next: before
    /// where FIRST, which the test may change meanwhile, after otherwise.
    void addsTheHole(std::size_t at, const wchar_t* name, const bool& first)
    {
        m_levels[at]->hole = name;
        m_levels[at]->holeFirst = &first;
    }

    /// Runs the first level from the beginning of the starter in DESIGN, once per recording or
    /// replay, until the next call, and then, where DEFERS, suspends DESIGN's manager, which defers
    /// the starter's begin.
    void listenIn(Kr::Document* design, bool defers = true)
    {
        m_asked = false;
        m_listenedIn = ::managerOf(design);
        m_listenedIn->commandBeginningNotification()->subscribe(
            &m_starterKey, [this, manager = m_listenedIn, defers](Kv::CommandBase* command) {
                if (command->commandDefinition() != &starter || std::exchange(m_asked, true))
                    return;
                run(0);
                if (defers)
                    manager->suspend();
            });
    }
    /// What the starter's listener is subscribed under.
    const int* starterKey() const { return &m_starterKey; }
    void stopListening()
    {
        if (m_listenedIn)
            m_listenedIn->commandBeginningNotification()->unsubscribe(&m_starterKey);
        m_listenedIn = nullptr;
    }

    /// Cancels the command of that level, which waits unbegun on top of its manager, and resumes the
    /// manager.
    void cancelTheOneWaitingOn(std::size_t at)
    {
        Kv::CommandMgr* manager = managerOf(at);
        Kv::CommandBase* top = manager->activeCommand();
        ASSERT_TRUE(top && top->commandDefinition() == &definitionOf(at) && !top->isBegun()) << "it waits";
        top->destroy(Kv::CommandBase::eCancelled);
        manager->resume();
    }

    /// Resumes the manager of that level, whose command waits unbegun on top of it, with the command
    /// armed to throw as the resumption begins it: it never begins.
    void throwAsTheResumptionBeginsTheOneWaitingOn(std::size_t at)
    {
        Kv::CommandMgr* manager = managerOf(at);
        Kv::CommandBase* top = manager->activeCommand();
        ASSERT_TRUE(top && top->commandDefinition() == &definitionOf(at) && !top->isBegun()) << "it waits";
        bool& throws = throwsAsItBegins(at);
        throws = true;
        EXPECT_THROW(manager->resume(), std::runtime_error);
        throws = false;
    }

    /// Cancels what still waits unbegun on the levels' managers, resumes those, and cancels what is
    /// open.
    void endWhatIsLeft()
    {
        for (std::size_t at = 0; at < m_levels.size(); ++at) {
            Kv::CommandMgr* manager = managerOf(at);
            if (Kv::CommandBase* top = manager->activeCommand(); top && !top->isBegun())
                top->destroy(Kv::CommandBase::eCancelled);
            if (!manager->isActive())
                manager->resume();
        }
        m_host.cancelOpenCommands();
    }

    /// Stops listening and closes the design shown and the levels' designs.
    void closeTheDesigns()
    {
        stopListening();
        stopListeningInTheLevels();
        ASSERT_TRUE(m_host.closeDocument(shown));
        for (const std::unique_ptr<Level>& level : m_levels) {
            ASSERT_TRUE(m_host.closeDocument(std::exchange(level->design, nullptr)));
        }
    }

private:
    struct Level {
        explicit Level(const wchar_t* name)
            : definition(name, heldUnlessItThrows(throws))
        {
        }
        bool throws = false;
        TestCommandDefinition definition;
        Kr::Document* design = nullptr;
        int key = 0;
        const wchar_t* hole = nullptr;
        const bool* holeFirst = nullptr;
    };

    void run(std::size_t at)
    {
        if (Kv::CommandMgr* manager = managerOf(at); !manager->isActive())
            manager->resume();
        (void)definitionOf(at).executeCommand(spawnedIn(designOf(at)));
    }

    void addTheHole(const wchar_t* name)
    {
        Kv::CommandContext context = addHoleContext(name, 2.0);
        context.assetSession(Kv::SessionMgr::assetSession(shown->activeAsset()));
        EXPECT_TRUE(definition(L"AddHoleCommand")->executeCommand(context).isOk());
    }

    void stopListeningInTheLevels()
    {
        for (const std::unique_ptr<Level>& level : m_levels)
            if (level->design)
                ::managerOf(level->design)->commandBeginningNotification()->unsubscribe(&level->key);
    }

    KvHost::Host& m_host;
    std::function<void(Kr::Document*)> m_innermost;
    std::vector<std::unique_ptr<Level>> m_levels;
    Kv::CommandMgr* m_listenedIn = nullptr;
    int m_starterKey = 0;
    bool m_asked = false;

public:
    /// The starter's design, where the lines replay: the test has a fresh one take its place.
    Kr::Document* shown = nullptr;
    bool starterThrows = false;
    TestCommandDefinition starter{L"StarterCommand", heldUnlessItThrows(starterThrows)};
};
} // namespace

// A listener of a held command's beginning runs a plain command, from whose pre-begin a listener runs
// a held command in another design whose manager is suspended, then suspends the first command's
// manager, which defers its begin. The plain command begins at once, its line kept for the deferred
// begin, or is asked for in a third design as its button does, which leaves its run to a task that
// runs while the first command waits, its line kept with the run. Where the first command is
// cancelled as it waits, or throws as its resumption begins it, those kept lines are written: where
// the plain command's line stands for the held command, also where the recording is stopped
// meanwhile: made while recording, it stands where it was made once the recording goes on with the
// same script. Where the resumption begins the first command, its line stands for the held command
// alike, and where nothing records it stands for nothing: the held command, begun once the
// recording is on again, has its own line. Either way the replay begins the held command once, as
// the user saw.
TEST_F(HostTest, AHeldCommandUnderABeginKeptForADeferredBeginFollowsTheKeptLinesWhateverBecomesOfThatBegin)
{
    enum class Then { OuterCancelled, OuterThrowsAsResumed, OuterResumed };
    const struct {
        const char* name;
        bool leftToATask;
        Then then;
        bool stops;
    } roads[] = {
        {"the outer cancelled while the transcript records", false, Then::OuterCancelled, false},
        {"the outer cancelled while the recording is stopped", false, Then::OuterCancelled, true},
        {"the outer throwing as it is resumed while the transcript records", false, Then::OuterThrowsAsResumed, false},
        {"the outer throwing as it is resumed while the recording is stopped", false, Then::OuterThrowsAsResumed, true},
        {"the outer begun by its resumption while the transcript records", false, Then::OuterResumed, false},
        {"the outer begun by its resumption while the recording is stopped", false, Then::OuterResumed, true},
        {"left to a task, the outer cancelled while the transcript records", true, Then::OuterCancelled, false},
        {"left to a task, the outer cancelled while the recording is stopped", true, Then::OuterCancelled, true},
        {"left to a task, the outer throwing as it is resumed while the transcript records", true,
         Then::OuterThrowsAsResumed, false},
        {"left to a task, the outer throwing as it is resumed while the recording is stopped", true,
         Then::OuterThrowsAsResumed, true},
        {"left to a task, the outer begun by its resumption while the transcript records", true, Then::OuterResumed,
         false},
        {"left to a task, the outer begun by its resumption while the recording is stopped", true, Then::OuterResumed,
         true},
    };
    Kr::Document* waiting = design();
    bool outerThrows = false;
    TestCommandDefinition outer(L"OuterCommand", heldUnlessItThrows(outerThrows));
    AHeldCommandPushedAsAPlainCommandBegins pushed(waiting);
    Kr::Document* third = host().openSampleDesign();
    Kr::Document* current = host().openSampleDesign();
    bool leftToATask = false;
    bool asked = false;
    int key = 0;
    // Once per recording or replay: runs the plain command from the outer's beginning, then defers
    // the outer's begin.
    const auto listenIn = [&](Kr::Document* design) {
        asked = false;
        defersTheBeginOf(
            managerOf(design), &key, outer,
            [&, design] {
                Kr::Document* runsIn = leftToATask ? third : design;
                if (!managerOf(runsIn)->isActive())
                    managerOf(runsIn)->resume();
                Kv::CommandContext context = spawnedIn(runsIn);
                context.executeImmediately(!leftToATask);
                EXPECT_TRUE(pushed.inner.executeCommand(context).isOk());
            },
            &asked);
    };
    eachOnADesignOfItsOwn(host(), current, roads, [&](const auto& road) {
        Kv::CommandMgr* manager = managerOf(current);
        leftToATask = road.leftToATask;
        listenIn(current);
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(pushed.record(
            host(), current, outer, &key,
            [&] {
                if (road.leftToATask) {
                    host().drain();
                    const Kv::CommandBase* top = manager->activeCommand();
                    ASSERT_TRUE(top && top->commandDefinition() == &outer && !top->isBegun())
                        << "the run ran while the outer waits";
                }
                EXPECT_EQ(pushed.runsDeferred.ran, 1);
                pushed.theDeferredBeginGoes(host(), manager, road.stops, road.then == Then::OuterCancelled, outerThrows,
                                            road.then == Then::OuterThrowsAsResumed);
            },
            lines));
        // Begun while nothing records, the outer has no line, and the held command has its own.
        ASSERT_NO_FATAL_FAILURE(
            pushed.checkTheLinesAndTheirReplay(host(), current, lines, road.stops && road.then == Then::OuterResumed,
                                               L"OuterCommand", road.then == Then::OuterResumed, listenIn));
        managerOf(current)->commandBeginningNotification()->unsubscribe(&key);
    });
    ASSERT_TRUE(host().closeDocument(current));
    ASSERT_TRUE(host().closeDocument(third));
}

// As above, the plain command begins at once in another design, as the begin of a held outer
// command there runs it, and that begin is deferred in its turn under the first command's begin,
// which is deferred then too: the outer's kept lines stand among the first command's. The outer is
// cancelled first, while the transcript records, which puts its kept lines among the first command's
// kept lines, and the first command then goes: where it is cancelled or throws as its resumption
// begins it, the plain command's line stands for the held command, also where the recording is
// stopped meanwhile, once it goes on with the same script, and so does the first command's line
// where the resumption begins it while the transcript records; begun while the recording is
// stopped, the first command has no line, and the held command, begun once the recording is on
// again, has its own line. Either way the replay begins the held command once, as the user saw.
TEST_F(HostTest, AHeldCommandUnderABeginKeptForADeferredBeginThatWaitsUnderAnotherFollowsThatOnesLines)
{
    enum class Then { MiddleCancelled, MiddleThrowsAsResumed, MiddleResumed };
    const struct {
        const char* name;
        Then then;
        bool stops;
    } roads[] = {
        {"the middle cancelled while the transcript records", Then::MiddleCancelled, false},
        {"the middle cancelled while the recording is stopped", Then::MiddleCancelled, true},
        {"the middle throwing as it is resumed while the transcript records", Then::MiddleThrowsAsResumed, false},
        {"the middle throwing as it is resumed while the recording is stopped", Then::MiddleThrowsAsResumed, true},
        {"the middle begun by its resumption while the transcript records", Then::MiddleResumed, false},
        {"the middle begun by its resumption while the recording is stopped", Then::MiddleResumed, true},
    };
    Kr::Document* waiting = design();
    bool middleThrows = false;
    const bool never = false;
    TestCommandDefinition middle(L"MiddleCommand", heldUnlessItThrows(middleThrows));
    TestCommandDefinition outer(L"OuterCommand", heldUnlessItThrows(never));
    AHeldCommandPushedAsAPlainCommandBegins pushed(waiting);
    Kr::Document* elsewhere = host().openSampleDesign();
    Kr::Document* current = host().openSampleDesign();
    Kv::CommandMgr* outers = managerOf(elsewhere);
    int outerKey = 0;
    defersTheBeginOf(outers, &outerKey, outer,
                     [&] { EXPECT_TRUE(pushed.inner.executeCommand(spawnedIn(elsewhere)).isOk()); });
    bool asked = false;
    int key = 0;
    // Once per recording or replay: runs the outer from the middle's beginning, then defers the
    // middle's begin.
    const auto listenIn = [&](Kr::Document* design) {
        asked = false;
        defersTheBeginOf(
            managerOf(design), &key, middle,
            [&] {
                if (!outers->isActive())
                    outers->resume();
                (void)outer.executeCommand(spawnedIn(elsewhere));
            },
            &asked);
    };
    const auto theOuterGoes = [&] {
        if (Kv::CommandBase* top = outers->activeCommand(); top && !top->isBegun())
            top->destroy(Kv::CommandBase::eCancelled);
        if (!outers->isActive())
            outers->resume();
    };
    eachOnADesignOfItsOwn(host(), current, roads, [&](const auto& road) {
        Kv::CommandMgr* manager = managerOf(current);
        listenIn(current);
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(pushed.record(
            host(), current, middle, &key,
            [&] {
                const Kv::CommandBase* top = outers->activeCommand();
                ASSERT_TRUE(top && top->commandDefinition() == &outer && !top->isBegun()) << "the outer waits";
                EXPECT_EQ(pushed.runsDeferred.ran, 1);
                theOuterGoes();
                pushed.theDeferredBeginGoes(host(), manager, road.stops, road.then == Then::MiddleCancelled,
                                            middleThrows, road.then == Then::MiddleThrowsAsResumed);
            },
            lines));
        EXPECT_EQ(linesWith(lines, L"OuterCommand"), 0) << Kr::toUtf8(Kr::TranscriptMgr::get().script());
        ASSERT_NO_FATAL_FAILURE(
            pushed.checkTheLinesAndTheirReplay(host(), current, lines, road.stops && road.then == Then::MiddleResumed,
                                               L"MiddleCommand", road.then == Then::MiddleResumed, listenIn));
        managerOf(current)->commandBeginningNotification()->unsubscribe(&key);
        theOuterGoes();
        host().cancelOpenCommands();
    });
    outers->commandBeginningNotification()->unsubscribe(&outerKey);
    ASSERT_TRUE(host().closeDocument(current));
    ASSERT_TRUE(host().closeDocument(elsewhere));
}

// As above, one level deeper: the begin of a starter in a third design runs the middle and is
// deferred in its turn, and the middle's listener adds the hole "Between" in the starter's design
// before or after it runs the outer: the outer's kept lines stand among the middle's, and those
// among the starter's. The middle is cancelled while the transcript records, before or after the
// outer, which puts their kept lines among the starter's, or the outer goes once the starter went,
// cancelled or begun by its resumption. Where the starter is cancelled, or throws as its resumption
// begins it, those lines are written in the order the user saw them begin, the plain command's
// standing for the held command; where the resumption begins it, its line stands for them all, and
// for the outer's push. Either way the replay begins the held command once. Begun by its resumption
// before the starter goes without beginning, the outer has its own line, once, which stands for the
// plain command's and the held command's. Where a new script is begun before the middle and the
// outer are cancelled, or between their cancels, the lines kept before it are none of the new one:
// the starter's line stands for what waited with them where the resumption begins it, and the held
// command has its own line where it never does. The middle or the outer that throws as its
// resumption begins it, before the starter goes, goes as a cancelled one does; a held command that a
// listener of the outer's begin made by the resumption pushes before that begin throws has its own
// line, which alone replays that begin's work. A middle that its resumption begins once the
// starter's did has the starter's line stand for what waited with it, also for an outer cancelled
// after that.
TEST_F(HostTest, AHeldCommandUnderThreeDeferredBeginsFollowsTheOutermostOnesLinesWhicheverInnerOneGoesFirst)
{
    // Where both go once the starter went: the middle begun by its resumption, then the outer cancelled.
    enum class Goes { MiddleFirst, OuterFirst, OuterLast, OuterResumedLast, MiddleResumedLast };
    // Where a new script is begun: before the first of the middle and the outer is cancelled, or
    // between their cancels.
    enum class NewScript { None, First, Between };
    const struct {
        const char* name;
        Goes goes;
        bool starterBegins;
        // The middle's listener adds the hole before it runs the outer.
        bool holeFirst = false;
        // Not begun, the starter throws as its resumption begins it, rather than being cancelled.
        bool starterThrows = false;
        NewScript newScript = NewScript::None;
        // The middle and the outer throw as their resumption begins them, rather than being cancelled.
        bool levelsThrow = false;
        // A listener of the outer's begin that its resumption makes, before it throws, pushes a held
        // command into a suspended design of its own, resumed once the starter went: no line but
        // its own replays that begin.
        bool latePushed = false;
    } roads[] = {
        {"the middle cancelled first, then the outer, the starter cancelled", Goes::MiddleFirst, false},
        {"the middle cancelled first, then the outer, the starter begun by its resumption", Goes::MiddleFirst, true},
        {"the outer cancelled first, then the middle, the starter cancelled", Goes::OuterFirst, false},
        {"the outer cancelled first, then the middle, the starter begun by its resumption", Goes::OuterFirst, true},
        {"the middle cancelled first, then the starter cancelled, then the outer", Goes::OuterLast, false},
        {"the middle cancelled first, then the starter begun by its resumption, then the outer", Goes::OuterLast, true},
        {"the middle cancelled first, then the outer begun by its resumption, then the starter begun by its "
         "resumption",
         Goes::OuterResumedLast, true},
        {"the hole added first, the middle cancelled first, then the outer, the starter cancelled", Goes::MiddleFirst,
         false, true},
        {"the hole added first, the middle cancelled first, then the outer, the starter begun by its resumption",
         Goes::MiddleFirst, true, true},
        {"the hole added first, the outer cancelled first, then the middle, the starter cancelled", Goes::OuterFirst,
         false, true},
        {"the hole added first, the middle cancelled first, then the starter cancelled, then the outer",
         Goes::OuterLast, false, true},
        {"the middle cancelled first, then the outer, the starter throwing as it is resumed", Goes::MiddleFirst, false,
         false, true},
        {"the outer cancelled first, then the middle, the starter throwing as it is resumed", Goes::OuterFirst, false,
         false, true},
        {"the middle cancelled first, then the starter throwing as it is resumed, then the outer", Goes::OuterLast,
         false, false, true},
        {"the hole added first, the middle cancelled first, then the outer, the starter throwing as it is resumed",
         Goes::MiddleFirst, false, true, true},
        {"the middle cancelled first, then the outer begun by its resumption, then the starter cancelled",
         Goes::OuterResumedLast, false},
        {"the middle cancelled first, then the outer begun by its resumption, then the starter throwing as it is "
         "resumed",
         Goes::OuterResumedLast, false, false, true},
        {"the middle cancelled first, a new script begun, then the outer, the starter begun by its resumption",
         Goes::MiddleFirst, true, false, false, NewScript::Between},
        {"the outer cancelled first, a new script begun, then the middle, the starter begun by its resumption",
         Goes::OuterFirst, true, false, false, NewScript::Between},
        {"the middle cancelled first, a new script begun, then the outer, the starter cancelled", Goes::MiddleFirst,
         false, false, false, NewScript::Between},
        {"a new script begun, the middle cancelled first, then the outer, the starter begun by its resumption",
         Goes::MiddleFirst, true, false, false, NewScript::First},
        {"a new script begun, the outer cancelled first, then the middle, the starter begun by its resumption",
         Goes::OuterFirst, true, false, false, NewScript::First},
        {"the middle throwing as it is resumed first, then the outer, the starter cancelled", Goes::MiddleFirst, false,
         false, false, NewScript::None, true},
        {"the middle throwing as it is resumed first, then the outer, the starter begun by its resumption",
         Goes::MiddleFirst, true, false, false, NewScript::None, true},
        {"the outer throwing as it is resumed first, then the middle, the starter cancelled", Goes::OuterFirst, false,
         false, false, NewScript::None, true},
        {"the outer throwing as it is resumed first, then the middle, the starter begun by its resumption",
         Goes::OuterFirst, true, false, false, NewScript::None, true},
        {"the middle throwing as it is resumed first, then the starter cancelled, then the outer", Goes::OuterLast,
         false, false, false, NewScript::None, true},
        {"the hole added first, the middle throwing as it is resumed first, then the starter cancelled, then the outer",
         Goes::OuterLast, false, true, false, NewScript::None, true},
        {"the middle throwing as it is resumed first, then the outer begun by its resumption, then the starter "
         "cancelled",
         Goes::OuterResumedLast, false, false, false, NewScript::None, true},
        {"the middle throwing as it is resumed first, then the outer begun by its resumption, then the starter begun "
         "by its resumption",
         Goes::OuterResumedLast, true, false, false, NewScript::None, true},
        {"the starter begun by its resumption, then the middle begun by its resumption, then the outer cancelled",
         Goes::MiddleResumedLast, true},
        {"the outer throwing as it is resumed first, pushing a held command as it begins, then the middle, the "
         "starter begun by its resumption",
         Goes::OuterFirst, true, false, false, NewScript::None, true, true},
        {"the outer throwing as it is resumed first, pushing a held command as it begins, then the middle, the "
         "starter cancelled",
         Goes::OuterFirst, false, false, false, NewScript::None, true, true},
    };
    bool holeFirst = false;
    Kr::Document* waiting = design();
    AHeldCommandPushedAsAPlainCommandBegins pushed(waiting);
    const bool never = false;
    TestCommandDefinition late(L"LateCommand", heldUnlessItThrows(never));
    Kr::Document* lateDesign = host().openSampleDesign();
    BegunOf lateBegins(&late);
    enum : std::size_t { Middle, Outer };
    DeferredBeginsInTurn chain(host(), {L"MiddleCommand", L"OuterCommand"}, [&pushed](Kr::Document* outers) {
        EXPECT_TRUE(pushed.inner.executeCommand(spawnedIn(outers)).isOk());
    });
    chain.addsTheHole(Middle, L"Between", holeFirst);
    const auto listenIn = [&chain](Kr::Document* design) { chain.listenIn(design); };
    Kv::CommandMgr* outers = chain.managerOf(Outer);
    eachOnADesignOfItsOwn(host(), chain.shown, roads, [&](const auto& road) {
        Kv::CommandMgr* manager = managerOf(chain.shown);
        holeFirst = road.holeFirst;
        lateBegins.begun = 0;
        chain.listenIn(chain.shown);
        std::vector<std::wstring> lines;
        const auto goes = [&](std::size_t at) {
            std::optional<RunsACommandAsItBegins> pushesLate;
            if (road.latePushed && at == Outer) {
                managerOf(lateDesign)->suspend();
                pushesLate.emplace(&chain.definitionOf(Outer), &late, Kv::CommandContext::eNoExecutionBehavior,
                                   lateDesign);
            }
            if (road.levelsThrow)
                chain.throwAsTheResumptionBeginsTheOneWaitingOn(at);
            else
                chain.cancelTheOneWaitingOn(at);
        };
        ASSERT_NO_FATAL_FAILURE(pushed.record(
            host(), chain.shown, chain.starter, chain.starterKey(),
            [&] {
                if (road.newScript == NewScript::First)
                    Kr::TranscriptMgr::get().startRecording(true);
                if (road.goes == Goes::OuterFirst) {
                    ASSERT_NO_FATAL_FAILURE(goes(Outer));
                    if (road.newScript == NewScript::Between)
                        Kr::TranscriptMgr::get().startRecording(true);
                }
                if (road.goes != Goes::MiddleResumedLast) {
                    ASSERT_NO_FATAL_FAILURE(goes(Middle));
                }
                if (road.newScript == NewScript::Between && road.goes == Goes::MiddleFirst)
                    Kr::TranscriptMgr::get().startRecording(true);
                if (road.goes == Goes::MiddleFirst) {
                    ASSERT_NO_FATAL_FAILURE(goes(Outer));
                } else if (road.goes == Goes::OuterResumedLast) {
                    outers->resume();
                    const Kv::CommandBase* top = outers->activeCommand();
                    EXPECT_TRUE(top && top->commandDefinition() == &chain.definitionOf(Outer) && top->isBegun())
                        << "the outer began";
                }
                pushed.theDeferredBeginGoes(host(), manager, false, !road.starterBegins && !road.starterThrows,
                                            chain.starterThrows, road.starterThrows);
                if (road.latePushed) {
                    managerOf(lateDesign)->resume();
                    const Kv::CommandBase* top = managerOf(lateDesign)->activeCommand();
                    EXPECT_TRUE(top && top->commandDefinition() == &late && top->isBegun()) << "the held command began";
                }
                if (road.goes == Goes::OuterLast) {
                    ASSERT_NO_FATAL_FAILURE(goes(Outer));
                } else if (road.goes == Goes::MiddleResumedLast) {
                    chain.managerOf(Middle)->resume();
                    const Kv::CommandBase* top = chain.managerOf(Middle)->activeCommand();
                    EXPECT_TRUE(top && top->commandDefinition() == &chain.definitionOf(Middle) && top->isBegun())
                        << "the middle began";
                    ASSERT_NO_FATAL_FAILURE(chain.cancelTheOneWaitingOn(Outer));
                }
            },
            lines));
        const std::string script = Kr::toUtf8(Kr::TranscriptMgr::get().script());
        const bool newScript = road.newScript != NewScript::None;
        // Begun while the starter waits, which then never begins, the outer has its own line, which
        // stands for the plain command's, once.
        const bool outersOwn = road.goes == Goes::OuterResumedLast && !road.starterBegins;
        EXPECT_EQ(linesWith(lines, L"Commands.Start StarterCommand"), road.starterBegins ? 1 : 0) << script;
        EXPECT_EQ(linesWith(lines, L"string::Between"), road.starterBegins || newScript ? 0 : 1) << script;
        EXPECT_EQ(linesWith(lines, L"MiddleCommand"), 0) << script;
        EXPECT_EQ(linesWith(lines, L"LateCommand"), road.latePushed ? 1 : 0) << script;
        if (!road.starterBegins && !outersOwn && !newScript) {
            EXPECT_EQ(lineWith(lines, L"string::Between") < lineWith(lines, L"InnerCommand"), road.holeFirst)
                << "in the order the user saw them begin\n"
                << script;
        }
        EXPECT_EQ(linesWith(lines, L"OuterCommand"), outersOwn ? 1 : 0) << script;
        if (outersOwn) {
            // Its line replays in the design shown, not in the outer's: the lines are all there is to check.
            EXPECT_EQ(linesWith(lines, L"InnerCommand") + linesWith(lines, L"Commands.Start DeferredCommand"), 0)
                << script;
        } else {
            // The new script holds no line made before it: the fresh design holds what those lines
            // made as the replay begins, and the held command, where the starter never begins, has
            // its own line.
            const auto listenInWhereTheOldScriptReplayed = [&](Kr::Document* design) {
                listenIn(design);
                if (!newScript)
                    return;
                EXPECT_TRUE(definition(L"AddHoleCommand")->executeCommand(addHoleContext(L"Before", 2.5)).isOk());
                if (!road.starterBegins) {
                    EXPECT_TRUE(definition(L"AddHoleCommand")->executeCommand(addHoleContext(L"Between", 2.0)).isOk());
                }
            };
            ASSERT_NO_FATAL_FAILURE(pushed.checkTheLinesAndTheirReplay(
                host(), chain.shown, lines, newScript && !road.starterBegins, L"StarterCommand", road.starterBegins,
                listenInWhereTheOldScriptReplayed));
        }
        EXPECT_EQ(lateBegins.begun, road.latePushed ? 2 : 0) << "once as the user saw, once in the replay";
        chain.stopListening();
        chain.endWhatIsLeft();
    });
    ASSERT_NO_FATAL_FAILURE(chain.closeTheDesigns());
    host().cancelOpenCommands();
    EXPECT_TRUE(host().closeDocument(lateDesign));
}

// As above, one level deeper again: the starter's begin runs the top in a fourth design, whose begin
// runs the middle and is deferred in its turn, and the middle's listener adds the hole "Between" in
// the starter's design once it ran the outer. The top keeps no line of its own: its begin stands for
// the middle's kept lines all the same. The top, the middle and the outer are cancelled in any order
// while the transcript records, before the starter goes: where the starter is cancelled, the kept
// lines are written once, in the order the user saw them begin, the plain command's standing for the
// held command; where the resumption begins it, its line stands for them all. Either way the replay
// begins the held command once. Levels that throw as their resumption begins them go as cancelled
// ones do.
TEST_F(HostTest, AHeldCommandUnderFourDeferredBeginsFollowsTheOutermostOnesLinesWhicheverInnerOnesGoFirst)
{
    enum Level : std::size_t { Top, Middle, Outer };
    const struct {
        const char* name;
        Level cancelled[3];
        bool starterBegins;
        // The levels throw as their resumption begins them, rather than being cancelled.
        bool levelsThrow = false;
    } roads[] = {
        {"top, middle, outer cancelled, the starter cancelled", {Top, Middle, Outer}, false},
        {"top, outer, middle cancelled, the starter cancelled", {Top, Outer, Middle}, false},
        {"middle, top, outer cancelled, the starter cancelled", {Middle, Top, Outer}, false},
        {"middle, outer, top cancelled, the starter cancelled", {Middle, Outer, Top}, false},
        {"outer, top, middle cancelled, the starter cancelled", {Outer, Top, Middle}, false},
        {"outer, middle, top cancelled, the starter cancelled", {Outer, Middle, Top}, false},
        {"top, middle, outer cancelled, the starter begun", {Top, Middle, Outer}, true},
        {"top, outer, middle cancelled, the starter begun", {Top, Outer, Middle}, true},
        {"middle, top, outer cancelled, the starter begun", {Middle, Top, Outer}, true},
        {"middle, outer, top cancelled, the starter begun", {Middle, Outer, Top}, true},
        {"outer, top, middle cancelled, the starter begun", {Outer, Top, Middle}, true},
        {"outer, middle, top cancelled, the starter begun", {Outer, Middle, Top}, true},
        {"middle, top, outer throwing as they are resumed, the starter cancelled", {Middle, Top, Outer}, false, true},
        {"middle, top, outer throwing as they are resumed, the starter begun", {Middle, Top, Outer}, true, true},
        {"outer, middle, top throwing as they are resumed, the starter cancelled", {Outer, Middle, Top}, false, true},
        {"outer, middle, top throwing as they are resumed, the starter begun", {Outer, Middle, Top}, true, true},
    };
    Kr::Document* waiting = design();
    AHeldCommandPushedAsAPlainCommandBegins pushed(waiting);
    DeferredBeginsInTurn chain(
        host(), {L"TopCommand", L"MiddleCommand", L"OuterCommand"},
        [&pushed](Kr::Document* outers) { EXPECT_TRUE(pushed.inner.executeCommand(spawnedIn(outers)).isOk()); });
    const bool holeFirst = false;
    chain.addsTheHole(Middle, L"Between", holeFirst);
    const auto listenIn = [&chain](Kr::Document* design) { chain.listenIn(design); };
    eachOnADesignOfItsOwn(host(), chain.shown, roads, [&](const auto& road) {
        Kv::CommandMgr* manager = managerOf(chain.shown);
        chain.listenIn(chain.shown);
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(pushed.record(
            host(), chain.shown, chain.starter, chain.starterKey(),
            [&] {
                for (const Level level : road.cancelled) {
                    if (road.levelsThrow) {
                        ASSERT_NO_FATAL_FAILURE(chain.throwAsTheResumptionBeginsTheOneWaitingOn(level));
                    } else {
                        ASSERT_NO_FATAL_FAILURE(chain.cancelTheOneWaitingOn(level));
                    }
                }
                pushed.theDeferredBeginGoes(host(), manager, false, !road.starterBegins, chain.starterThrows, false);
            },
            lines));
        const std::string script = Kr::toUtf8(Kr::TranscriptMgr::get().script());
        EXPECT_EQ(linesWith(lines, L"Commands.Start StarterCommand"), road.starterBegins ? 1 : 0) << script;
        EXPECT_EQ(linesWith(lines, L"string::Between"), road.starterBegins ? 0 : 1) << script;
        EXPECT_EQ(
            linesWith(lines, L"TopCommand") + linesWith(lines, L"MiddleCommand") + linesWith(lines, L"OuterCommand"), 0)
            << script;
        if (!road.starterBegins) {
            EXPECT_LT(lineWith(lines, L"InnerCommand"), lineWith(lines, L"string::Between"))
                << "in the order the user saw them begin\n"
                << script;
        }
        ASSERT_NO_FATAL_FAILURE(pushed.checkTheLinesAndTheirReplay(host(), chain.shown, lines, false, L"StarterCommand",
                                                                   road.starterBegins, listenIn));
        chain.stopListening();
        chain.endWhatIsLeft();
    });
    ASSERT_NO_FATAL_FAILURE(chain.closeTheDesigns());
}

// The line of a held command begun while the begin it waits with is deferred, kept until that begin's
// command is cancelled, is no line of a new script begun meanwhile; a recording that goes on keeps it.
TEST_F(HostTest, AHeldCommandsLineKeptForADeferredBeginIsNoLineOfANewScript)
{
    Kr::Document* waiting = design();
    AHeldCommandKeptForADeferredBegin held(waiting);
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* current = host().openSampleDesign();
    for (const bool newScript : {true, false}) {
        SCOPED_TRACE(newScript ? "a new script" : "a recording that goes on");
        Kv::CommandMgr* manager = managerOf(current);
        held.begins.begun = 0;
        transcript.startRecording(true);
        held.deferTheOuterIn(current);
        EXPECT_EQ(held.begins.begun, 1);
        transcript.stopRecording();
        transcript.startRecording(newScript);
        ASSERT_TRUE(held.theOuterWaitsOn(manager));
        manager->activeCommand()->destroy(Kv::CommandBase::eCancelled);
        manager->resume();
        host().drain();
        transcript.stopRecording();
        EXPECT_EQ(linesWith(transcript.lines(), L"Commands.Start DeferredCommand"), newScript ? 0 : 1)
            << Kr::toUtf8(transcript.script());
        host().cancelOpenCommands();
    }
    ASSERT_TRUE(host().closeDocument(current));
}

// As above, the outer goes as it waits with the held command's line kept for it, cancelled or with
// its document, closed before the resumption: no line stands for the held command but its own,
// whose work stands in the other design.
TEST_F(HostTest, AHeldCommandsLineKeptForADeferredBeginIsWrittenWhereThatBeginsDocumentCloses)
{
    Kr::Document* waiting = design();
    AHeldCommandKeptForADeferredBegin held(waiting);
    auto& transcript = Kr::TranscriptMgr::get();
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "its document closed" : "the outer cancelled");
        Kr::Document* current = host().openSampleDesign();
        Kv::CommandMgr* manager = managerOf(current);
        held.begins.begun = 0;
        transcript.startRecording(true);
        held.deferTheOuterIn(current);
        EXPECT_EQ(held.begins.begun, 1);
        ASSERT_TRUE(held.theOuterWaitsOn(manager));
        if (closed) {
            ASSERT_TRUE(host().closeDocument(current));
        } else {
            manager->activeCommand()->destroy(Kv::CommandBase::eCancelled);
        }
        host().drain();
        transcript.stopRecording();
        EXPECT_EQ(linesWith(transcript.lines(), L"Commands.Start DeferredCommand"), 1)
            << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(transcript.lines(), L"OuterCommand"), 0) << Kr::toUtf8(transcript.script());
        host().cancelOpenCommands();
        if (!closed) {
            manager->resume();
            ASSERT_TRUE(host().closeDocument(current));
        }
    }
}

// A listener of a starter's begin in a third design runs the outer, whose begin is deferred as above
// with the held command's line kept for it, resumes the held command's design and cancels the
// outer, all while the starter's begin still runs: the held command follows the starter, whose line
// stands for it where the starter begins, a replay of it running that listener again, and which
// passes its line on where the starter's begin throws.
TEST_F(HostTest, AHeldCommandsLineKeptForADeferredBeginCancelledUnderAnotherBeginFollowsThatBegin)
{
    Kr::Document* waiting = design();
    AHeldCommandKeptForADeferredBeginUnderAStarter held(waiting);
    auto& transcript = Kr::TranscriptMgr::get();
    for (const bool starterThrows : {false, true}) {
        SCOPED_TRACE(starterThrows ? "the starter throws" : "the starter begins");
        Kr::Document* current = host().openSampleDesign();
        Kr::Document* third = host().openSampleDesign();
        Kv::CommandMgr* manager = managerOf(current);
        held.listenIn(manager);
        bool cancelled = false;
        held.runTheOuterAsTheStarterBegins(managerOf(third), current, [&, manager] {
            managerOf(waiting)->resume();
            ASSERT_TRUE(held.theOuterWaitsOn(manager));
            manager->activeCommand()->destroy(Kv::CommandBase::eCancelled);
            manager->resume();
            cancelled = true;
        });
        held.begins.begun = 0;
        transcript.startRecording(true);
        managerOf(waiting)->suspend();
        const Kv::CommandContext context = spawnedIn(third);
        held.throws = starterThrows;
        if (starterThrows) {
            EXPECT_THROW(held.starter.executeCommand(context), std::runtime_error);
        } else {
            (void)held.starter.executeCommand(context);
        }
        held.throws = false;
        held.stopListeningIn(manager);
        held.stopRunningTheOuter();
        host().drain();
        transcript.stopRecording();
        EXPECT_TRUE(cancelled) << "the road was reached";
        EXPECT_EQ(held.begins.begun, 1);
        EXPECT_EQ(linesWith(transcript.lines(), L"Commands.Start StarterCommand"), starterThrows ? 0 : 1)
            << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(transcript.lines(), L"Commands.Start DeferredCommand"), starterThrows ? 1 : 0)
            << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(transcript.lines(), L"OuterCommand"), 0) << Kr::toUtf8(transcript.script());
        host().cancelOpenCommands();
        ASSERT_TRUE(host().closeDocument(third));
        ASSERT_TRUE(host().closeDocument(current));
    }
}

// As above, the starter begins with the outer still waiting, and a listener of the held command's
// begin, made once the other design is resumed, cancels the outer: the starter's line stands for the
// held command, which has no line of its own.
TEST_F(HostTest, AHeldCommandWhoseBeginCancelsTheDeferredBeginItWaitedWithHasNoLineWhereALineStandsForIt)
{
    Kr::Document* waiting = design();
    AHeldCommandKeptForADeferredBeginUnderAStarter held(waiting);
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* current = host().openSampleDesign();
    Kr::Document* third = host().openSampleDesign();
    Kv::CommandMgr* manager = managerOf(current);
    held.listenIn(manager);
    held.runTheOuterAsTheStarterBegins(managerOf(third), current);
    class CancelsTheOuter final : public ListeningSite {
    public:
        CancelsTheOuter(const Kv::CommandDefinition* of, Kv::CommandMgr* outers)
            : m_of(of)
            , m_outers(outers)
        {
        }

        bool cancelled = false;

    private:
        void commandBegin(Kv::CommandBeginEvent* event) override
        {
            if (event->command()->commandDefinition() != m_of || cancelled)
                return;
            Kv::CommandBase* top = m_outers->activeCommand();
            ASSERT_TRUE(top && !top->isBegun());
            top->destroy(Kv::CommandBase::eCancelled);
            cancelled = true;
        }

        const Kv::CommandDefinition* m_of;
        Kv::CommandMgr* m_outers;
    } cancels(&held.deferred, manager);
    transcript.startRecording(true);
    managerOf(waiting)->suspend();
    const Kv::CommandContext context = spawnedIn(third);
    (void)held.starter.executeCommand(context);
    held.stopRunningTheOuter();
    managerOf(waiting)->resume();
    held.stopListeningIn(manager);
    host().drain();
    transcript.stopRecording();
    EXPECT_TRUE(cancels.cancelled) << "the road was reached";
    EXPECT_EQ(held.begins.begun, 1);
    EXPECT_EQ(linesWith(transcript.lines(), L"Commands.Start StarterCommand"), 1) << Kr::toUtf8(transcript.script());
    EXPECT_EQ(linesWith(transcript.lines(), L"Commands.Start DeferredCommand"), 0) << Kr::toUtf8(transcript.script());
    EXPECT_EQ(linesWith(transcript.lines(), L"OuterCommand"), 0) << Kr::toUtf8(transcript.script());
    host().cancelOpenCommands();
    if (!manager->isActive())
        manager->resume();
    ASSERT_TRUE(host().closeDocument(third));
    ASSERT_TRUE(host().closeDocument(current));
}

// As above, the starter begins with the outer still waiting, the held command's design is resumed,
// which begins the held command with its line kept for the outer, and the outer is cancelled then:
// the starter's line stands for the held command, which has no line of its own, also where the
// recording is stopped around the cancel and goes on with the same script. The replay begins the
// held command once, as the user saw.
TEST_F(HostTest, AHeldCommandKeptForADeferredBeginThatALineStandsForHasNoLineWhereThatBeginIsCancelledLater)
{
    const struct {
        const char* name;
        bool stopped;
    } roads[] = {
        {"cancelled while the transcript records", false},
        {"cancelled while the recording is stopped", true},
    };
    Kr::Document* waiting = design();
    AHeldCommandKeptForADeferredBeginUnderAStarter held(waiting);
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* current = host().openSampleDesign();
    // Shown, the starter's design is where the lines replay.
    Kr::Document* third = host().openSampleDesign();
    Kv::CommandMgr* manager = managerOf(current);
    const auto theOuterGoes = [&] {
        if (held.theOuterWaitsOn(manager))
            manager->activeCommand()->destroy(Kv::CommandBase::eCancelled);
        if (!manager->isActive())
            manager->resume();
    };
    eachOnADesignOfItsOwn(host(), third, roads, [&](const auto& road) {
        held.listenIn(manager);
        held.runTheOuterAsTheStarterBegins(managerOf(third), current);
        held.begins.begun = 0;
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                managerOf(waiting)->suspend();
                (void)held.starter.executeCommand(spawnedIn(third));
                held.stopRunningTheOuter();
                held.stopListeningIn(manager);
                ASSERT_TRUE(held.theOuterWaitsOn(manager));
                managerOf(waiting)->resume();
                EXPECT_EQ(held.begins.begun, 1) << "begun as the outer waits";
                if (road.stopped)
                    transcript.stopRecording();
                theOuterGoes();
                host().drain();
                if (road.stopped)
                    transcript.startRecording(false);
            },
            false, lines));
        const std::string script = Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, L"Commands.Start StarterCommand"), 1) << script;
        EXPECT_EQ(linesWith(lines, L"Commands.Start DeferredCommand"), 0) << script;
        EXPECT_EQ(linesWith(lines, L"OuterCommand"), 0) << script;
        host().cancelOpenCommands();
        // The replay of the starter's line runs the outer again, deferred as the user saw it.
        ASSERT_NO_FATAL_FAILURE(replayWhileTheWaitingDesignIsSuspended(
            host(), third, waiting, lines, held.begins, [&](Kr::Document* fresh) {
                held.listenIn(manager);
                held.runTheOuterAsTheStarterBegins(managerOf(fresh), current);
            }));
        held.stopRunningTheOuter();
        held.stopListeningIn(manager);
        theOuterGoes();
        host().cancelOpenCommands();
    });
    ASSERT_TRUE(host().closeDocument(third));
    ASSERT_TRUE(host().closeDocument(current));
}

// A listener of a starter's begin under a client's line, still to be asked for, runs the outer, whose
// begin is deferred as above with the held command waiting with it; the starter begins, and its
// line, held back by the client's, is all that stands for the outer. The held command's design is
// resumed, which begins it with its line kept for the outer, and then the outer is cancelled: the
// client's line stands for the held command where the client writes it, and where the client drops
// it unwritten, or writes it held back by a line further out that never comes, the held command's
// own line is written where it began. Either way the replay begins it once, as the user saw.
TEST_F(HostTest, AHeldCommandBegunAsItWaitedWithADeferredBeginFollowsTheClientsLineThatAloneStandsForIt)
{
    enum class Client { Drops, Writes, WritesUnderALineFurtherOutThatNeverComes };
    Kr::Document* waiting = design();
    AHeldCommandKeptForADeferredBeginUnderAStarter held(waiting);
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* current = host().openSampleDesign();
    // Shown, the starter's design is where the lines replay.
    Kr::Document* third = host().openSampleDesign();
    for (const Client client : {Client::Drops, Client::Writes, Client::WritesUnderALineFurtherOutThatNeverComes}) {
        SCOPED_TRACE(client == Client::Drops ? "the client drops its line unwritten"
                     : client == Client::Writes
                         ? "the client writes its line"
                         : "the client writes its line under a line further out that never comes");
        const bool dropped = client == Client::Drops;
        const bool ownLine = client != Client::Writes;
        // Each replay reaches the design the user saw from a design of its own.
        if (client != Client::Drops) {
            ASSERT_NO_FATAL_FAILURE(aDesignOfItsOwn(host(), third));
        }
        Kv::CommandMgr* manager = managerOf(current);
        held.listenIn(manager);
        held.runTheOuterAsTheStarterBegins(managerOf(third), current);
        held.begins.begun = 0;
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                managerOf(waiting)->suspend();
                std::optional<Kr::FunctionTranscriptTrigger> furtherOut;
                if (client == Client::WritesUnderALineFurtherOutThatNeverComes)
                    furtherOut.emplace([](std::wstring& line) { line = L"Test.FurtherOut"; });
                LineWrittenAfterItsWork clients(dropped ? L"" : L"Test.Client");
                (void)held.starter.executeCommand(spawnedIn(third));
                held.stopRunningTheOuter();
                held.stopListeningIn(manager);
                ASSERT_TRUE(held.theOuterWaitsOn(manager));
                managerOf(waiting)->resume();
                EXPECT_EQ(held.begins.begun, 1) << "begun as the outer waits";
                manager->activeCommand()->destroy(Kv::CommandBase::eCancelled);
                manager->resume();
                if (furtherOut) {
                    clients.writeTranscriptEntry();
                    clients.goesUnasked();
                    furtherOut.reset();
                }
                // The client's line is asked for as it goes.
            },
            false, lines));
        EXPECT_EQ(held.begins.begun, 1);
        EXPECT_EQ(linesWith(lines, L"Test.Client"), client == Client::Writes ? 1 : 0)
            << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, L"Commands.Start DeferredCommand"), ownLine ? 1 : 0)
            << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, L"StarterCommand"), 0) << Kr::toUtf8(transcript.script());
        host().cancelOpenCommands();
        if (ownLine) {
            ASSERT_NO_FATAL_FAILURE(replayWhileTheWaitingDesignIsSuspended(host(), third, waiting, lines, held.begins));
        }
    }
    ASSERT_TRUE(host().closeDocument(third));
    ASSERT_TRUE(host().closeDocument(current));
}

// As above, where the outer's listener asks for the plain command in a fourth design as its button
// does, which leaves its run to a task: the run's lines wait, with the plain command's line, for the
// client's line, and the held command that the run pushes, whose line the plain command's stands for,
// begins once the run ran, before or after the outer is cancelled. Where the client writes its line,
// it stands for all of them; where it writes a blank one, or goes without asking for it, the plain
// command's line is written where the run was asked, and stands for the held command, which has no
// line of its own: the replay begins it once, as the user saw. So too where the plain command begins
// at once, its line kept for the outer's deferred begin, and the outer is cancelled as it waits: the
// kept lines wait for the client's line, and where it never comes, also where it is written held back
// by a line further out that never comes, the plain command's line is written where it began; and
// so where the outer, in place of its cancel, throws as its resumption begins it.
TEST_F(HostTest, AHeldCommandPushedByARunUnderADeferredBeginThatOnlyAClientsLineStandsForIsRecordedOnce)
{
    enum class Client { Writes, WritesABlankLine, GoesUnasked, WritesUnderALineFurtherOutThatNeverComes };
    const struct {
        const char* name;
        Client client;
        bool cancelledBeforeTheRun;
        // The plain command begins at once, as the outer's listener runs it.
        bool atOnce = false;
        // The outer throws as its resumption begins it, in place of its cancel.
        bool outerThrows = false;
    } roads[] = {
        {"the client writes its line", Client::Writes, false},
        {"the client writes a blank line", Client::WritesABlankLine, false},
        {"the client goes without asking for its line", Client::GoesUnasked, false},
        {"the outer cancelled before the run, the client writes its line", Client::Writes, true},
        {"the outer cancelled before the run, the client writes a blank line", Client::WritesABlankLine, true},
        {"the outer cancelled before the run, the client goes without asking for its line", Client::GoesUnasked, true},
        {"begun at once, the client writes its line", Client::Writes, false, true},
        {"begun at once, the client writes a blank line", Client::WritesABlankLine, false, true},
        {"begun at once, the client goes without asking for its line", Client::GoesUnasked, false, true},
        {"begun at once, the client writes its line under a line further out that never comes",
         Client::WritesUnderALineFurtherOutThatNeverComes, false, true},
        {"begun at once, the outer throwing as its resumption begins it, the client writes its line", Client::Writes,
         false, true, true},
        {"begun at once, the outer throwing as its resumption begins it, the client writes a blank line",
         Client::WritesABlankLine, false, true, true},
    };
    Kr::Document* waiting = design();
    AHeldCommandPushedAsAPlainCommandBegins pushed(waiting);
    Kr::Document* fourth = host().openSampleDesign();
    bool atOnce = false;
    enum : std::size_t { Outer };
    DeferredBeginsInTurn chain(host(), {L"OuterCommand"}, [&](Kr::Document*) {
        if (!managerOf(fourth)->isActive())
            managerOf(fourth)->resume();
        Kv::CommandContext context = spawnedIn(fourth);
        context.executeImmediately(atOnce);
        EXPECT_TRUE(pushed.inner.executeCommand(context).isOk());
    });
    Kv::CommandMgr* manager = chain.managerOf(Outer);
    eachOnADesignOfItsOwn(host(), chain.shown, roads, [&](const auto& road) {
        chain.listenIn(chain.shown, false);
        pushed.begins.begun = 0;
        pushed.runsDeferred.ran = 0;
        atOnce = road.atOnce;
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                managerOf(waiting)->suspend();
                std::optional<Kr::FunctionTranscriptTrigger> furtherOut;
                if (road.client == Client::WritesUnderALineFurtherOutThatNeverComes)
                    furtherOut.emplace([](std::wstring& line) { line = L"Test.FurtherOut"; });
                LineWrittenAfterItsWork clients(road.client == Client::WritesABlankLine ? L"" : L"Test.Client");
                (void)chain.starter.executeCommand(spawnedIn(chain.shown));
                chain.stopListening();
                if (road.cancelledBeforeTheRun) {
                    ASSERT_NO_FATAL_FAILURE(chain.cancelTheOneWaitingOn(Outer));
                }
                host().drain();
                EXPECT_EQ(pushed.runsDeferred.ran, 1) << "the run ran";
                if (road.outerThrows) {
                    ASSERT_TRUE(manager->activeCommand()
                                && manager->activeCommand()->commandDefinition() == &chain.definitionOf(Outer))
                        << "the outer waits";
                    resumeTheOuter(manager, false, chain.throwsAsItBegins(Outer), true);
                } else if (!road.cancelledBeforeTheRun) {
                    ASSERT_NO_FATAL_FAILURE(chain.cancelTheOneWaitingOn(Outer));
                }
                managerOf(waiting)->resume();
                host().drain();
                EXPECT_EQ(pushed.begins.begun, 1) << "begun while the client's line is to come";
                if (road.client == Client::GoesUnasked)
                    clients.goesUnasked();
                if (furtherOut) {
                    clients.writeTranscriptEntry();
                    clients.goesUnasked();
                    furtherOut.reset();
                }
            },
            false, lines));
        const std::string script = Kr::toUtf8(Kr::TranscriptMgr::get().script());
        const bool written = road.client == Client::Writes;
        EXPECT_EQ(linesWith(lines, L"Test.Client"), written ? 1 : 0) << script;
        EXPECT_EQ(linesWith(lines, L"Commands.Start DeferredCommand"), 0) << script;
        EXPECT_EQ(linesWith(lines, L"InnerCommand"), written ? 0 : 1) << script;
        EXPECT_EQ(linesWith(lines, L"OuterCommand") + linesWith(lines, L"StarterCommand"), 0) << script;
        host().cancelOpenCommands();
        if (!written) {
            ASSERT_NO_FATAL_FAILURE(
                replayWhileTheWaitingDesignIsSuspended(host(), chain.shown, waiting, lines, pushed.begins));
        }
    });
    ASSERT_NO_FATAL_FAILURE(chain.closeTheDesigns());
    ASSERT_TRUE(host().closeDocument(fourth));
}

namespace {

/// How many holes of that name the designs hold.
std::ptrdiff_t holesNamed(std::initializer_list<const Kr::Document*> designs, std::string_view name)
{
    const std::string value = "name=\"" + std::string(name) + "\"";
    std::ptrdiff_t count = 0;
    for (const Kr::Document* design : designs) {
        const Kr::DesignSnapshot snapshot = design->snapshot();
        for (std::size_t index = 0; index < snapshot.items.size(); ++index)
            count += snapshot.line(index).find(value) != std::string::npos ? 1 : 0;
    }
    return count;
}

/// An outer command, staying on the stack once begun and throwing as it begins while armed, and a
/// listener of its beginning in the managers it listens in: it resumes the manager of another
/// design, which the window does not show, adds the hole "Inner" there, which begins at once, and
/// then suspends the outer's manager, which defers the outer's begin to the resumption.
class AHoleRunUnderADeferredBegin {
public:
    explicit AHoleRunUnderADeferredBegin(Kr::Document* elsewhere)
        : m_elsewhere(elsewhere)
    {
    }

    void listenIn(Kv::CommandMgr* manager)
    {
        manager->commandBeginningNotification()->subscribe(&m_key, [this, manager](Kv::CommandBase* command) {
            if (command->commandDefinition() != &outer)
                return;
            Kv::CommandMgr* elsewhere = managerOf(m_elsewhere);
            if (!elsewhere->isActive())
                elsewhere->resume();
            Kv::CommandContext inner = addHoleContext(L"Inner", 1.5);
            inner.assetSession(Kv::SessionMgr::assetSession(m_elsewhere->activeAsset()));
            inner.executeImmediately(!clicks);
            EXPECT_TRUE(definition(L"AddHoleCommand")->executeCommand(inner).isOk());
            ++ran;
            if (pausesRecording)
                Kr::TranscriptMgr::get().stopRecording();
            manager->suspend();
        });
    }

    void stopListeningIn(Kv::CommandMgr* manager) { manager->commandBeginningNotification()->unsubscribe(&m_key); }

    /// Whether the outer is on top of that manager, waiting unbegun.
    bool theOuterWaitsOn(Kv::CommandMgr* manager) const
    {
        const Kv::CommandBase* top = manager->activeCommand();
        return top && top->commandDefinition() == &outer && !top->isBegun();
    }

    /// The holes "Inner" that the designs hold, the other design's among them.
    std::ptrdiff_t innerHoles(Kr::Document* design) const { return holesNamed({design, m_elsewhere}, "Inner"); }

    /// Puts the other design back as the window has it, its manager suspended.
    void suspendElsewhere() const
    {
        if (Kv::CommandMgr* manager = managerOf(m_elsewhere); manager->isActive())
            manager->suspend();
    }

    /// Ends what a road left: the commands still open are cancelled, and the other design is put
    /// back as the window has it.
    void endWhatIsLeft(KvHost::Host& host) const
    {
        host.cancelOpenCommands();
        suspendElsewhere();
    }

    /// Adds the hole "Between" in the other design, at once.
    void addTheHoleBetween() const
    {
        Kv::CommandContext between = addHoleContext(L"Between", 2.0);
        between.assetSession(Kv::SessionMgr::assetSession(m_elsewhere->activeAsset()));
        EXPECT_TRUE(definition(L"AddHoleCommand")->executeCommand(between).isOk());
    }

    /// Resumes MANAGER, on whose top the outer waits: cancelled first where CANCELS, and throwing as
    /// the resumption begins it where THROWING.
    void resumeTheOuter(Kv::CommandMgr* manager, bool cancels, bool throwing)
    {
        ::resumeTheOuter(manager, cancels, throws, throwing);
    }

    /// Runs the outer in DESIGN, whose manager is resumed to begin it, until it waits there.
    void runTheOuterIn(Kr::Document* design)
    {
        Kv::CommandMgr* manager = managerOf(design);
        if (!manager->isActive())
            manager->resume();
        listenIn(manager);
        (void)outer.executeCommand(spawnedIn(design));
        stopListeningIn(manager);
        ASSERT_TRUE(theOuterWaitsOn(manager));
    }

    /// As the begin of a starter in a third design runs: runs the outer in DESIGN and once it waits
    /// there adds the hole "Between".
    void runTheOuterThenBetween(Kr::Document* design)
    {
        ASSERT_NO_FATAL_FAILURE(runTheOuterIn(design));
        addTheHoleBetween();
    }

    bool throws = false;
    /// The listener stops the recording once the hole is made, before it defers the begin.
    bool pausesRecording = false;
    /// The listener asks for the hole as its button does, which leaves its run to a task.
    bool clicks = false;
    int ran = 0;

private:
    Kr::Document* m_elsewhere;
    int m_key = 0;

public:
    TestCommandDefinition outer{L"OuterCommand", heldUnlessItThrows(throws)};
    BegunOf outerBegins{&outer};
};

} // namespace

// A listener of the outer's beginning adds a hole in another design, at once, and then suspends the
// outer's manager, which defers the outer's begin. Where the resumption begins the outer, the
// outer's line stands for the hole, whose replay runs that listener again; where the outer is
// cancelled as it waits, or throws as its resumption begins it, it never began, and the hole's own
// line stands in its place, before the lines of what was run while the outer waited. Either way the
// replay makes the hole once, as the user saw. So too where the listener pauses the recording before
// it defers the begin, and the recording goes on once the outer waits: the hole was made while it
// recorded, and its line stands where it was made. So too where the listener asks for the hole as
// its button does and the hole is made while the outer waits: the outer's line stands for it where
// the outer begins, and its own line where the outer never began.
TEST_F(HostTest, AHoleRunUnderABeginThatASuspensionDefersIsReplayedOnceWhateverBecomesOfThatBegin)
{
    enum class Then { OuterResumed, OuterCancelled, OuterThrowsAsResumed };
    const struct {
        const char* name;
        Then then;
        bool paused;
        bool clicked;
    } roads[] = {
        {"the outer begun by its resumption", Then::OuterResumed, false, false},
        {"the outer cancelled as it waits", Then::OuterCancelled, false, false},
        {"the outer throwing as its resumption begins it", Then::OuterThrowsAsResumed, false, false},
        {"paused as it is deferred, the outer begun by its resumption", Then::OuterResumed, true, false},
        {"paused as it is deferred, the outer cancelled as it waits", Then::OuterCancelled, true, false},
        {"paused as it is deferred, the outer throwing as its resumption begins it", Then::OuterThrowsAsResumed, true,
         false},
        {"asked for as its button does, the outer begun by its resumption", Then::OuterResumed, false, true},
        {"asked for as its button does, the outer cancelled as it waits", Then::OuterCancelled, false, true},
        {"asked for as its button does, the outer throwing as its resumption begins it", Then::OuterThrowsAsResumed,
         false, true},
    };
    AHoleRunUnderADeferredBegin under(design());
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* current = host().openSampleDesign();
    eachOnADesignOfItsOwn(host(), current, roads, [&](const auto& road) {
        const bool outerBegun = road.then == Then::OuterResumed;
        Kv::CommandMgr* manager = managerOf(current);
        under.listenIn(manager);
        under.ran = under.outerBegins.begun = 0;
        under.clicks = road.clicked;
        const std::ptrdiff_t holesBefore = under.innerHoles(current);
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                under.pausesRecording = road.paused;
                (void)under.outer.executeCommand(spawnedIn(current));
                under.pausesRecording = false;
                under.stopListeningIn(manager);
                if (road.paused) {
                    EXPECT_FALSE(transcript.recording());
                    transcript.startRecording(false);
                }
                ASSERT_TRUE(under.theOuterWaitsOn(manager));
                if (road.clicked) {
                    host().drain();
                    EXPECT_EQ(under.innerHoles(current) - holesBefore, 1) << "made while the outer waits";
                    ASSERT_TRUE(under.theOuterWaitsOn(manager));
                }
                under.addTheHoleBetween();
                under.resumeTheOuter(manager, road.then == Then::OuterCancelled,
                                     road.then == Then::OuterThrowsAsResumed);
            },
            false, lines));
        EXPECT_EQ(under.ran, 1) << "the road was reached";
        EXPECT_EQ(under.outerBegins.begun, outerBegun ? 1 : 0);
        EXPECT_EQ(under.innerHoles(current) - holesBefore, 1);
        EXPECT_EQ(linesWith(lines, L"Commands.Start OuterCommand"), outerBegun ? 1 : 0)
            << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, L"string::Inner"), outerBegun ? 0 : 1) << Kr::toUtf8(transcript.script());
        EXPECT_LT(lineWith(lines, outerBegun ? L"string::Between" : L"string::Inner"),
                  lineWith(lines, outerBegun ? L"Commands.Start OuterCommand" : L"string::Between"))
            << "in the order the user saw them begin\n"
            << Kr::toUtf8(transcript.script());
        under.endWhatIsLeft(host());

        under.ran = under.outerBegins.begun = 0;
        Kr::Status replayed;
        ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), current, lines, replayed,
                                                     [&](Kr::Document* fresh) { under.listenIn(managerOf(fresh)); }));
        under.stopListeningIn(managerOf(current));
        if (Kv::CommandMgr* fresh = managerOf(current); !fresh->isActive())
            fresh->resume();
        host().drain();
        EXPECT_TRUE(replayed.isOk()) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(under.outerBegins.begun, outerBegun ? 1 : 0);
        EXPECT_EQ(under.innerHoles(current) - holesBefore - 1, 1)
            << "the hole is made once in the replay, as for the user";
        under.endWhatIsLeft(host());
        under.clicks = false;
    });
}

namespace {

/// Has a listener of the beginning of OUTER's commands in MANAGER, subscribed under KEY, ask for
/// ASKED in DESIGN as its button does, which leaves the run to a task, and then suspend MANAGER,
/// which defers the outer's begin to the resumption.
void asksThenDefers(Kv::CommandMgr* manager, const int* key, const Kv::CommandDefinition& outer,
                    Kv::CommandDefinition& asked, Kr::Document* design)
{
    manager->commandBeginningNotification()->subscribe(key,
                                                       [manager, &outer, &asked, design](Kv::CommandBase* command) {
                                                           if (command->commandDefinition() != &outer)
                                                               return;
                                                           Kv::CommandContext context = spawnedIn(design);
                                                           context.executeImmediately(false);
                                                           EXPECT_TRUE(asked.executeCommand(context).isOk());
                                                           manager->suspend();
                                                       });
}

} // namespace

// A listener of the outer's beginning asks for a held command in the other design as its button
// does, and then defers the outer's begin; the asked command's run, made while the outer waits, is
// deferred in turn by the other design's suspension. Its line follows the outer's, as its run does,
// and its own begin: where the outer begins, the outer's line stands for it; where the outer never
// begins, the asked command's own begin writes its line, and none where it was cancelled as it
// waited. So the replay begins it as often as the user saw it begin. So too where the other design
// shows, its run begins it at once, and a listener of that begin throws once it has begun: the run
// ends with the throw, and the line of the begun command still follows the outer's; and where that
// listener cancels the outer as it waits, which settles the outer's line while the run is under way:
// the begun command's line stands in the outer's place.
TEST_F(HostTest, ACommandAskedForUnderADeferredBeginWhoseRunIsDeferredInTurnIsReplayedAsItBegan)
{
    enum class Then { OuterResumed, OuterCancelled, OuterThrowsAsResumed };
    enum class AtOnce { No, ThrowingOutOfItsNotice, CancellingTheOuterFromItsNotice };
    const struct {
        const char* name;
        bool askedBegins;
        Then then;
        AtOnce atOnce;
    } roads[] = {
        {"cancelled as it waits, the outer cancelled as it waits", false, Then::OuterCancelled, AtOnce::No},
        {"cancelled as it waits, the outer throwing as its resumption begins it", false, Then::OuterThrowsAsResumed,
         AtOnce::No},
        {"begun by its resumption, the outer cancelled as it waits", true, Then::OuterCancelled, AtOnce::No},
        {"begun by its resumption, the outer begun by its resumption", true, Then::OuterResumed, AtOnce::No},
        {"begun at once, throwing out of its begin notice, the outer cancelled as it waits", true, Then::OuterCancelled,
         AtOnce::ThrowingOutOfItsNotice},
        {"begun at once, throwing out of its begin notice, the outer begun by its resumption", true, Then::OuterResumed,
         AtOnce::ThrowingOutOfItsNotice},
        {"begun at once, its begin notice cancelling the outer as it waits", true, Then::OuterCancelled,
         AtOnce::CancellingTheOuterFromItsNotice},
    };
    bool throws = false;
    const bool never = false;
    TestCommandDefinition outer(L"OuterCommand", heldUnlessItThrows(throws));
    TestCommandDefinition asked(L"AskedCommand", heldUnlessItThrows(never));
    BegunOf outerBegins(&outer);
    BegunOf askedBegins(&asked);
    /// Throws out of the notice of the asked command's begin, once it has begun, while armed, or
    /// cancels the command on top of the manager it is given.
    class ThrowsOnceBegun final : public ListeningSite {
    public:
        explicit ThrowsOnceBegun(const Kv::CommandDefinition* of)
            : m_of(of)
        {
        }

        bool armed = false;
        Kv::CommandMgr* cancelsTheTopOf = nullptr;

    private:
        void commandBegin(Kv::CommandBeginEvent* event) override
        {
            if (!armed || event->command()->commandDefinition() != m_of || !event->command()->isBegun())
                return;
            if (!cancelsTheTopOf)
                throw std::runtime_error("a listener of the begin failed");
            cancelsTheTopOf->activeCommand()->destroy(Kv::CommandBase::eCancelled);
        }

        const Kv::CommandDefinition* m_of;
    } throwsOnceBegun(&asked);
    Kr::Document* elsewhere = design();
    int key = 0;
    const auto listenIn = [&](Kv::CommandMgr* manager) { asksThenDefers(manager, &key, outer, asked, elsewhere); };
    // The asked command waiting in the other design begins there, and the design is put back as the
    // window has it.
    const auto resumeElsewhere = [&] {
        Kv::CommandMgr* manager = managerOf(elsewhere);
        if (!manager->isActive())
            manager->resume();
        manager->suspend();
    };
    const auto endWhatIsLeft = [&] {
        host().cancelOpenCommands();
        if (Kv::CommandMgr* manager = managerOf(elsewhere); manager->isActive())
            manager->suspend();
    };
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* current = host().openSampleDesign();
    eachOnADesignOfItsOwn(host(), current, roads, [&](const auto& road) {
        const bool outerBegun = road.then == Then::OuterResumed;
        Kv::CommandMgr* manager = managerOf(current);
        Kv::CommandMgr* other = managerOf(elsewhere);
        ASSERT_FALSE(other->isActive()) << "the window does not show the other design";
        outerBegins.begun = askedBegins.begun = 0;
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                if (!manager->isActive())
                    manager->resume();
                const bool throwing = road.atOnce == AtOnce::ThrowingOutOfItsNotice;
                if (road.atOnce != AtOnce::No)
                    other->resume();
                listenIn(manager);
                throwsOnceBegun.armed = road.atOnce != AtOnce::No;
                throwsOnceBegun.cancelsTheTopOf = throwing ? nullptr : manager;
                bool thrown = false;
                try {
                    (void)outer.executeCommand(spawnedIn(current));
                } catch (const std::runtime_error&) {
                    thrown = true;
                }
                manager->commandBeginningNotification()->unsubscribe(&key);
                if (road.atOnce != AtOnce::No) {
                    thrown = !host().runTasksLeft().empty() || thrown;
                    throwsOnceBegun.armed = false;
                    EXPECT_EQ(thrown, throwing) << "the listener's throw ended the run";
                    EXPECT_EQ(askedBegins.begun, 1);
                    other->suspend();
                } else {
                    host().drain();
                }
                const Kv::CommandBase* top = manager->activeCommand();
                if (road.atOnce == AtOnce::CancellingTheOuterFromItsNotice) {
                    EXPECT_FALSE(top && top->commandDefinition() == &outer) << "the outer was cancelled as it waited";
                } else {
                    ASSERT_TRUE(top && top->commandDefinition() == &outer && !top->isBegun());
                }
                if (road.atOnce == AtOnce::No) {
                    Kv::CommandBase* waiting = other->activeCommand();
                    ASSERT_TRUE(waiting && waiting->commandDefinition() == &asked && !waiting->isBegun())
                        << "the asked command waits for the other design's resumption";
                    if (!road.askedBegins)
                        waiting->destroy(Kv::CommandBase::eCancelled);
                    resumeElsewhere();
                }
                EXPECT_EQ(askedBegins.begun, road.askedBegins ? 1 : 0);
                resumeTheOuter(manager,
                               road.then == Then::OuterCancelled
                                   && road.atOnce != AtOnce::CancellingTheOuterFromItsNotice,
                               throws, road.then == Then::OuterThrowsAsResumed);
            },
            false, lines));
        const int begun = road.askedBegins ? 1 : 0;
        EXPECT_EQ(outerBegins.begun, outerBegun ? 1 : 0);
        EXPECT_EQ(linesWith(lines, L"Commands.Start OuterCommand"), outerBegun ? 1 : 0)
            << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, L"Commands.Start AskedCommand"), outerBegun ? 0 : begun)
            << Kr::toUtf8(transcript.script());
        endWhatIsLeft();

        outerBegins.begun = askedBegins.begun = 0;
        Kr::Status replayed;
        ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), current, lines, replayed,
                                                     [&](Kr::Document* fresh) { listenIn(managerOf(fresh)); }));
        managerOf(current)->commandBeginningNotification()->unsubscribe(&key);
        if (Kv::CommandMgr* fresh = managerOf(current); !fresh->isActive())
            fresh->resume();
        host().drain();
        resumeElsewhere();
        EXPECT_TRUE(replayed.isOk()) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(outerBegins.begun, outerBegun ? 1 : 0);
        EXPECT_EQ(askedBegins.begun, begun) << "the replay begins it as often as the user saw it begin";
        endWhatIsLeft();
    });
}

// As above, where the asked command's design closes as its run begins it: the design's manager
// goes, and with it the task that runs it, while the run is under way; the outer's line still
// stands for the run once the resumption begins the outer, and the asked command has none.
TEST_F(HostTest, ACommandAskedForUnderADeferredBeginWhoseDesignClosesAsItBeginsLeavesTheOuterItsLine)
{
    const bool never = false;
    TestCommandDefinition outer(L"OuterCommand", heldUnlessItThrows(never));
    TestCommandDefinition asked(L"AskedCommand", heldUnlessItThrows(never));
    BegunOf outerBegins(&outer);
    Kr::Document* current = host().openSampleDesign();
    Kr::Document* closing = host().openSampleDesign();
    /// Closes the asked command's design as that command begins.
    class ClosesItsDesign final : public ListeningSite {
    public:
        ClosesItsDesign(KvHost::Host& host, const Kv::CommandDefinition* of, Kr::Document* design)
            : m_host(host)
            , m_of(of)
            , m_design(design)
        {
        }

        bool closed = false;

    private:
        void commandBegin(Kv::CommandBeginEvent* event) override
        {
            if (closed || event->command()->commandDefinition() != m_of)
                return;
            closed = true;
            EXPECT_TRUE(m_host.closeDocument(m_design));
        }

        KvHost::Host& m_host;
        const Kv::CommandDefinition* m_of;
        Kr::Document* m_design;
    } closes(host(), &asked, closing);
    Kv::CommandMgr* manager = managerOf(current);
    int key = 0;
    asksThenDefers(manager, &key, outer, asked, closing);
    auto& transcript = Kr::TranscriptMgr::get();
    std::vector<std::wstring> lines;
    ASSERT_NO_FATAL_FAILURE(record(
        host(),
        [&] {
            if (!manager->isActive())
                manager->resume();
            if (Kv::CommandMgr* other = managerOf(closing); !other->isActive())
                other->resume();
            (void)outer.executeCommand(spawnedIn(current));
            host().drain();
            EXPECT_TRUE(closes.closed) << "the road was reached";
            // The window shows the outer's design once the other closed, which may resume it.
            if (!manager->isActive())
                manager->resume();
        },
        false, lines));
    manager->commandBeginningNotification()->unsubscribe(&key);
    EXPECT_EQ(outerBegins.begun, 1);
    EXPECT_EQ(linesWith(lines, L"Commands.Start OuterCommand"), 1) << Kr::toUtf8(transcript.script());
    EXPECT_EQ(linesWith(lines, L"Commands.Start AskedCommand"), 0) << Kr::toUtf8(transcript.script());
    host().cancelOpenCommands();
    ASSERT_TRUE(host().closeDocument(current));
}

// As above, under the begin of a starter in a third design, whose listener runs the outer and
// cancels it as it waits, all while the starter's begin still runs: the hole follows the starter,
// whose line stands for it where the starter begins, a replay of it running those listeners again,
// and which passes the hole's line on where the starter's begin throws. So too where the outer is
// cancelled once the starter has begun: the starter's line stands for it, and the hole has none.
TEST_F(HostTest, AHoleRunUnderADeferredBeginCancelledUnderAnotherBeginFollowsThatBegin)
{
    const struct {
        const char* name;
        bool throws;
        bool cancelledAfter;
    } roads[] = {
        {"the starter begins, the outer cancelled within its begin", false, false},
        {"the starter throws, the outer cancelled within its begin", true, false},
        {"the starter begins, the outer cancelled after its begin", false, true},
    };
    bool starterThrows = false;
    TestCommandDefinition starter(L"StarterCommand", heldUnlessItThrows(starterThrows));
    BegunOf starterBegins(&starter);
    AHoleRunUnderADeferredBegin under(design());
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* current = host().openSampleDesign();
    Kr::Document* third = host().openSampleDesign();
    int key = 0;
    int cancelled = 0;
    bool cancelsWithin = true;
    const auto cancelTheOuter = [&] {
        Kv::CommandMgr* manager = managerOf(current);
        ASSERT_TRUE(under.theOuterWaitsOn(manager));
        manager->activeCommand()->destroy(Kv::CommandBase::eCancelled);
        manager->resume();
        ++cancelled;
    };
    const auto listenIn = [&](Kv::CommandMgr* starters) {
        starters->commandBeginningNotification()->subscribe(&key, [&](Kv::CommandBase* command) {
            if (command->commandDefinition() != &starter)
                return;
            // The window shows the starter's design: the outer's manager is resumed to begin it.
            ASSERT_NO_FATAL_FAILURE(under.runTheOuterIn(current));
            if (cancelsWithin)
                cancelTheOuter();
        });
    };
    eachOnADesignOfItsOwn(host(), third, roads, [&](const auto& road) {
        const bool throws = road.throws;
        cancelsWithin = !road.cancelledAfter;
        listenIn(managerOf(third));
        starterBegins.begun = cancelled = under.ran = 0;
        const std::ptrdiff_t holesBefore = under.innerHoles(third);
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                starterThrows = throws;
                if (throws) {
                    EXPECT_THROW(starter.executeCommand(spawnedIn(third)), std::runtime_error);
                } else {
                    (void)starter.executeCommand(spawnedIn(third));
                }
                starterThrows = false;
                if (road.cancelledAfter)
                    cancelTheOuter();
            },
            false, lines));
        managerOf(third)->commandBeginningNotification()->unsubscribe(&key);
        EXPECT_EQ(cancelled, 1) << "the road was reached";
        EXPECT_EQ(starterBegins.begun, throws ? 0 : 1);
        EXPECT_EQ(under.innerHoles(third) - holesBefore, 1);
        EXPECT_EQ(linesWith(lines, L"Commands.Start StarterCommand"), throws ? 0 : 1)
            << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, L"string::Inner"), throws ? 1 : 0) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, L"OuterCommand"), 0) << Kr::toUtf8(transcript.script());
        under.endWhatIsLeft(host());

        starterBegins.begun = cancelled = 0;
        Kr::Status replayed;
        ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), third, lines, replayed,
                                                     [&](Kr::Document* fresh) { listenIn(managerOf(fresh)); }));
        managerOf(third)->commandBeginningNotification()->unsubscribe(&key);
        if (road.cancelledAfter)
            cancelTheOuter();
        host().drain();
        EXPECT_TRUE(replayed.isOk()) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(starterBegins.begun, throws ? 0 : 1);
        EXPECT_EQ(under.innerHoles(third) - holesBefore - 1, 1)
            << "the hole is made once in the replay, as for the user";
        under.endWhatIsLeft(host());
    });
    ASSERT_TRUE(host().closeDocument(current));
}

namespace {

/// The names of the holes of those names that the designs hold, design by design, each in the order
/// the design made them.
std::vector<std::string> holesInTheirOrder(std::initializer_list<const Kr::Document*> designs,
                                           std::initializer_list<std::string_view> names)
{
    std::vector<std::string> found;
    for (const Kr::Document* design : designs) {
        const Kr::DesignSnapshot snapshot = design->snapshot();
        for (std::size_t index = 0; index < snapshot.items.size(); ++index)
            for (const std::string_view name : names)
                if (snapshot.line(index).find("name=\"" + std::string(name) + "\"") != std::string::npos)
                    found.emplace_back(name);
    }
    return found;
}

/// The holes "Inner" and "Between" that the designs hold, as `holesInTheirOrder` names them, past
/// the first SKIPPED, in PAST.
void innerAndBetweenPast(std::size_t skipped, std::initializer_list<const Kr::Document*> designs,
                         std::vector<std::string>& past)
{
    const std::vector<std::string> found = holesInTheirOrder(designs, {"Inner", "Between"});
    ASSERT_GE(found.size(), skipped);
    past.assign(found.begin() + static_cast<std::ptrdiff_t>(skipped), found.end());
}

} // namespace

// As above, the starter's begin throwing: its listener adds the hole "Between" in the other design
// while the outer waits, and then cancels the outer, or resumes its manager, whose begin of the outer
// throws. The hole "Inner", which the outer's listener made first, has its line before that of
// "Between", both passed on as the starter's begin throws, and the replay makes the two in the order
// the user saw.
TEST_F(HostTest, AHoleRunUnderADeferredBeginThatNeverBeginsUnderAThrowingBeginKeepsItsPlaceBeforeWhatCameAfter)
{
    const struct {
        const char* name;
        bool outerThrows;
    } roads[] = {
        {"the outer cancelled as it waits", false},
        {"the outer throwing as its resumption begins it", true},
    };
    const bool starterThrows = true;
    TestCommandDefinition starter(L"StarterCommand", heldUnlessItThrows(starterThrows));
    AHoleRunUnderADeferredBegin under(design());
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* current = host().openSampleDesign();
    Kr::Document* third = host().openSampleDesign();
    int key = 0;
    int reached = 0;
    bool outerThrows = false;
    const auto listener = [&](Kv::CommandBase* command) {
        if (command->commandDefinition() != &starter)
            return;
        ASSERT_NO_FATAL_FAILURE(under.runTheOuterThenBetween(current));
        under.resumeTheOuter(managerOf(current), !outerThrows, outerThrows);
        ++reached;
    };
    eachOnADesignOfItsOwn(host(), third, roads, [&](const auto& road) {
        outerThrows = road.outerThrows;
        reached = under.outerBegins.begun = 0;
        const std::vector<std::string> before = holesInTheirOrder({design()}, {"Inner", "Between"});
        std::vector<std::wstring> lines;
        managerOf(third)->commandBeginningNotification()->subscribe(&key, listener);
        ASSERT_NO_FATAL_FAILURE(record(
            host(), [&] { EXPECT_THROW(starter.executeCommand(spawnedIn(third)), std::runtime_error); }, false, lines));
        managerOf(third)->commandBeginningNotification()->unsubscribe(&key);
        EXPECT_EQ(reached, 1) << "the road was reached";
        EXPECT_EQ(under.outerBegins.begun, 0);
        EXPECT_EQ(linesWith(lines, L"string::Inner"), 1) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, L"string::Between"), 1) << Kr::toUtf8(transcript.script());
        EXPECT_LT(lineWith(lines, L"string::Inner"), lineWith(lines, L"string::Between"))
            << "in the order the user saw them begin\n"
            << Kr::toUtf8(transcript.script());
        std::vector<std::string> made;
        ASSERT_NO_FATAL_FAILURE(innerAndBetweenPast(before.size(), {design()}, made));
        EXPECT_EQ(made, (std::vector<std::string>{"Inner", "Between"}));
        under.endWhatIsLeft(host());

        // No line starts the starter: the replay runs the two lines alone.
        Kr::Status replayed;
        ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), third, lines, replayed));
        EXPECT_TRUE(replayed.isOk()) << Kr::toUtf8(transcript.script());
        std::vector<std::string> remade;
        ASSERT_NO_FATAL_FAILURE(innerAndBetweenPast(before.size() + made.size(), {design(), third}, remade));
        EXPECT_EQ(remade, made) << "the replay makes them in the order the user saw";
        under.endWhatIsLeft(host());
    });
}

// As above, the outer throwing as its resumption begins it, where a listener of its pre-begin starts
// a new recording: the new script starts from the design as it stands, the two holes made, and holds
// no line of the old one, which a replay of it would make again.
TEST_F(HostTest, AHoleRunUnderADeferredBeginWhoseResumptionStartsANewScriptLeavesItsLineToTheOldOne)
{
    const bool starterThrows = true;
    TestCommandDefinition starter(L"StarterCommand", heldUnlessItThrows(starterThrows));
    AHoleRunUnderADeferredBegin under(design());
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* current = host().openSampleDesign();
    Kr::Document* third = host().openSampleDesign();
    class StartsANewScript final : public ListeningSite {
    public:
        explicit StartsANewScript(const Kv::CommandDefinition* of)
            : m_of(of)
        {
        }

        int started = 0;

    private:
        void commandPreBegin(Kv::CommandPreBeginEvent* event) override
        {
            if (event->command()->commandDefinition() != m_of || !Kr::TranscriptMgr::get().recording())
                return;
            ++started;
            Kr::TranscriptMgr::get().startRecording(true);
        }

        const Kv::CommandDefinition* m_of;
    };
    int key = 0;
    int reached = 0;
    std::optional<StartsANewScript> starts;
    managerOf(third)->commandBeginningNotification()->subscribe(&key, [&](Kv::CommandBase* command) {
        if (command->commandDefinition() != &starter)
            return;
        ASSERT_NO_FATAL_FAILURE(under.runTheOuterThenBetween(current));
        starts.emplace(&under.outer);
        under.resumeTheOuter(managerOf(current), false, true);
        ++reached;
    });
    const std::vector<std::string> before = holesInTheirOrder({design()}, {"Inner", "Between"});
    std::vector<std::wstring> lines;
    ASSERT_NO_FATAL_FAILURE(record(
        host(), [&] { EXPECT_THROW(starter.executeCommand(spawnedIn(third)), std::runtime_error); }, false, lines));
    managerOf(third)->commandBeginningNotification()->unsubscribe(&key);
    EXPECT_EQ(reached, 1) << "the road was reached";
    ASSERT_TRUE(starts);
    EXPECT_EQ(starts->started, 1);
    starts.reset();
    EXPECT_EQ(under.outerBegins.begun, 0);
    std::vector<std::string> made;
    ASSERT_NO_FATAL_FAILURE(innerAndBetweenPast(before.size(), {design()}, made));
    EXPECT_EQ(made, (std::vector<std::string>{"Inner", "Between"}));
    EXPECT_EQ(lines, std::vector<std::wstring>{}) << Kr::toUtf8(transcript.script());
    under.endWhatIsLeft(host());
}

// A listener of a middle command's beginning adds the hole "Early", runs the outer in the other
// design, whose listener adds "Inner" and defers it, adds "Late" and then suspends the middle's
// manager, which defers the middle's begin too: the outer's kept line stands among the middle's,
// between Early and Late. Where both are cancelled as they wait, in either order, the lines of the
// three holes stand in the order the user saw them made, and the replay makes them so. So too where
// the outer's listener pauses the recording before it defers the outer, and the middle's listener
// goes on with it before Late: Inner was made while it recorded, and its line keeps its place.
TEST_F(HostTest, AHoleRunUnderADeferredBeginThatWaitsUnderAnotherDeferredBeginKeepsItsPlaceAmongThatOnesLines)
{
    const struct {
        const char* name;
        bool middleFirst;
        bool middleBegun;
        bool underAStarter;
        bool paused;
    } roads[] = {
        {"the middle cancelled first", true, false, false, false},
        {"the outer cancelled first", false, false, false, false},
        {"the outer cancelled, then the middle begun by its resumption", false, true, false, false},
        {"under a starter whose begin throws, the middle cancelled first", true, false, true, false},
        {"under a starter whose begin throws, the outer cancelled first", false, false, true, false},
        {"paused as the outer is deferred, the middle cancelled first", true, false, false, true},
        {"paused as the outer is deferred, the outer cancelled first", false, false, false, true},
    };
    const bool never = false;
    const bool always = true;
    TestCommandDefinition middle(L"MiddleCommand", heldUnlessItThrows(never));
    TestCommandDefinition starter(L"StarterCommand", heldUnlessItThrows(always));
    AHoleRunUnderADeferredBegin under(design());
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* elsewhere = host().openSampleDesign();
    Kr::Document* current = host().openSampleDesign();
    Kr::Document* third = host().openSampleDesign();
    const auto addHole = [&](const wchar_t* name) {
        if (Kv::CommandMgr* manager = managerOf(design()); !manager->isActive())
            manager->resume();
        Kv::CommandContext context = addHoleContext(name, 2.0);
        context.assetSession(Kv::SessionMgr::assetSession(design()->activeAsset()));
        EXPECT_TRUE(definition(L"AddHoleCommand")->executeCommand(context).isOk());
    };
    int key = 0;
    int reached = 0;
    bool pauses = false;
    const auto listener = [&](Kv::CommandBase* command) {
        if (command->commandDefinition() != &middle)
            return;
        addHole(L"Early");
        under.pausesRecording = pauses;
        under.runTheOuterIn(elsewhere);
        under.pausesRecording = false;
        if (HasFatalFailure())
            return;
        if (pauses) {
            EXPECT_FALSE(transcript.recording());
            transcript.startRecording(false);
        }
        addHole(L"Late");
        managerOf(current)->suspend();
        ++reached;
    };
    const std::initializer_list<std::string_view> names{"Early", "Inner", "Late"};
    eachOnADesignOfItsOwn(host(), current, roads, [&](const auto& road) {
        reached = under.outerBegins.begun = 0;
        pauses = road.paused;
        const std::vector<std::string> before = holesInTheirOrder({design()}, names);
        std::vector<std::wstring> lines;
        managerOf(current)->commandBeginningNotification()->subscribe(&key, listener);
        // The middle is run and both wait, then are cancelled or resumed: as the user runs it, or
        // as the begin of a starter in a third design runs.
        const auto runTheMiddle = [&] {
            if (Kv::CommandMgr* manager = managerOf(current); !manager->isActive())
                manager->resume();
            (void)middle.executeCommand(spawnedIn(current));
            for (Kr::Document* waiting :
                 road.middleFirst ? std::vector{current, elsewhere} : std::vector{elsewhere, current}) {
                Kv::CommandMgr* manager = managerOf(waiting);
                Kv::CommandBase* top = manager->activeCommand();
                ASSERT_TRUE(top && !top->isBegun());
                if (waiting != current || !road.middleBegun)
                    top->destroy(Kv::CommandBase::eCancelled);
                if (!manager->isActive())
                    manager->resume();
            }
        };
        int starterKey = 0;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                if (!road.underAStarter)
                    return runTheMiddle();
                if (Kv::CommandMgr* manager = managerOf(third); !manager->isActive())
                    manager->resume();
                managerOf(third)->commandBeginningNotification()->subscribe(&starterKey, [&](Kv::CommandBase* command) {
                    if (command->commandDefinition() == &starter)
                        runTheMiddle();
                });
                EXPECT_THROW(starter.executeCommand(spawnedIn(third)), std::runtime_error);
                managerOf(third)->commandBeginningNotification()->unsubscribe(&starterKey);
            },
            false, lines));
        managerOf(current)->commandBeginningNotification()->unsubscribe(&key);
        EXPECT_EQ(reached, 1) << "the road was reached";
        EXPECT_EQ(under.outerBegins.begun, 0);
        const std::vector<std::string> all = holesInTheirOrder({design()}, names);
        const std::vector<std::string> made(all.begin() + static_cast<std::ptrdiff_t>(before.size()), all.end());
        EXPECT_EQ(made, (std::vector<std::string>{"Early", "Inner", "Late"}));
        if (road.middleBegun) {
            // The middle's line stands for the three, as its replay runs its listener again.
            EXPECT_EQ(linesWith(lines, L"Commands.Start MiddleCommand"), 1) << Kr::toUtf8(transcript.script());
            for (const wchar_t* hole : {L"string::Early", L"string::Inner", L"string::Late"})
                EXPECT_EQ(linesWith(lines, hole), 0) << Kr::toUtf8(transcript.script());
        } else {
            for (const wchar_t* hole : {L"string::Early", L"string::Inner", L"string::Late"})
                EXPECT_EQ(linesWith(lines, hole), 1) << Kr::toUtf8(transcript.script());
            EXPECT_LT(lineWith(lines, L"string::Early"), lineWith(lines, L"string::Inner"))
                << "in the order the user saw them made\n"
                << Kr::toUtf8(transcript.script());
            EXPECT_LT(lineWith(lines, L"string::Inner"), lineWith(lines, L"string::Late"))
                << Kr::toUtf8(transcript.script());
        }
        const auto cancelWhatWaits = [&] {
            for (Kr::Document* waiting : {current, elsewhere}) {
                Kv::CommandMgr* manager = managerOf(waiting);
                if (!manager->isActive())
                    manager->resume();
                if (Kv::CommandBase* top = manager->activeCommand(); top && !top->isBegun())
                    top->destroy(Kv::CommandBase::eCancelled);
            }
            under.endWhatIsLeft(host());
            if (Kv::CommandMgr* manager = managerOf(elsewhere); manager->isActive())
                manager->suspend();
        };
        cancelWhatWaits();

        // Where neither command has a line the replay runs the holes' lines alone; where the
        // middle's stands for them, its listener makes them again.
        Kr::Status replayed;
        ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), current, lines, replayed, [&](Kr::Document* fresh) {
            if (road.middleBegun)
                managerOf(fresh)->commandBeginningNotification()->subscribe(&key, listener);
        }));
        if (road.middleBegun)
            managerOf(current)->commandBeginningNotification()->unsubscribe(&key);
        EXPECT_TRUE(replayed.isOk()) << Kr::toUtf8(transcript.script());
        const std::vector<std::string> again = holesInTheirOrder({design(), current}, names);
        const std::vector<std::string> remade(again.begin() + static_cast<std::ptrdiff_t>(all.size()), again.end());
        EXPECT_EQ(remade, made) << "the replay makes them in the order the user saw";
        cancelWhatWaits();
    });
}

namespace {

/// A text command of a client whose check of whether it may run does what ACT does first, and
/// refuses.
class RefusedAfterItActs final : public Kr::TextCommand {
public:
    explicit RefusedAfterItActs(std::function<void()> act)
        : Kr::TextCommand(L"Test", L"Refused", L"Refused once it acted")
        , m_act(std::move(act))
    {
    }

    Kr::TextCommandResult execute(const Kr::TextCommandParameters&) override { return {}; }

    mutable int asked = 0;

protected:
    bool onIsAvailable() const override
    {
        ++asked;
        m_act();
        return false;
    }

private:
    std::function<void()> m_act;
};

} // namespace

// A line of the host fails before its command runs, refused by its check of whether it may run,
// which cancels a begin that waits in another design: the line of the hole that a listener of that
// begin made is written in its place as the line fails. The failing line is recorded all the same,
// after that one, so that the replay fails where the run failed.
TEST_F(HostTest, ALineThatFailsWhileALineOfAnotherDesignIsWrittenStaysInTheRecording)
{
    AHoleRunUnderADeferredBegin under(design());
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* current = host().openSampleDesign();
    Kv::CommandMgr* manager = managerOf(current);
    bool armed = true;
    RefusedAfterItActs refused([&] {
        if (!std::exchange(armed, false) || !under.theOuterWaitsOn(manager))
            return;
        manager->activeCommand()->destroy(Kv::CommandBase::eCancelled);
        manager->resume();
    });
    Kr::TextCommandResult failed;
    std::vector<std::wstring> lines;
    under.listenIn(manager);
    ASSERT_NO_FATAL_FAILURE(record(
        host(),
        [&] {
            (void)under.outer.executeCommand(spawnedIn(current));
            under.stopListeningIn(manager);
            ASSERT_TRUE(under.theOuterWaitsOn(manager));
            failed = KvHost::runLine(host(), L"Test.Refused");
        },
        false, lines));
    under.stopListeningIn(manager);
    EXPECT_EQ(refused.asked, 1) << "the road was reached";
    EXPECT_FALSE(armed);
    EXPECT_FALSE(failed.succeeded());
    EXPECT_EQ(linesWith(lines, L"string::Inner"), 1) << Kr::toUtf8(transcript.script());
    EXPECT_EQ(linesWith(lines, L"Test.Refused"), 1) << "the failing line is recorded\n"
                                                    << Kr::toUtf8(transcript.script());
    EXPECT_LT(lineWith(lines, L"string::Inner"), lineWith(lines, L"Test.Refused")) << Kr::toUtf8(transcript.script());
    under.endWhatIsLeft(host());

    Kr::Status replayed;
    ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), current, lines, replayed));
    EXPECT_FALSE(replayed.isOk()) << "the replay fails where the run failed\n" << Kr::toUtf8(transcript.script());
    EXPECT_NE(replayed.toString().find(L"Line " + std::to_wstring(lineWith(lines, L"Test.Refused") + 1) + L": "),
              std::wstring::npos)
        << Kr::toUtf8(replayed.toString());
    EXPECT_EQ(refused.asked, 2);
    under.endWhatIsLeft(host());
}

// As above the last but one, the outer throwing as the resumption begins it, where a listener of the
// outer's pre-begin ends the starter, whose begin, further out, holds the lines the outer kept: the
// starter's begin stops, and nothing it held is read once it went.
TEST_F(HostTest, AHoleRunUnderADeferredBeginThatThrowsWhileAListenerEndsTheBeginFurtherOutUsesNothingFreed)
{
    const struct {
        const char* name;
        Kv::CommandBase::ETerminationReason reason;
    } roads[] = {
        {"the starter cancelled", Kv::CommandBase::eCancelled},
        {"the starter ended", Kv::CommandBase::eCompleted},
    };
    const bool never = false;
    TestCommandDefinition starter(L"StarterCommand", heldUnlessItThrows(never));
    AHoleRunUnderADeferredBegin under(design());
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* current = host().openSampleDesign();
    Kr::Document* third = host().openSampleDesign();
    int key = 0;
    int reached = 0;
    Kv::CommandBase* starting = nullptr;
    Kv::CommandBase::ETerminationReason reason = Kv::CommandBase::eCancelled;
    class EndsTheStarter final : public ListeningSite {
    public:
        EndsTheStarter(const Kv::CommandDefinition* of, Kv::CommandBase*& starter,
                       const Kv::CommandBase::ETerminationReason& reason)
            : m_of(of)
            , m_starter(starter)
            , m_reason(reason)
        {
        }

        int ended = 0;

    private:
        void commandPreBegin(Kv::CommandPreBeginEvent* event) override
        {
            if (event->command()->commandDefinition() != m_of || !m_starter)
                return;
            ++ended;
            std::exchange(m_starter, nullptr)->destroy(m_reason);
        }

        const Kv::CommandDefinition* m_of;
        Kv::CommandBase*& m_starter;
        const Kv::CommandBase::ETerminationReason& m_reason;
    } ends(&under.outer, starting, reason);
    const auto listener = [&](Kv::CommandBase* command) {
        if (command->commandDefinition() != &starter)
            return;
        ASSERT_NO_FATAL_FAILURE(under.runTheOuterThenBetween(current));
        starting = command;
        under.resumeTheOuter(managerOf(current), false, true);
        ++reached;
    };
    eachOnADesignOfItsOwn(host(), third, roads, [&](const auto& road) {
        reason = road.reason;
        reached = ends.ended = under.outerBegins.begun = 0;
        const std::vector<std::string> before = holesInTheirOrder({design()}, {"Inner", "Between"});
        std::vector<std::wstring> lines;
        managerOf(third)->commandBeginningNotification()->subscribe(&key, listener);
        ASSERT_NO_FATAL_FAILURE(record(
            host(), [&] { (void)starter.executeCommand(spawnedIn(third)); }, false, lines));
        managerOf(third)->commandBeginningNotification()->unsubscribe(&key);
        EXPECT_EQ(reached, 1) << "the road was reached";
        EXPECT_EQ(ends.ended, 1);
        EXPECT_EQ(under.outerBegins.begun, 0);
        std::vector<std::string> made;
        ASSERT_NO_FATAL_FAILURE(innerAndBetweenPast(before.size(), {design()}, made));
        EXPECT_EQ(made, (std::vector<std::string>{"Inner", "Between"}));
        // The starter's line stands for what its listener ran, a replay of it running that again.
        EXPECT_EQ(linesWith(lines, L"Commands.Start StarterCommand"), 1) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, L"string::Inner") + linesWith(lines, L"string::Between"), 0)
            << Kr::toUtf8(transcript.script());
        under.endWhatIsLeft(host());

        reached = ends.ended = 0;
        Kr::Status replayed;
        ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), third, lines, replayed, [&](Kr::Document* fresh) {
            managerOf(fresh)->commandBeginningNotification()->subscribe(&key, listener);
        }));
        managerOf(third)->commandBeginningNotification()->unsubscribe(&key);
        EXPECT_TRUE(replayed.isOk()) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(reached, 1);
        EXPECT_EQ(ends.ended, 1);
        std::vector<std::string> remade;
        ASSERT_NO_FATAL_FAILURE(innerAndBetweenPast(before.size() + made.size(), {design()}, remade));
        EXPECT_EQ(remade, made) << "the replay makes them in the order the user saw";
        under.endWhatIsLeft(host());
    });
}

namespace {

/// A command that adds, as it begins, a hole named after its definition to its design, in its own
/// level, which its end commits or takes back. It cannot be suspended: a command stacked on it
/// preempts it, which keeps its hole.
class AddsItsHoleAsItBegins final : public Kv::CommandBase {
public:
    AddsItsHoleAsItBegins(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::CommandBase(definition, context)
    {
        commandCategory(eInteractiveCategory);
    }

private:
    ECommandType commandType() const override { return eOrdinary; }
    bool isSupportSuspend() const override { return false; }
    void onBegin() override
    {
        static const Kr::EntityMetaType* const plate = Kr::EntityMetaType::find(KvHost::SampleCommands::plateType());
        static const Kr::EntityMetaType* const hole = Kr::EntityMetaType::find(KvHost::SampleCommands::holeType());
        Kr::Asset* asset = assetSession()->asset();
        beginTransaction(false);
        Kr::StrongRef<Kr::Entity> made = asset->createEntity(hole, asset->firstEntity(plate));
        made->setValue("name", commandDefinition()->id());
        made->setValue("diameter", 2.0);
    }
};

TestCommandDefinition::Factory addingItsHoleAsItBegins()
{
    return [](Kv::CommandDefinition* definition, Kv::CommandContext* context) {
        return new AddsItsHoleAsItBegins(definition, context);
    };
}

} // namespace

// A listener of the outer's beginning pushes a held command in another design, whose manager is
// suspended, then suspends the outer's manager, which defers the outer's begin. The other design is
// resumed, which begins the held command, and then a second command of the same kind runs there,
// which preempts it and keeps its hole, before the outer is cancelled as it waits. The held
// command's line, written once the outer is cancelled, stands where it began, before the second's,
// so that the replay preempts the same command and leaves the same hole as the user saw.
TEST_F(HostTest, AHeldCommandsLineWrittenOnceTheBeginItWaitedWithIsCancelledStandsWhereItBegan)
{
    TestCommandDefinition deferred(L"DeferredCommand", addingItsHoleAsItBegins());
    TestCommandDefinition between(L"BetweenCommand", addingItsHoleAsItBegins());
    const bool never = false;
    TestCommandDefinition outer(L"OuterCommand", heldUnlessItThrows(never));
    BegunOf begins(&deferred);
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* waiting = design();
    Kr::Document* current = host().openSampleDesign();
    int key = 0;
    const auto listenIn = [&](Kv::CommandMgr* manager) {
        manager->commandBeginningNotification()->subscribe(&key, [&, manager](Kv::CommandBase* command) {
            if (command->commandDefinition() != &outer)
                return;
            (void)deferred.executeCommand(spawnedIn(waiting));
            manager->suspend();
        });
    };
    Kv::CommandMgr* manager = managerOf(current);
    listenIn(manager);
    std::vector<std::wstring> lines;
    ASSERT_NO_FATAL_FAILURE(record(
        host(),
        [&] {
            managerOf(waiting)->suspend();
            (void)outer.executeCommand(spawnedIn(current));
            manager->commandBeginningNotification()->unsubscribe(&key);
            managerOf(waiting)->resume();
            EXPECT_EQ(begins.begun, 1) << "the held command began as the user saw";
            (void)between.executeCommand(spawnedIn(waiting));
            Kv::CommandBase* top = manager->activeCommand();
            ASSERT_TRUE(top && top->commandDefinition() == &outer && !top->isBegun());
            top->destroy(Kv::CommandBase::eCancelled);
            manager->resume();
            // The second command, left open, is taken back.
            managerOf(waiting)->activeCommand()->destroy(Kv::CommandBase::eCancelled);
        },
        false, lines));
    EXPECT_EQ(holesNamed({current, waiting}, "DeferredCommand"), 1);
    EXPECT_EQ(holesNamed({current, waiting}, "BetweenCommand"), 0);
    EXPECT_EQ(linesWith(lines, L"Commands.Start DeferredCommand"), 1) << Kr::toUtf8(transcript.script());
    EXPECT_LT(lineWith(lines, L"Commands.Start DeferredCommand"), lineWith(lines, L"Commands.Start BetweenCommand"))
        << Kr::toUtf8(transcript.script());

    Kr::Status replayed;
    ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), current, lines, replayed));
    host().cancelOpenCommands();
    EXPECT_TRUE(replayed.isOk()) << Kr::toUtf8(transcript.script());
    EXPECT_EQ(holesNamed({current}, "DeferredCommand"), 1) << "the replay keeps the hole the user kept";
    EXPECT_EQ(holesNamed({current}, "BetweenCommand"), 0) << current->snapshot().toString();
}

// A hole run in a design that the window does not show, whose command manager is suspended, is
// stacked and taken off again unbegun, as any plain command is there: its run fails, saying why, it
// makes no hole, neither then nor once the design is shown, and it has no line, which a replay would
// run to make a hole the user never got. The replay reaches the same design.
TEST_F(HostTest, AHoleRunInADesignNotShownFailsMakesNoHoleAndHasNoLine)
{
    Kr::Document* hidden = design();
    Kr::Document* current = host().openSampleDesign();
    ASSERT_FALSE(managerOf(hidden)->isActive());
    auto& transcript = Kr::TranscriptMgr::get();
    std::vector<std::wstring> lines;
    Kr::Status ran;
    ASSERT_NO_FATAL_FAILURE(record(
        host(),
        [&] {
            Kv::CommandContext context = addHoleContext(L"Hidden", 3.0);
            context.assetSession(Kv::SessionMgr::assetSession(hidden->activeAsset()));
            ran = definition(L"AddHoleCommand")->executeCommand(context);
            managerOf(hidden)->resume();
            managerOf(hidden)->suspend();
        },
        true, lines));
    EXPECT_FALSE(ran.isOk());
    EXPECT_EQ(ran.toString(), L"Command AddHoleCommand not run: its command manager is suspended");
    EXPECT_EQ(holesNamed({hidden, current}, "Hidden"), 0);
    EXPECT_EQ(linesWith(lines, L"string::Hidden"), 0) << Kr::toUtf8(transcript.script());
    EXPECT_EQ(lines.size(), 2u) << Kr::toUtf8(transcript.script());
    const Kr::DesignSnapshot recorded = current->snapshot();

    Kr::Status replayed;
    ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), current, lines, replayed));
    EXPECT_TRUE(replayed.isOk()) << Kr::toUtf8(transcript.script());
    EXPECT_EQ(current->snapshot().toString(), recorded.toString());
    EXPECT_EQ(holesNamed({hidden, current}, "Hidden"), 0);
}

// A command pushed while its manager is suspended whose definition a listener of its begin deletes
// as the resumption begins it: its line, which would name the deleted definition, is not written.
TEST_F(HostTest, ADeferredCommandWhoseDefinitionTheBeginThatTheResumptionMakesDeletesHasNoLine)
{
    class DeletesTheDefinition final : public Kv::CommandEventSite {
    public:
        explicit DeletesTheDefinition(TestCommandDefinition* of)
            : of(of)
        {
            Kv::CommandEventSource::get().subscribe(this, true);
        }
        ~DeletesTheDefinition() override
        {
            Kv::CommandEventSource::get().unsubscribe(this);
            delete of;
        }
        DeletesTheDefinition(const DeletesTheDefinition&) = delete;
        DeletesTheDefinition& operator=(const DeletesTheDefinition&) = delete;

        TestCommandDefinition* of;

    private:
        void commandBegin(Kv::CommandBeginEvent* event) override
        {
            if (of && event->command()->commandDefinition() == of)
                delete std::exchange(of, nullptr);
        }
    } deletes(new TestCommandDefinition(L"DeferredCommand"));
    auto& transcript = Kr::TranscriptMgr::get();
    Kv::CommandMgr* manager = managerOf(design());
    transcript.startRecording(true);
    manager->suspend();
    (void)deletes.of->executeCommand(Kv::CommandContext::activeContext(Kv::CommandContext::eSpawned));
    manager->resume();
    host().drain();
    transcript.stopRecording();
    EXPECT_EQ(deletes.of, nullptr) << "the road was reached";
    EXPECT_EQ(linesWith(transcript.lines(), L"DeferredCommand"), 0) << Kr::toUtf8(transcript.script());
    host().cancelOpenCommands();
}

// A line that fails for the user is recorded as it stands, once, standing for what its command did
// before it failed, which a listener of that command's begin does again when it is replayed: the
// replay fails at the same line, as the user's session did, with the design as it stood there. So
// too a line run while the recording stopped, whose command goes on with it and then fails: the
// recording goes on from a line that failed, and fails there, also where that command wrote only a
// blank line, which stands for nothing. Where that command made a hole, whose line stands for it, and
// then began a new script, that line went with the old script: the new one holds the failing line,
// whose replay makes the hole again and fails. So too where the failing line was recorded as it
// started, in the script that the new one replaced.
TEST_F(HostTest, ALineThatFailsIsRecordedAsItStandsAndItsReplayFailsThereAlike)
{
    const struct {
        const char* name;
        std::wstring line;
        bool listenerRuns;
        bool pausedBefore;
        bool newScript = false;
    } roads[] = {
        {"a line the command refuses", L"Commands.Start AddHoleCommand Name string::Vent Diameter double::0", false,
         false},
        {"a line whose command's begin throws after a listener of it ran a hole", L"Commands.Start FailingCommand",
         true, false},
        {"a line run while the recording stopped, whose command goes on with it", L"Test.GoesOnRecording", false, true},
        {"a line run while the recording stopped, whose command goes on with it and writes a blank line",
         L"Test.GoesOnBlank", false, true},
        {"a line run while the recording stopped, whose command goes on with it, makes a hole and begins a new script",
         L"Test.GoesOnMakesAndBeginsANewScript", false, true, true},
        {"a line recorded as it starts, whose command makes a hole and begins a new script",
         L"Test.GoesOnMakesAndBeginsANewScript", false, false, true},
    };
    const BeginThrowsOutOf place = BeginThrowsOutOf::TheBeginHook;
    const bool armed = true;
    TestCommandDefinition failing(L"FailingCommand", throwingAsTheyBegin(place, armed));
    RunsAHoleAsItBegins listener(&failing, ListensTo::ThePreBeginEvent);
    // Goes on with the recording only as the user runs it, not as it is replayed.
    bool goesOn = false;
    const Kr::FunctionTextCommand goesOnRecording(L"Test", L"GoesOnRecording", L"Go on with the recording, and fail",
                                                  [&goesOn](const Kr::TextCommandParameters&) {
                                                      if (std::exchange(goesOn, false))
                                                          Kr::TranscriptMgr::get().startRecording(false);
                                                      return Kr::TextCommandResult(1, L"the command failed");
                                                  });
    const Kr::FunctionTextCommand goesOnBlank(L"Test", L"GoesOnBlank", L"Go on with the recording, write a blank line",
                                              [&goesOn](const Kr::TextCommandParameters&) {
                                                  if (std::exchange(goesOn, false))
                                                      Kr::TranscriptMgr::get().startRecording(false);
                                                  Kr::FunctionTranscriptTrigger::write([](std::wstring&) {});
                                                  return Kr::TextCommandResult(1, L"the command failed");
                                              });
    const Kr::FunctionTextCommand goesOnMakes(
        L"Test", L"GoesOnMakesAndBeginsANewScript", L"Go on with the recording, make a hole, begin a new script",
        [&goesOn](const Kr::TextCommandParameters&) {
            const bool user = std::exchange(goesOn, false);
            if (user && !Kr::TranscriptMgr::get().recording())
                Kr::TranscriptMgr::get().startRecording(false);
            EXPECT_TRUE(definition(L"AddHoleCommand")->executeCommand(addHoleContext(L"Made", 3.0)).isOk());
            if (user)
                Kr::TranscriptMgr::get().startRecording(true);
            return Kr::TextCommandResult(1, L"the command failed");
        });
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* current = design();
    eachOnADesignOfItsOwn(host(), current, roads, [&](const auto& road) {
        listener.ran = 0;
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                if (road.pausedBefore)
                    transcript.stopRecording();
                goesOn = road.pausedBefore || road.newScript;
                EXPECT_FALSE(KvHost::runLine(host(), road.line).succeeded());
                EXPECT_TRUE(transcript.recording());
            },
            false, lines));
        EXPECT_FALSE(goesOn) << "the road was reached";
        const Kr::DesignSnapshot recorded = current->snapshot();
        EXPECT_EQ(listener.ran, road.listenerRuns ? 1 : 0);
        // The new script has no line of the hole "Before".
        const std::size_t count = road.newScript ? 1 : 2;
        EXPECT_EQ(lines.size(), count) << Kr::toUtf8(transcript.script());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), road.line);

        listener.ran = 0;
        Kr::Status replayed;
        ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), current, lines, replayed));
        EXPECT_TRUE(replayed.isError());
        EXPECT_TRUE(replayed.toString().starts_with(L"Line " + std::to_wstring(count) + L": "))
            << Kr::toUtf8(replayed.toString());
        EXPECT_EQ(listener.ran, road.listenerRuns ? 1 : 0) << "the listener does its work again";
        if (road.newScript) {
            EXPECT_EQ(holesNamed({current}, "Made"), 1);
        } else {
            EXPECT_EQ(current->snapshot().toString(), recorded.toString());
        }
    });
}

// A line run while the recording is stopped, whose command starts the recording, makes a hole at
// once and then fails, has the hole's own line stand for what it made while recording: the line
// that failed is not put after it, and the replay makes the hole once.
TEST_F(HostTest, ALineRunWhileStoppedThatMakesAHoleOnceRecordingAndFailsHasOnlyTheHolesLine)
{
    // Goes on with the recording only as the user runs it, not as it is replayed.
    bool goesOn = false;
    const Kr::FunctionTextCommand makes(
        L"Test", L"GoesOnAndMakes", L"Go on with the recording, make a hole and fail",
        [&goesOn](const Kr::TextCommandParameters&) {
            if (std::exchange(goesOn, false))
                Kr::TranscriptMgr::get().startRecording(false);
            EXPECT_TRUE(definition(L"AddHoleCommand")->executeCommand(addHoleContext(L"Made", 3.0)).isOk());
            return Kr::TextCommandResult(1, L"the command failed");
        });
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* current = design();
    std::vector<std::wstring> lines;
    ASSERT_NO_FATAL_FAILURE(record(
        host(),
        [&] {
            transcript.stopRecording();
            goesOn = true;
            EXPECT_FALSE(KvHost::runLine(host(), L"Test.GoesOnAndMakes").succeeded());
        },
        false, lines));
    EXPECT_FALSE(goesOn) << "the road was reached";
    EXPECT_EQ(holesNamed({current}, "Made"), 1);
    EXPECT_EQ(linesWith(lines, L"string::Made"), 1) << Kr::toUtf8(transcript.script());
    EXPECT_EQ(linesWith(lines, L"Test.GoesOnAndMakes"), 0) << Kr::toUtf8(transcript.script());
    const Kr::DesignSnapshot recorded = current->snapshot();

    Kr::Status replayed;
    ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), current, lines, replayed));
    EXPECT_TRUE(replayed.isOk()) << Kr::toUtf8(replayed.toString());
    EXPECT_EQ(holesNamed({current}, "Made"), 1) << "made once in the replay, as for the user";
    EXPECT_EQ(current->snapshot().toString(), recorded.toString());
}

namespace {

/// Counts the holes and the idle commands begun in a design, from its manager's beginning notice.
class HolesAndIdlesBegun {
public:
    int holes = 0;
    int idles = 0;

    /// Counts from none in DESIGN, until `leave`.
    void listenIn(Kr::Document* design)
    {
        holes = idles = 0;
        managerOf(design)->commandBeginningNotification()->subscribe(this, [this](Kv::CommandBase* command) {
            const Kv::CommandDefinition* begun = command->commandDefinition();
            holes += begun && begun->id() == L"AddHoleCommand" ? 1 : 0;
            idles += begun && begun->id() == Kv::CommandDefinition::selectCommandId() ? 1 : 0;
        });
    }
    void leave(Kr::Document* design) { managerOf(design)->commandBeginningNotification()->unsubscribe(this); }
};

} // namespace

// The idle command that the session starts once a hole is made has no line under a text line that
// left none, run while the recording was stopped and starting it, or clearing the transcript, as
// it has none elsewhere: the replay of the hole's line starts it again once the hole is made, so
// that it starts once per hole, as in the run.
TEST_F(HostTest, TheIdleCommandStartedUnderALineThatLeftNoLineHasNoLineOfItsOwn)
{
    const struct {
        const char* name;
        bool stopped;
    } roads[] = {
        {"run while the recording is stopped, which its command starts", true},
        {"its command clears the transcript", false},
    };
    bool user = false;
    bool stopped = false;
    const Kr::FunctionTextCommand makes(
        L"Test", L"LeavesNoLineAndMakes", L"Start the recording or clear the transcript, then make a hole",
        [&](const Kr::TextCommandParameters&) {
            if (std::exchange(user, false)) {
                if (stopped)
                    Kr::TranscriptMgr::get().startRecording(false);
                else
                    Kr::TranscriptMgr::get().clearLines();
            }
            EXPECT_TRUE(definition(L"AddHoleCommand")->executeCommand(addHoleContext(L"Made", 3.0)).isOk());
            return Kr::TextCommandResult();
        });
    HolesAndIdlesBegun begun;
    const auto listenIn = [&begun](Kr::Document* design) { begun.listenIn(design); };
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* current = design();
    eachOnADesignOfItsOwn(host(), current, roads, [&](const auto& road) {
        stopped = road.stopped;
        begun.listenIn(current);
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                if (road.stopped)
                    transcript.stopRecording();
                user = true;
                EXPECT_TRUE(KvHost::runLine(host(), L"Test.LeavesNoLineAndMakes").succeeded());
            },
            false, lines));
        begun.leave(current);
        EXPECT_FALSE(user) << "the road was reached";
        EXPECT_EQ(begun.holes, 2);
        EXPECT_EQ(begun.idles, begun.holes) << "the run starts the idle command once per hole";
        EXPECT_EQ(linesWith(lines, L"string::Made"), 1) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, Kv::CommandDefinition::selectCommandId()), 0) << Kr::toUtf8(transcript.script());

        Kr::Status replayed;
        ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), current, lines, replayed, listenIn));
        begun.leave(current);
        EXPECT_TRUE(replayed.isOk()) << Kr::toUtf8(replayed.toString());
        EXPECT_EQ(begun.holes, road.stopped ? 2 : 1);
        EXPECT_EQ(begun.idles, begun.holes) << "the replay starts it once per hole, as the run did";
    });
}

// The command that a client's listener chooses to follow a command that ends has no line of its
// own, as the session's default command has none: the replay of the line that ended before starts
// it again through that listener, so that it starts once per hole, as in the run, whether the holes
// were clicked or one was made by a text line that cleared the transcript.
TEST_F(HostTest, TheNextCommandThatAListenerChoosesHasNoLineAndStartsOncePerHoleInTheReplay)
{
    class ChoosesTheIdleCommand final : public ListeningSite {
        void commandManagerNextCommand(Kv::CommandManagerDefaultCommandEvent* event) override
        {
            event->defaultCommand(definition(Kv::CommandDefinition::selectCommandId()));
        }
    };
    const struct {
        const char* name;
        bool underAClearingLine;
    } roads[] = {
        {"the holes are clicked", false},
        {"a hole is made by a text line that cleared the transcript", true},
    };
    bool user = false;
    const Kr::FunctionTextCommand makes(
        L"Test", L"ClearsAndMakes", L"Clear the transcript, then make a hole", [&](const Kr::TextCommandParameters&) {
            if (std::exchange(user, false))
                Kr::TranscriptMgr::get().clearLines();
            EXPECT_TRUE(definition(L"AddHoleCommand")->executeCommand(addHoleContext(L"Made", 3.0)).isOk());
            return Kr::TextCommandResult();
        });
    HolesAndIdlesBegun begun;
    const auto listenIn = [&begun](Kr::Document* design) { begun.listenIn(design); };
    const ChoosesTheIdleCommand chooser;
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* current = design();
    eachOnADesignOfItsOwn(host(), current, roads, [&](const auto& road) {
        begun.listenIn(current);
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                if (!road.underAClearingLine)
                    return;
                user = true;
                EXPECT_TRUE(KvHost::runLine(host(), L"Test.ClearsAndMakes").succeeded());
            },
            true, lines));
        begun.leave(current);
        EXPECT_FALSE(user) << "the road was reached";
        EXPECT_EQ(begun.holes, road.underAClearingLine ? 3 : 2);
        EXPECT_EQ(begun.idles, begun.holes) << "the run starts the chosen command once per hole";
        EXPECT_EQ(linesWith(lines, Kv::CommandDefinition::selectCommandId()), 0) << Kr::toUtf8(transcript.script());

        Kr::Status replayed;
        ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), current, lines, replayed, listenIn));
        begun.leave(current);
        EXPECT_TRUE(replayed.isOk()) << Kr::toUtf8(replayed.toString());
        EXPECT_EQ(begun.holes, 2) << "the clear left the hole before it out of the lines kept";
        EXPECT_EQ(begun.idles, begun.holes) << "the replay starts it once per hole, as the run did";
    });
}

namespace {

/// Replays LINES on a fresh design that takes the place of DESIGN as kvhost does, each line with the
/// work it leaves, up to the first that fails: its 1-based number comes back in FAILED, 0 where
/// none did.
void replayAsTheHostDoes(KvHost::Host& host, Kr::Document*& design, const std::vector<std::wstring>& lines,
                         std::size_t& failed)
{
    ASSERT_NO_FATAL_FAILURE(aDesignOfItsOwn(host, design));
    failed = 0;
    for (std::size_t index = 0; index < lines.size() && failed == 0; ++index)
        if (!KvHost::runLine(host, lines[index]).succeeded())
            failed = index + 1;
}

/// Runs the client's WORK for every road of ROADS, each on a design of its own in place of DESIGN,
/// with the client's text command NAME, which does the work again where the replay reaches the
/// line the client writes for it. TAKE sets the road; the user does the work with USER set, which
/// the road's work clears once it reached it; RECORDED checks the lines and the design; the lines
/// replay as kvhost does, and REPLAYED checks the design, with the number of the line that failed.
template <class Roads, class Take, class Recorded, class Replayed>
void eachClientsWorkRecordedAndReplayed(KvHost::Host& host, Kr::Document*& design, const Roads& roads,
                                        const wchar_t* name, const std::function<void()>& work, bool& user,
                                        const Take& take, const Recorded& recorded, const Replayed& replayed)
{
    const Kr::FunctionTextCommand client(L"Test", name, L"Do the client's work",
                                         [&work](const Kr::TextCommandParameters&) {
                                             work();
                                             return Kr::TextCommandResult();
                                         });
    eachOnADesignOfItsOwn(host, design, roads, [&](const auto& road) {
        take(road);
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host,
            [&] {
                user = true;
                work();
            },
            false, lines));
        EXPECT_FALSE(user) << "the road was reached";
        recorded(lines);
        std::size_t failed = 0;
        ASSERT_NO_FATAL_FAILURE(replayAsTheHostDoes(host, design, lines, failed));
        replayed(failed);
    });
}

} // namespace

// A recorded text line whose command makes a hole and leaves a task, which begins a new script as
// the user runs it, fails: where its task throws once it began the script, or where its command
// failed. The new script holds the failing line, whose replay fails there as the run did, unless
// the task wrote lines there, which stand for what the line did, as the lines made under a line
// that left none do: the replay makes them once.
TEST_F(HostTest, ALineWhoseTaskBeginsANewScriptAndThatFailsIsInThatScriptAndItsReplayFailsThere)
{
    const struct {
        const char* name;
        bool taskThrows;
        // The task makes the hole "Late" once it began the new script.
        bool taskMakes;
    } roads[] = {
        {"the task throws once it began the new script", true, false},
        {"the command fails, its task begins the new script", false, false},
        {"the command fails, its task begins the new script and makes a hole there", false, true},
    };
    bool user = false;
    bool taskThrows = false;
    bool taskMakes = false;
    const Kr::FunctionTextCommand leaves(
        L"Test", L"LeavesANewScript", L"Make a hole, leave a task that begins a new script",
        [&](const Kr::TextCommandParameters&) {
            EXPECT_TRUE(definition(L"AddHoleCommand")->executeCommand(addHoleContext(L"Made", 3.0)).isOk());
            Kr::Application::get()->tasks()->add(Kr::LambdaTask::make(
                "begins a new script", [byUser = std::exchange(user, false), &taskThrows, &taskMakes] {
                    if (byUser)
                        Kr::TranscriptMgr::get().startRecording(true);
                    if (taskMakes) {
                        EXPECT_TRUE(definition(L"AddHoleCommand")->executeCommand(addHoleContext(L"Late", 4.0)).isOk());
                    }
                    if (taskThrows)
                        throw std::runtime_error("the task failed");
                }));
            return taskThrows ? Kr::TextCommandResult() : Kr::TextCommandResult(1, L"the command failed");
        });
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* current = design();
    eachOnADesignOfItsOwn(host(), current, roads, [&](const auto& road) {
        taskThrows = road.taskThrows;
        taskMakes = road.taskMakes;
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                user = true;
                EXPECT_FALSE(KvHost::runLine(host(), L"Test.LeavesANewScript").succeeded());
                EXPECT_TRUE(transcript.recording());
            },
            false, lines));
        EXPECT_FALSE(user) << "the road was reached";
        EXPECT_EQ(holesNamed({current}, "Made"), 1);
        EXPECT_EQ(lines.size(), 1u) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, L"Test.LeavesANewScript"), road.taskMakes ? 0 : 1)
            << Kr::toUtf8(transcript.script());

        std::size_t failed = 0;
        ASSERT_NO_FATAL_FAILURE(replayAsTheHostDoes(host(), current, lines, failed));
        EXPECT_EQ(failed, road.taskMakes ? 0u : 1u) << "the run failed, and so does its replay, at its line";
        EXPECT_EQ(holesNamed({current}, "Late"), road.taskMakes ? 1 : 0) << "made once, as for the user";
    });
}

// A recorded text line whose command clears the transcript went with the lines it cleared: what its
// command makes once it cleared them has its own line among those kept, which the replay makes, and
// where it fails, the line itself is kept, so that the replay fails there as the run did.
TEST_F(HostTest, WhatALineDoesOnceItClearedTheTranscriptIsInTheLinesKept)
{
    const struct {
        const char* name;
        bool fails;
    } roads[] = {
        {"the command makes a hole once it cleared the transcript", false},
        {"the command fails once it cleared the transcript", true},
    };
    bool user = false;
    bool fails = false;
    const Kr::FunctionTextCommand clears(
        L"Test", L"Clears", L"Clear the transcript, then make a hole or fail", [&](const Kr::TextCommandParameters&) {
            if (std::exchange(user, false))
                Kr::TranscriptMgr::get().clearLines();
            if (fails)
                return Kr::TextCommandResult(1, L"the command failed");
            EXPECT_TRUE(definition(L"AddHoleCommand")->executeCommand(addHoleContext(L"Made", 3.0)).isOk());
            return Kr::TextCommandResult();
        });
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* current = design();
    eachOnADesignOfItsOwn(host(), current, roads, [&](const auto& road) {
        fails = road.fails;
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                user = true;
                EXPECT_EQ(KvHost::runLine(host(), L"Test.Clears").succeeded(), !road.fails);
            },
            false, lines));
        EXPECT_FALSE(user) << "the road was reached";
        EXPECT_EQ(linesWith(lines, L"string::Before"), 0) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, L"string::Made"), road.fails ? 0 : 1) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, L"Test.Clears"), road.fails ? 1 : 0) << Kr::toUtf8(transcript.script());

        Kr::Status replayed;
        ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), current, lines, replayed));
        EXPECT_EQ(replayed.isError(), road.fails) << Kr::toUtf8(replayed.toString());
        EXPECT_EQ(holesNamed({current}, "Made"), road.fails ? 0 : 1) << "made once in the replay, as for the user";
    });
}

// A failing text line that a client runs under its own line, written once its work is done, is
// held back by that line though the line's work clears the transcript or begins a new script, in
// its command or in the task it leaves: the client's line, written among the lines kept since,
// stands for it, so that the recording holds that line alone, and the replay runs the failing line
// once, through it, and does the client's work after it, as the run did. So too through a line
// between that the task asks for once it cleared the transcript, or through a guard between. So
// too under a guard alone, which silences it whatever the script, where the client writes the line
// that stands for its work itself, once that is done. A line between that writes its own line once
// the command ended the lines stands for the failing line there, beside the client's.
TEST_F(HostTest, AFailingLineUnderAClientsLineToComeThatClearsTheTranscriptIsStoodForByThatLine)
{
    enum class Ends { ItsCommandClears, ItsCommandBeginsANewScript, ItsTaskClears };
    enum class Between { Nothing, ALineTheTaskAsksFor, ALineWrittenOnItsOwn, AGuard, AGuardAlone };
    const struct {
        const char* name;
        Ends ends;
        Between between = Between::Nothing;
    } roads[] = {
        {"its command clears the transcript", Ends::ItsCommandClears},
        {"its command begins a new script", Ends::ItsCommandBeginsANewScript},
        {"the task it leaves clears the transcript", Ends::ItsTaskClears},
        {"the task clears the transcript, then asks for the line between", Ends::ItsTaskClears,
         Between::ALineTheTaskAsksFor},
        {"a guard between, the task clears the transcript", Ends::ItsTaskClears, Between::AGuard},
        {"a guard between, its command clears the transcript", Ends::ItsCommandClears, Between::AGuard},
        {"a guard alone, its command clears the transcript", Ends::ItsCommandClears, Between::AGuardAlone},
        {"a guard alone, its command begins a new script", Ends::ItsCommandBeginsANewScript, Between::AGuardAlone},
        {"a guard alone, the task it leaves clears the transcript", Ends::ItsTaskClears, Between::AGuardAlone},
        {"its command clears the transcript, then asks for a line between written on its own", Ends::ItsCommandClears,
         Between::ALineWrittenOnItsOwn},
        {"its command begins a new script, then asks for a line between written on its own",
         Ends::ItsCommandBeginsANewScript, Between::ALineWrittenOnItsOwn},
    };
    bool user = false;
    Ends ends = Ends::ItsCommandClears;
    Between between = Between::Nothing;
    Kr::TranscriptTrigger* lineBetween = nullptr;
    int runs = 0;
    const auto endTheLines = [&ends, &lineBetween] {
        if (ends == Ends::ItsCommandBeginsANewScript)
            Kr::TranscriptMgr::get().startRecording(true);
        else
            Kr::TranscriptMgr::get().clearLines();
        if (lineBetween)
            lineBetween->writeTranscriptEntry();
    };
    const Kr::FunctionTextCommand failing(
        L"Test", L"EndsTheLinesAndFails", L"Clear the transcript or begin a new script, then fail",
        [&](const Kr::TextCommandParameters&) {
            ++runs;
            if (std::exchange(user, false)) {
                if (ends == Ends::ItsTaskClears)
                    Kr::Application::get()->tasks()->add(Kr::LambdaTask::make("clears", endTheLines));
                else
                    endTheLines();
            }
            return Kr::TextCommandResult(1, L"the command failed");
        });
    // The client's work: it runs the failing line, makes the hole "Late", and writes its line once
    // that is done.
    const auto clientsWork = [this, &between, &lineBetween] {
        const auto producer = [](std::wstring& entry) { entry = L"Test.ClientsWork"; };
        std::optional<Kr::FunctionTranscriptTrigger> line;
        std::optional<Kr::DisableNestedTranscriptTrigger> alone;
        if (between == Between::AGuardAlone)
            alone.emplace();
        else
            line.emplace(producer);
        {
            std::optional<Kr::FunctionTranscriptTrigger> inner;
            std::optional<Kr::DisableNestedTranscriptTrigger> guard;
            if (between == Between::ALineTheTaskAsksFor || between == Between::ALineWrittenOnItsOwn)
                lineBetween = &inner.emplace([](std::wstring& entry) { entry = L"Test.Between"; });
            if (between == Between::ALineWrittenOnItsOwn)
                inner->setIgnoreNestedTrigger(false);
            else if (between == Between::AGuard)
                guard.emplace();
            EXPECT_FALSE(KvHost::runLine(host(), L"Test.EndsTheLinesAndFails").succeeded());
            lineBetween = nullptr;
        }
        EXPECT_TRUE(definition(L"AddHoleCommand")->executeCommand(addHoleContext(L"Late", 4.0)).isOk());
        if (line)
            line->writeTranscriptEntry();
        alone.reset();
        if (!line)
            Kr::FunctionTranscriptTrigger::write(producer);
    };
    // The line between, written on its own, does nothing more in the replay: the client's line does
    // the work under it again.
    const Kr::FunctionTextCommand betweenLine(L"Test", L"Between", L"Stand for the line between",
                                              [](const Kr::TextCommandParameters&) { return Kr::TextCommandResult(); });
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* current = design();
    eachClientsWorkRecordedAndReplayed(
        host(), current, roads, L"ClientsWork", clientsWork, user,
        [&](const auto& road) {
            ends = road.ends;
            between = road.between;
            runs = 0;
        },
        [&](const std::vector<std::wstring>& lines) {
            EXPECT_EQ(runs, 1);
            EXPECT_EQ(holesNamed({current}, "Late"), 1);
            EXPECT_EQ(linesWith(lines, L"Test.EndsTheLinesAndFails"), 0) << Kr::toUtf8(transcript.script());
            EXPECT_EQ(linesWith(lines, L"Test.ClientsWork"), 1) << Kr::toUtf8(transcript.script());
            EXPECT_EQ(linesWith(lines, L"Test.Between"), between == Between::ALineWrittenOnItsOwn ? 1 : 0)
                << Kr::toUtf8(transcript.script());
            // Counted again in the replay.
            runs = 0;
        },
        [&](std::size_t failed) {
            EXPECT_EQ(failed, 0u) << "the client's work went on past the failing line, and so does its replay";
            EXPECT_EQ(runs, 1) << "the failing line runs once, as for the user";
            EXPECT_EQ(holesNamed({current}, "Late"), 1) << "made once in the replay, as for the user";
        });
}

// A line run while the recording is on, by a recorded text line's command or by a listener of a
// recorded begin, is held back by that line, which stands for what it did though it failed: the
// recording holds no line of it, and the replay does its work once, where that line runs it again.
TEST_F(HostTest, ALineThatFailsUnderALineThatStandsForItHasNoLineOfItsOwn)
{
    enum class RunBy { ATextLine, AListenerOfABegin };
    const struct {
        const char* name;
        RunBy by;
        const wchar_t* line;
    } roads[] = {
        {"run by a recorded text line", RunBy::ATextLine, L"Test.RunsAFailingLine"},
        {"run by a listener of a recorded begin", RunBy::AListenerOfABegin, L"Commands.Start AskingCommand"},
    };
    const Kr::FunctionTextCommand fails(
        L"Test", L"MakesAndFails", L"Make a hole, then fail", [](const Kr::TextCommandParameters&) {
            EXPECT_TRUE(definition(L"AddHoleCommand")->executeCommand(addHoleContext(L"Made", 3.0)).isOk());
            return Kr::TextCommandResult(1, L"the command failed");
        });
    const auto runsTheFailingLine = [this] {
        EXPECT_FALSE(KvHost::runLine(host(), L"Test.MakesAndFails").succeeded());
    };
    const Kr::FunctionTextCommand runs(L"Test", L"RunsAFailingLine", L"Run a line that fails",
                                       [&runsTheFailingLine](const Kr::TextCommandParameters&) {
                                           runsTheFailingLine();
                                           return Kr::TextCommandResult();
                                       });
    const bool never = false;
    TestCommandDefinition asking(L"AskingCommand", heldUnlessItThrows(never));
    int key = 0;
    const auto listenIn = [&](Kr::Document* design) {
        managerOf(design)->commandBeginningNotification()->subscribe(&key, [&](Kv::CommandBase* command) {
            if (command->commandDefinition() == &asking)
                runsTheFailingLine();
        });
    };
    Kr::Document* current = design();
    eachOnADesignOfItsOwn(host(), current, roads, [&](const auto& road) {
        listenIn(current);
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                if (road.by == RunBy::ATextLine) {
                    EXPECT_TRUE(KvHost::runLine(host(), L"Test.RunsAFailingLine").succeeded());
                } else {
                    (void)asking.executeCommand(spawnedIn(current));
                }
            },
            false, lines));
        managerOf(current)->commandBeginningNotification()->unsubscribe(&key);
        EXPECT_EQ(holesNamed({current}, "Made"), 1);
        EXPECT_EQ(linesWith(lines, road.line), 1) << Kr::toUtf8(Kr::TranscriptMgr::get().script());
        EXPECT_EQ(linesWith(lines, L"Test.MakesAndFails"), 0) << Kr::toUtf8(Kr::TranscriptMgr::get().script());
        host().cancelOpenCommands();
        const Kr::DesignSnapshot recorded = current->snapshot();

        Kr::Status replayed;
        ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), current, lines, replayed, listenIn));
        managerOf(current)->commandBeginningNotification()->unsubscribe(&key);
        EXPECT_TRUE(replayed.isOk()) << Kr::toUtf8(replayed.toString());
        EXPECT_EQ(holesNamed({current}, "Made"), 1) << "made once in the replay, as for the user";
        host().cancelOpenCommands();
        EXPECT_EQ(current->snapshot().toString(), recorded.toString());
    });
}

// A failing text line held back by a line between that its command asks for once it began a new
// script, itself held back then by a client's line still to be asked for, whose command makes a
// hole and ends the client without its line: nothing stands for the failing line or for the hole
// held back under it, whether the line between lives on or went too, so the recording holds the
// failing line, and the replay makes the hole once, as the run did.
TEST_F(HostTest, AFailingLineUnderALineBetweenWhoseClientsLineNeverCameIsReplayedOnce)
{
    const struct {
        const char* name;
        bool betweenGoes;
    } roads[] = {
        {"the line between living", false},
        {"the line between gone too", true},
    };
    std::optional<Kr::FunctionTranscriptTrigger> client;
    std::optional<Kr::FunctionTranscriptTrigger> between;
    bool betweenGoes = false;
    const Kr::FunctionTextCommand fails(
        L"Test", L"EndsMakesAndFails", L"Begin a new script, make a hole, end the client, then fail",
        [&](const Kr::TextCommandParameters&) {
            if (Kr::TranscriptMgr::get().recording())
                Kr::TranscriptMgr::get().startRecording(true);
            if (between)
                between->writeTranscriptEntry();
            EXPECT_TRUE(definition(L"AddHoleCommand")->executeCommand(addHoleContext(L"Made", 3.0)).isOk());
            client.reset();
            if (betweenGoes)
                between.reset();
            return Kr::TextCommandResult(1, L"the command failed");
        });
    Kr::Document* current = design();
    eachOnADesignOfItsOwn(host(), current, roads, [&](const auto& road) {
        betweenGoes = road.betweenGoes;
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                client.emplace([](std::wstring& entry) { entry = L"Test.Client"; });
                between.emplace([](std::wstring& entry) { entry = L"Test.Between"; });
                EXPECT_FALSE(KvHost::runLine(host(), L"Test.EndsMakesAndFails").succeeded());
                between.reset();
            },
            false, lines));
        EXPECT_EQ(holesNamed({current}, "Made"), 1);
        EXPECT_EQ(linesWith(lines, L"Test.EndsMakesAndFails"), 1) << Kr::toUtf8(Kr::TranscriptMgr::get().script());
        host().cancelOpenCommands();

        Kr::Status replayed;
        ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), current, lines, replayed));
        EXPECT_TRUE(replayed.isError()) << "the failing line fails in the replay too";
        EXPECT_EQ(holesNamed({current}, "Made"), 1) << "made once in the replay, as for the user";
        host().cancelOpenCommands();
    });
}

// A command stacked on a held one, whose begin throws before it has begun, has no line, and the
// held command comes back on top as it was: its line is recorded once, and the replay leaves it
// open on the same design.
TEST_F(HostTest, ACommandWhoseBeginThrowsOverAHeldOneLeavesOnlyTheHeldOnesLine)
{
    const BeginThrowsOutOf place = BeginThrowsOutOf::TheBeginHook;
    bool armed = true;
    TestCommandDefinition failing(L"FailingCommand", throwingAsTheyBegin(place, armed));
    auto& transcript = Kr::TranscriptMgr::get();
    transcript.startRecording(true);
    ASSERT_TRUE(definition(L"AddHoleCommand")->executeCommand(addHoleContext(L"Before", 2.5)).isOk());
    ASSERT_TRUE(held()->executeCommand(Kv::CommandContext::activeContext(Kv::CommandContext::eSpawned)).isOk());
    Kv::CommandBase* below = managerOf(design())->activeCommand();
    ASSERT_TRUE(below && below->commandDefinition() == held());
    Kv::CommandContext stacked = Kv::CommandContext::activeContext(Kv::CommandContext::eSpawned);
    stacked.executionBehavior(Kv::CommandContext::eBehaviorChained);
    EXPECT_THROW(failing.executeCommand(stacked), std::runtime_error);
    host().drain();
    transcript.stopRecording();
    armed = false;
    const std::vector<std::wstring> lines = transcript.lines();
    EXPECT_EQ(managerOf(design())->activeCommand(), below);
    EXPECT_TRUE(below->isActive() && !below->isSuspended());
    EXPECT_EQ(linesWith(lines, L"FailingCommand"), 0) << Kr::toUtf8(transcript.script());
    EXPECT_EQ(linesWith(lines, L"Commands.Start HeldCommand"), 1) << Kr::toUtf8(transcript.script());
    const Kr::DesignSnapshot recorded = design()->snapshot();

    host().cancelOpenCommands();
    ASSERT_TRUE(host().closeDocument(design()));
    Kr::Document* fresh = host().openSampleDesign();
    EXPECT_TRUE(transcript.replayScript(lines).isOk()) << Kr::toUtf8(transcript.script());
    host().drain();
    Kv::CommandBase* top = managerOf(fresh)->activeCommand();
    EXPECT_TRUE(top && top->commandDefinition() == held() && top->isActive());
    EXPECT_EQ(fresh->snapshot().toString(), recorded.toString());
    host().cancelOpenCommands();
}

namespace {

/// Asks for the hole "Clicked" as its button does: the run waits for a task, which the host runs
/// once the call that asked has returned.
void clickTheHolesButton()
{
    Kv::CommandContext context = addHoleContext(L"Clicked", 3.0);
    context.executeImmediately(false);
    EXPECT_TRUE(definition(L"AddHoleCommand")->executeCommand(context).isOk());
}

/// Begins the command of ASKING straight on the manager of DESIGN, which leaves the run to the host,
/// under a listener of its begin that clicks the hole's button.
void beginUnderAListenerThatClicks(Kv::CommandDefinition& asking, Kr::Document* design)
{
    Kv::CommandMgr* manager = managerOf(design);
    int key = 0;
    manager->commandBeginningNotification()->subscribe(&key, [&asking](Kv::CommandBase* command) {
        if (command->commandDefinition() == &asking)
            clickTheHolesButton();
    });
    (void)manager->executeCommand(&asking, spawnedIn(design), false);
    manager->commandBeginningNotification()->unsubscribe(&key);
}

/// A client's listener of the choice of an input's recently used command "Click": it records the
/// choice with its line and asks for the hole while that line lives, as a line of its own would.
class ClicksAsARecentCommand final : public Kv::CommandInputEventSite {
public:
    explicit ClicksAsARecentCommand(std::function<void()> click)
        : m_click(std::move(click))
    {
        Kv::CommandInputEventSource::get().subscribe(this);
    }
    ~ClicksAsARecentCommand() override { Kv::CommandInputEventSource::get().unsubscribeAll(this); }
    ClicksAsARecentCommand(const ClicksAsARecentCommand&) = delete;
    ClicksAsARecentCommand& operator=(const ClicksAsARecentCommand&) = delete;

    /// Chooses "Click" among the recent commands of the running extrusion's distance.
    static void choose(Kr::Document* design)
    {
        auto* command = dynamic_cast<Kv::InteractiveCommand*>(managerOf(design)->activeCommand());
        ASSERT_TRUE(command && command->commandInputSet());
        auto* distance = dynamic_cast<Kv::RealValueCommandInput*>(
            command->commandInputSet()->getInputMatchingKey(L"Distance", false));
        ASSERT_NE(distance, nullptr);
        distance->triggerMRUCommand(L"Click", L"Click");
    }

private:
    void onCommandInputEvent(Kv::CommandInputEvent* event) override
    {
        const auto* chosen = Kr::queryInterface<Kv::CommandInputTriggerMRUCommandEvent>(event);
        if (!chosen || chosen->mruCommandId() != L"Click")
            return;
        const Kv::CommandInputTriggerMRUCommandEventTranscriptTrigger line(chosen);
        m_click();
    }

    std::function<void()> m_click;
};

} // namespace

// A hole asked for as its button asks, its run left to a task, has one line, and the replay makes it
// once: the line of what asked for it where that line stands for the run (a text line, the line of
// an input's recently used command that a client's listener of the choice writes, the begin of a
// command whose listener asked, also under a guard that listener holds, a client's line written once
// it asked), whose replay asks again;
// its own line where nothing stands for it (asked outside any line, or by a listener of a begin that
// throws before it has begun). A text line that fails once it asked stands for the run all the same,
// and its replay fails there alike. What asked stands for the run only where its own line was
// recorded: a text line run while the recording is stopped has none, though it starts the recording
// before or once it asked, nor has a begin that ends while the recording is stopped, and the run,
// made while the recording is on, has its own line; so too a hole made at once under such a text
// line. A text line recorded as it began stands for the run though it pauses the recording as it
// asks, and a begin that ends once its listener started the recording has its line, which stands for
// the run, also where the listener asked under a guard, or where a text line run while the recording
// was stopped began that command, whether the run is left to the host or made before the line goes.
// A line stands for the run only in its own script: where a new script begins before the run, the
// run has its own line there. A client's line written once it asked stands for the run in the
// script it is written in, a new one begun since the run was asked among them, also where it is
// written once the run ran, and for nothing where it is written while the recording is stopped,
// also where a listener of a begin under it asked and the begin ended while stopped, or where the
// client drops it unwritten once the run ran, also where it asked itself, or where it is written
// before the run, held back by a line further out that goes never asked for once the run ran. A
// begin whose listener asked, begun by a listener of another begin that ends while the recording
// is stopped, stands for the run only through that one's line, which was not recorded: the run
// has its own.
TEST_F(HostTest, AHoleWhoseRunALineLeavesToATaskHasOneLineAndTheReplayMakesItOnce)
{
    enum class AskedBy {
        TheUser,
        ATextLine,
        ATextLineThatFails,
        AListenerOfABegin,
        AListenerOfABeginThatThrows,
        AListenerOfABeginUnderAGuard,
        AListenerOfAnInputsRecentCommand,
        AListenerOfABeginThatATextLineRuns,
        AListenerOfABeginThatATextLineBegins,
        AClientsLineWrittenOnceItAsked,
        AClientsLineWrittenOnceTheRunRan,
        AClientsLineDroppedOnceTheRunRan,
        AListenerOfABeginUnderAClientsLine,
        AListenerOfABeginUnderAClientsLineDroppedOnceTheRunRan,
        AListenerOfABeginUnderAClientsLineHeldBackByOneThatNeverComes,
        AListenerOfABeginUnderAnotherBegin
    };
    // What becomes of the recording: stopped before anything asks, and started by what asks, before
    // or once it asked, or by the user once the begin ended; or stopped by what asks, and started
    // again by it or by the user before the run; or going on into a new script, begun by what asks
    // once it asked, or by the user once the begin ended or the client's line was written, before
    // the run; or stopped by the user once the run ran, its lines waiting for the client's line,
    // and started again once that line went.
    enum class Recording {
        On,
        StartedOnceAsked,
        StartedBeforeItAsks,
        PausedAsItAsks,
        StartedOnceTheBeginEnded,
        StoppedOnceAskedStartedBeforeTheRun,
        NewScriptOnceAsked,
        NewScriptBeforeTheRun,
        StoppedOnceTheRunRanStartedOnceTheClientWent
    };
    const struct {
        const char* name;
        AskedBy by;
        const wchar_t* line;
        Recording recording;
        // Made at once rather than left to a task.
        bool atOnce = false;
    } roads[] = {
        {"asked outside any line", AskedBy::TheUser, L"string::Clicked", Recording::On},
        {"asked by a text line", AskedBy::ATextLine, L"Test.Click", Recording::On},
        {"asked by a text line that fails once it asked", AskedBy::ATextLineThatFails, L"Test.ClickThenFail",
         Recording::On},
        {"asked by a listener of a begin", AskedBy::AListenerOfABegin, L"Commands.Start AskingCommand", Recording::On},
        {"asked by a listener of a begin that throws", AskedBy::AListenerOfABeginThatThrows, L"string::Clicked",
         Recording::On},
        {"asked by a listener of a begin under a guard it holds", AskedBy::AListenerOfABeginUnderAGuard,
         L"Commands.Start AskingCommand", Recording::On},
        {"asked by a listener of an input's recent command, under its line", AskedBy::AListenerOfAnInputsRecentCommand,
         L"Commands.CommandInputTriggerMRUCommandEvent", Recording::On},
        {"asked by a text line while stopped, which then starts the recording", AskedBy::ATextLine, L"string::Clicked",
         Recording::StartedOnceAsked},
        {"asked by a text line while stopped, which starts the recording before it asks", AskedBy::ATextLine,
         L"string::Clicked", Recording::StartedBeforeItAsks},
        {"asked by a text line that stops the recording as it asks and starts it again", AskedBy::ATextLine,
         L"Test.Click", Recording::PausedAsItAsks},
        {"asked by a listener of a begin while stopped, which then starts the recording", AskedBy::AListenerOfABegin,
         L"Commands.Start AskingCommand", Recording::StartedOnceAsked},
        {"asked by a listener of a begin under a guard it holds, while stopped, which then starts the recording",
         AskedBy::AListenerOfABeginUnderAGuard, L"Commands.Start AskingCommand", Recording::StartedOnceAsked},
        {"asked by a listener of a begin that a text line runs while stopped, which then starts the recording",
         AskedBy::AListenerOfABeginThatATextLineRuns, L"Commands.Start AskingCommand", Recording::StartedOnceAsked},
        {"asked by a listener of a begin while stopped, the recording started once the begin ended",
         AskedBy::AListenerOfABegin, L"string::Clicked", Recording::StartedOnceTheBeginEnded},
        {"asked by a listener of a begin, which then stops the recording, started again before the run",
         AskedBy::AListenerOfABegin, L"string::Clicked", Recording::StoppedOnceAskedStartedBeforeTheRun},
        {"asked by a text line that begins a new script once it asked", AskedBy::ATextLine, L"string::Clicked",
         Recording::NewScriptOnceAsked},
        {"asked under a client's line, written once it asked", AskedBy::AClientsLineWrittenOnceItAsked, L"Test.Click",
         Recording::On},
        {"asked under a client's line, written once the run ran", AskedBy::AClientsLineWrittenOnceTheRunRan,
         L"Test.Click", Recording::On},
        {"asked under a client's line that the client drops unwritten once the run ran",
         AskedBy::AClientsLineDroppedOnceTheRunRan, L"string::Clicked", Recording::On},
        {"asked under a client's line that the client drops unwritten once the run ran, while the recording is "
         "stopped",
         AskedBy::AClientsLineDroppedOnceTheRunRan, L"string::Clicked",
         Recording::StoppedOnceTheRunRanStartedOnceTheClientWent},
        {"asked under a client's line, written once it asked in a new script begun once it asked",
         AskedBy::AClientsLineWrittenOnceItAsked, L"Test.Click", Recording::NewScriptOnceAsked},
        {"asked under a client's line, written once it asked, a new script begun once that line was written, before "
         "the run",
         AskedBy::AClientsLineWrittenOnceItAsked, L"string::Clicked", Recording::NewScriptBeforeTheRun},
        {"asked under a client's line, written once it asked while the recording stopped, started again before the "
         "run",
         AskedBy::AClientsLineWrittenOnceItAsked, L"string::Clicked", Recording::StoppedOnceAskedStartedBeforeTheRun},
        {"asked by a listener of a begin under a client's line, which then stops the recording, the begin ending and "
         "the client's line written while stopped, started again before the run",
         AskedBy::AListenerOfABeginUnderAClientsLine, L"string::Clicked",
         Recording::StoppedOnceAskedStartedBeforeTheRun},
        {"asked by a listener of a begin under a client's line that the client drops unwritten once the run ran",
         AskedBy::AListenerOfABeginUnderAClientsLineDroppedOnceTheRunRan, L"string::Clicked", Recording::On},
        {"asked by a listener of a begin under a client's line, written before the run, held back by a line further "
         "out that goes never asked for once the run ran",
         AskedBy::AListenerOfABeginUnderAClientsLineHeldBackByOneThatNeverComes, L"string::Clicked", Recording::On},
        {"asked by a listener of a begin, a new script begun once the begin ended, before the run",
         AskedBy::AListenerOfABegin, L"string::Clicked", Recording::NewScriptBeforeTheRun},
        {"asked by a listener of a begin that a listener of another begin begins, which then stops the recording, the "
         "other begin ending while stopped, started again before the run",
         AskedBy::AListenerOfABeginUnderAnotherBegin, L"string::Clicked",
         Recording::StoppedOnceAskedStartedBeforeTheRun},
        {"made at once by a text line while stopped, which starts the recording before it makes it", AskedBy::ATextLine,
         L"string::Clicked", Recording::StartedBeforeItAsks, true},
        {"asked by a listener of a begin that a text line begins while stopped, which starts the recording before it "
         "asks, and run before the line goes",
         AskedBy::AListenerOfABeginThatATextLineBegins, L"Commands.Start AskingCommand",
         Recording::StartedBeforeItAsks},
        {"asked by a listener of a begin that a text line begins while stopped, which then starts the recording, and "
         "run before the line goes",
         AskedBy::AListenerOfABeginThatATextLineBegins, L"Commands.Start AskingCommand", Recording::StartedOnceAsked},
    };
    auto& transcript = Kr::TranscriptMgr::get();
    // Set, what asks for the hole first or then starts or stops the recording, once: the user's
    // session has it do so, the replay does not.
    std::optional<bool> firstRecords;
    std::optional<bool> thenRecords;
    // What starts the recording begins a new script.
    bool newScript = false;
    const auto records = [&transcript, &newScript](std::optional<bool>& asked) {
        if (const std::optional<bool> starts = std::exchange(asked, std::nullopt); starts && *starts)
            transcript.startRecording(newScript);
        else if (starts)
            transcript.stopRecording();
    };
    bool atOnce = false;
    const auto click = [&] {
        records(firstRecords);
        if (atOnce) {
            EXPECT_TRUE(definition(L"AddHoleCommand")->executeCommand(addHoleContext(L"Clicked", 3.0)).isOk());
        } else {
            clickTheHolesButton();
        }
        records(thenRecords);
    };
    const Kr::FunctionTextCommand clicks(L"Test", L"Click", L"Click the hole's button",
                                         [&click](const Kr::TextCommandParameters&) {
                                             click();
                                             return Kr::TextCommandResult();
                                         });
    const Kr::FunctionTextCommand clicksThenFails(
        L"Test", L"ClickThenFail", L"Click the hole's button, then fail", [&click](const Kr::TextCommandParameters&) {
            click();
            Kr::Status status;
            status.addError(L"failed once it asked");
            return Kr::TextCommandResult(1, L"failed once it asked", std::move(status));
        });
    const ClicksAsARecentCommand recent(click);
    bool throws = false;
    bool guarded = false;
    TestCommandDefinition asking(L"AskingCommand", heldUnlessItThrows(throws));
    // Its listener begins the asking command, then stops the recording before its own begin ends.
    TestCommandDefinition outer(L"OuterCommand", heldUnlessItThrows(throws));
    Kr::Document* current = design();
    // Begins the command straight on the manager, which leaves the run to the host, once the line
    // has gone.
    const Kr::FunctionTextCommand asks(L"Test", L"Ask", L"Run the asking command",
                                       [&asking, &current](const Kr::TextCommandParameters&) {
                                           (void)managerOf(current)->executeCommand(&asking, spawnedIn(current), false);
                                           return Kr::TextCommandResult();
                                       });
    int key = 0;
    const auto listenIn = [&](Kr::Document* design) {
        managerOf(design)->commandBeginningNotification()->subscribe(&key, [&](Kv::CommandBase* command) {
            if (command->commandDefinition() != &asking)
                return;
            std::optional<Kr::DisableNestedTranscriptTrigger> guard;
            if (guarded)
                guard.emplace();
            click();
        });
    };
    eachOnADesignOfItsOwn(host(), current, roads, [&](const auto& road) {
        listenIn(current);
        const bool beginsANewScript =
            road.recording == Recording::NewScriptOnceAsked || road.recording == Recording::NewScriptBeforeTheRun;
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                if (road.recording == Recording::StartedOnceAsked || road.recording == Recording::StartedBeforeItAsks
                    || road.recording == Recording::StartedOnceTheBeginEnded)
                    transcript.stopRecording();
                if (road.recording == Recording::StartedBeforeItAsks)
                    firstRecords = true;
                if (road.recording == Recording::PausedAsItAsks)
                    firstRecords = false;
                if (road.recording == Recording::StartedOnceAsked || road.recording == Recording::PausedAsItAsks
                    || road.recording == Recording::NewScriptOnceAsked)
                    thenRecords = true;
                newScript = beginsANewScript;
                if (road.recording == Recording::StoppedOnceAskedStartedBeforeTheRun
                    && road.by != AskedBy::AListenerOfABeginUnderAnotherBegin)
                    thenRecords = false;
                atOnce = road.atOnce;
                if (road.by == AskedBy::TheUser) {
                    click();
                } else if (road.by == AskedBy::AClientsLineWrittenOnceItAsked
                           || road.by == AskedBy::AClientsLineWrittenOnceTheRunRan
                           || road.by == AskedBy::AClientsLineDroppedOnceTheRunRan
                           || road.by == AskedBy::AListenerOfABeginUnderAClientsLine
                           || road.by == AskedBy::AListenerOfABeginUnderAClientsLineDroppedOnceTheRunRan
                           || road.by == AskedBy::AListenerOfABeginUnderAClientsLineHeldBackByOneThatNeverComes) {
                    const bool underOneThatNeverComes =
                        road.by == AskedBy::AListenerOfABeginUnderAClientsLineHeldBackByOneThatNeverComes;
                    std::optional<Kr::FunctionTranscriptTrigger> furtherOut;
                    if (underOneThatNeverComes)
                        furtherOut.emplace([](std::wstring& entry) { entry = L"Test.FurtherOut"; });
                    {
                        const bool dropped = road.by == AskedBy::AListenerOfABeginUnderAClientsLineDroppedOnceTheRunRan
                                          || road.by == AskedBy::AClientsLineDroppedOnceTheRunRan;
                        LineWrittenAfterItsWork clients(dropped ? L"" : L"Test.Click");
                        // Begun straight on the manager, which leaves the run to the host.
                        if (road.by == AskedBy::AClientsLineWrittenOnceItAsked
                            || road.by == AskedBy::AClientsLineWrittenOnceTheRunRan
                            || road.by == AskedBy::AClientsLineDroppedOnceTheRunRan)
                            click();
                        else
                            (void)managerOf(current)->executeCommand(&asking, spawnedIn(current), false);
                        if (road.by == AskedBy::AClientsLineWrittenOnceTheRunRan) {
                            host().drain();
                            EXPECT_EQ(holesNamed({current}, "Clicked"), 1) << "run while the client's line is to come";
                        }
                        if (dropped) {
                            host().drain();
                            EXPECT_EQ(holesNamed({current}, "Clicked"), 1) << "run while the client's line is to come";
                            if (road.recording == Recording::StoppedOnceTheRunRanStartedOnceTheClientWent)
                                transcript.stopRecording();
                            clients.writeTranscriptEntry();
                        }
                    }
                    if (underOneThatNeverComes) {
                        host().drain();
                        EXPECT_EQ(holesNamed({current}, "Clicked"), 1) << "run while the line further out is to come";
                        furtherOut.reset();
                    }
                    if (road.recording == Recording::StoppedOnceAskedStartedBeforeTheRun
                        || road.recording == Recording::NewScriptBeforeTheRun
                        || road.recording == Recording::StoppedOnceTheRunRanStartedOnceTheClientWent)
                        transcript.startRecording(newScript);
                } else if (road.by == AskedBy::AListenerOfABeginUnderAnotherBegin) {
                    int outersKey = 0;
                    managerOf(current)->commandBeginningNotification()->subscribe(
                        &outersKey, [&](Kv::CommandBase* command) {
                            if (command->commandDefinition() != &outer)
                                return;
                            (void)managerOf(current)->executeCommand(&asking, spawnedIn(current), false);
                            transcript.stopRecording();
                        });
                    (void)managerOf(current)->executeCommand(&outer, spawnedIn(current), false);
                    managerOf(current)->commandBeginningNotification()->unsubscribe(&outersKey);
                    EXPECT_EQ(holesNamed({current}, "Clicked"), 0) << "the run waits for its task";
                    EXPECT_FALSE(transcript.recording());
                    transcript.startRecording(false);
                } else if (road.by == AskedBy::ATextLine) {
                    EXPECT_TRUE(KvHost::runLine(host(), L"Test.Click").succeeded());
                } else if (road.by == AskedBy::ATextLineThatFails) {
                    EXPECT_FALSE(KvHost::runLine(host(), L"Test.ClickThenFail").succeeded());
                } else if (road.by == AskedBy::AListenerOfABeginThatATextLineRuns) {
                    EXPECT_TRUE(KvHost::runLine(host(), L"Test.Ask").succeeded());
                } else if (road.by == AskedBy::AListenerOfABeginThatATextLineBegins) {
                    EXPECT_TRUE(KvHost::runLine(host(), L"Commands.Start AskingCommand").succeeded());
                    EXPECT_EQ(holesNamed({current}, "Clicked"), 1) << "run before the line went";
                } else if (road.by == AskedBy::AListenerOfAnInputsRecentCommand) {
                    EXPECT_TRUE(KvHost::runLine(host(), L"Commands.Start ExtrudeCommand").succeeded());
                    EXPECT_TRUE(KvHost::runLine(host(), L"Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)")
                                    .succeeded());
                    ASSERT_NO_FATAL_FAILURE(ClicksAsARecentCommand::choose(current));
                } else if (road.recording == Recording::StartedOnceTheBeginEnded
                           || road.recording == Recording::StoppedOnceAskedStartedBeforeTheRun
                           || road.recording == Recording::NewScriptBeforeTheRun) {
                    // Run straight on the manager, which leaves the task waiting.
                    (void)managerOf(current)->executeCommand(&asking, spawnedIn(current), false);
                    EXPECT_EQ(holesNamed({current}, "Clicked"), 0) << "the run waits for its task";
                    EXPECT_EQ(transcript.recording(), newScript);
                    transcript.startRecording(newScript);
                } else {
                    throws = road.by == AskedBy::AListenerOfABeginThatThrows;
                    guarded = road.by == AskedBy::AListenerOfABeginUnderAGuard;
                    try {
                        (void)asking.executeCommand(spawnedIn(current));
                    } catch (const std::runtime_error&) {
                    }
                    throws = guarded = false;
                }
                EXPECT_FALSE(firstRecords || thenRecords) << "the road was reached";
                EXPECT_TRUE(transcript.recording());
            },
            false, lines));
        atOnce = newScript = false;
        managerOf(current)->commandBeginningNotification()->unsubscribe(&key);
        EXPECT_EQ(holesNamed({current}, "Clicked"), 1);
        EXPECT_EQ(linesWith(lines, road.line), 1) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, L"string::Clicked") + linesWith(lines, L"Test.Click")
                      + linesWith(lines, L"AskingCommand") + linesWith(lines, L"CommandInputTriggerMRUCommandEvent"),
                  1)
            << "one line stands for the hole\n"
            << Kr::toUtf8(transcript.script());
        host().cancelOpenCommands();
        const Kr::DesignSnapshot recorded = current->snapshot();

        Kr::Status replayed;
        ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), current, lines, replayed, listenIn));
        managerOf(current)->commandBeginningNotification()->unsubscribe(&key);
        if (road.by == AskedBy::ATextLineThatFails) {
            EXPECT_TRUE(replayed.isError());
            EXPECT_TRUE(replayed.toString().starts_with(L"Line 2: ")) << Kr::toUtf8(replayed.toString());
        } else {
            EXPECT_TRUE(replayed.isOk()) << Kr::toUtf8(replayed.toString()) << "\n" << Kr::toUtf8(transcript.script());
        }
        EXPECT_EQ(holesNamed({current}, "Clicked"), 1) << "made once in the replay, as for the user";
        host().cancelOpenCommands();
        // The hole "Before" went with the script that the new one replaced.
        if (!beginsANewScript) {
            EXPECT_EQ(current->snapshot().toString(), recorded.toString());
        }
    });
}

// A hole whose run is left to a task, asked under a line between that a client's line still to be
// asked for holds back, whether the line between was asked before the run or after, and run once
// the client went without its line, or with it held back by a line further out that never came,
// and the line between went too, or run while that line further out was still to come: nothing
// stands for the run, which has a line of its own, and the replay makes the hole once, as the run
// did.
TEST_F(HostTest, AHoleRunUnderALineBetweenWhoseClientsLineNeverCameHasItsOwnLine)
{
    const struct {
        const char* name;
        bool betweenAskedFirst;
        bool clientHeldBackByALineThatNeverCame;
        // Run while that line further out is still to come, which then goes never asked for.
        bool runBeforeThatLineGoes = false;
    } roads[] = {
        {"the line between asked before the run", true, false},
        {"the line between asked once the run was asked", false, false},
        {"the client's line held back by a line further out that never came", true, true},
        {"the client's line held back by a line further out, run before that line goes never asked for", true, true,
         true},
    };
    Kr::Document* current = design();
    eachOnADesignOfItsOwn(host(), current, roads, [&](const auto& road) {
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                std::optional<Kr::FunctionTranscriptTrigger> outer;
                if (road.clientHeldBackByALineThatNeverCame)
                    outer.emplace([](std::wstring& entry) { entry = L"Test.Outer"; });
                std::optional<Kr::FunctionTranscriptTrigger> client(
                    std::in_place, [](std::wstring& entry) { entry = L"Test.Client"; });
                std::optional<Kr::FunctionTranscriptTrigger> between(
                    std::in_place, [](std::wstring& entry) { entry = L"Test.Between"; });
                if (road.betweenAskedFirst)
                    between->writeTranscriptEntry();
                clickTheHolesButton();
                if (!road.betweenAskedFirst)
                    between->writeTranscriptEntry();
                EXPECT_TRUE(between->holdsBackItsLine());
                EXPECT_EQ(holesNamed({current}, "Clicked"), 0) << "the run waits for its task";
                if (road.clientHeldBackByALineThatNeverCame) {
                    client->writeTranscriptEntry();
                    EXPECT_TRUE(client->holdsBackItsLine());
                }
                if (road.runBeforeThatLineGoes) {
                    host().drain();
                    EXPECT_EQ(holesNamed({current}, "Clicked"), 1) << "run while the line further out is to come";
                }
                client.reset();
                between.reset();
                outer.reset();
            },
            false, lines));
        EXPECT_EQ(holesNamed({current}, "Clicked"), 1);
        EXPECT_EQ(linesWith(lines, L"Clicked"), 1) << Kr::toUtf8(Kr::TranscriptMgr::get().script());
        host().cancelOpenCommands();

        Kr::Status replayed;
        ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), current, lines, replayed));
        EXPECT_TRUE(replayed.isOk()) << Kr::toUtf8(replayed.toString());
        EXPECT_EQ(holesNamed({current}, "Clicked"), 1) << "made once in the replay, as for the user";
        host().cancelOpenCommands();
    });
}

// A text line run while the recording is stopped, whose command starts the recording and then asks
// for a hole under a guard it holds, has no line, and the guard silences the hole, whether made at
// once or left to a task: the line that stands for nothing leaves what is under the guard silenced.
// Run under a guard, a line whose command does so and then fails is silenced with its hole. Asked
// under the guard before the command starts the recording, a run left to a task was silenced by
// nothing, and has its own line as it runs while the recording is on.
TEST_F(HostTest, AHoleAskedUnderAGuardByALineRunWhileStoppedIsSilencedWhereAskedWhileRecording)
{
    const struct {
        const char* name;
        bool atOnce;
        // The guard is held around the line, which fails, rather than by its command.
        bool aroundTheLine = false;
        // The command starts the recording once it asked rather than before.
        bool recordsOnceAsked = false;
        // Asked by a listener of the begin of a command that the command begins under the guard.
        bool byABegin = false;
    } roads[] = {
        {"made at once", true},
        {"left to a task", false},
        {"made at once by a line that fails, under a guard held around it", true, true},
        {"left to a task, asked before the recording started", false, false, true},
        {"left to a task, asked by a listener of a begin before the recording started", false, false, true, true},
    };
    const bool never = false;
    TestCommandDefinition asking(L"AskingCommand", heldUnlessItThrows(never));
    bool byABegin = false;
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* current = design();
    bool atOnce = false;
    bool aroundTheLine = false;
    bool recordsOnceAsked = false;
    const Kr::FunctionTextCommand guarded(
        L"Test", L"GuardedClick", L"Start the recording, ask under a guard", [&](const Kr::TextCommandParameters&) {
            if (!recordsOnceAsked)
                transcript.startRecording(false);
            {
                std::optional<Kr::DisableNestedTranscriptTrigger> guard;
                if (!aroundTheLine)
                    guard.emplace();
                if (atOnce) {
                    EXPECT_TRUE(definition(L"AddHoleCommand")->executeCommand(addHoleContext(L"Clicked", 3.0)).isOk());
                } else if (byABegin) {
                    beginUnderAListenerThatClicks(asking, current);
                } else {
                    clickTheHolesButton();
                }
            }
            if (recordsOnceAsked)
                transcript.startRecording(false);
            return aroundTheLine ? Kr::TextCommandResult(1, L"the command failed") : Kr::TextCommandResult();
        });
    eachOnADesignOfItsOwn(host(), current, roads, [&](const auto& road) {
        atOnce = road.atOnce;
        aroundTheLine = road.aroundTheLine;
        recordsOnceAsked = road.recordsOnceAsked;
        byABegin = road.byABegin;
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                transcript.stopRecording();
                std::optional<Kr::DisableNestedTranscriptTrigger> guard;
                if (road.aroundTheLine)
                    guard.emplace();
                EXPECT_EQ(KvHost::runLine(host(), L"Test.GuardedClick").succeeded(), !road.aroundTheLine);
                EXPECT_TRUE(transcript.recording());
            },
            false, lines));
        EXPECT_EQ(holesNamed({current}, "Clicked"), 1);
        const std::ptrdiff_t own = road.recordsOnceAsked ? 1 : 0;
        EXPECT_EQ(lines.size(), static_cast<std::size_t>(1 + own)) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, L"string::Clicked"), own) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(linesWith(lines, L"Test.GuardedClick"), 0) << Kr::toUtf8(transcript.script());
    });
}

// A client that asks for a hole under a guard it holds, with no line outside the guard, writes the
// line that stands for the run itself, before or once it asked: the run is silenced whatever the
// script, so that where a new script begins, or the transcript is cleared, before the client writes
// its line, and before the run, that line alone stands for the hole, and the replay makes it once.
// So too where a listener of a command's begin that the client runs under the guard asks for it,
// also through a text line it runs there: the begin's line, held back by the guard, is silenced, and
// so is the run.
TEST_F(HostTest, AHoleAskedUnderAGuardAloneIsSilencedInANewScriptTheClientWritesItsLineIn)
{
    enum class AskedBy { TheClient, AListenerOfABegin, AListenerOfABeginThatALineRuns };
    const struct {
        const char* name;
        AskedBy by;
        bool clears;
    } roads[] = {
        {"asked under the guard, a new script begun", AskedBy::TheClient, false},
        {"asked under the guard, the transcript cleared", AskedBy::TheClient, true},
        {"asked by a listener of a begin, a new script begun", AskedBy::AListenerOfABegin, false},
        {"asked by a listener of a begin, the transcript cleared", AskedBy::AListenerOfABegin, true},
        {"asked by a listener of a begin that a text line runs, a new script begun",
         AskedBy::AListenerOfABeginThatALineRuns, false},
        {"asked by a listener of a begin that a text line runs, the transcript cleared",
         AskedBy::AListenerOfABeginThatALineRuns, true},
    };
    const Kr::FunctionTextCommand clicks(L"Test", L"Click", L"Click the hole's button",
                                         [](const Kr::TextCommandParameters&) {
                                             clickTheHolesButton();
                                             return Kr::TextCommandResult();
                                         });
    const bool never = false;
    TestCommandDefinition asking(L"AskingCommand", heldUnlessItThrows(never));
    auto& transcript = Kr::TranscriptMgr::get();
    Kr::Document* current = design();
    const Kr::FunctionTextCommand asks(L"Test", L"Ask", L"Run the asking command",
                                       [&asking, &current](const Kr::TextCommandParameters&) {
                                           beginUnderAListenerThatClicks(asking, current);
                                           return Kr::TextCommandResult();
                                       });
    eachOnADesignOfItsOwn(host(), current, roads, [&](const auto& road) {
        const wchar_t* line = road.by == AskedBy::TheClient ? L"Test.Click" : L"Test.Ask";
        std::vector<std::wstring> lines;
        ASSERT_NO_FATAL_FAILURE(record(
            host(),
            [&] {
                {
                    const Kr::DisableNestedTranscriptTrigger guard;
                    if (road.by == AskedBy::TheClient)
                        clickTheHolesButton();
                    else if (road.by == AskedBy::AListenerOfABegin)
                        beginUnderAListenerThatClicks(asking, current);
                    else
                        EXPECT_TRUE(Kr::TextCommandMgr::get().executeCommand(L"Test.Ask").succeeded());
                }
                EXPECT_EQ(holesNamed({current}, "Clicked"), 0) << "the run waits for its task";
                if (road.clears)
                    transcript.clearLines();
                else
                    transcript.startRecording(true);
                Kr::FunctionTranscriptTrigger::write([line](std::wstring& entry) { entry = line; });
            },
            false, lines));
        EXPECT_EQ(holesNamed({current}, "Clicked"), 1);
        EXPECT_EQ(lines, std::vector<std::wstring>{line}) << Kr::toUtf8(transcript.script());
        host().cancelOpenCommands();

        Kr::Status replayed;
        ASSERT_NO_FATAL_FAILURE(replayOnAFreshDesign(host(), current, lines, replayed));
        EXPECT_TRUE(replayed.isOk()) << Kr::toUtf8(replayed.toString());
        EXPECT_EQ(holesNamed({current}, "Clicked"), 1) << "made once in the replay, as for the user";
        host().cancelOpenCommands();
    });
}

namespace {

/// As `eachClientsWorkRecordedAndReplayed`, for a client's WORK that asks for the hole "Clicked"
/// and whose line "Test.ClientsClick" is to stand for it: the recording holds that line alone, and
/// the replay makes the hole once, as the run did.
template <class Roads, class Take>
void eachClientsClickStoodForByItsLine(KvHost::Host& host, Kr::Document*& design, const Roads& roads,
                                       const std::function<void()>& work, bool& user, const Take& take)
{
    eachClientsWorkRecordedAndReplayed(
        host, design, roads, L"ClientsClick", work, user, take,
        [&design](const std::vector<std::wstring>& lines) {
            EXPECT_EQ(holesNamed({design}, "Clicked"), 1);
            EXPECT_EQ(lines, std::vector<std::wstring>{L"Test.ClientsClick"})
                << Kr::toUtf8(Kr::TranscriptMgr::get().script());
        },
        [&host, &design](std::size_t failed) {
            host.drain();
            EXPECT_EQ(failed, 0u);
            EXPECT_EQ(holesNamed({design}, "Clicked"), 1) << "made once in the replay, as for the user";
        });
}

} // namespace

// A hole asked for, as its button asks, by a text line that a client runs under its own line,
// written once its work is done, whose command then clears the transcript or begins a new script,
// is stood for by the client's line where its run comes once that line is written: the line,
// written among the lines kept since, stands for the text line and so for the run, so that the
// recording holds it alone, and the replay makes the hole once, as the run did. So too where the
// client runs a text line that runs the asking one, or runs the asking line under a guard: the
// client's line stands for both. So too under a guard alone, which silences the run whatever the
// script, where the client writes its line itself once its work is done. So too where a listener of
// the begin of a command that the text line begins asks for the hole, and the line's command clears
// the transcript or begins a new script once that begin ended: the begin's line, held back by the
// text line, follows the client's, and so does the run. So too where the client wrote its line on
// its own before its work as well: written again once its work is done, it stands for the text line
// among the lines kept since.
TEST_F(HostTest, AHoleAskedUnderALineThatAClientsLineToComeHoldsBackIsStoodForByThatLineThoughTheLinesEnded)
{
    enum class Guard { None, Between, Alone };
    const struct {
        const char* name;
        bool newScript;
        const wchar_t* clientRuns;
        Guard guard = Guard::None;
        // The client writes its line before its work as well, on its own, as an outermost line is.
        bool writtenBefore = false;
    } roads[] = {
        {"the text line's command clears the transcript once it asked", false, L"Test.ClickAndEndTheLines"},
        {"the text line's command begins a new script once it asked", true, L"Test.ClickAndEndTheLines"},
        {"a line between, the asking line's command clears the transcript", false, L"Test.RunsTheClickingLine"},
        {"a line between, the asking line's command begins a new script", true, L"Test.RunsTheClickingLine"},
        {"a guard between, the asking line's command clears the transcript", false, L"Test.ClickAndEndTheLines",
         Guard::Between},
        {"a guard between, the asking line's command begins a new script", true, L"Test.ClickAndEndTheLines",
         Guard::Between},
        {"a guard alone, the asking line's command clears the transcript", false, L"Test.ClickAndEndTheLines",
         Guard::Alone},
        {"a guard alone, the asking line's command begins a new script", true, L"Test.ClickAndEndTheLines",
         Guard::Alone},
        {"a begin's listener asks, the begin's line's command clears the transcript once it ended", false,
         L"Test.BeginAndEndTheLines"},
        {"a begin's listener asks, the begin's line's command begins a new script once it ended", true,
         L"Test.BeginAndEndTheLines"},
        {"a begin's listener asks, a guard between, the begin's line's command clears the transcript once it ended",
         false, L"Test.BeginAndEndTheLines", Guard::Between},
        {"a begin's listener asks, a guard alone, the begin's line's command begins a new script once it ended", true,
         L"Test.BeginAndEndTheLines", Guard::Alone},
        {"the client's line written before, the text line's command clears the transcript once it asked", false,
         L"Test.ClickAndEndTheLines", Guard::None, true},
        {"the client's line written before, a begin's listener asks, the begin's line's command clears the transcript "
         "once it ended",
         false, L"Test.BeginAndEndTheLines", Guard::None, true},
    };
    bool user = false;
    bool newScript = false;
    // As the user runs it, once: clears the transcript or begins a new script.
    const auto endTheLines = [&user, &newScript] {
        if (!std::exchange(user, false))
            return;
        if (newScript)
            Kr::TranscriptMgr::get().startRecording(true);
        else
            Kr::TranscriptMgr::get().clearLines();
    };
    const Kr::FunctionTextCommand clicks(L"Test", L"ClickAndEndTheLines",
                                         L"Click the hole's button, then clear the transcript or begin a new script",
                                         [&endTheLines](const Kr::TextCommandParameters&) {
                                             clickTheHolesButton();
                                             endTheLines();
                                             return Kr::TextCommandResult();
                                         });
    const Kr::FunctionTextCommand between(
        L"Test", L"RunsTheClickingLine", L"Run the line that clicks the button", [](const Kr::TextCommandParameters&) {
            return Kr::TextCommandMgr::get().executeCommand(L"Test.ClickAndEndTheLines");
        });
    const bool never = false;
    TestCommandDefinition asking(L"AskingCommand", heldUnlessItThrows(never));
    Kr::Document* current = design();
    // Once the begin ended, clears the transcript or begins a new script.
    const Kr::FunctionTextCommand begins(L"Test", L"BeginAndEndTheLines",
                                         L"Begin a command whose listener clicks the button, then end the lines",
                                         [&](const Kr::TextCommandParameters&) {
                                             beginUnderAListenerThatClicks(asking, current);
                                             endTheLines();
                                             return Kr::TextCommandResult();
                                         });
    // The client runs the line through the text-command manager, which leaves the run to the host's
    // drain, once the client has written its line.
    const wchar_t* clientRuns = L"";
    Guard underAGuard = Guard::None;
    bool writtenBefore = false;
    const auto clientsWork = [&clientRuns, &underAGuard, &writtenBefore] {
        const auto producer = [](std::wstring& entry) { entry = L"Test.ClientsClick"; };
        std::optional<Kr::FunctionTranscriptTrigger> line;
        if (underAGuard != Guard::Alone)
            line.emplace(producer);
        if (line && writtenBefore)
            line->writeTranscriptEntry();
        {
            std::optional<Kr::DisableNestedTranscriptTrigger> guard;
            if (underAGuard != Guard::None)
                guard.emplace();
            EXPECT_TRUE(Kr::TextCommandMgr::get().executeCommand(clientRuns).succeeded());
        }
        if (line)
            line->writeTranscriptEntry();
        else
            Kr::FunctionTranscriptTrigger::write(producer);
    };
    eachClientsClickStoodForByItsLine(host(), current, roads, clientsWork, user, [&](const auto& road) {
        newScript = road.newScript;
        clientRuns = road.clientRuns;
        underAGuard = road.guard;
        writtenBefore = road.writtenBefore;
    });
}

// A client that writes its own line on its own before its work, and again once that work cleared
// the transcript or began a new script, has that line stand for a hole asked meanwhile, by the
// client itself or by a listener of the begin of a command that the client begins: the line
// written again among the lines kept since stands for the work, the run with it, so that the
// recording holds it alone and the replay makes the hole once, as the run did.
TEST_F(HostTest, AHoleAskedUnderAClientsLineWrittenOnItsOwnIsStoodForByItWrittenAgainOnceTheLinesEnded)
{
    const struct {
        const char* name;
        bool byABegin;
        bool newScript;
    } roads[] = {
        {"asked by the client, which clears the transcript", false, false},
        {"asked by a listener of a begin, the client clears the transcript once it ended", true, false},
        {"asked by a listener of a begin, the client begins a new script once it ended", true, true},
    };
    bool user = false;
    bool byABegin = false;
    bool newScript = false;
    const bool never = false;
    TestCommandDefinition asking(L"AskingCommand", heldUnlessItThrows(never));
    Kr::Document* current = design();
    const auto clientsWork = [&] {
        Kr::FunctionTranscriptTrigger line([](std::wstring& entry) { entry = L"Test.ClientsClick"; });
        line.writeTranscriptEntry();
        if (byABegin)
            beginUnderAListenerThatClicks(asking, current);
        else
            clickTheHolesButton();
        if (std::exchange(user, false)) {
            if (newScript)
                Kr::TranscriptMgr::get().startRecording(true);
            else
                Kr::TranscriptMgr::get().clearLines();
        }
        line.writeTranscriptEntry();
    };
    eachClientsClickStoodForByItsLine(host(), current, roads, clientsWork, user, [&](const auto& road) {
        byABegin = road.byABegin;
        newScript = road.newScript;
    });
}

TEST(HostProgramTest, TheFirstFailingLineCancelsTheOpenCommandAndStopsTheRun)
{
    TestCommandDefinition held(L"HeldCommand");
    CommandEnds ends;
    const auto path = std::filesystem::temp_directory_path() / "failing.txt";
    std::ofstream(path) << "Commands.Start HeldCommand\nNo.Such\n" << Kr::toUtf8(kAddHole) << "\n";
    std::string program = "kvhost", file = path.string();
    char* argv[] = {program.data(), file.data(), nullptr};

    EXPECT_EQ(KvHost::runProgram(2, argv), 1);
    EXPECT_NE(std::find(ends.ends.begin(), ends.ends.end(), L"HeldCommand:Cancelled"), ends.ends.end());
    EXPECT_EQ(std::find_if(ends.ends.begin(), ends.ends.end(),
                           [](const std::wstring& end) { return end.starts_with(L"AddHoleCommand"); }),
              ends.ends.end());
}

TEST(HostClosingTest, TheHostTakesBackTheWrappersAndTheMessagesThatAClientLeaves)
{
    const std::uint64_t messagesBefore = Kv::MessageManager::get().count();
    const Kr::EntityMetaType* plates = Kr::EntityMetaType::find(KvHost::Host::plateType());
    QPointer<Kv::EntityDM> wrapper;
    {
        KvHost::Host host;
        Kr::Document* document = host.openSampleDesign();
        ASSERT_NE(document, nullptr);
        Kv::AssetSession* session = host.activeSession();
        ASSERT_NE(session->dataCatalog(), nullptr) << "a session shows its wrappers in a catalogue of its own";

        // A client's wrapper of the plate, shown in the session's catalogue, and a message it leaves
        // open.
        EXPECT_FALSE(Kv::EntityManager::registerFactory(
            plates, [](const Kr::PassiveRef<Kr::Entity>& entity, Kv::EntityManager* manager, Pw::DataCatalog* catalog) {
                return new Kv::EntityDM(entity, manager, catalog);
            }));
        wrapper = Kv::EntityManager::createDataModel(
            Kr::PassiveRef<Kr::Entity>(document->activeAsset()->entities().front()), session->dataCatalog());
        ASSERT_FALSE(wrapper.isNull());
        Kv::MessageManager::get().addMessage(Kv::Message::make(L"Left open", L"LeftOpen",
                                                               Kv::Message::Severity::Warning, L"Title", 2,
                                                               Kv::Message::Sensitivity::Default, {L"OK"}, session));
        EXPECT_EQ(Kv::MessageManager::get().count(), messagesBefore + 1);

        EXPECT_TRUE(host.close().empty());
        EXPECT_TRUE(wrapper.isNull()) << "the wrapper went with its session";
        EXPECT_EQ(Kv::MessageManager::get().count(), messagesBefore) << "the message was closed";
    }
    // What the client registered it takes back.
    Kv::EntityManager::unregisterFactory(plates);
    EXPECT_FALSE(Kv::EntityManager::findFactory(plates));
}

TEST(HostClosingTest, ASessionsWrappersOutliveTheCommandsThatTheSessionsEndEnds)
{
    const Kr::EntityMetaType* plates = Kr::EntityMetaType::find(KvHost::Host::plateType());
    const TestCommandDefinition held(L"HeldCommand");
    const Kv::EntityManager::Factory previous = Kv::EntityManager::registerFactory(
        plates, [](const Kr::PassiveRef<Kr::Entity>& entity, Kv::EntityManager* manager, Pw::DataCatalog* catalog) {
            return new Kv::EntityDM(entity, manager, catalog);
        });

    // A command that shows the plate's wrapper in its session's catalogue until it ends.
    class WrapperAtTheEnd final : public Kv::CommandEventSite {
    public:
        WrapperAtTheEnd() { Kv::CommandEventSource::get().subscribe(this, true); }
        ~WrapperAtTheEnd() override { Kv::CommandEventSource::get().unsubscribe(this); }
        QPointer<Kv::EntityDM> wrapper;
        std::vector<bool> livedAtEnd;

    private:
        void commandEnd(Kv::CommandEndEvent* event) override
        {
            if (event->command() && event->command()->commandDefinition()
                && event->command()->commandDefinition()->id() == L"HeldCommand")
                livedAtEnd.push_back(!wrapper.isNull());
        }
    } shown;
    // The session ends with its document, or goes at a client's hands, ending as it goes.
    for (const bool byAClient : {false, true}) {
        SCOPED_TRACE(byAClient ? "a client destroys the session" : "the document closes");
        shown.livedAtEnd.clear();
        KvHost::Host host;
        Kr::Document* document = host.openSampleDesign();
        ASSERT_NE(document, nullptr);
        shown.wrapper =
            Kv::EntityManager::createDataModel(Kr::PassiveRef<Kr::Entity>(document->activeAsset()->entities().front()),
                                               host.activeSession()->dataCatalog());
        ASSERT_FALSE(shown.wrapper.isNull());
        ASSERT_TRUE(host.run(L"Commands.Start HeldCommand").succeeded());

        if (byAClient)
            host.activeSession()->destroy();
        else
            EXPECT_TRUE(host.closeDocument(document));
        EXPECT_EQ(shown.livedAtEnd, std::vector<bool>{true}) << "the command ended before the wrappers went";
        EXPECT_TRUE(shown.wrapper.isNull()) << "the wrapper went with its session";
        EXPECT_TRUE(host.close().empty());
    }
    Kv::EntityManager::unregisterFactory(plates, previous);
}

TEST(HostClosingTest, TheWrappersOfADocumentThatAListenerKeepsOpenGoBeforeTheAddInsTerminate)
{
    const Kr::EntityMetaType* plates = Kr::EntityMetaType::find(KvHost::Host::plateType());
    const Kv::EntityManager::Factory previous = Kv::EntityManager::registerFactory(
        plates, [](const Kr::PassiveRef<Kr::Entity>& entity, Kv::EntityManager* manager, Pw::DataCatalog* catalog) {
            return new Kv::EntityDM(entity, manager, catalog);
        });
    struct Keeper final : Kr::DocumentEventSite {
        bool keeps = true;
        Keeper() { Kr::DocumentEventSource::get().subscribe(this, {}, true); }
        ~Keeper() override { Kr::DocumentEventSource::get().unsubscribe(this, {}); }
        void documentClosing(Kr::DocumentClosingEvent* event) override
        {
            if (keeps && event->timing() == Kr::Event::Before)
                event->veto(true);
        }
    } keeper;
    // The add-in whose class the wrapper would be.
    struct Watcher final : Kr::IAddIn {
        QPointer<Kv::EntityDM> wrapper;
        std::vector<bool> livedAtTerminate;
        void initialize() override {}
        void terminate() override { livedAtTerminate.push_back(!wrapper.isNull()); }
    } addIn;

    Kr::Document* document = nullptr;
    {
        KvHost::Host host;
        ASSERT_EQ(Kr::toUtf8(host.addAddIn(&addIn)), "");
        document = host.openSampleDesign();
        ASSERT_NE(document, nullptr);
        addIn.wrapper =
            Kv::EntityManager::createDataModel(Kr::PassiveRef<Kr::Entity>(document->activeAsset()->entities().front()),
                                               host.activeSession()->dataCatalog());
        ASSERT_FALSE(addIn.wrapper.isNull());
        host.close();
    }
    EXPECT_EQ(addIn.livedAtTerminate, std::vector<bool>{false});
    ASSERT_TRUE(Kr::DocumentMgr::get().isValid(document)) << "the listener kept it open";
    keeper.keeps = false;
    EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
    Kv::EntityManager::unregisterFactory(plates, previous);
}
