#include "ActsOnceAtClose.h"
#include "CommandFixture.h"
#include "InteractiveFixture.h"
#include "Support/DestroyedAsMade.h"
#include "Support/FailingWrites.h"
#include "Support/GoingWithItsNotifier.h"
#include "Support/InstanceBodies.h"
#include "Support/ModeThatActs.h"
#include "Support/OpenedWhereOneClosed.h"
#include "Support/ToldAsMade.h"
#include "Support/Workspace.h"

#include "CommandFramework/Commands/CommandTasks.h"
#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "CommandFramework/Definitions/CommandGroupMode.h"
#include "Common/Workspace/WorkspaceUIActions.h"
#include "Selections/SelectionMgr.h"

#include "Foundation/AppLog.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/PathInfo.h"
#include "Foundation/Tasks/OperationContext.h"
#include "Foundation/Text/PythonManager.h"
#include "Model/Documents/DocumentEvents.h"
#include "Model/Documents/DocumentManagement.h"
#include "Model/Documents/DocumentServices.h"
#include "Model/Paths/ObjectPath.h"
#include "ProblemReport/ProblemReport.h"
#include "Services/Analytics.h"
#include "Services/EntityEvents.h"
#include "Services/ProblemReporting.h"

#include <gmock/gmock.h>

#include <boost/filesystem.hpp>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace CommandFixture;

class CommandManagerTest : public CommandTest {
protected:
    /// Goes each of ROADS, named in a trace by its `name`, on a document of its own, all of them
    /// opened before the first road: makes the road's session the active one, with its manager, and
    /// has GO go the road on its document with the ids of the road's two probes, its name followed
    /// by "Below" and by "Top".
    template <class Road, std::size_t N, class Go>
    void onADocumentEach(const Road (&roads)[N], Go go)
    {
        std::vector<Kr::Document*> documents;
        for (const Road& road : roads)
            documents.push_back(open(Kr::fromUtf8(road.name)));
        for (std::size_t i = 0; i < N; ++i) {
            const Road& road = roads[i];
            SCOPED_TRACE(road.name);
            session = activate(documents[i]);
            manager = session->commandManager();
            ASSERT_NE(manager, nullptr);
            ASSERT_NO_FATAL_FAILURE(
                go(road, documents[i], std::string(road.name) + "Below", std::string(road.name) + "Top"));
        }
    }

    /// Defines two probes named BELOW and TOP and runs them in turn, so that the manager stacks the
    /// second above the first; gives back where each keeps its command.
    std::pair<ProbeCommand* const*, ProbeCommand* const*> stackTwoProbes(const std::string& below,
                                                                         const std::string& top)
    {
        ProbeCommand* const* lower = defineProbe(Kr::fromUtf8(below));
        ProbeCommand* const* upper = defineProbe(Kr::fromUtf8(top));
        run(Kr::fromUtf8(below));
        run(Kr::fromUtf8(top));
        return {lower, upper};
    }

    /// What STEP throws, the text of a `std::runtime_error`, or "nothing".
    static std::string thrownBy(const std::function<void()>& step)
    {
        try {
            step();
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "nothing";
    }
    /// Runs the command of ID and answers what the run threw, or "nothing".
    std::string thrownByRun(const std::string& id)
    {
        return thrownBy([&] { run(Kr::fromUtf8(id)); });
    }

    /// Defines two probes named BELOW and TOP and runs the first; where HELD, suspends the manager and
    /// runs the second, held for the resumption. Gives back where each keeps its command.
    std::pair<ProbeCommand* const*, ProbeCommand* const*>
    runBelowAndHoldTheTopWhere(bool held, const std::string& below, const std::string& top)
    {
        ProbeCommand* const* lower = defineProbe(Kr::fromUtf8(below));
        ProbeCommand* const* upper = defineProbe(Kr::fromUtf8(top));
        run(Kr::fromUtf8(below));
        if (held) {
            manager->suspend();
            run(Kr::fromUtf8(top));
        }
        return {lower, upper};
    }
    /// Begins the command of TOP, by the resumption where it is HELD, else by its run on the active
    /// manager, and answers what that threw, or "nothing".
    std::string thrownByTheTopsBegin(bool held, const std::string& top)
    {
        return held ? thrownBy([&] { manager->resume(); }) : thrownByRun(top);
    }

    /// Opens a design named NAME whose session is in WORKSPACE, shows SHOWN, or that design where it
    /// is null, and has one full pass run there, so that no pass is left queued.
    Kr::Document* openSettled(const std::wstring& name, KvTest::Workspace& workspace, Kr::Document* shown)
    {
        Kr::Document* opened = open(name);
        Kv::AssetSession* itsSession = sessionOf(opened);
        EXPECT_NE(itsSession, nullptr);
        if (itsSession)
            itsSession->activateEnvironment(&workspace);
        activate(shown ? shown : opened);
        Kv::CommandDefinitionMgr::invalidate("test");
        runTasks();
        EXPECT_TRUE(Kv::CommandDefinitionMgr::get()->validated());
        return opened;
    }
};

TEST_F(CommandManagerTest, DescribingACommandLeavesBothExecutionBehavioursAlone)
{
    ProbeCommand* const* outer = defineProbe(L"Outer");
    ProbeCommand* const* inner = defineProbe(L"Inner");
    run(L"Outer");
    run(L"Inner");
    const auto outerBehavior = (*outer)->commandContext()->executionBehavior();
    const auto innerBehavior = (*inner)->commandContext()->executionBehavior();
    const std::wstring text = (*inner)->toString();
    EXPECT_EQ(text, (*inner)->toString());
    EXPECT_THAT(Kr::toUtf8(text), testing::HasSubstr("CommandId: Inner"));
    EXPECT_EQ((*outer)->commandContext()->executionBehavior(), outerBehavior);
    EXPECT_EQ((*inner)->commandContext()->executionBehavior(), innerBehavior);
}

TEST_F(CommandManagerTest, RepeatOffersTheCommandCompletedLastNotOneCancelledAfterIt)
{
    ProbeCommand* const* hole = defineProbe(L"Hole");
    defineProbe(L"Measure", {}, false);
    const auto offered = [this] {
        Kv::CommandDefinition* definition = manager->lastCommandDef();
        return definition ? definition->id() : L"none";
    };
    // A measurement taken while the hole waits below it completes first.
    run(L"Hole");
    run(L"Measure");
    ASSERT_EQ(manager->activeCommand(), *hole);
    (*hole)->destroy(Reason::eCancelled);
    EXPECT_EQ(offered(), L"Measure");

    run(L"Hole");
    run(L"Measure");
    (*hole)->destroy(Reason::eCompleted);
    EXPECT_EQ(offered(), L"Hole");
}

TEST_F(CommandManagerTest, MidCommandUndoAndRedoWithoutATransactionDoNothing)
{
    ProbeCommand* const* probe = defineProbe(L"Probe");
    run(L"Probe");
    ASSERT_EQ((*probe)->transaction(), nullptr);
    (*probe)->undoStep();
    (*probe)->redoStep();
    EXPECT_EQ((*probe)->transaction(), nullptr);
    EXPECT_TRUE((*probe)->isBegun());
}

TEST_F(CommandManagerTest, ADestroyedCommandBelowTheTopLeavesTheStackWithItsSelectionState)
{
    ProbeCommand* const* lower = defineProbe(L"Lower");
    ProbeCommand* const* upper = defineProbe(L"Upper");
    run(L"Lower");
    run(L"Upper");
    ASSERT_EQ(manager->commandStack().size(), 2u);
    Kv::SelectionState* const upperState = (*upper)->selectionState();

    (*lower)->destroy(Reason::eCancelled);
    ASSERT_EQ(manager->commandStack().size(), 1u);
    EXPECT_EQ(manager->activeCommand(), *upper);
    EXPECT_TRUE((*upper)->isBegun());
    EXPECT_EQ(session->selectionManager()->selectionState(), upperState);
    EXPECT_THAT(journalOf("Lower."), testing::Contains("end event 1/1"));
    EXPECT_THAT(journalOf("Upper."), testing::Not(testing::Contains(testing::StartsWith("end event"))));
}

TEST_F(CommandManagerTest, ATaskOfAClosedSessionFinishesWithoutRunning)
{
    ProbeCommand* const* probe = defineProbe(L"Probe");
    run(L"Probe");
    (*probe)->endCommand(Reason::eCompleted);
    (*probe)->sequenceCommand(L"Probe", Kv::CommandContext(Kv::CommandContext::eSpawned), false);
    (*probe)->spawnCommand(L"Probe", true);
    Kr::DocumentMgr::get().closeAll();
    journal().clear();
    runTasks();
    EXPECT_THAT(journal(), testing::Not(testing::Contains(testing::HasSubstr("CommitCommand"))));
    EXPECT_THAT(journal(), testing::Not(testing::Contains(testing::HasSubstr("preBegin"))));
    EXPECT_TRUE(Kr::Application::get()->tasks()->empty());
}

TEST_F(CommandManagerTest, TheProblemReportNamesTheStackOfTheActiveSession)
{
    defineProbe(L"Probe");
    run(L"Probe");
    Kv::ProblemReporter reporter("test", "stack");
    reporter.compile();
    ASSERT_NE(reporter.report(), nullptr);
    const auto& properties = reporter.report()->commentProperties();
    ASSERT_TRUE(properties.count(L"currentCommand"));
    EXPECT_EQ(properties.at(L"currentCommand"), L"Probe");
    EXPECT_EQ(manager->commandStackReportName(), L"commandStack-0.txt");
    EXPECT_EQ(Kv::CommandMgr::get()->commandStackReportName(), L"commandStack--1.txt");
    EXPECT_THAT(Kr::toUtf8(manager->commandStackReport()),
                testing::AllOf(testing::StartsWith("-- begin command Probe\r\n"),
                               testing::EndsWith("-- end commandProbe\r\n")));
}

// The history is opened at the first command of a process: each of these tests runs its commands in
// an instance of its own.
// A problem report names the commands before it as they came: spawned, and from which add-in.
TEST_F(CommandManagerTest, TheReportNameOfACommandSaysWhetherItWasSpawnedAndFromWhichAddIn)
{
    defineProbe(L"Probe", {}, false);
    const auto named = [this](Kv::CommandContext::ECommandAccessPoint accessPoint, const std::wstring& addIn) {
        Kv::CommandContext context(accessPoint);
        context.assetSession(session);
        if (!addIn.empty())
            context.addArgument(Kv::CommandContext::addinNameArgumentName(), addIn, nullptr);
        manager->executeCommand(L"Probe", context);
        const std::vector<std::wstring> recorded = Kr::FerlWrapper::get().recordedCommands();
        return recorded.empty() ? std::wstring() : recorded.back();
    };
    const auto plain = static_cast<Kv::CommandContext::ECommandAccessPoint>(0);
    EXPECT_EQ(named(plain, L""), L"Probe");
    EXPECT_EQ(named(Kv::CommandContext::eSpawned, L""), L"Probe_Spawned");
    EXPECT_EQ(named(plain, L"Gears"), L"Probe_Gears");
    EXPECT_EQ(named(Kv::CommandContext::eSpawned, L"Gears"), L"Probe_Spawned_Gears");
}

TEST_F(CommandManagerTest, TheHistoryKeepsNamesOutsideAsciiAndTheLinesAfterThem)
{
    EXPECT_TRUE(
        KvTest::passesInAnInstanceOfItsOwn("CommandManagerTest.TheHistoryKeepsNamesOutsideAsciiAndTheLinesAfterThem"));
}

KV_INSTANCE_BODY_F(CommandManagerTest, TheHistoryKeepsNamesOutsideAsciiAndTheLinesAfterThem)
{
    const auto folder = Kr::PathInfo::userDataDirectoryLocal(true, true) / "AutoRecordScriptFolder";
    boost::filesystem::create_directories(folder);
    defineProbe(L"Gr\u00fc\u00dfe");
    defineProbe(L"Plain");
    run(L"Gr\u00fc\u00dfe");
    run(L"Plain");
    std::ifstream file((folder / "commandHistoryList.txt").string(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "Gr\xc3\xbc\xc3\x9f"
                          "e\nPlain\n");
}

TEST_F(CommandManagerTest, AFifoOrADeviceInPlaceOfTheHistoryIsRefusedWithoutWaitingAndLeftAlone)
{
    EXPECT_TRUE(KvTest::passesInAnInstanceOfItsOwn(
        "CommandManagerTest.AFifoOrADeviceInPlaceOfTheHistoryIsRefusedWithoutWaitingAndLeftAlone"));
}

KV_INSTANCE_BODY_F(CommandManagerTest, AFifoOrADeviceInPlaceOfTheHistoryIsRefusedWithoutWaitingAndLeftAlone)
{
    const auto folder = Kr::PathInfo::userDataDirectoryLocal(true, true) / "AutoRecordScriptFolder";
    boost::filesystem::create_directories(folder);
    const auto history = folder / "commandHistoryList.txt";
    struct Case {
        const char* name;
        std::function<bool()> make;
        std::wstring reason;
        mode_t type;
    };
    const Case cases[] = {
        {"FIFO", [&] { return ::mkfifo(history.c_str(), 0600) == 0; }, L"FIFO", S_IFIFO},
        {"link to /dev/null", [&] { return ::symlink("/dev/null", history.c_str()) == 0; }, L"device", S_IFLNK},
    };
    for (const Case& hostile : cases) {
        SCOPED_TRACE(hostile.name);
        boost::filesystem::remove(history);
        ASSERT_TRUE(hostile.make());
        // The history is opened once a process, so each case begins a command in a child of its
        // own, which the alarm ends should opening the history wait.
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(20);
            defineProbe(L"Probe");
            run(L"Probe");
            int warned = 0;
            for (const Kr::AppLogMgr::Line& line : Kr::AppLogMgr::get().lines())
                warned += line.infoType == Kr::AppLogMgr::Warning
                       && line.text.find(Kr::toWidePath(history)) != std::wstring::npos
                       && line.text.find(hostile.reason) != std::wstring::npos;
            ::_exit(!Kr::bugAlerts().empty() ? 3 : warned == 1 ? 0 : 4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_FALSE(WIFSIGNALED(status)) << "signal " << WTERMSIG(status) << " (SIGALRM: it waited on the history)";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "3: a bug alert; 4: not one warning naming the file and why";
        struct stat info {};
        ASSERT_EQ(::lstat(history.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & S_IFMT, hostile.type);
    }
}

KV_TEST_F_IN_AN_INSTANCE(CommandManagerTest, AHistoryThatCannotBeWrittenIsToldOnce)
{
    const auto folder = Kr::PathInfo::userDataDirectoryLocal(true, true) / "AutoRecordScriptFolder";
    boost::filesystem::create_directories(folder);
    const auto history = folder / "commandHistoryList.txt";
    // The history is opened once a process: the commands run in a child, whose disk is full.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(20);
        const KvTest::FailingWrites full;
        defineProbe(L"A probe whose name does not fit on a full disk");
        for (int n = 0; n < 3; ++n)
            run(L"A probe whose name does not fit on a full disk");
        int told = 0;
        for (const Kr::AppLogMgr::Line& line : Kr::AppLogMgr::get().lines())
            told += line.infoType == Kr::AppLogMgr::Error
                 && line.text.find(Kr::toWidePath(history) + L" cannot be written") != std::wstring::npos;
        ::_exit(!Kr::bugAlerts().empty() ? 3 : told == 1 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: a bug alert; 4: not one error naming the history";
}

TEST_F(CommandManagerTest, TheEndReportCarriesTheCommandSessionAndFirstError)
{
    ProbeCommand* const* probe = defineProbe(L"Probe", [](ProbeCommand& command) {
        command.onBeginWork = [](ProbeCommand& self) {
            auto failing = Kr::StrongRef<Kr::Request>(Kr::FunctionRequest::make([](bool, Kr::Status& status) {
                status.addError(L"first", "FIRST_CODE");
                status.addError(L"second", "SECOND_CODE");
                return false;
            }));
            std::vector<Kr::Request*> requests{failing.get()};
            Kr::Status status;
            self.executeRequests(requests, false, Kv::ExecutionOptions(0), status);
        };
    });
    run(L"Probe");
    Kr::Analytics::Report report;
    (*probe)->prepareAnalyticsReport(report, Reason::eCancelled);
    EXPECT_EQ(report.commandName, L"Probe");
    EXPECT_EQ(report.exitInfo, L"Cancelled");
    EXPECT_EQ(report.terminationReasonText, L"Cancelled");
    EXPECT_TRUE(report.reportable);
    EXPECT_FALSE(report.docId.empty());
    EXPECT_EQ(report.attributes[L"EIPActive"], L"false");
    EXPECT_EQ(report.attributes[L"error"], L"FIRST_CODE");
    EXPECT_TRUE(report.attributes.count(L"workspace"));

    Kr::Analytics::ReportV2 begin;
    (*probe)->prepareCmdBeginAnalyticsReportV2(begin);
    EXPECT_EQ(begin.exitInfo().value_or(L""), L"Begin");
    ASSERT_NE(begin.attribute(L"error"), nullptr);
    EXPECT_EQ(*begin.attribute(L"error"), L"FIRST_CODE");
}

namespace {

/// Counts the command begins it hears in its mode, across all its clones. The count lives as long
/// as the last clone: a prototype stays registered for the process, and the managers of later
/// tests take copies of it.
class CountingModeHandler final : public Kv::CommandGroupModeHandler {
public:
    explicit CountingModeHandler(std::shared_ptr<int> begins)
        : m_begins(std::move(begins))
    {
    }

    int onCommandExecutableInMode(const std::wstring&, const Kv::CommandContext&) override { return eAllow; }
    void onCommandEndOutOfMode(const Kv::CommandDefinition*, const Kv::CommandContext*, int) override {}
    void onModeActivated(const std::wstring&) override {}
    void onModeDeactivated(const std::wstring&) override {}
    void getModeCommands(std::wstring* enter, std::wstring* exit) override
    {
        *enter = L"EnterMode";
        *exit = L"ExitMode";
    }
    void onCommandBeginInMode(const Kv::CommandDefinition*, const Kv::CommandContext*) override { ++*m_begins; }
    CommandGroupModeHandler* clone() override { return new CountingModeHandler(*this); }

private:
    std::shared_ptr<int> m_begins;
};

} // namespace

TEST_F(CommandManagerTest, AManagerActivatedAgainKeepsOneCopyOfEachModeWithItsOwnHandler)
{
    // A mode is declared once a process and stays declared: a second run of this test finds its
    // prototype there already, and counts anew.
    static const auto begins = std::make_shared<int>(0);
    static const auto prototype = Kv::CommandGroupMode::make(L"Counting", new CountingModeHandler(begins));
    *begins = 0;
    for (int round = 0; round < 3; ++round) {
        manager->suspend();
        manager->activate();
    }
    // The prototypes of other tests of the process have their copies too.
    std::vector<std::shared_ptr<Kv::CommandGroupMode>> copies;
    for (const auto& mode : manager->commandGroupModes())
        if (mode->name() == L"Counting")
            copies.push_back(mode);
    ASSERT_EQ(copies.size(), 1u);
    const auto copy = copies.front();
    EXPECT_NE(copy->handler(), prototype->handler());

    defineProbe(L"Probe");
    run(L"Probe");
    EXPECT_EQ(*begins, 1);

    // A copy of the copy deletes its own clone, so both can go.
    auto second = std::make_unique<Kv::CommandGroupMode>(*copy);
    EXPECT_NE(second->handler(), copy->handler());
    second.reset();
}

namespace {

/// Counts the copies made of it, and the times a copy is asked for its enter and exit commands, as
/// a manager's copy of its mode asks; a copy runs `copying` once, as a client's `clone()` that closes
/// a document. Copies share the counts of the handler they were made from.
class CountsItsCopies final : public Kv::CommandGroupModeHandler {
public:
    struct Counts {
        int copies = 0;
        int asked = 0;
        std::function<void()> copying;
    };

    CountsItsCopies(std::shared_ptr<Counts> counts, std::wstring mode)
        : counts(std::move(counts))
        , mode(std::move(mode))
    {
    }

    int onCommandExecutableInMode(const std::wstring&, const Kv::CommandContext&) override { return eAllow; }
    void onCommandEndOutOfMode(const Kv::CommandDefinition*, const Kv::CommandContext*, int) override {}
    void onModeActivated(const std::wstring&) override {}
    void onModeDeactivated(const std::wstring&) override {}
    void getModeCommands(std::wstring* enter, std::wstring* exit) override
    {
        ++counts->asked;
        *enter = L"Enter" + mode;
        *exit = L"Exit" + mode;
    }
    CommandGroupModeHandler* clone() override
    {
        ++counts->copies;
        auto* copy = new CountsItsCopies(*this);
        if (counts->copying)
            std::exchange(counts->copying, nullptr)();
        return copy;
    }

    const std::shared_ptr<Counts> counts;
    const std::wstring mode;
};

} // namespace

// A listener of a manager's first activation closes the document of the manager's session: the
// manager went, and no mode is copied onto it, nor a client's handler copied and asked for it.
TEST_F(CommandManagerTest, AManagerThatGoesAsItIsActivatedTakesNoCopyOfAMode)
{
    static const auto counts = std::make_shared<CountsItsCopies::Counts>();
    static const auto prototype =
        Kv::CommandGroupMode::make(L"CountedMode", new CountsItsCopies(counts, L"CountedMode"));
    Kr::Document* closing = open(L"ClosedAsItsManagerIsActivated");
    Kv::AssetSession* closed = sessionOf(closing);
    ASSERT_NE(closed, nullptr);
    struct Closes final : Kv::CommandEventSite {
        Closes() { Kv::CommandEventSource::get().subscribe(this, true); }
        ~Closes() override { Kv::CommandEventSource::get().unsubscribe(this); }
        void commandManagerActivated(Kv::CommandManagerEvent* event) override
        {
            if (!close || event->commandManager() != going)
                return;
            std::exchange(close, nullptr)();
            copiesAtTheClose = counts->copies;
            askedAtTheClose = counts->asked;
        }
        std::function<void()> close;
        const Kv::CommandMgr* going = nullptr;
        int copiesAtTheClose = -1;
        int askedAtTheClose = -1;
    } closes;
    closes.going = closed->commandManager();
    ASSERT_NE(closes.going, nullptr);
    closes.close = [&] { Kr::DocumentMgr::get().closeDocument(closing); };

    // The session's first activation activates its manager; the close leaves no session to show.
    EXPECT_FALSE(primary()->currentAssetSession(closed));

    EXPECT_EQ(closes.close, nullptr) << "the manager's activation was not heard";
    EXPECT_FALSE(Kr::DocumentMgr::get().isValid(closing));
    EXPECT_EQ(counts->copies, closes.copiesAtTheClose) << "a mode was copied for the manager that went";
    EXPECT_EQ(counts->asked, closes.askedAtTheClose) << "a copy was asked for the manager that went";
    runTasks();
    activate(document);
}

// A mode's client handler closes the document of the session whose manager it is copied for, as
// the manager is first activated: the manager went, and takes that copy no more, nor a copy of any
// mode after it.
TEST_F(CommandManagerTest, AManagerThatGoesAsAModeIsCopiedForItTakesNoCopyOfItNorOfTheNext)
{
    static const auto acts = std::make_shared<CountsItsCopies::Counts>();
    static const auto next = std::make_shared<CountsItsCopies::Counts>();
    static const auto acting = Kv::CommandGroupMode::make(L"ActingMode", new CountsItsCopies(acts, L"ActingMode"));
    static const auto counted = Kv::CommandGroupMode::make(L"CountedAfterTheActingMode",
                                                           new CountsItsCopies(next, L"CountedAfterTheActingMode"));
    Kr::Document* closing = open(L"ClosedAsAModeIsCopied");
    Kv::AssetSession* closed = sessionOf(closing);
    ASSERT_NE(closed, nullptr);
    ASSERT_NE(closed->commandManager(), nullptr);
    int askedAtTheClose = -1;
    // The modes registered before it are copied before it.
    int copiesAtTheClose = -1;
    int nextAskedAtTheClose = -1;
    acts->copying = [&] {
        Kr::DocumentMgr::get().closeDocument(closing);
        askedAtTheClose = acts->asked;
        copiesAtTheClose = next->copies;
        nextAskedAtTheClose = next->asked;
    };

    // The session's first activation activates its manager; the close leaves no session to show.
    EXPECT_FALSE(primary()->currentAssetSession(closed));

    EXPECT_EQ(acts->copying, nullptr) << "the mode was not copied for the manager";
    EXPECT_FALSE(Kr::DocumentMgr::get().isValid(closing));
    EXPECT_EQ(acts->asked, askedAtTheClose) << "the copy was asked for the manager that went";
    EXPECT_EQ(next->copies, copiesAtTheClose) << "the next mode was copied for the manager that went";
    EXPECT_EQ(next->asked, nextAskedAtTheClose) << "the next mode's copy was asked for the manager that went";
    runTasks();
    activate(document);
}

TEST(CommandGroupModeTest, WithoutAnActiveManagerTheModeRunsNothingAndStaysOutOfItsCommands)
{
    const auto mode = Kv::CommandGroupMode::make(L"Alone", new CountingModeHandler(std::make_shared<int>(0)));
    mode->activate(true);
    EXPECT_TRUE(mode->isActive());
    EXPECT_FALSE(mode->isEntering());
    mode->deactivate(true);
    EXPECT_FALSE(mode->isLeaving());
}

// The global manager outlives the statics of tasks that first answered a query after it was made;
// leaving at exit must not ask those tasks who they are.
TEST(CommandManagerExitTest, AnInvalidationQueuedAtExitLeavesTheGlobalManagerFreeToGo)
{
    ASSERT_NE(Kv::CommandMgr::get(), nullptr);
    Kv::CommandDefinitionMgr::invalidate("AnInvalidationQueuedAtExit");
    Kr::Tasks* list = Kr::Application::get()->tasks(false);
    ASSERT_FALSE(list->tasks(Kr::UniqueString::find("InvalidateCommandsTask")).empty());
}

TEST_F(CommandManagerTest, AutoSaveComesBackForExactlyTheDocumentsTheBeginSwitchedOff)
{
    auto& autoSave = Kr::AutoSaveController::get();
    Kr::Document* other = open(L"Other");
    Kr::Asset* otherAsset = other->assets().front().get();
    autoSave.disable(other); // someone else's hold, which the command must leave alone
    ProbeCommand* const* probe = defineProbe(L"Probe");
    run(L"Probe");
    ASSERT_TRUE((*probe)->isBegun());
    EXPECT_FALSE(autoSave.isEnabled(document));

    // After the begin the command stops editing its own asset and starts editing the other's.
    (*probe)->removeAssetForEdit(0);
    (*probe)->addAssetForEdit(otherAsset);
    run(L"CommitCommand");
    EXPECT_TRUE(autoSave.isEnabled(document));
    EXPECT_EQ(autoSave.disableCount(other), 1);
    autoSave.enable(other);
}

// The command edits a second document, which closes while the command runs; a document opened
// afterwards is made at its address and has auto-save switched off by somebody else. The end
// switches on again only what the begin switched off, so the newcomer keeps its switch. Only an
// allocator that hands freed memory straight back puts the newcomer there: the body plays in an
// instance of its own whose allocator does, in the sanitised build as in the optimised one.
TEST_F(CommandManagerTest, ADocumentOpenedWhereAnEditedOneClosedKeepsItsAutoSaveSwitch)
{
    EXPECT_TRUE(KvTest::passesInAnInstanceOfItsOwn(
        "CommandManagerTest.ADocumentOpenedWhereAnEditedOneClosedKeepsItsAutoSaveSwitch",
        KvTest::freedMemoryHandedBack()));
}

KV_INSTANCE_BODY_F(CommandManagerTest, ADocumentOpenedWhereAnEditedOneClosedKeepsItsAutoSaveSwitch)
{
    auto& autoSave = Kr::AutoSaveController::get();
    Kr::Document* other = open(L"Other");
    Kr::Asset* otherAsset = other->assets().front().get();
    ProbeCommand* const* probe =
        defineProbe(L"Probe", [otherAsset](ProbeCommand& command) { command.addAssetForEdit(otherAsset); });
    run(L"Probe");
    ASSERT_TRUE((*probe)->isBegun());
    ASSERT_EQ(autoSave.disableCount(other), 1);

    const void* const closedAt = other; // its address alone, once it is freed
    ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(other));
    runTasks();
    ASSERT_TRUE((*probe)->isBegun()) << "the command goes on without the other document";
    Kr::Document* fresh = KvTest::openWhereOneClosed(closedAt, [this] { return open(L"Fresh"); });
    ASSERT_NE(fresh, nullptr) << "no document was opened at the closed one's address";

    autoSave.disable(fresh); // as another command's begin would
    run(L"CommitCommand");
    EXPECT_TRUE(autoSave.isEnabled(document));
    EXPECT_EQ(autoSave.disableCount(fresh), 1) << "the end took the newcomer's switch away";
    autoSave.enable(fresh);
}

namespace {

/// A plain command that destroys itself once its execution is done, from its post-begin hook.
class SelfEndingPlainCommand final : public Kv::Command {
public:
    SelfEndingPlainCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::Command(definition, context)
    {
    }

private:
    void onExecute(Kr::Status&) override { note(this, "onExecute"); }
    void onPostBegin() override
    {
        note(this, "onPostBegin");
        destroy(Reason::eCancelled);
    }
};

/// Answers the session's default command with one definition and counts the answers.
class DefaultCommandAnswer final : public Kv::CommandEventSite {
public:
    explicit DefaultCommandAnswer(Kv::CommandDefinition* definition)
        : m_definition(definition)
    {
        Kv::CommandEventSource::get().subscribe(this, true);
    }
    ~DefaultCommandAnswer() override { Kv::CommandEventSource::get().unsubscribe(this); }

    void commandManagerDefaultCommand(Kv::CommandManagerDefaultCommandEvent* event) override
    {
        ++asked;
        event->defaultCommand(m_definition);
    }
    int asked = 0;

private:
    Kv::CommandDefinition* m_definition;
};

/// A plain command that counts its executions.
class CountingPlainCommand final : public Kv::Command {
public:
    CountingPlainCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::Command(definition, context)
    {
    }

private:
    void onExecute(Kr::Status&) override { note(this, "onExecute"); }
};

} // namespace

TEST_F(CommandManagerTest, APlainCommandDestroyedFromItsPostBeginIsCollectedNotDeletedUnderItsBegin)
{
    ProbeDefinition definition(L"Plain", [](Kv::CommandDefinition* owner, Kv::CommandContext* context) {
        return new SelfEndingPlainCommand(owner, context);
    });
    run(L"Plain");
    EXPECT_THAT(journalOf("Plain."), testing::ElementsAre("preBegin event", "onExecute", "onPostBegin"));
    EXPECT_TRUE(manager->commandStack().empty());
    const auto* tasks = Kr::Application::get()->tasks();
    ASSERT_EQ(tasks->tasks(Kv::CommandGarbageCollectionTask::classType()).size(), 1u);
    runTasks();
    EXPECT_TRUE(tasks->tasks(Kv::CommandGarbageCollectionTask::classType()).empty());
}

TEST_F(CommandManagerTest, TheDefaultCommandIsNotLaunchedAgainFromItsOwnRun)
{
    ProbeDefinition definition(L"Default", [](Kv::CommandDefinition* owner, Kv::CommandContext* context) {
        return new CountingPlainCommand(owner, context);
    });
    DefaultCommandAnswer answer(&definition);
    defineProbe(L"Probe");
    run(L"Probe");
    run(L"CommitCommand");
    // The empty stack launches the default command once; its own run does not launch it again.
    EXPECT_EQ(answer.asked, 1);
    EXPECT_THAT(journalOf("Default."), testing::Contains("onExecute").Times(1));
    EXPECT_TRUE(manager->commandStack().empty());
}

// A listener may answer which command a manager runs next or by default, or which default command a
// switch to a preferred environment runs first, with a definition that a later listener deletes:
// nobody runs it, and the listeners after that one find no answer, which leaves them free to give one.
TEST_F(CommandManagerTest, ADefaultCommandThatALaterListenerDeletesRunsNowhere)
{
    KvTest::Workspace workspace(L"PreferredEnvironment");
    struct Preferring final : Kv::CommandDefinition {
        Preferring()
            : Kv::CommandDefinition(DefinitionFixture::ownedInfo(L"PreferringCommand"), true)
        {
        }
        std::wstring onPreferredEnvironment() override { return L"PreferredEnvironment"; }
        Kv::CommandBase* onCreateCommand(Kv::CommandContext*) override { return nullptr; }
    } preferring;
    defineProbe(L"Probe");
    enum class Asked { Next, ByDefault, BeforeASwitch };
    struct Answers final : Kv::CommandEventSite {
        Answers(Asked asked, std::function<void(Kv::CommandManagerDefaultCommandEvent*)> answer)
            : asked(asked)
            , answer(std::move(answer))
        {
            Kv::CommandEventSource::get().subscribe(this, true);
        }
        ~Answers() override { Kv::CommandEventSource::get().unsubscribe(this); }
        void commandManagerNextCommand(Kv::CommandManagerDefaultCommandEvent* event) override
        {
            if (asked == Asked::Next)
                answer(event);
        }
        void commandManagerDefaultCommand(Kv::CommandManagerDefaultCommandEvent* event) override
        {
            if (asked != Asked::Next)
                answer(event);
        }
        Asked asked;
        std::function<void(Kv::CommandManagerDefaultCommandEvent*)> answer;
    };
    for (const auto& [name, asked] : {std::pair{"the manager's next command", Asked::Next},
                                      std::pair{"the manager's default command", Asked::ByDefault},
                                      std::pair{"the default command before a switch", Asked::BeforeASwitch}}) {
        SCOPED_TRACE(name);
        int made = 0;
        auto deleted = std::make_unique<ProbeDefinition>(L"DeletedDefault", [&made](auto*, auto*) {
            ++made;
            return static_cast<Kv::CommandBase*>(nullptr);
        });
        const Answers first(asked, [&deleted](Kv::CommandManagerDefaultCommandEvent* event) {
            if (deleted)
                event->defaultCommand(deleted.get());
        });
        bool deletedByTheLaterOne = false;
        const Kv::CommandDefinition* foundOnceDeleted = nullptr;
        const Answers later(asked, [&](Kv::CommandManagerDefaultCommandEvent* event) {
            if (!deleted || event->defaultCommand() != deleted.get())
                return;
            deleted.reset();
            deletedByTheLaterOne = true;
            foundOnceDeleted = event->defaultCommand();
        });

        if (asked == Asked::BeforeASwitch) {
            Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
            context.assetSession(session);
            preferring.executeCommand(context);
        } else {
            run(L"Probe");
            run(L"CommitCommand");
        }

        ASSERT_TRUE(deletedByTheLaterOne);
        EXPECT_EQ(foundOnceDeleted, nullptr) << "the answer deleted is found";
        EXPECT_EQ(made, 0);
        EXPECT_TRUE(manager->commandStack().empty());
        runTasks();
    }
}

// A listener asked which command a manager runs next, once its command ended, closes the document of
// the manager's session and answers none: the manager went, and nobody is asked for its default
// command, with the manager and the session that went.
TEST_F(CommandManagerTest, AManagerThatGoesAsItIsAskedItsNextCommandAsksForNoDefaultOne)
{
    defineProbe(L"Probe");
    Kr::Document* closing = open(L"ClosedAsItIsAskedItsNext");
    Kv::AssetSession* closed = activate(closing);
    ASSERT_NE(closed, nullptr);
    Kv::CommandMgr* going = closed->commandManager();
    ASSERT_NE(going, nullptr);
    struct Asks final : Kv::CommandEventSite {
        explicit Asks(std::function<void()> close)
            : close(std::move(close))
        {
            Kv::CommandEventSource::get().subscribe(this, true);
        }
        ~Asks() override { Kv::CommandEventSource::get().unsubscribe(this); }
        void commandManagerNextCommand(Kv::CommandManagerDefaultCommandEvent*) override
        {
            if (close)
                std::exchange(close, nullptr)();
        }
        void commandManagerDefaultCommand(Kv::CommandManagerDefaultCommandEvent* event) override
        {
            if (!close && (event->commandManager() == going || event->currentAssetSession() == closed))
                ++askedOfTheOneThatWent;
        }
        std::function<void()> close;
        const Kv::CommandMgr* going = nullptr;
        const Kv::AssetSession* closed = nullptr;
        int askedOfTheOneThatWent = 0;
    } asks([&] { Kr::DocumentMgr::get().closeDocument(closing); });
    asks.going = going;
    asks.closed = closed;
    Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
    context.assetSession(closed);
    ASSERT_TRUE(going->executeCommand(L"Probe", context).isOk());

    going->executeCommand(L"CommitCommand", context);

    EXPECT_EQ(asks.close, nullptr) << "the next command was not asked";
    EXPECT_FALSE(Kr::DocumentMgr::get().isValid(closing));
    EXPECT_EQ(asks.askedOfTheOneThatWent, 0) << "the default command was asked of a manager that went";
    runTasks();
    activate(document);
}

/// Hears the drawing requests that reach the workspace windows.
class WindowRequests : public Kv::ScCompanion<Kv::WorkspaceWindowUIAction> {
public:
    explicit WindowRequests(Kv::WorkspaceWindowUIAction* action)
        : ScCompanion(action)
    {
        observe(action->invalidateNotification(), [](Kr::Scene::EInvalidateType type) { heard.push_back(type); });
    }
    static inline std::vector<int> heard;
};

// The creator stays with the factory for the rest of the process.
KV_TEST_F_IN_AN_INSTANCE(CommandManagerTest, EveryRunAsksTheWindowsToRedrawOnceItsCompanionsExist)
{
    defineProbe(L"Probe");
    run(L"Probe");
    run(L"CommitCommand");
    EXPECT_TRUE(WindowRequests::heard.empty()) << "no window listens yet";

    Kv::CompanionClassFactoryForWorkspaceWindowUIAction::get().addCreator(
        [](Kv::WorkspaceWindowUIAction* action) { return Kv::createCompanionOnce<WindowRequests>(action); });
    run(L"Probe");
    run(L"CommitCommand");
    EXPECT_THAT(WindowRequests::heard, testing::ElementsAre(255, 255 + 65536));
}

TEST_F(CommandManagerTest, APlainCommandAnswersAsTheCommandBaseAndRegistersNoIdentityOfItsOwn)
{
    ProbeDefinition definition(L"Plain", [](Kv::CommandDefinition* owner, Kv::CommandContext* context) {
        auto* command = new CountingPlainCommand(owner, context);
        EXPECT_EQ(command->getInterfaceId(), Kv::CommandBase::classType());
        Kr::InterfaceList ids;
        command->getInterfaces(ids);
        EXPECT_EQ(ids.front(), Kv::CommandBase::classType());
        return command;
    });
    run(L"Plain");
    EXPECT_THAT(journalOf("Plain."), testing::Contains("onExecute"));
    EXPECT_EQ(Kr::InterfaceRegister::find("Kv::Command"), nullptr);
    EXPECT_NE(Kr::InterfaceRegister::find("Kv::CommandBase"), nullptr);
}

namespace {

/// A plain command run in place that destroys itself from its own execution.
class SelfDestroyingInPlaceCommand final : public Kv::Command {
public:
    SelfDestroyingInPlaceCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::Command(definition, context)
    {
    }

private:
    ECommandType onCommandType() const override { return eNonStacking; }
    void onExecute(Kr::Status&) override { destroy(Reason::eCancelled); }
    void onDestroy(ETerminationReason) override { note(this, "onDestroy"); }
};

} // namespace

TEST_F(CommandManagerTest, ACommandRunInPlaceThatDestroyedItselfIsNotEndedAgainByTheRun)
{
    ProbeDefinition definition(L"InPlace", [](Kv::CommandDefinition* owner, Kv::CommandContext* context) {
        return new SelfDestroyingInPlaceCommand(owner, context);
    });
    ProbeCommand* const* probe = defineProbe(L"Probe");
    run(L"Probe");
    run(L"InPlace");
    runTasks();
    EXPECT_THAT(journalOf("InPlace."), testing::ElementsAre("preBegin event", "onDestroy"));
    EXPECT_EQ(manager->activeCommand(), *probe);
    EXPECT_TRUE((*probe)->isBegun());
    EXPECT_TRUE(Kr::Application::get()->tasks()->tasks(Kv::CommandGarbageCollectionTask::classType()).empty());
}

TEST_F(CommandManagerTest, ACommandWithoutASessionEndsWithoutTouchingTheActiveCommandsBehaviour)
{
    ProbeCommand* const* probe = defineProbe(L"Probe");
    run(L"Probe");
    const auto behavior = (*probe)->commandContext()->executionBehavior();

    const LooseCommand made;
    ProbeCommand* const loose = made.command;
    ASSERT_NE(loose, nullptr);
    ASSERT_TRUE(loose->isBegun());
    loose->end(Reason::eCompleted);
    EXPECT_EQ((*probe)->commandContext()->executionBehavior(), behavior);
    loose->destroy(Reason::eCompleted);
}

TEST_F(CommandManagerTest, OnlyTheTopOfAStackIsTheActiveCommandAndAnEmptyStackHasNone)
{
    ASSERT_TRUE(manager->commandStack().empty());
    ASSERT_TRUE(Kv::CommandMgr::get()->commandStack().empty());
    EXPECT_FALSE(Kv::CommandMgr::isActiveCommand(nullptr));

    ProbeCommand* const* lower = defineProbe(L"Lower");
    ProbeCommand* const* upper = defineProbe(L"Upper");
    run(L"Lower");
    run(L"Upper");
    EXPECT_TRUE(Kv::CommandMgr::isActiveCommand(*upper));
    EXPECT_FALSE(Kv::CommandMgr::isActiveCommand(*lower));
    EXPECT_FALSE(Kv::CommandMgr::isActiveCommand(nullptr));
}

TEST_F(CommandManagerTest, ACommandRunWhileAScriptRunsIsRunForTesting)
{
    const auto accessPointOfARun = [this](const std::wstring& id) {
        ProbeCommand* const* probe = defineProbe(id);
        run(id);
        return (*probe)->commandContext()->commandAccessPoint();
    };
    EXPECT_EQ(accessPointOfARun(L"ByHand"), Kv::CommandContext::ECommandAccessPoint(0));
    {
        Kr::PythonManager::RunningScript script;
        Kr::PythonManager::RunningScript nested;
        EXPECT_EQ(accessPointOfARun(L"ByScript"), Kv::CommandContext::eTesting) << "whatever access point it was given";
    }
    EXPECT_FALSE(Kr::PythonManager::get().runningPython());
}

namespace {

/// A context as those handed it can tell it apart: access point, session, immediacy and arguments.
std::string describe(const Kv::CommandContext& context, const Kv::AssetSession* session)
{
    std::string text = "point " + std::to_string(context.commandAccessPoint())
                     + (context.assetSession() == session ? ", the session" : ", no session")
                     + (context.executeImmediately() ? ", at once" : ", later") + ", arguments";
    for (const auto& [name, argument] : *context.argumentMap())
        text += std::string(" ") + name->c_str() + "=" + Kr::toUtf8(argument->text());
    return text;
}

/// Writes down the run's context as each that is handed it sees it, and changes it as it may.
struct RunWitness final : Kv::CommandEventSite, Kv::ICmdTracker {
    explicit RunWitness(const Kv::AssetSession* watched)
        : session(watched)
    {
        Kv::CommandEventSource::get().subscribe(static_cast<Kv::CommandEventSite*>(this), true);
    }
    ~RunWitness() override { Kv::CommandEventSource::get().unsubscribe(static_cast<Kv::CommandEventSite*>(this)); }

    void commandDefinitionPreExecute(Kv::CommandDefinitionPreExecuteEvent* event) override
    {
        seen.push_back("pre-execute: " + describe(*event->context(), session));
        const_cast<Kv::CommandContext*>(event->context())->addArgument(Kr::UniqueString::find("Heard", true), 1);
    }
    void onCommandExecuted(Kv::CommandDefinition*, Kv::CommandContext* context) override
    {
        seen.push_back("tracker: " + describe(*context, session));
    }

    const Kv::AssetSession* session;
    std::vector<std::string> seen;
};

} // namespace

TEST_F(CommandManagerTest, AContextHandedOverRunsExactlyAsACopyOfAKeptOneWould)
{
    const auto witness = std::make_shared<RunWitness>(session);
    manager->subscribeTracker(witness);
    ProbeDefinition definition(L"Witnessed", [&](Kv::CommandDefinition* owner, Kv::CommandContext* context) {
        witness->seen.push_back("definition: " + describe(*context, session));
        context->addArgument(Kr::UniqueString::find("Made", true), 1);
        auto* command = new ProbeCommand(owner, context, false);
        context->addArgument(Kr::UniqueString::find("After", true), 1);
        witness->seen.push_back("command: " + describe(*command->commandContext(), session));
        return command;
    });
    const auto given = [this](bool immediately) {
        Kv::CommandContext context(Kv::CommandContext::eMenuBar);
        context.assetSession(session);
        context.executeImmediately(immediately);
        context.addArgument(Kr::UniqueString::find("Name", true), L"Vent", nullptr);
        return context;
    };
    for (const bool immediately : {true, false}) {
        SCOPED_TRACE(immediately ? "run at once" : "run from the task list");
        const Kv::CommandContext kept = given(immediately);
        const std::string keptBefore = describe(kept, session);
        witness->seen.clear();
        EXPECT_TRUE(definition.executeCommand(kept).isOk());
        runTasks();
        const std::vector<std::string> fromKept = witness->seen;
        EXPECT_EQ(describe(kept, session), keptBefore) << "the caller's context is left as it was";

        witness->seen.clear();
        EXPECT_TRUE(definition.executeCommand(given(immediately)).isOk());
        runTasks();
        EXPECT_EQ(witness->seen, fromKept);
        // The command has the definition's change made before it was made, the tracker both.
        EXPECT_THAT(fromKept,
                    testing::ElementsAre(testing::StartsWith("pre-execute:"), testing::HasSubstr("Heard=1 Name=Vent"),
                                         testing::HasSubstr("Heard=1 Made=1 Name=Vent"),
                                         testing::HasSubstr("After=1 Heard=1 Made=1 Name=Vent")));
    }
    manager->subscribeTracker(nullptr);
}

TEST_F(CommandManagerTest, AContextHandedOverIsRefusedWhereAKeptOneIsWhileTheApplicationCloses)
{
    std::vector<std::string> made;
    ProbeDefinition definition(L"Refused", [&made](Kv::CommandDefinition* owner, Kv::CommandContext* context) {
        made.push_back(context->executeImmediately() ? "at once" : "later");
        return new ProbeCommand(owner, context, false);
    });
    const auto given = [this](bool immediately) {
        Kv::CommandContext context(Kv::CommandContext::eMenuBar);
        context.assetSession(session);
        context.executeImmediately(immediately);
        return context;
    };
    for (const bool immediately : {true, false}) {
        SCOPED_TRACE(immediately ? "run at once" : "run from the task list");
        {
            Kr::OperationContextSetter closing(Kr::OperationContext::ApplicationClosing, L"closing");
            const Kv::CommandContext kept = given(immediately);
            EXPECT_TRUE(definition.executeCommand(kept).isOk());
            EXPECT_TRUE(definition.executeCommand(given(immediately)).isOk());
        }
        // Nothing was put off for later either.
        runTasks();
        EXPECT_THAT(made, testing::IsEmpty());
    }
}

// A companion of a session's new command manager, told the manager was made, finds it as the
// session's: asked for the session's manager, the session and `find` answer the one being made,
// not none.
TEST_F(CommandManagerTest, ASessionsNewManagerIsTheSessionsBeforeItsCompanionsAreTold)
{
    struct Found {
        Kv::CommandMgr* made = nullptr;
        Kv::CommandMgr* bySession = nullptr;
        Kv::CommandMgr* byFind = nullptr;
    };
    static std::vector<Found> found;
    class AskingSide final : public Kv::ScCompanion<Kv::CommandMgr> {
    public:
        explicit AskingSide(Kv::CommandMgr* made)
            : Kv::ScCompanion<Kv::CommandMgr>(made)
        {
        }

    private:
        void onNotifierCreated() override
        {
            Kv::AssetSession* session = getNotifier()->assetSession();
            if (!session)
                return;
            found.push_back({getNotifier(), session->commandManager(), Kv::CommandMgr::find(session)});
        }
    };
    found.clear();
    KvTest::addCompanionCreatorForThisTest<Kv::CommandMgr>(
        [](Kv::CommandMgr* made) { return Kv::createCompanionOnce<AskingSide>(made); });

    Kr::Document* document = open(L"AskedAsItsManagerIsMade");
    Kv::AssetSession* asked = sessionOf(document);
    ASSERT_NE(asked, nullptr);
    ASSERT_EQ(found.size(), 1u) << "the companion was told once";
    EXPECT_EQ(found.front().made, asked->commandManager());
    EXPECT_EQ(found.front().bySession, found.front().made);
    EXPECT_EQ(found.front().byFind, found.front().made);
    Kr::DocumentMgr::get().closeDocument(document);
}

TEST_F(CommandManagerTest, ASessionsManagerDestroyedByACompanionAsItIsToldIsForgottenBySession)
{
    static std::vector<Kv::CommandMgr*> laterSaw;
    class LaterSide final : public Kv::ScCompanion<Kv::CommandMgr> {
    public:
        explicit LaterSide(Kv::CommandMgr* made)
            : Kv::ScCompanion<Kv::CommandMgr>(made)
        {
        }

    private:
        void onNotifierCreated() override
        {
            if (Kv::AssetSession* session = getNotifier()->assetSession())
                laterSaw.push_back(session->commandManager());
        }
    };
    laterSaw.clear();
    KvTest::DestroyingSide<Kv::CommandMgr>::addForThisTest(
        [](Kv::CommandMgr& made) { return made.assetSession() != nullptr; });
    KvTest::addCompanionCreatorForThisTest<Kv::CommandMgr>(
        [](Kv::CommandMgr* made) { return Kv::createCompanionOnce<LaterSide>(made); });

    Kr::Document* document = open(L"DestroyedAsItsManagerIsMade");
    Kv::AssetSession* session = sessionOf(document);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->commandManager(), nullptr) << "the session forgets the manager destroyed as it was made";
    EXPECT_EQ(Kv::CommandMgr::find(session), nullptr);
    ASSERT_EQ(laterSaw.size(), 1u);
    EXPECT_EQ(laterSaw.front(), nullptr) << "a companion told after the destroying one finds no manager";
    Kr::DocumentMgr::get().closeDocument(document);
}

// A library that loads late gives the managers that exist their companions: one that destroys its
// session's manager as it is told leaves the session without it, and the manager is freed once.
TEST_F(CommandManagerTest, ASessionsManagerDestroyedByALateCompanionIsForgottenBySession)
{
    Kr::Document* document = open(L"DestroyedByALateCompanion");
    Kv::AssetSession* const target = sessionOf(document);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target->commandManager(), nullptr);
    KvTest::DestroyingSide<Kv::CommandMgr>::addForThisTest(
        [target](Kv::CommandMgr& made) { return made.assetSession() == target; });

    Kv::ActiveNotifiers::get().createCompanion();
    EXPECT_EQ(target->commandManager(), nullptr) << "the session forgets the manager destroyed as it was told";
    EXPECT_EQ(Kv::CommandMgr::find(target), nullptr);
    Kr::DocumentMgr::get().closeDocument(document);
}

// The same for the session's selection manager: one that a late companion destroys is forgotten by
// the session, which neither clears its sets nor frees it again as its document closes.
TEST_F(CommandManagerTest, ASessionsSelectionManagerDestroyedByALateCompanionIsForgottenBySession)
{
    Kr::Document* document = open(L"SelectionsDestroyedByALateCompanion");
    Kv::AssetSession* const target = sessionOf(document);
    ASSERT_NE(target, nullptr);
    Kv::SelectionMgr* const doomed = target->selectionManager();
    ASSERT_NE(doomed, nullptr);
    KvTest::DestroyingSide<Kv::SelectionMgr>::addForThisTest(
        [doomed](Kv::SelectionMgr& made) { return &made == doomed; });

    Kv::ActiveNotifiers::get().createCompanion();
    EXPECT_EQ(target->selectionManager(), nullptr) << "the session forgets the manager destroyed as it was told";
    Kr::DocumentMgr::get().closeDocument(document);
}

namespace {

/// The document of a session's asset; null once the asset is gone.
Kr::Document* documentOf(Kv::AssetSession* session)
{
    Kr::Asset* asset = session ? session->asset() : nullptr;
    return Kr::AssetUtil::isValidAsset(asset) ? asset->document() : nullptr;
}
Kr::Document* documentOf(Kv::CommandMgr* manager)
{
    return documentOf(manager->assetSession());
}
Kr::Document* documentOf(Kv::DocumentSession* session)
{
    return session->document();
}

/// Closes the document named `closing` as it is told that its object, of that document, was made.
template <class T>
class ClosingSide final : public Kv::ScCompanion<T> {
public:
    explicit ClosingSide(T* made)
        : Kv::ScCompanion<T>(made)
    {
    }
    static inline std::wstring closing;
    static inline int closed = 0;

private:
    void onNotifierCreated() override
    {
        Kr::Document* document = documentOf(this->getNotifier());
        if (!document || document->documentName() != closing)
            return;
        ++closed;
        Kr::DocumentMgr::get().closeDocument(document);
    }
};

} // namespace

// A companion told that a new session, or its command manager, was made may close the document:
// the registry, which has not entered the session yet, drops it instead of keeping a session of
// an asset or a document that is gone.
TEST_F(CommandManagerTest, ADocumentClosedAsItsSessionIsMadeLeavesNoSessionBehind)
{
    const auto play = [this](const std::wstring& name, int& closed) {
        SCOPED_TRACE(Kr::toUtf8(name));
        auto& documents = Kr::DocumentMgr::get();
        const std::size_t documentsBefore = documents.documents();
        std::vector<Kv::AssetSession*> assetSessions;
        Kv::SessionMgr::assetSessions(assetSessions);
        const std::size_t assetSessionsBefore = assetSessions.size();

        closed = 0;
        Kr::Document* made = documents.createDocument(name);
        // Nothing made is touched once the companion closed it.
        if (documents.isValid(made) && closed == 0)
            made->createAsset(L"Design", "TalvexAssetType");
        EXPECT_EQ(closed, 1) << "the companion was told and closed the document";
        EXPECT_EQ(documents.documents(), documentsBefore);
        std::vector<Kv::DocumentSession*> documentSessions;
        Kv::SessionMgr::documentSessions(documentSessions);
        EXPECT_EQ(documentSessions.size(), documents.documents()) << "no session outlives its document";
        assetSessions.clear();
        Kv::SessionMgr::assetSessions(assetSessions);
        EXPECT_EQ(assetSessions.size(), assetSessionsBefore) << "no session outlives its asset";
        for (Kv::AssetSession* left : assetSessions)
            EXPECT_NE(left->asset(), nullptr);
        // The window neither shows nor remembers a session that went.
        for (Kv::AssetSession* shown : primary()->sessions())
            EXPECT_TRUE(Kv::SessionMgr::assetSessionExists(shown));
    };
    ClosingSide<Kv::CommandMgr>::closing = L"ClosedAsItsCommandManagerIsMade";
    ClosingSide<Kv::CommandMgr>::closed = 0;
    ClosingSide<Kv::AssetSession>::closing = L"ClosedAsItsAssetSessionIsMade";
    ClosingSide<Kv::DocumentSession>::closing = L"ClosedAsItsDocumentSessionIsMade";
    KvTest::addCompanionCreatorForThisTest<Kv::CommandMgr>(
        [](Kv::CommandMgr* made) { return Kv::createCompanionOnce<ClosingSide<Kv::CommandMgr>>(made); });
    KvTest::addCompanionCreatorForThisTest<Kv::AssetSession>(
        [](Kv::AssetSession* made) { return Kv::createCompanionOnce<ClosingSide<Kv::AssetSession>>(made); });
    KvTest::addCompanionCreatorForThisTest<Kv::DocumentSession>(
        [](Kv::DocumentSession* made) { return Kv::createCompanionOnce<ClosingSide<Kv::DocumentSession>>(made); });

    play(ClosingSide<Kv::CommandMgr>::closing, ClosingSide<Kv::CommandMgr>::closed);
    play(ClosingSide<Kv::AssetSession>::closing, ClosingSide<Kv::AssetSession>::closed);
    play(ClosingSide<Kv::DocumentSession>::closing, ClosingSide<Kv::DocumentSession>::closed);
}

// A library may load while the manager is at work (here from a command's begin, inside the
// manager's run of it): a late companion that destroys the session's manager then leaves it to be
// freed once the manager's own calls have returned, and the session forgets it at once.
TEST_F(CommandManagerTest, ASessionsManagerDestroyedByALateCompanionInsideItsOwnCallIsFreedAfterIt)
{
    defineProbe(
        L"LoadsALibrary",
        [target = manager](ProbeCommand& command) {
            command.onBeginWork = [target](ProbeCommand&) {
                KvTest::DestroyingSide<Kv::CommandMgr>::addForThisTest(
                    [target](Kv::CommandMgr& made) { return &made == target; });
                Kv::ActiveNotifiers::get().createCompanion();
            };
        },
        false);

    run(L"LoadsALibrary");
    EXPECT_EQ(session->commandManager(), nullptr) << "the session forgets the manager destroyed in its call";
    EXPECT_EQ(Kv::CommandMgr::find(session), nullptr);
    manager = nullptr;
}

// A listener told that a document closed runs a command that edits it. The document is no longer
// open: the command does not begin, and switches off no auto-save for the document, whose switches
// were forgotten as it closed and which nothing would switch on again.
TEST_F(CommandManagerTest, ACommandRunForADocumentThatClosedDoesNotBeginToEditIt)
{
    auto& autoSave = Kr::AutoSaveController::get();
    Kr::Document* other = open(L"Other");
    Kr::Asset* otherAsset = other->assets().front().get();
    ProbeCommand* const* probe =
        defineProbe(L"Probe", [otherAsset](ProbeCommand& command) { command.addAssetForEdit(otherAsset); });
    ActsOnceAtClose runsOnClosed(AtClose::ToldThatItClosed);
    bool begun = true;
    int disabled = -1;
    runsOnClosed.work = [&] {
        run(L"Probe");
        begun = *probe && (*probe)->isBegun();
        disabled = autoSave.disableCount(other);
    };
    ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(other));
    ASSERT_EQ(disabled, 0) << "the begin switched off auto-save for a document that closed";
    EXPECT_FALSE(begun);
    runTasks();
    EXPECT_TRUE(autoSave.isEnabled(document));
}

namespace {

/// The manager that a library which loads late destroys as it gives the managers their companions.
Kv::CommandMgr* s_destroyedLate = nullptr;

/// Loads a library whose companion destroys MANAGER as it is told of it; each LIBRARY is another,
/// which the managers that exist as it loads get then.
template <int Library = 0>
void loadLibraryThatDestroys(Kv::CommandMgr* manager)
{
    s_destroyedLate = manager;
    KvTest::DestroyingSide<Kv::CommandMgr, Library + 1>::addForThisTest(
        [](Kv::CommandMgr& told) { return &told == s_destroyedLate; });
    Kv::ActiveNotifiers::get().createCompanion();
    s_destroyedLate = nullptr;
}

bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

/// Whether MANAGER is a session's, as the global command manager is not.
bool ofASession(Kv::CommandMgr& manager)
{
    return manager.assetSession() != nullptr;
}

/// Runs the work once, as the command of that id is made or, with `atEnd`, from its end.
template <bool atEnd>
class OnCommand final : public Kv::CommandEventSite {
public:
    OnCommand(std::string id, std::function<void()> work)
        : m_id(std::move(id))
        , m_work(std::move(work))
    {
        Kv::CommandEventSource::get().subscribe(this, true);
    }
    ~OnCommand() override { Kv::CommandEventSource::get().unsubscribe(this); }

private:
    void commandCreated(Kv::CommandCreatedEvent* event) override
    {
        if (!atEnd)
            hear(event->command());
    }
    void commandEnd(Kv::CommandEndEvent* event) override
    {
        if (atEnd)
            hear(event->command());
    }
    void hear(const Kv::CommandBase* command)
    {
        if (m_work && idOf(command) == m_id)
            std::exchange(m_work, nullptr)();
    }
    std::string m_id;
    std::function<void()> m_work;
};

/// Runs the work once, as the command of that id is made.
using OnCreated = OnCommand<false>;
/// Runs the work once, from the end of the command of that id.
using OnEnd = OnCommand<true>;

} // namespace

// A begun manager that someone other than its session destroys ends its commands as it goes, as
// its end does, whether that comes inside its run of a command or outside any of its calls: no
// command outlives the session it names, and the user's later cancel and the close of the document
// find nothing of the manager. A run under way on it places no command any more.
TEST_F(CommandManagerTest, ABegunManagerDestroyedByALateCompanionEndsItsCommandsAsItGoes)
{
    enum class When { InTheBeginOfItsTop, AsItsTopIsMade, OutsideItsCalls };
    const struct {
        const char* name;
        When when;
        void (*load)(Kv::CommandMgr*);
    } roads[] = {
        {"InTheBegin", When::InTheBeginOfItsTop, &loadLibraryThatDestroys<1>},
        {"AsMade", When::AsItsTopIsMade, &loadLibraryThatDestroys<2>},
        {"Outside", When::OutsideItsCalls, &loadLibraryThatDestroys<3>},
    };
    // Each manager is made before the library loads, which gives it its companion then.
    onADocumentEach(
        roads, [&](const auto& road, Kr::Document* opened, const std::string& below, const std::string& top) {
            Kv::CommandMgr* destroyed = manager;
            defineProbe(Kr::fromUtf8(below));
            defineProbe(Kr::fromUtf8(top), [&](ProbeCommand& command) {
                if (road.when == When::InTheBeginOfItsTop)
                    command.onBeginWork = [destroyed, load = road.load](ProbeCommand&) { load(destroyed); };
            });
            run(Kr::fromUtf8(below));
            ASSERT_EQ(manager->commandStack().size(), 1u);
            {
                const OnCreated made(top, [&] {
                    if (road.when == When::AsItsTopIsMade)
                        road.load(destroyed);
                });
                run(Kr::fromUtf8(top));
            }
            if (road.when == When::OutsideItsCalls) {
                ASSERT_EQ(manager->commandStack().size(), 2u);
                road.load(destroyed);
            }
            manager = nullptr;
            EXPECT_EQ(session->commandManager(), nullptr);
            EXPECT_TRUE(contains(journalOf(below + "."), "onEnd 3")) << "the command below ends as the session would";
            EXPECT_TRUE(contains(journalOf(below + "."), "onDestroy"));
            EXPECT_TRUE(contains(journalOf(top + "."), "onDestroy")) << "the top command goes with its manager";
            if (road.when == When::AsItsTopIsMade) {
                EXPECT_FALSE(contains(journalOf(top + "."), "onBegin")) << "a destroyed manager begins nothing more";
            }
            // Nothing is left to cancel, and the close ends nothing twice.
            session->cancelActiveCommand();
            Kr::DocumentMgr::get().closeDocument(opened);
        });
}

// Destroyed inside its run, the manager has its session wait for the calls under way: the
// command's begin that then closes the document leaves the run over live memory, and the session
// is freed once the run has returned.
TEST_F(CommandManagerTest, ASessionClosedUnderTheRunOfItsDestroyedManagerWaitsForTheRun)
{
    static Kr::Document* closing = nullptr;
    static bool freed = false;
    static bool freedUnderTheRun = false;
    /// Goes when its session is freed.
    class FreedWitness final : public Kv::ScCompanion<Kv::AssetSession> {
    public:
        explicit FreedWitness(Kv::AssetSession* made)
            : Kv::ScCompanion<Kv::AssetSession>(made)
        {
        }
        ~FreedWitness() override { freed = true; }
    };
    freed = false;
    freedUnderTheRun = false;
    closing = document;
    KvTest::addCompanionCreatorForThisTest<Kv::AssetSession>(
        [](Kv::AssetSession* made) { return Kv::createCompanionOnce<FreedWitness>(made); });
    defineProbe(
        L"LoadsThenCloses",
        [destroyed = manager](ProbeCommand& command) {
            command.onBeginWork = [destroyed](ProbeCommand&) {
                loadLibraryThatDestroys(destroyed);
                Kr::DocumentMgr::get().closeDocument(closing);
                freedUnderTheRun = freed;
            };
        },
        false);
    run(L"LoadsThenCloses");
    manager = nullptr;
    closing = nullptr;
    EXPECT_FALSE(Kr::DocumentMgr::get().isValid(document));
    EXPECT_TRUE(contains(journalOf("LoadsThenCloses."), "onDestroy"));
    EXPECT_FALSE(freedUnderTheRun) << "the session waits for the run of its destroyed manager";
    EXPECT_TRUE(freed);
}

namespace {

/// Notes whether the new session of its kind still names what it is of as it is told it was made.
template <class S>
class NamingReader final : public Kv::ScCompanion<S> {
public:
    explicit NamingReader(S* made)
        : Kv::ScCompanion<S>(made)
    {
    }
    static inline std::vector<bool> named;

private:
    void onNotifierCreated() override
    {
        if constexpr (std::is_same_v<S, Kv::AssetSession>)
            named.push_back(this->getNotifier()->asset() != nullptr);
        else
            named.push_back(this->getNotifier()->document() != nullptr);
    }
};

/// Has the sessions of its kind closed as they are made, when of the document named `closing`,
/// and read by a companion told after the one that closed it.
template <class S>
void closeAndReadAsMade(const std::wstring& closing)
{
    ClosingSide<S>::closing = closing;
    ClosingSide<S>::closed = 0;
    NamingReader<S>::named.clear();
    KvTest::addCompanionCreatorForThisTest<S>([](S* made) { return Kv::createCompanionOnce<ClosingSide<S>>(made); });
    KvTest::addCompanionCreatorForThisTest<S>([](S* made) { return Kv::createCompanionOnce<NamingReader<S>>(made); });
}

} // namespace

// A companion of a new session told after another one closed what the session is of finds that
// the session names it no more, for a document session and an asset session alike.
TEST_F(CommandManagerTest, ACompanionToldAfterTheCloseFindsNothingClosedInItsSession)
{
    closeAndReadAsMade<Kv::DocumentSession>(L"ClosedAsItsDocumentSessionIsMade");
    closeAndReadAsMade<Kv::AssetSession>(L"ClosedAsItsAssetSessionIsMade");

    Kr::DocumentMgr::get().createDocument(L"ClosedAsItsDocumentSessionIsMade");
    EXPECT_EQ(ClosingSide<Kv::DocumentSession>::closed, 1);
    EXPECT_EQ(NamingReader<Kv::DocumentSession>::named, std::vector<bool>{false}) << "a document session";

    Kr::Document* opened = Kr::DocumentMgr::get().createDocument(L"ClosedAsItsAssetSessionIsMade");
    NamingReader<Kv::AssetSession>::named.clear();
    opened->createAsset(L"Design", "TalvexAssetType");
    EXPECT_EQ(ClosingSide<Kv::AssetSession>::closed, 1);
    EXPECT_EQ(NamingReader<Kv::AssetSession>::named, std::vector<bool>{false}) << "an asset session";

    // Closed as the session's command manager is made, inside the session's making.
    ClosingSide<Kv::CommandMgr>::closing = L"ClosedAsItsCommandManagerIsMade";
    ClosingSide<Kv::CommandMgr>::closed = 0;
    KvTest::addCompanionCreatorForThisTest<Kv::CommandMgr>(
        [](Kv::CommandMgr* made) { return Kv::createCompanionOnce<ClosingSide<Kv::CommandMgr>>(made); });
    opened = Kr::DocumentMgr::get().createDocument(L"ClosedAsItsCommandManagerIsMade");
    NamingReader<Kv::AssetSession>::named.clear();
    opened->createAsset(L"Design", "TalvexAssetType");
    EXPECT_EQ(ClosingSide<Kv::CommandMgr>::closed, 1);
    EXPECT_EQ(NamingReader<Kv::AssetSession>::named, std::vector<bool>{false}) << "closed as its manager is made";
}

// The manager's end, and its destroy by someone other than its session, end every command though
// the end of one throws, or its deactivation as it is popped, end the manager and tell that it
// finished; the first throw goes on then.
TEST_F(CommandManagerTest, AThrowOfACommandsEndLeavesTheManagersOtherCommandsEndedAll)
{
    class ThrowingEnd final : public Kv::CommandEventSite {
    public:
        ThrowingEnd() { Kv::CommandEventSource::get().subscribe(this, true); }
        ~ThrowingEnd() override { Kv::CommandEventSource::get().unsubscribe(this); }

    private:
        void commandEnd(Kv::CommandEndEvent* event) override
        {
            if (idOf(event->command()).ends_with("Top"))
                throw std::runtime_error("the end of the top failed");
        }
    };
    const struct {
        const char* name;
        bool byDestroy;
        bool fromDeactivation;
    } roads[] = {
        {"EndedThrowingEnd", false, false},
        {"DestroyedThrowingEnd", true, false},
        {"EndedThrowingDeactivation", false, true},
        {"DestroyedThrowingDeactivation", true, true},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        const std::string name = road.name;
        Kr::Document* opened = open(Kr::fromUtf8(name));
        session = activate(opened);
        manager = session->commandManager();
        defineProbe(Kr::fromUtf8(name + "Below"));
        defineProbe(Kr::fromUtf8(name + "Top"));
        run(Kr::fromUtf8(name + "Below"));
        run(Kr::fromUtf8(name + "Top"));
        ASSERT_EQ(manager->commandStack().size(), 2u);
        int finished = 0;
        manager->commandFinishedNotification()->subscribe(&finished,
                                                          [&finished](Kv::CommandBase* command, bool stacked) {
                                                              if (!command && !stacked)
                                                                  ++finished;
                                                          });
        // Every deactivation of the top throws: it is never left inactive.
        Kv::CommandDefinition* top =
            Kv::CommandDefinitionMgr::get()->findCommandDefinitionById(Kr::fromUtf8(name + "Top"));
        ASSERT_NE(top, nullptr);
        if (road.fromDeactivation)
            top->activeNotification()->subscribe(&finished, [](bool active, Kv::AssetSession*) {
                if (!active)
                    throw std::runtime_error("the deactivation of the top failed");
            });
        {
            const std::optional<ThrowingEnd> throwing =
                road.fromDeactivation ? std::nullopt : std::make_optional<ThrowingEnd>();
            if (road.byDestroy) {
                EXPECT_THROW(Kv::CommandMgr::destroy(manager), std::runtime_error);
            } else {
                EXPECT_THROW(manager->end(), std::runtime_error);
            }
        }
        top->activeNotification()->unsubscribe(&finished);
        EXPECT_TRUE(contains(journalOf(name + "Top."), "onDestroy"));
        EXPECT_TRUE(contains(journalOf(name + "Below."), "onEnd 3")) << "the command below is ended all the same";
        EXPECT_TRUE(contains(journalOf(name + "Below."), "onDestroy"));
        EXPECT_EQ(finished, 1) << "the manager tells that it finished";
        if (road.byDestroy) {
            EXPECT_EQ(session->commandManager(), nullptr);
        } else {
            EXPECT_FALSE(manager->isBegun());
            EXPECT_TRUE(manager->commandStack().empty());
            manager->commandFinishedNotification()->unsubscribe(&finished);
        }
        manager = nullptr;
        Kr::DocumentMgr::get().closeDocument(opened);
    }
}

// A manager's end that a command's end makes go further (a library loaded there whose companion
// destroys the manager, a second destroy, the close of the session's document) ends each command
// once and tells once that the manager finished.
TEST_F(CommandManagerTest, AManagerDestroyedOrClosedInsideItsEndEndsEachCommandOnce)
{
    enum class Start { CloseTheDocument, LoadALibraryThatDestroys };
    enum class Then { LoadALibraryThatDestroys, DestroyAgain, CloseTheDocument };
    const struct {
        const char* name;
        Start start;
        Then then;
    } roads[] = {
        {"LateInsideTheSessionsEnd", Start::CloseTheDocument, Then::LoadALibraryThatDestroys},
        {"DestroyedAgain", Start::LoadALibraryThatDestroys, Then::DestroyAgain},
        {"ClosedInsideTheDestroy", Start::LoadALibraryThatDestroys, Then::CloseTheDocument},
    };
    int library = 0;
    onADocumentEach(roads,
                    [&](const auto& road, Kr::Document* opened, const std::string& below, const std::string& top) {
                        defineProbe(Kr::fromUtf8(below));
                        defineProbe(Kr::fromUtf8(top));
                        run(Kr::fromUtf8(below));
                        run(Kr::fromUtf8(top));
                        ASSERT_EQ(manager->commandStack().size(), 2u);

                        // The notification outlives the manager, so that it can be left afterwards.
                        const std::shared_ptr<Kv::Notification<Kv::CommandBase*, bool>> finishedNotification =
                            manager->commandFinishedNotification();
                        int finished = 0;
                        finishedNotification->subscribe(&finished, [&finished](Kv::CommandBase* command, bool stacked) {
                            if (!command && !stacked)
                                ++finished;
                        });
                        // Each road's library is another, which the manager has no companion of yet.
                        const auto loadALibraryThatDestroys = [&library](Kv::CommandMgr* destroyed) {
                            switch (++library) {
                            case 1: loadLibraryThatDestroys<11>(destroyed); break;
                            case 2: loadLibraryThatDestroys<12>(destroyed); break;
                            default: loadLibraryThatDestroys<13>(destroyed); break;
                            }
                        };
                        {
                            Kv::CommandMgr* const ending = manager;
                            const OnEnd then(top, [&, ending] {
                                switch (road.then) {
                                case Then::LoadALibraryThatDestroys: loadALibraryThatDestroys(ending); break;
                                case Then::DestroyAgain: Kv::CommandMgr::destroy(ending); break;
                                case Then::CloseTheDocument: Kr::DocumentMgr::get().closeDocument(opened); break;
                                }
                            });
                            manager = nullptr;
                            if (road.start == Start::CloseTheDocument)
                                Kr::DocumentMgr::get().closeDocument(opened);
                            else
                                loadALibraryThatDestroys(ending);
                        }
                        session = nullptr;
                        EXPECT_EQ(journalOf(top + ".onEnd"), std::vector<std::string>{" 3"});
                        EXPECT_EQ(journalOf(top + ".onDestroy"), std::vector<std::string>{""});
                        EXPECT_EQ(journalOf(below + ".onEnd"), std::vector<std::string>{" 3"});
                        EXPECT_EQ(journalOf(below + ".onDestroy"), std::vector<std::string>{""});
                        EXPECT_EQ(finished, 1) << "the manager tells once that it finished";
                        finishedNotification->unsubscribe(&finished);
                        Kr::DocumentMgr::get().closeDocument(opened);
                    });
}

namespace {

/// A listener of the end of the asset or document SESSION it watches, which destroys that session
/// as it is told, once: `watched` is null from then on.
template <class Session>
struct DestroyedAtItsEnd final : Kv::SessionEventSite {
    explicit DestroyedAtItsEnd(Session* session)
        : watched(session)
    {
        Kv::SessionEventSource::get().subscribe(this, true);
    }
    ~DestroyedAtItsEnd() override { Kv::SessionEventSource::get().unsubscribe(this, true); }

    void sessionEndForAsset(Kv::AssetSessionEvent* event) override
    {
        if constexpr (std::is_same_v<Session, Kv::AssetSession>)
            ended(event->assetSession());
    }
    void sessionEndForDocument(Kv::DocumentSessionEvent* event) override
    {
        if constexpr (std::is_same_v<Session, Kv::DocumentSession>)
            ended(event->documentSession());
    }
    void ended(Session* session)
    {
        if (watched && session == watched)
            std::exchange(watched, nullptr)->destroy();
    }

    Session* watched;
};

} // namespace

// A session destroyed by a listener of its own end ends its command manager all the same: no
// command stays begun, nor outlives the session it names.
TEST_F(CommandManagerTest, ASessionDestroyedByAListenerOfItsEndEndsItsCommandsAsItGoes)
{
    defineProbe(L"Below");
    defineProbe(L"Top");
    run(L"Below");
    run(L"Top");
    ASSERT_EQ(manager->commandStack().size(), 2u);
    DestroyedAtItsEnd<Kv::AssetSession> destroyer(session);
    manager = nullptr;
    session = nullptr;

    Kr::DocumentMgr::get().closeDocument(document);
    EXPECT_EQ(destroyer.watched, nullptr) << "the listener destroyed the session";
    EXPECT_EQ(journalOf("Top.onEnd"), std::vector<std::string>{" 3"});
    EXPECT_EQ(journalOf("Top.onDestroy"), std::vector<std::string>{""});
    EXPECT_EQ(journalOf("Below.onEnd"), std::vector<std::string>{" 3"});
    EXPECT_EQ(journalOf("Below.onDestroy"), std::vector<std::string>{""});
}

// The same for a document session: a listener of its end that destroys it leaves the close going on
// over live memory, and the session goes as the close returns.
TEST_F(CommandManagerTest, ADocumentSessionDestroyedByAListenerOfItsEndGoesAsTheCloseReturns)
{
    DestroyedAtItsEnd<Kv::DocumentSession> destroyer(Kv::SessionMgr::documentSession(document));
    ASSERT_NE(destroyer.watched, nullptr);
    manager = nullptr;
    session = nullptr;

    Kr::DocumentMgr::get().closeDocument(document);
    EXPECT_EQ(destroyer.watched, nullptr) << "the listener destroyed the session";
    document = nullptr;
}

// An observer of the entities that a document takes with it as it goes runs a command that edits
// that document, as a listener told that it closed may. The document is being deleted: the command
// does not begin, switches off no auto-save, and its begin, which keeps what it edits across its
// question, leaves the deletion under way alone.
TEST_F(CommandManagerTest, ACommandRunAsTheEntitiesOfADocumentItEditsGoDoesNotBeginToEditIt)
{
    auto& autoSave = Kr::AutoSaveController::get();
    Kr::Document* other = open(L"Other");
    Kr::Asset* otherAsset = other->assets().front().get();
    ASSERT_NE(otherAsset->createEntity(Kr::EntityMetaType::find("Sketch")), nullptr);
    ProbeCommand* const* probe =
        defineProbe(L"Probe", [otherAsset](ProbeCommand& command) { command.addAssetForEdit(otherAsset); });
    ActsOnceAtClose runsAsEntitiesGo(AtClose::AsItsEntitiesGo);
    bool ran = false;
    bool begun = true;
    int disabled = -1;
    runsAsEntitiesGo.work = [&] {
        ran = true;
        run(L"Probe");
        begun = *probe && (*probe)->isBegun();
        disabled = autoSave.disableCount(other);
    };
    ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(other));
    ASSERT_TRUE(ran) << "the observer was told as the document went";
    EXPECT_EQ(disabled, 0) << "the begin switched off auto-save for a document being deleted";
    EXPECT_FALSE(begun);
    runTasks();
    EXPECT_TRUE(autoSave.isEnabled(document));
}

namespace {

/// A probe whose nesting hook runs the work given, once, when the command asking it is the one of
/// that id.
class WorksWhenAskedToNestBy final : public ProbeCommand {
public:
    using ProbeCommand::ProbeCommand;
    std::string asker;
    mutable std::function<void()> work;

    bool canCommandRunAsNested(const Kv::CommandBase* other) const override
    {
        if (work && idOf(other) == asker)
            std::exchange(work, nullptr)();
        return ProbeCommand::canCommandRunAsNested(other);
    }
};

} // namespace

// A run with object paths asks the stacking rule as it fills the new command's context, before it
// places the command: the top's nesting hook destroys the manager there. The manager has ended its
// commands, and the new one, interactive, plain or run beside the stack from the begin of another,
// is neither placed nor begun: it goes with them, ended by nobody as completed.
TEST_F(CommandManagerTest, ARunWithPathsWhoseNestingHookDestroysTheManagerPlacesNothing)
{
    enum class Road { Interactive, Plain, BesideTheStack };
    const struct {
        const char* name;
        Road road;
        void (*load)(Kv::CommandMgr*);
    } roads[] = {
        {"Interactive", Road::Interactive, &loadLibraryThatDestroys<21>},
        {"Plain", Road::Plain, &loadLibraryThatDestroys<22>},
        {"BesideTheStack", Road::BesideTheStack, &loadLibraryThatDestroys<23>},
    };
    std::vector<Kr::Document*> documents;
    for (const auto& road : roads)
        documents.push_back(open(Kr::fromUtf8(road.name)));
    const std::vector<Kr::ObjectPath> paths;
    const auto runWithPaths = [this, &paths](const std::string& id) {
        Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
        context.assetSession(session);
        manager->executeCommand(Kr::fromUtf8(id), context, &paths, false);
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        const std::string top = std::string(road.name) + "Top";
        const std::string made = std::string(road.name) + "New";
        Kr::Document* opened = documents[static_cast<std::size_t>(&road - roads)];
        session = activate(opened);
        manager = session->commandManager();
        ASSERT_NE(manager, nullptr);
        Kv::CommandMgr* destroyed = manager;
        // Beside the stack, the new command is run from the top's begin, where the top asked is.
        const bool besideTheStack = road.road == Road::BesideTheStack;
        ProbeDefinition topDefinition(
            Kr::fromUtf8(top), [&](Kv::CommandDefinition* madeBy, Kv::CommandContext* madeIn) -> Kv::CommandBase* {
                auto* command = new WorksWhenAskedToNestBy(madeBy, madeIn, !besideTheStack);
                command->asker = made;
                command->work = [destroyed, load = road.load] { load(destroyed); };
                if (besideTheStack)
                    command->onBeginWork = [&](ProbeCommand&) { runWithPaths(made); };
                return command;
            });
        defineProbe(Kr::fromUtf8(made), {}, road.road == Road::Interactive);
        run(Kr::fromUtf8(top));
        if (!besideTheStack) {
            ASSERT_EQ(manager->commandStack().size(), 1u);
            runWithPaths(made);
        }
        manager = nullptr;
        EXPECT_EQ(session->commandManager(), nullptr);
        EXPECT_TRUE(contains(journalOf(top + "."), "onDestroy"));
        EXPECT_EQ(journalOf(made + "."), std::vector<std::string>{"onDestroy"})
            << "the new command goes with its destroyed manager, neither begun nor ended";
        Kr::DocumentMgr::get().closeDocument(opened);
        runTasks();
    }
}

namespace {

/// An extrusion that takes any command nested on it, runs `asked` each time its nesting hook is
/// asked, and runs the work given, once, from its begin.
class TakesAnyNested final : public InteractiveFixture::Extrude {
public:
    using Extrude::Extrude;
    std::function<void()> onBeginWork;
    mutable std::function<void()> asked;

    bool canCommandRunAsNested(const Kv::CommandBase*) const override
    {
        if (asked)
            asked();
        return true;
    }

protected:
    void onBegin() override
    {
        Extrude::onBegin();
        if (onBeginWork)
            std::exchange(onBeginWork, nullptr)();
    }
};

} // namespace

// The fill of a run with object paths asks how the new command would be stacked and leaves the
// command on top as it stood: only a push nests a command on it. A command run with paths beside
// the stack, from the begin of the extrusion on top, and one whose push fails after the fill (the
// extrusion's nesting hook ends it as the push asks) nest on nothing, and the extrusion is not
// taken for one that nests: its inputs stay open as its window loses the focus. A command that
// the push nests on it closes them.
TEST_F(CommandManagerTest, ARunWithPathsThatNestsNothingLeavesTheTopAsItStood)
{
    enum class Road { BesideTheStack, PushFails, Nests };
    const struct {
        const char* name;
        Road road;
    } roads[] = {{"BesideTheStack", Road::BesideTheStack}, {"PushFails", Road::PushFails}, {"Nests", Road::Nests}};
    const std::vector<Kr::ObjectPath> paths;
    onADocumentEach(roads, [&](const auto& road, Kr::Document* opened, const std::string& below,
                               const std::string& top) {
        Kv::CommandMgr* const runOn = manager;
        Kv::AssetSession* const runIn = session;
        const std::wstring nested = Kr::fromUtf8(top);
        const auto runWithPaths = [runOn, runIn, &paths, nested] {
            Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
            context.assetSession(runIn);
            runOn->executeCommand(nested, context, &paths, false);
        };
        ProbeCommand* const* made = defineProbe(nested, {}, road.road != Road::BesideTheStack);
        TakesAnyNested* extrusion = nullptr;
        int askings = 0;
        ProbeDefinition belowDefinition(
            Kr::fromUtf8(below), [&](Kv::CommandDefinition* madeBy, Kv::CommandContext* madeIn) -> Kv::CommandBase* {
                extrusion = new TakesAnyNested(madeBy, madeIn);
                if (road.road == Road::BesideTheStack)
                    extrusion->onBeginWork = runWithPaths;
                // The fill asks first, the push then.
                if (road.road == Road::PushFails)
                    extrusion->asked = [&] {
                        if (++askings == 2 && *made)
                            (*made)->destroy(Reason::eCancelled);
                    };
                return extrusion;
            });
        ASSERT_TRUE(run(Kr::fromUtf8(below)).isOk());
        ASSERT_NE(extrusion, nullptr);
        if (road.road != Road::BesideTheStack)
            runWithPaths();
        if (road.road == Road::PushFails) {
            EXPECT_EQ(askings, 2);
        }
        ASSERT_NE(*made, nullptr);
        if (road.road == Road::Nests) {
            EXPECT_EQ(manager->activeCommand(), *made);
            EXPECT_TRUE(extrusion->isExecutionBehavior(Kv::CommandContext::eBehaviorNesting));
            EXPECT_TRUE((*made)->isExecutionBehavior(Kv::CommandContext::eBehaviorNested));
            EXPECT_EQ((*made)->commandContext()->alternateSelectionSetBehavior(),
                      Kv::CommandContext::ePushSelectionSet);
            EXPECT_FALSE(extrusion->distance->enabled()) << "the nested command closes the inputs below it";
        } else {
            if (road.road == Road::BesideTheStack) {
                EXPECT_TRUE(contains(journalOf(top + "."), "onEnd 0")) << "it ran beside the stack";
            } else {
                EXPECT_FALSE(contains(journalOf(top + "."), "onBegin"));
            }
            ASSERT_EQ(manager->activeCommand(), extrusion);
            EXPECT_FALSE(extrusion->isExecutionBehavior(Kv::CommandContext::eBehaviorNesting))
                << "the extrusion is marked as one that nests";
            manager->suspend();
            ASSERT_TRUE(extrusion->isSuspended());
            EXPECT_TRUE(extrusion->distance->enabled()) << "the focus lost closed the extrusion's inputs";
            manager->resume();
        }
        Kr::DocumentMgr::get().closeDocument(opened);
        runTasks();
    });
}

// A listener of a manager's end runs a command on it: from the end of the command on top, from the
// notice that the manager finished, or from the one that it is no longer active, also after an end
// that the top's end asked inside this one returned, and from a top's end that throws after. A
// manager whose end is under way places nothing, as one that went: the run answers as such a run
// does, and the manager ends with no command made on it. Once the end has returned, thrown or not,
// the manager is no longer ending: it admits a command again.
TEST_F(CommandManagerTest, ARunAskedWhileItsManagersEndIsUnderWayPlacesNothing)
{
    enum class From { TheTopsEnd, TheFinishedNotice, TheInactiveNotice, AnEndNestedInIt, ATopsEndThatThrows };
    const struct {
        const char* name;
        From from;
    } roads[] = {
        {"FromTheTopsEnd", From::TheTopsEnd},
        {"FromTheFinishedNotice", From::TheFinishedNotice},
        {"FromTheInactiveNotice", From::TheInactiveNotice},
        {"AfterAnEndNestedInIt", From::AnEndNestedInIt},
        {"FromATopsEndThatThrows", From::ATopsEndThatThrows},
    };
    onADocumentEach(roads, [&](const auto& road, Kr::Document* opened, const std::string&, const std::string& top) {
        Kv::CommandMgr* const ending = manager;
        Kv::AssetSession* const runIn = session;
        const std::string late = top + "Late";
        ProbeCommand* const* made = defineProbe(Kr::fromUtf8(late));
        std::optional<Kr::Status> answered;
        const auto runLate = [&answered, ending, runIn, late] {
            if (answered)
                return;
            Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
            context.assetSession(runIn);
            answered = ending->executeCommand(Kr::fromUtf8(late), context);
        };
        defineProbe(Kr::fromUtf8(top));
        // The notifications outlive the manager, so that they can be left afterwards.
        const std::shared_ptr<Kv::Notification<Kv::CommandBase*, bool>> finished =
            ending->commandFinishedNotification();
        const std::shared_ptr<Kv::Notification<bool>> active = ending->activeNotification();
        int key = 0;
        finished->subscribe(&key, [&, road](Kv::CommandBase* command, bool stacked) {
            if (road.from == From::TheFinishedNotice && !command && !stacked)
                runLate();
        });
        active->subscribe(&key, [&, road](bool isActive) {
            if (road.from == From::TheInactiveNotice && !isActive)
                runLate();
        });
        run(Kr::fromUtf8(top));
        ASSERT_EQ(ending->commandStack().size(), 1u);
        {
            std::function<void()> fromTopsEnd;
            if (road.from == From::TheTopsEnd)
                fromTopsEnd = runLate;
            else if (road.from == From::AnEndNestedInIt)
                fromTopsEnd = [&] {
                    ending->end();
                    runLate();
                };
            else if (road.from == From::ATopsEndThatThrows)
                fromTopsEnd = [&] {
                    runLate();
                    throw std::runtime_error("the top's end throws");
                };
            const OnEnd fromTheEnd(top, fromTopsEnd);
            if (road.from == From::ATopsEndThatThrows)
                EXPECT_THROW(ending->end(), std::runtime_error);
            else
                ending->end();
        }
        finished->unsubscribe(&key);
        active->unsubscribe(&key);
        ASSERT_TRUE(answered) << "the late run was asked";
        EXPECT_TRUE(answered->isOk()) << Kr::toUtf8(answered->toString());
        EXPECT_EQ(*made, nullptr) << "a command was made on the manager as it ended";
        EXPECT_FALSE(ending->isBegun());
        EXPECT_TRUE(ending->commandStack().empty());
        EXPECT_TRUE(ending->canExecuteCommand(Kr::fromUtf8(late), Kv::CommandContext::emptyContext()))
            << "the manager is still said to be ending once its end returned";
        EXPECT_EQ(journalOf(top + ".onEnd"), std::vector<std::string>{" 3"}) << "the top ends once with the manager";
        EXPECT_FALSE(contains(journalOf(top + "."), "onSuspend")) << "the top is suspended as it ends";
        Kr::DocumentMgr::get().closeDocument(opened);
        runTasks();
    });
}

namespace {

/// The manager that the mode's handler destroys, once, as it is asked whether a command may run.
Kv::CommandMgr* s_destroyedByMode = nullptr;

int destroyTheArmedManager()
{
    if (Kv::CommandMgr* manager = std::exchange(s_destroyedByMode, nullptr))
        loadLibraryThatDestroys<32>(manager);
    return Kv::CommandGroupModeHandler::eAllow;
}

} // namespace

// A run is asked of a manager that went while one of its calls still runs: from the begin of a
// command, after a late library destroyed the manager there, or by the active mode that destroys it
// as it is asked whether the run may go. The run makes no command at all.
TEST_F(CommandManagerTest, ARunAskedOfAManagerThatWentMakesNoCommand)
{
    // A prototype stays declared for the process; its handler does nothing unless a test arms it.
    static const auto prototype = Kv::CommandGroupMode::make(
        L"DestroyingMode", new KvTest::ModeThatActs(L"DestroyingMode", destroyTheArmedManager));
    KvTest::restoreAfterThisTest([] { s_destroyedByMode = nullptr; });
    for (const bool byTheMode : {false, true}) {
        const std::string name = byTheMode ? "ByTheMode" : "FromABegin";
        SCOPED_TRACE(name);
        Kr::Document* opened = open(Kr::fromUtf8(name));
        session = activate(opened);
        manager = session->commandManager();
        ASSERT_NE(manager, nullptr);
        Kv::CommandMgr* destroyed = manager;
        const std::wstring madeId = Kr::fromUtf8(name + "Made");
        ProbeCommand* const* made = defineProbe(madeId);
        if (byTheMode) {
            manager->suspend();
            manager->activate();
            ASSERT_TRUE(Kv::CommandGroupMode::activateCommandGroupMode(*manager, L"DestroyingMode", false));
            s_destroyedByMode = manager;
            run(madeId);
            EXPECT_EQ(s_destroyedByMode, nullptr) << "the mode was asked";
        } else {
            const std::wstring runner = Kr::fromUtf8(name + "Runner");
            defineProbe(runner, [&, destroyed](ProbeCommand& command) {
                command.onBeginWork = [&, destroyed](ProbeCommand&) {
                    loadLibraryThatDestroys<31>(destroyed);
                    run(madeId);
                };
            });
            run(runner);
        }
        manager = nullptr;
        EXPECT_EQ(session->commandManager(), nullptr);
        EXPECT_EQ(*made, nullptr) << "a command was made for the manager that went";
        Kr::DocumentMgr::get().closeDocument(opened);
        runTasks();
    }
}

namespace {

/// Runs the work once, from the pre-execute event of the definition of that id.
class OnPreExecute final : public Kv::CommandEventSite {
public:
    OnPreExecute(std::string id, std::function<void()> work)
        : m_id(std::move(id))
        , m_work(std::move(work))
    {
        Kv::CommandEventSource::get().subscribe(this, true);
    }
    ~OnPreExecute() override { Kv::CommandEventSource::get().unsubscribe(this); }

private:
    void commandDefinitionPreExecute(Kv::CommandDefinitionPreExecuteEvent* event) override
    {
        if (m_work && event->commandDef() && Kr::toUtf8(event->commandDef()->id()) == m_id)
            std::exchange(m_work, nullptr)();
    }
    std::string m_id;
    std::function<void()> m_work;
};

} // namespace

// A run whose manager goes between its first look and the placing of its new command, at each step
// of that stretch where a client's code runs: a listener of the run, the definition as it makes the
// command, a listener told it was made, or the top's nesting hook asked as the object paths are
// filled. The manager goes by a late companion's destroy or by the close of its document, on each
// road of the placing. Nothing is made for a manager that went before the making; a command made
// meanwhile goes once, neither begun nor ended, and leaves its definition as it found it.
TEST_F(CommandManagerTest, ARunWhoseManagerGoesBeforeItsCommandIsPlacedPlacesNothing)
{
    enum class Road { Interactive, Plain, BesideTheStack };
    enum class Hook { PreExecute, Making, Created, Nesting };
    enum class Way { Destroy, Close };
    static void (*const libraries[])(Kv::CommandMgr*) = {
        &loadLibraryThatDestroys<41>, &loadLibraryThatDestroys<42>, &loadLibraryThatDestroys<43>,
        &loadLibraryThatDestroys<44>, &loadLibraryThatDestroys<45>, &loadLibraryThatDestroys<46>,
        &loadLibraryThatDestroys<47>, &loadLibraryThatDestroys<48>, &loadLibraryThatDestroys<49>,
        &loadLibraryThatDestroys<50>, &loadLibraryThatDestroys<51>, &loadLibraryThatDestroys<52>,
    };
    struct Case {
        std::string name;
        Road road;
        Hook hook;
        Way way;
    };
    std::vector<Case> cases;
    for (const auto& [road, roadName] : {std::pair{Road::Interactive, "Interactive"}, std::pair{Road::Plain, "Plain"},
                                         std::pair{Road::BesideTheStack, "Beside"}})
        for (const auto& [hook, hookName] :
             {std::pair{Hook::PreExecute, "PreExecute"}, std::pair{Hook::Making, "Making"},
              std::pair{Hook::Created, "Created"}, std::pair{Hook::Nesting, "Nesting"}})
            for (const auto& [way, wayName] : {std::pair{Way::Destroy, "Destroy"}, std::pair{Way::Close, "Close"}})
                cases.push_back({std::string(roadName) + hookName + wayName, road, hook, way});
    // Each manager is made before the libraries load, which give it their companions then.
    std::vector<Kr::Document*> documents;
    for (const Case& c : cases)
        documents.push_back(open(Kr::fromUtf8(c.name)));
    const std::vector<Kr::ObjectPath> paths;
    std::size_t destroys = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string top = c.name + "Top";
        const std::string made = c.name + "New";
        Kr::Document* opened = documents[static_cast<std::size_t>(&c - cases.data())];
        session = activate(opened);
        manager = session->commandManager();
        ASSERT_NE(manager, nullptr);
        Kv::CommandMgr* const going = manager;
        Kv::AssetSession* const runIn = session;
        void (*const load)(Kv::CommandMgr*) = c.way == Way::Destroy ? libraries[destroys++] : nullptr;
        const std::function<void()> goes = [going, load, opened] {
            if (load)
                load(going);
            else
                Kr::DocumentMgr::get().closeDocument(opened);
        };
        // Only the nesting hook needs the paths, whose fill asks it: the other hooks are met on the
        // roads without them too.
        const std::vector<Kr::ObjectPath>* const withPaths = c.hook == Hook::Nesting ? &paths : nullptr;
        const auto runTheNew = [going, runIn, withPaths](const std::string& id) {
            Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
            context.assetSession(runIn);
            going->executeCommand(Kr::fromUtf8(id), context, withPaths, false);
        };
        const bool besideTheStack = c.road == Road::BesideTheStack;
        ProbeDefinition topDefinition(
            Kr::fromUtf8(top), [&](Kv::CommandDefinition* madeBy, Kv::CommandContext* madeIn) -> Kv::CommandBase* {
                auto* command = new WorksWhenAskedToNestBy(madeBy, madeIn, !besideTheStack);
                command->asker = made;
                if (c.hook == Hook::Nesting)
                    command->work = goes;
                if (besideTheStack)
                    command->onBeginWork = [&](ProbeCommand&) { runTheNew(made); };
                return command;
            });
        ProbeCommand* const* madeCommand = defineProbe(
            Kr::fromUtf8(made),
            [&](ProbeCommand&) {
                if (c.hook == Hook::Making)
                    goes();
            },
            c.road == Road::Interactive);
        Kv::CommandDefinition* const madeDefinition =
            Kv::CommandDefinitionMgr::get()->findCommandDefinitionById(Kr::fromUtf8(made));
        ASSERT_NE(madeDefinition, nullptr);
        const std::size_t watchers = madeDefinition->destroyingNotification()->subscriberCount();
        {
            const OnPreExecute preExecute(made, c.hook == Hook::PreExecute ? goes : std::function<void()>());
            const OnCreated created(made, c.hook == Hook::Created ? goes : std::function<void()>());
            run(Kr::fromUtf8(top));
            if (!besideTheStack) {
                ASSERT_EQ(manager->commandStack().size(), 1u);
                runTheNew(made);
            }
        }
        manager = nullptr;
        session = nullptr;
        runTasks();
        EXPECT_TRUE(contains(journalOf(top + "."), "onDestroy")) << "the top goes with its manager";
        if (c.hook == Hook::PreExecute) {
            EXPECT_EQ(*madeCommand, nullptr) << "a command was made for a manager that went";
        }
        EXPECT_EQ(journalOf(made + "."),
                  c.hook == Hook::PreExecute ? std::vector<std::string>{} : std::vector<std::string>{"onDestroy"})
            << "the new command goes once, neither begun nor ended";
        EXPECT_EQ(madeDefinition->destroyingNotification()->subscriberCount(), watchers);
        if (Kr::DocumentMgr::get().isValid(opened))
            Kr::DocumentMgr::get().closeDocument(opened);
        runTasks();
    }
}

// A companion of a session's new command manager runs commands on it as it is told it was made: the
// manager is not begun yet, so each waits on its stack, unbegun. The manager then goes before the
// session begins it: the companion destroys it, or the session, or a listener told that the command
// below finished destroys it as the one above preempts that one. Each command goes with the manager,
// once, and never begins.
TEST_F(CommandManagerTest, AManagerThatGoesBeforeItIsBegunTakesTheCommandsOnItsStackAlong)
{
    auto& onMade = KvTest::tellMadeForThisTest<Kv::CommandMgr>(ofASession);
    const auto runOn = [](Kv::CommandMgr& made, const std::string& id) {
        Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
        context.assetSession(made.assetSession());
        made.executeCommand(Kr::fromUtf8(id), context);
    };
    enum class Goes { Manager, Session, AsTheTopIsPreempted };
    for (const auto& [goes, name] : {std::pair{Goes::Manager, "ManagerGoes"}, std::pair{Goes::Session, "SessionGoes"},
                                     std::pair{Goes::AsTheTopIsPreempted, "GoesAsPreempted"}}) {
        SCOPED_TRACE(name);
        const std::string below = std::string(name) + "Below";
        const std::string above = std::string(name) + "Above";
        // The command below takes no nested command: the one above preempts it.
        defineProbe(Kr::fromUtf8(below), [](ProbeCommand& command) { command.acceptsNested = false; });
        defineProbe(Kr::fromUtf8(above));
        const int tag = 0;
        bool ran = false;
        onMade = [&, goes = goes](Kv::CommandMgr* made) {
            ran = true;
            runOn(*made, below);
            EXPECT_EQ(made->commandStack().size(), 1u) << "the command waits on the stack of a manager not begun";
            if (goes == Goes::Session)
                made->assetSession()->destroy();
            else if (goes == Goes::Manager)
                Kv::CommandMgr::destroy(made);
            else {
                made->commandFinishedNotification()->subscribe(&tag, [&, made](Kv::CommandBase* command, bool) {
                    if (idOf(command) == below)
                        Kv::CommandMgr::destroy(made);
                });
                runOn(*made, above);
            }
        };
        Kr::Document* opened = open(Kr::fromUtf8(std::string(name) + "Design"));
        EXPECT_TRUE(ran);
        if (Kv::AssetSession* left = sessionOf(opened)) {
            EXPECT_EQ(left->commandManager(), nullptr);
        }
        runTasks();
        for (const std::string& id : {below, above}) {
            const std::vector<std::string> lines = journalOf(id + ".");
            if (id == above && goes != Goes::AsTheTopIsPreempted)
                continue;
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "onDestroy"), 1) << id << " goes with its manager";
            EXPECT_FALSE(contains(lines, "onBegin")) << id;
        }
        Kr::DocumentMgr::get().closeDocument(opened);
        runTasks();
    }
}

namespace {

/// Counts the runs it is told of.
class CountingTracker final : public Kv::ICmdTracker {
public:
    int told = 0;
    void onCommandExecuted(Kv::CommandDefinition*, Kv::CommandContext*) override { ++told; }
};

} // namespace

// A run asked of a manager that went, from the begin of a command after a late library destroyed
// the manager there, tells nobody of it: no listener of runs hears of it, nor the manager's tracker.
TEST_F(CommandManagerTest, ARunAskedOfAManagerThatWentTellsNobody)
{
    Kv::CommandMgr* const going = manager;
    const auto tracker = std::make_shared<CountingTracker>();
    manager->subscribeTracker(tracker);
    bool heard = false;
    const OnPreExecute preExecute("Asked", [&] { heard = true; });
    int toldOfTheAsked = -1;
    defineProbe(L"Asked");
    defineProbe(L"Runner", [&, going](ProbeCommand& command) {
        command.onBeginWork = [&, going](ProbeCommand&) {
            loadLibraryThatDestroys<53>(going);
            const int before = tracker->told;
            run(L"Asked");
            toldOfTheAsked = tracker->told - before;
        };
    });
    run(L"Runner");
    manager = nullptr;
    EXPECT_EQ(session->commandManager(), nullptr);
    EXPECT_FALSE(heard) << "a listener heard of a run on the manager that went";
    EXPECT_EQ(toldOfTheAsked, 0) << "the tracker was told of a run on the manager that went";
}

// A listener told that a document closed, or an observer of the entities that leave with it, runs a
// command that edits that document, or has a definition make one in the session that the close
// ended. The editing question is asked only about documents still open: the reaction, which reads
// each document it is handed as a reaction may, is handed none that closed, and no command begins.
TEST_F(CommandManagerTest, TheEditingQuestionIsAskedOnlyAboutDocumentsStillOpen)
{
    KvTest::restoreAfterThisTest([] { Kr::IDocMgmtHandler::setReaction({}); });
    const struct {
        const char* name;
        AtClose when;
        bool made;
    } roads[] = {
        {"begun, told that it closed", AtClose::ToldThatItClosed, false},
        {"begun as its entities go", AtClose::AsItsEntitiesGo, false},
        {"made in its ended session, told that it closed", AtClose::ToldThatItClosed, true},
        {"made in its ended session as its entities go", AtClose::AsItsEntitiesGo, true},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        const std::wstring name = Kr::fromUtf8(road.name);
        Kr::Document* other = open(name);
        Kr::Asset* otherAsset = other->assets().front().get();
        ASSERT_NE(otherAsset->createEntity(Kr::EntityMetaType::find("Sketch")), nullptr);
        ProbeCommand* const* probe =
            defineProbe(name, [otherAsset](ProbeCommand& command) { command.addAssetForEdit(otherAsset); });
        // The session of the document is kept, as a call of it under way would, past its end.
        Kv::AssetSession* otherSession = road.made ? activate(other) : nullptr;
        ASSERT_EQ(road.made, otherSession != nullptr);
        std::optional<Kv::Lifetime::Call> keptSession;
        if (otherSession)
            keptSession.emplace(*otherSession);
        ProbeDefinition maker(name + L"Made", [](Kv::CommandDefinition* madeBy, Kv::CommandContext* madeIn) {
            return new ProbeCommand(madeBy, madeIn, true);
        });

        int askedAboutGone = 0;
        Kr::IDocMgmtHandler::setReaction([&](const std::set<Kr::Document*>& documents, const std::wstring&) {
            for (Kr::Document* document : documents) {
                if (!Kr::DocumentMgr::get().isValid(document))
                    ++askedAboutGone;
                (void)document->isDirty(false);
            }
            return static_cast<int>(Kr::IDocMgmtHandler::eAllow);
        });
        bool ran = false;
        bool begun = true;
        Kv::CommandBase* made = nullptr;
        ActsOnceAtClose runsAsItGoes(road.when);
        runsAsItGoes.work = [&] {
            ran = true;
            if (road.made) {
                Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
                context.assetSession(otherSession);
                made = maker.createCommand(&context);
            } else {
                run(name);
                begun = *probe && (*probe)->isBegun();
            }
        };
        ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(other));
        Kr::IDocMgmtHandler::setReaction({});
        ASSERT_TRUE(ran) << "the listener was told as the document went";
        EXPECT_EQ(askedAboutGone, 0) << "the question was asked about a document no longer open";
        if (!road.made) {
            EXPECT_FALSE(begun);
        }
        if (made)
            made->destroy(Reason::eCancelled);
        keptSession.reset();
        runTasks();
        journal().clear();
    }
}

// A companion of a session's new command manager runs a command on it as it is told it was made,
// before the session begins it, and the session goes during that run: destroyed by a listener of
// the run, by the definition as it makes the command, or by a listener told it was made. The
// manager is freed only once its calls have returned, and it was never begun, so that only its
// session says that it went: nothing is made for it, and a command made meanwhile goes once,
// neither placed, begun nor ended.
TEST_F(CommandManagerTest, ARunOnAManagerNotBegunWhoseSessionGoesPlacesNothing)
{
    auto& onMade = KvTest::tellMadeForThisTest<Kv::CommandMgr>(ofASession);
    enum class Hook { PreExecute, Making, Created };
    for (const auto& [hook, name] : {std::pair{Hook::PreExecute, "PreExecute"}, std::pair{Hook::Making, "Making"},
                                     std::pair{Hook::Created, "Created"}}) {
        SCOPED_TRACE(name);
        const std::string id = std::string(name) + "Run";
        Kv::AssetSession* going = nullptr;
        const auto goes = [&going] { going->destroy(); };
        ProbeCommand* const* made = defineProbe(Kr::fromUtf8(id), [&, hook = hook](ProbeCommand&) {
            if (hook == Hook::Making)
                goes();
        });
        std::size_t placed = 0;
        bool ran = false;
        onMade = [&, hook = hook](Kv::CommandMgr* manager) {
            ran = true;
            going = manager->assetSession();
            const OnPreExecute preExecute(id, hook == Hook::PreExecute ? goes : std::function<void()>());
            const OnCreated created(id, hook == Hook::Created ? goes : std::function<void()>());
            Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
            context.assetSession(going);
            manager->executeCommand(Kr::fromUtf8(id), context);
            placed = manager->commandStack().size();
        };
        Kr::Document* opened = open(Kr::fromUtf8(std::string(name) + "Design"));
        ASSERT_TRUE(ran);
        EXPECT_EQ(placed, 0u) << "a command was placed on a manager whose session went";
        runTasks();
        if (hook == Hook::PreExecute) {
            EXPECT_EQ(*made, nullptr) << "a command was made for a manager whose session went";
        }
        EXPECT_EQ(journalOf(id + "."),
                  hook == Hook::PreExecute ? std::vector<std::string>{} : std::vector<std::string>{"onDestroy"});
        Kr::DocumentMgr::get().closeDocument(opened);
        runTasks();
    }
}

// A companion of a new session runs a command on the session's command manager, which is not begun
// yet, so that the command waits on its stack, and then destroys the session. The command is ended
// there, while the session is whole, and once; what a listener of its end throws goes on to the one
// who destroyed the session, after the command has gone. That listener runs another command on the
// manager, which tells nobody and makes nothing any more.
TEST_F(CommandManagerTest, ASessionDestroyedBeforeItBeganEndsTheCommandsWaitingOnItsManager)
{
    auto& onMade = KvTest::tellMadeForThisTest<Kv::AssetSession>();
    for (const bool throws : {false, true}) {
        const std::string id = throws ? "WaitingThrows" : "Waiting";
        SCOPED_TRACE(id);
        const std::string late = id + "Late";
        defineProbe(Kr::fromUtf8(id));
        ProbeCommand* const* madeLate = defineProbe(Kr::fromUtf8(late));
        bool ran = false;
        bool heardLate = false;
        const OnPreExecute preExecute(late, [&] { heardLate = true; });
        onMade = [&](Kv::AssetSession* made) {
            ran = true;
            Kv::CommandMgr* waitsOn = made->commandManager();
            ASSERT_NE(waitsOn, nullptr);
            ASSERT_FALSE(waitsOn->isBegun());
            Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
            context.assetSession(made);
            waitsOn->executeCommand(Kr::fromUtf8(id), context);
            ASSERT_EQ(waitsOn->commandStack().size(), 1u) << "the command waits on the stack of a manager not begun";
            waitsOn->commandFinishedNotification()->subscribe(
                &ran, [&, waitsOn, context, throws = throws](Kv::CommandBase* command, bool) {
                    if (!command || idOf(command) != id)
                        return;
                    waitsOn->executeCommand(Kr::fromUtf8(late), context);
                    if (throws)
                        throw std::runtime_error("a listener of the waiting command's end failed");
                });
            if (throws) {
                EXPECT_THROW(made->destroy(), std::runtime_error);
            } else {
                made->destroy();
            }
            EXPECT_TRUE(contains(journalOf(id + "."), "onDestroy")) << "the command goes as its session does";
        };
        Kr::Document* opened = open(Kr::fromUtf8(id + "Design"));
        EXPECT_TRUE(ran);
        runTasks();
        const std::vector<std::string> lines = journalOf(id + ".");
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "onDestroy"), 1);
        EXPECT_FALSE(contains(lines, "onBegin"));
        EXPECT_FALSE(heardLate) << "a listener heard of a run on a manager whose session went";
        EXPECT_EQ(*madeLate, nullptr) << "a command was made for a manager whose session went";
        EXPECT_EQ(journalOf(late + "."), std::vector<std::string>{});
        Kr::DocumentMgr::get().closeDocument(opened);
        runTasks();
    }
}

// A listener told that a document is closing, once its close can no longer be refused (as its
// designs are to close, as they close, or as the document itself does), runs a command that edits
// that document, or one that edits it as a global command, in its transactions. Whatever the command did there would
// go with the document unsaved while the command ended as completed: it does not begin, switches off
// no auto-save, does no work, and the question is not asked about the document. The command of the
// session it runs in is the one refused, as a refusal by the answer leaves it.
TEST_F(CommandManagerTest, ACommandRunAsADocumentItEditsClosesDoesNotBeginToEditIt)
{
    KvTest::restoreAfterThisTest([] { Kr::IDocMgmtHandler::setReaction({}); });
    const struct {
        const char* name;
        AtClose when;
        bool global;
    } roads[] = {
        {"as its designs are to close", AtClose::ItsDesignsAreToClose, false},
        {"as its designs close", AtClose::ItsDesignsClose, false},
        {"as it closes", AtClose::ItCloses, false},
        {"as a global command, as it closes", AtClose::ItCloses, true},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        const std::wstring name = Kr::fromUtf8(road.name);
        Kr::Document* other = open(name);
        Kr::Asset* otherAsset = other->assets().front().get();
        bool worked = false;
        ProbeCommand* const* probe = defineProbe(name, [&, otherAsset](ProbeCommand& command) {
            command.addAssetForEdit(otherAsset);
            command.globalCommand(road.global);
            command.onBeginWork = [&worked, otherAsset](ProbeCommand&) {
                worked = true;
                otherAsset->createEntity(Kr::EntityMetaType::find("Sketch"));
            };
        });
        int askedAboutClosing = 0;
        Kr::IDocMgmtHandler::setReaction([&](const std::set<Kr::Document*>& documents, const std::wstring&) {
            askedAboutClosing += static_cast<int>(documents.count(other));
            return static_cast<int>(Kr::IDocMgmtHandler::eAllow);
        });
        bool ran = false;
        bool begun = true;
        int disabled = -1;
        ActsOnceAtClose runsAsItCloses(road.when);
        runsAsItCloses.work = [&] {
            ran = true;
            EXPECT_TRUE(Kr::DocumentMgr::get().isValid(other)) << "the document is still open";
            run(name);
            begun = *probe && (*probe)->isBegun();
            disabled = Kr::AutoSaveController::get().disableCount(other);
        };
        ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(other));
        Kr::IDocMgmtHandler::setReaction({});
        ASSERT_TRUE(ran) << "the listener was told as the document closed";
        EXPECT_FALSE(begun);
        EXPECT_FALSE(worked);
        EXPECT_EQ(disabled, 0);
        EXPECT_EQ(askedAboutClosing, 0);
        EXPECT_THAT(journal(), testing::Not(testing::Contains(testing::HasSubstr("begin event"))));
        run(L"CancelCommand");
        runTasks();
        EXPECT_TRUE(manager->commandStack().empty());
        journal().clear();
    }
}

// Listeners of a design's "before" closing notice, past the veto: the document answers that it is
// closing, a second close is refused, a save clears its dirty answer, a reopened document of the
// same name is edited, and a command run in the closing document's own session is refused at its
// make, nobody asked about the closing document; nothing freed is read.
TEST_F(CommandManagerTest, ListenersOfTheDesignsBeforeNoticeOfAClosePastItsVetoFindItClosing)
{
    KvTest::restoreAfterThisTest([] { Kr::IDocMgmtHandler::setReaction({}); });
    struct AtBefore final : Kr::AssetEventSite {
        AtBefore() { Kr::AssetEventSource::get().subscribe(this, {}, true); }
        ~AtBefore() override { Kr::AssetEventSource::get().unsubscribe(this, {}); }
        void assetClosing(Kr::AssetEvent* event) override
        {
            if (event->timing() == Kr::Event::Before && work)
                std::exchange(work, {})();
        }
        std::function<void()> work;
    };
    Kr::Document* other = open(L"Other");
    other->lineageUrl(L"lineage:other");
    Kr::Asset* otherAsset = other->assets().front().get();
    Kv::AssetSession* otherSession = activate(other);
    Kv::CommandMgr* otherManager = otherSession->commandManager();
    ProbeCommand* const* inOwn =
        defineProbe(L"InOwn", [otherAsset](ProbeCommand& command) { command.addAssetForEdit(otherAsset); });
    Kr::Document* reopened = nullptr;
    ProbeCommand* const* onReopened = defineProbe(L"OnReopened", [&reopened](ProbeCommand& command) {
        command.addAssetForEdit(reopened->assets().front().get());
    });
    int askedAboutClosing = 0;
    Kr::IDocMgmtHandler::setReaction([&](const std::set<Kr::Document*>& documents, const std::wstring&) {
        askedAboutClosing += static_cast<int>(documents.count(other));
        return static_cast<int>(Kr::IDocMgmtHandler::eAllow);
    });
    bool ran = false;
    bool inOwnBegun = true;
    bool inOwnMade = true;
    bool onReopenedBegun = false;
    AtBefore atBefore;
    atBefore.work = [&] {
        ran = true;
        EXPECT_TRUE(other->isClosing());
        EXPECT_TRUE(Kr::DocumentMgr::get().documentsByLineage(L"lineage:other", false, false).empty());
        EXPECT_EQ(Kr::DocumentMgr::get().documentsByLineage(L"lineage:other", true, false).size(), 1u);
        EXPECT_FALSE(Kr::DocumentMgr::get().closeDocument(other)) << "a second close is refused";
        other->markDirty(true);
        other->markSaved();
        EXPECT_FALSE(other->isDirty(true));
        Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
        context.assetSession(otherSession);
        otherManager->executeCommand(L"InOwn", context);
        inOwnMade = *inOwn != nullptr;
        inOwnBegun = *inOwn && (*inOwn)->isBegun();
        reopened = open(L"Other");
        activate(document);
        run(L"OnReopened");
        onReopenedBegun = *onReopened && (*onReopened)->isBegun();
    };
    journal().clear();
    ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(other));
    ASSERT_TRUE(ran);
    EXPECT_FALSE(inOwnMade) << "the make refuses it first";
    EXPECT_FALSE(inOwnBegun);
    EXPECT_TRUE(onReopenedBegun);
    EXPECT_EQ(askedAboutClosing, 0);
    EXPECT_THAT(journal(), testing::Not(testing::Contains("InOwn.onEnd 3")));
    EXPECT_TRUE(Kr::DocumentMgr::get().isValid(reopened));
    Kr::IDocMgmtHandler::setReaction({});
    run(L"CommitCommand");
    runTasks();
    journal().clear();
}

// A command stacked while its manager is suspended edits the session's design and a second
// document, which closes before the manager resumes and begins the command. The begin refuses it,
// since an edited design went, and asks nobody first: the answer could not let it begin.
TEST_F(CommandManagerTest, ACommandWhoseEditedDesignWentBeforeItsBeginIsRefusedBeforeTheQuestion)
{
    KvTest::restoreAfterThisTest([] { Kr::IDocMgmtHandler::setReaction({}); });
    Kr::Document* other = open(L"GoesFirst");
    Kr::Asset* otherAsset = other->assets().front().get();
    Kr::Asset* ownAsset = document->assets().front().get();
    ProbeCommand* const* probe = defineProbe(L"EditsTwo", [ownAsset, otherAsset](ProbeCommand& command) {
        command.addAssetForEdit(ownAsset);
        command.addAssetForEdit(otherAsset);
    });
    std::vector<std::size_t> askedAbout;
    Kr::IDocMgmtHandler::setReaction([&](const std::set<Kr::Document*>& documents, const std::wstring&) {
        askedAbout.push_back(documents.size());
        return static_cast<int>(Kr::IDocMgmtHandler::eAllow);
    });
    manager->suspend();
    run(L"EditsTwo");
    ASSERT_TRUE(*probe);
    EXPECT_FALSE((*probe)->isBegun()) << "a suspended manager stacks it unbegun";
    ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(other));
    manager->resume();
    EXPECT_FALSE((*probe)->isBegun());
    EXPECT_EQ(askedAbout.size(), 1u) << "the make asked once; the begin asks nothing once an edited design went";
    Kr::IDocMgmtHandler::setReaction({});
    run(L"CancelCommand");
    runTasks();
    journal().clear();
}

// Two designs, A active and B not, each case on two of its own. A run on B's manager, and the text
// that describes B's top, are judged by B's own top, whatever A's stack holds: a top of B that takes
// nested commands stays under the new one, suspended, one that refuses them is preempted, and A's
// top is left as it was.
TEST_F(CommandManagerTest, TheStackingRuleOfARunOnASessionNotActiveAsksItsOwnManagersTop)
{
    const struct {
        const char* name;
        bool activeHasTop;
        bool ownTopTakesNested;
    } cases[] = {{"OverAnEmptyActive", false, true}, {"UnderAnActiveThatTakesNested", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring name = Kr::fromUtf8(c.name);
        Kr::Document* a = open(name + L"A");
        Kr::Document* b = open(name + L"B");
        session = activate(b);
        manager = session->commandManager();
        Kv::CommandMgr* const own = manager;
        const bool takes = c.ownTopTakesNested;
        ProbeCommand* const* ownTop =
            defineProbe(name + L"OwnTop", [takes](ProbeCommand& command) { command.acceptsNested = takes; });
        defineProbe(name + L"New");
        ProbeCommand* const* activeTop = defineProbe(name + L"ActiveTop");
        run(name + L"OwnTop");
        ASSERT_EQ(own->commandStack().size(), 1u);
        session = activate(a);
        manager = session->commandManager();
        ASSERT_NE(manager, own);
        if (c.activeHasTop) {
            run(name + L"ActiveTop");
            ASSERT_EQ(manager->activeCommand(), *activeTop);
        }
        const auto activeBehaviour = c.activeHasTop ? (*activeTop)->commandContext()->executionBehavior()
                                                    : Kv::CommandContext::ECommandExecutionBehavior{};

        EXPECT_THAT(Kr::toUtf8((*ownTop)->toString()),
                    testing::HasSubstr(takes ? "StackType: ePushesStack" : "StackType: eClearsStack"));
        journal().clear();
        Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
        context.assetSession(own->assetSession());
        own->executeCommand(name + L"New", context);

        EXPECT_EQ(own->commandStack().size(), takes ? 2u : 1u);
        EXPECT_EQ(contains(journalOf(std::string(c.name) + "OwnTop."), "onEnd 2"), !takes);
        EXPECT_EQ(manager->commandStack().size(), c.activeHasTop ? 1u : 0u);
        if (c.activeHasTop) {
            EXPECT_EQ((*activeTop)->commandContext()->executionBehavior(), activeBehaviour)
                << "a run on another manager writes nothing on the active top";
        }
        Kr::DocumentMgr::get().closeDocument(a);
        Kr::DocumentMgr::get().closeDocument(b);
        runTasks();
    }
}

// A companion of a new session's command manager runs a command on it, which waits there unbegun,
// and then it, or a companion of the session's selection manager, throws: the session is not made.
// The command goes with the manager, once and never begun, though a listener of its end throws as
// well; the companion's throw is the one that comes out of the making, and the session's other
// managers go too.
TEST_F(CommandManagerTest, ASessionThatACompanionsThrowLeavesUnmadeEndsTheCommandRunOnItsManager)
{
    auto& commandsMade = KvTest::tellMadeForThisTest<Kv::CommandMgr>(ofASession);
    auto& selectionsMade = KvTest::tellMadeForThisTest<Kv::SelectionMgr>();
    const auto fail = [] { throw std::runtime_error("the companion failed"); };
    for (const bool selectionsThrow : {false, true}) {
        SCOPED_TRACE(selectionsThrow ? "the selection manager's companion throws" : "the command manager's throws");
        const std::string id = selectionsThrow ? "WaitsForSelections" : "WaitsForCommands";
        defineProbe(Kr::fromUtf8(id));
        bool ran = false;
        int tag = 0;
        commandsMade = [&](Kv::CommandMgr* made) {
            ran = true;
            made->commandFinishedNotification()->subscribe(
                &tag, [](Kv::CommandBase*, bool) { throw std::runtime_error("the end failed"); });
            Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
            context.assetSession(made->assetSession());
            made->executeCommand(Kr::fromUtf8(id), context);
            ASSERT_EQ(made->commandStack().size(), 1u) << "the command waits on the stack of a manager not begun";
            if (!selectionsThrow)
                fail();
        };
        // What the selection manager holds goes with it.
        std::weak_ptr<Kv::SelectionMgr::SelectionNotification> selectionsHeld;
        if (selectionsThrow)
            selectionsMade = [&](Kv::SelectionMgr* made) {
                selectionsHeld = made->selectionBeginNotification();
                fail();
            };
        journal().clear();
        Kr::Document* failed = Kr::DocumentMgr::get().createDocument(Kr::fromUtf8(id));
        std::string thrown;
        try {
            addDesign(failed, L"Design");
        } catch (const std::runtime_error& error) {
            thrown = error.what();
        }
        EXPECT_TRUE(ran);
        EXPECT_EQ(thrown, "the companion failed");
        EXPECT_EQ(sessionOf(failed), nullptr);
        EXPECT_FALSE(selectionsMade) << "the selection manager's companion was told";
        EXPECT_TRUE(selectionsHeld.expired()) << "a selection manager outlives its session";
        const std::vector<std::string> lines = journalOf(id + ".");
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "onDestroy"), 1) << testing::PrintToString(lines);
        EXPECT_FALSE(contains(lines, "onBegin"));
        EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(failed));
        runTasks();
    }
}

namespace {

/// Told of a run, lets the manager go of it for NEXT, and goes on counting.
class LettingGoTracker final : public Kv::ICmdTracker {
public:
    LettingGoTracker(Kv::CommandMgr& manager, std::shared_ptr<Kv::ICmdTracker> next)
        : m_manager(manager)
        , m_next(std::move(next))
    {
    }
    int told = 0;

    void onCommandExecuted(Kv::CommandDefinition*, Kv::CommandContext*) override
    {
        if (m_next)
            m_manager.subscribeTracker(std::exchange(m_next, nullptr));
        else
            unsubscribe();
        ++told;
    }

private:
    Kv::CommandMgr& m_manager;
    std::shared_ptr<Kv::ICmdTracker> m_next;
};

} // namespace

// The manager holds the only share of a tracker that, told of a run, leaves it, as a tracker for one
// run does, or puts another in its place, and goes on: it lives until it has returned, and the one
// in its place is told of the next run.
TEST_F(CommandManagerTest, ATrackerThatLeavesItsManagerAsItIsToldLivesTillItReturns)
{
    defineProbe(L"Tracked", {}, false);
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "another tracker in its place" : "no tracker in its place");
        const auto next = replaced ? std::make_shared<CountingTracker>() : nullptr;
        auto tracker = std::make_shared<LettingGoTracker>(*manager, next);
        const std::weak_ptr<LettingGoTracker> watched = tracker;
        manager->subscribeTracker(std::move(tracker));
        ASSERT_TRUE(run(L"Tracked").isOk());
        EXPECT_TRUE(watched.expired()) << "the manager let it go";
        EXPECT_EQ(manager->tracker(), next);
        ASSERT_TRUE(run(L"Tracked").isOk());
        if (next) {
            EXPECT_EQ(next->told, 1);
        }
        manager->subscribeTracker(nullptr);
    }
}

// A command stacked on a suspended manager edits the session's design and a second one, and waits
// unbegun until the manager resumes, or until the command stacked above it ends. By then the second
// design may be no longer editable: kept alive by someone else after its document went, in a
// document closing past the point where its close could be refused, or closed by the answer to the
// editing question itself. The begin refuses the command before any hook or event of its begin,
// switches off no auto-save, and asks nobody first where no answer could let it begin.
TEST_F(CommandManagerTest, ACommandBegunLateDoesNotBeginToEditADesignThatCanNoLongerBeEdited)
{
    KvTest::restoreAfterThisTest([] { Kr::IDocMgmtHandler::setReaction({}); });
    enum class Design { OutlivesItsDocument, ItsDocumentIsClosing, TheAnswerClosesIt };
    enum class BegunBy { TheManagersResumption, TheEndOfTheCommandAbove };
    const struct {
        const char* name;
        Design design;
        BegunBy begunBy;
        /// How often the begin asks the question.
        int asked;
    } roads[] = {
        {"outlives its document, the manager resumes", Design::OutlivesItsDocument, BegunBy::TheManagersResumption, 0},
        {"outlives its document, the command above ends", Design::OutlivesItsDocument, BegunBy::TheEndOfTheCommandAbove,
         0},
        {"its document is closing, the manager resumes", Design::ItsDocumentIsClosing, BegunBy::TheManagersResumption,
         0},
        {"its document is closing, the command above ends", Design::ItsDocumentIsClosing,
         BegunBy::TheEndOfTheCommandAbove, 0},
        {"the answer closes it, the manager resumes", Design::TheAnswerClosesIt, BegunBy::TheManagersResumption, 1},
        {"the answer closes it, the command above ends", Design::TheAnswerClosesIt, BegunBy::TheEndOfTheCommandAbove,
         1},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        const std::wstring name = Kr::fromUtf8(road.name);
        Kr::Document* other = open(name);
        Kr::Asset* otherAsset = other->assets().front().get();
        Kr::Asset* ownAsset = document->assets().front().get();
        std::optional<Kr::StrongRef<Kr::Asset>> keptByAnother;
        if (road.design == Design::OutlivesItsDocument)
            keptByAnother.emplace(otherAsset);
        ProbeCommand* const* late = defineProbe(name, [ownAsset, otherAsset](ProbeCommand& command) {
            command.addAssetForEdit(ownAsset);
            command.addAssetForEdit(otherAsset);
        });
        const bool above = road.begunBy == BegunBy::TheEndOfTheCommandAbove;
        if (above)
            defineProbe(name + L" above");
        int asked = 0;
        bool closesOnTheAnswer = false;
        Kr::IDocMgmtHandler::setReaction([&](const std::set<Kr::Document*>&, const std::wstring&) {
            ++asked;
            if (std::exchange(closesOnTheAnswer, false)) {
                EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(other));
            }
            return static_cast<int>(Kr::IDocMgmtHandler::eAllow);
        });
        manager->suspend();
        run(name);
        ASSERT_TRUE(*late);
        if (above) {
            run(name + L" above");
            manager->resume();
        }
        ASSERT_FALSE((*late)->isBegun()) << "it waits unbegun";
        const auto beginLate = [&] {
            asked = 0;
            journal().clear();
            if (above)
                run(L"CancelCommand");
            else
                manager->resume();
        };
        switch (road.design) {
        case Design::OutlivesItsDocument:
            ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(other));
            ASSERT_EQ(otherAsset->document(), nullptr);
            beginLate();
            break;
        case Design::ItsDocumentIsClosing: {
            bool ran = false;
            ActsOnceAtClose listener(AtClose::ItsDesignsAreToClose);
            listener.work = [&] {
                ran = true;
                beginLate();
            };
            ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(other));
            ASSERT_TRUE(ran);
            break;
        }
        case Design::TheAnswerClosesIt:
            closesOnTheAnswer = true;
            beginLate();
            EXPECT_FALSE(Kr::DocumentMgr::get().isValid(other)) << "the answer closed it";
            break;
        }
        EXPECT_FALSE((*late)->isBegun());
        EXPECT_EQ(asked, road.asked);
        EXPECT_EQ(Kr::AutoSaveController::get().disableCount(document), 0) << "auto-save was switched off for it";
        EXPECT_THAT(journalOf(Kr::toUtf8(name) + "."), testing::Not(testing::Contains(testing::HasSubstr("egin"))));
        keptByAnother.reset();
        Kr::IDocMgmtHandler::setReaction({});
        manager->resume();
        for (int stacked = 0; stacked < 2 && manager->activeCommand(); ++stacked)
            run(L"CancelCommand");
        EXPECT_TRUE(manager->commandStack().empty());
        runTasks();
        journal().clear();
    }
}

// Past the point where its close could be refused, a document is one that no command is made to
// edit: from a listener told that its designs are to close, a run in the document's own session,
// or a definition asked to make a command there, makes none, and nobody is asked about the
// document, as the command could not begin.
TEST_F(CommandManagerTest, NoCommandIsMadeToEditADocumentWhoseCloseCanNoLongerBeRefused)
{
    KvTest::restoreAfterThisTest([] { Kr::IDocMgmtHandler::setReaction({}); });
    for (const bool byTheDefinition : {false, true}) {
        SCOPED_TRACE(byTheDefinition ? "made by the definition" : "run in its session");
        const std::wstring name = byTheDefinition ? L"MadeThere" : L"RunThere";
        Kr::Document* closing = open(name);
        Kv::AssetSession* closingSession = activate(closing);
        ProbeCommand* const* probe = defineProbe(name);
        ProbeDefinition maker(name + L"Made", [](Kv::CommandDefinition* madeBy, Kv::CommandContext* madeIn) {
            return new ProbeCommand(madeBy, madeIn, true);
        });
        int askedAboutClosing = 0;
        Kr::IDocMgmtHandler::setReaction([&](const std::set<Kr::Document*>& documents, const std::wstring&) {
            askedAboutClosing += static_cast<int>(documents.count(closing));
            return static_cast<int>(Kr::IDocMgmtHandler::eAllow);
        });
        bool ran = false;
        bool made = false;
        ActsOnceAtClose listener(AtClose::ItsDesignsAreToClose);
        listener.work = [&] {
            ran = true;
            Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
            context.assetSession(closingSession);
            if (byTheDefinition) {
                // Let go while its session stands.
                if (Kv::CommandBase* command = maker.createCommand(&context)) {
                    made = true;
                    command->destroy(Reason::eCancelled);
                }
            } else {
                closingSession->commandManager()->executeCommand(name, context);
                made = *probe != nullptr;
            }
        };
        journal().clear();
        ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(closing));
        Kr::IDocMgmtHandler::setReaction({});
        ASSERT_TRUE(ran);
        EXPECT_FALSE(made);
        EXPECT_EQ(askedAboutClosing, 0);
        activate(document);
        runTasks();
        journal().clear();
    }
}

// A listener asked whether a document may close runs a command that edits it, and then refuses the
// close. Until every listener has answered, the close may still be refused: the command begins and
// works there, and once refused, the document stays open with the command's work, which the
// command's completion keeps.
TEST_F(CommandManagerTest, ACommandRunWhileACloseMayStillBeRefusedKeepsItsWorkWhenTheCloseIsRefused)
{
    Kr::Document* kept = open(L"Kept");
    Kr::Asset* keptAsset = kept->assets().front().get();
    const Kr::DesignSnapshot before = kept->snapshot();
    ProbeCommand* const* probe = defineProbe(L"EditsIt", [keptAsset](ProbeCommand& command) {
        command.addAssetForEdit(keptAsset);
        command.globalCommand(true);
        command.onBeginWork = [keptAsset](ProbeCommand& begun) {
            begun.beginStep(false, false);
            keptAsset->createEntity(Kr::EntityMetaType::find("Sketch"));
        };
    });
    bool begun = false;
    ActsOnceAtClose listener(AtClose::ItMayStillBeRefused);
    listener.refuses = true;
    listener.work = [&] {
        EXPECT_FALSE(kept->isClosing());
        run(L"EditsIt");
        begun = *probe && (*probe)->isBegun();
    };
    EXPECT_FALSE(Kr::DocumentMgr::get().closeDocument(kept)) << "the close was refused";
    ASSERT_TRUE(Kr::DocumentMgr::get().isValid(kept));
    EXPECT_FALSE(kept->isClosing());
    EXPECT_TRUE(begun);
    EXPECT_NE(kept->snapshot(), before) << "the command worked there";

    journal().clear();
    EXPECT_TRUE(run(L"CommitCommand").isOk());
    EXPECT_THAT(journalOf("EditsIt."), testing::Contains("end event 0/0"));
    EXPECT_NE(kept->snapshot(), before) << "the completion kept its work";
    runTasks();
}

namespace {

/// The manager that the mode leaves, once, as it is asked whether a command may run: it makes
/// itself inactive and takes itself off the manager's modes, which held its last share, and so its
/// handler's. The handler then goes on with its own state, as it counts the askings.
Kv::CommandMgr* s_leftByMode = nullptr;

int leaveTheArmedManager()
{
    if (Kv::CommandMgr* manager = std::exchange(s_leftByMode, nullptr)) {
        manager->deactivateCommandGroupMode(L"LeavingMode", false);
        manager->unregisterCommandGroupMode(L"LeavingMode");
    }
    return Kv::CommandGroupModeHandler::eAllowAndLeave;
}

} // namespace

// The active mode, asked whether a command may run, as a run asks and as the applicability test
// does, leaves the manager on the way: it lives until it has answered, and its answer holds.
TEST_F(CommandManagerTest, AModeThatLeavesItsManagerAsItIsAskedLivesTillItAnswers)
{
    static const auto prototype =
        Kv::CommandGroupMode::make(L"LeavingMode", new KvTest::ModeThatActs(L"LeavingMode", leaveTheArmedManager));
    KvTest::restoreAfterThisTest([] { s_leftByMode = nullptr; });
    defineProbe(L"Asked", {}, false);
    for (const bool byARun : {true, false}) {
        SCOPED_TRACE(byARun ? "a run asks" : "the applicability test asks");
        // A manager activated again takes a copy of every mode it does not hold.
        manager->suspend();
        manager->activate();
        ASSERT_TRUE(manager->activateCommandGroupMode(L"LeavingMode", false));
        s_leftByMode = manager;
        journal().clear();
        if (byARun) {
            EXPECT_TRUE(run(L"Asked").isOk());
            EXPECT_TRUE(contains(journalOf("Asked."), "onBegin"));
        } else {
            EXPECT_TRUE(manager->canExecuteCommand(L"Asked", Kv::CommandContext::emptyContext()));
        }
        EXPECT_EQ(s_leftByMode, nullptr) << "the mode was asked";
        EXPECT_EQ(manager->activeCommandGroupMode(), nullptr);
        EXPECT_TRUE(std::none_of(manager->commandGroupModes().begin(), manager->commandGroupModes().end(),
                                 [](const auto& mode) { return mode->name() == L"LeavingMode"; }));
    }
}

namespace {

/// The document that the mode closes, once, as it is asked whether a command may run: the close
/// destroys the session and its manager, the one asking.
Kr::Document* s_closedByMode = nullptr;

int closeTheArmedDocument()
{
    if (Kr::Document* document = std::exchange(s_closedByMode, nullptr))
        Kr::DocumentMgr::get().closeDocument(document);
    return Kv::CommandGroupModeHandler::eAllow;
}

} // namespace

// The active mode closes its manager's document as it is asked whether a command may run, as a run
// asks, as the applicability test does and as the blocked test asked alone does: the manager lives
// until the asking returns, and then runs nothing, admits nothing and blocks every run.
TEST_F(CommandManagerTest, AModeThatClosesItsManagersDocumentAsItIsAskedLeavesNothingFreedRead)
{
    static const auto prototype =
        Kv::CommandGroupMode::make(L"ClosingMode", new KvTest::ModeThatActs(L"ClosingMode", closeTheArmedDocument));
    KvTest::restoreAfterThisTest([] { s_closedByMode = nullptr; });
    ProbeCommand* const* probe = defineProbe(L"AskedAsItCloses", {}, false);
    enum class Asker { ARun, TheApplicabilityTest, TheBlockedTest };
    const struct {
        const char* name;
        Asker asker;
        const wchar_t* document;
    } askers[] = {
        {"a run asks", Asker::ARun, L"ClosedByTheModeOnARun"},
        {"the applicability test asks", Asker::TheApplicabilityTest, L"ClosedByTheModeOnTheTest"},
        {"the blocked test asks", Asker::TheBlockedTest, L"ClosedByTheModeOnTheBlockedTest"},
    };
    for (const auto& asking : askers) {
        SCOPED_TRACE(asking.name);
        Kr::Document* closing = open(asking.document);
        Kv::AssetSession* closingSession = activate(closing);
        Kv::CommandMgr* closingManager = closingSession->commandManager();
        ASSERT_NE(closingManager, nullptr);
        // A manager activated again takes a copy of every mode it does not hold.
        closingManager->suspend();
        closingManager->activate();
        ASSERT_TRUE(closingManager->activateCommandGroupMode(L"ClosingMode", false));
        s_closedByMode = closing;
        if (asking.asker == Asker::ARun) {
            Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
            context.assetSession(closingSession);
            closingManager->executeCommand(L"AskedAsItCloses", context);
            EXPECT_EQ(*probe, nullptr) << "nothing is made on the manager that went";
        } else if (asking.asker == Asker::TheApplicabilityTest) {
            EXPECT_FALSE(closingManager->canExecuteCommand(L"AskedAsItCloses", Kv::CommandContext::emptyContext()))
                << "a manager that went admits nothing";
        } else {
            Kr::Status status;
            EXPECT_TRUE(closingManager->isCommandBlocked(
                Kv::CommandDefinitionMgr::get()->findCommandDefinitionById(L"AskedAsItCloses"),
                Kv::CommandContext::emptyContext(), status))
                << "a manager that went blocks every run";
            EXPECT_TRUE(status.isOk());
        }
        EXPECT_EQ(s_closedByMode, nullptr) << "the mode was asked";
        EXPECT_FALSE(Kr::DocumentMgr::get().isValid(closing));
        runTasks();
        activate(document);
    }
}

namespace {

/// The definition that the mode deletes, once, as it is asked whether its command may run, which
/// it then refuses, as a client's handler may when the mode retires a command.
ProbeDefinition* s_deletedByMode = nullptr;

int deleteTheArmedDefinitionAndRefuse()
{
    delete std::exchange(s_deletedByMode, nullptr);
    return Kv::CommandGroupModeHandler::eRefuse;
}

/// The same, allowing the command all the same.
int deleteTheArmedDefinitionAndAllow()
{
    delete std::exchange(s_deletedByMode, nullptr);
    return Kv::CommandGroupModeHandler::eAllow;
}

} // namespace

// The blocked test, asked alone, of a definition that the active mode deletes as it is asked and
// refuses: the test says that the run is blocked, and its line names the definition it was asked
// about, read while it is held.
TEST_F(CommandManagerTest, TheBlockedTestHoldsADefinitionThatTheModeDeletesAsItIsAsked)
{
    static const auto prototype = Kv::CommandGroupMode::make(
        L"RetiringMode", new KvTest::ModeThatActs(L"RetiringMode", deleteTheArmedDefinitionAndRefuse));
    KvTest::restoreAfterThisTest([] { s_deletedByMode = nullptr; });
    manager->suspend();
    manager->activate();
    ASSERT_TRUE(manager->activateCommandGroupMode(L"RetiringMode", false));
    auto* doomed = new ProbeDefinition(
        L"RetiredByItsMode", [](Kv::CommandDefinition* definition, Kv::CommandContext* context) -> Kv::CommandBase* {
            return new ProbeCommand(definition, context, true);
        });
    s_deletedByMode = doomed;
    Kr::Status status;
    EXPECT_TRUE(manager->isCommandBlocked(doomed, Kv::CommandContext::emptyContext(), status));
    EXPECT_EQ(s_deletedByMode, nullptr) << "the mode was asked";
    EXPECT_TRUE(status.isOk());
    EXPECT_EQ(Kv::CommandDefinitionMgr::get()->findCommandDefinitionById(L"RetiredByItsMode"), nullptr);
    manager->deactivateCommandGroupMode(L"RetiringMode", false);
}

// The applicability test asked with the id that a definition holds, which the active mode deletes as
// it is asked and then allows: the test goes on with the id as it was given, and finds no definition
// of it.
TEST_F(CommandManagerTest, TheApplicabilityTestAskedWithTheIdOfADefinitionThatTheModeDeletesFindsNone)
{
    static const auto prototype = Kv::CommandGroupMode::make(
        L"AllowingRetiringMode", new KvTest::ModeThatActs(L"AllowingRetiringMode", deleteTheArmedDefinitionAndAllow));
    KvTest::restoreAfterThisTest([] { s_deletedByMode = nullptr; });
    manager->suspend();
    manager->activate();
    ASSERT_TRUE(manager->activateCommandGroupMode(L"AllowingRetiringMode", false));
    auto* doomed = new ProbeDefinition(
        L"RetiredByItsMode", [](Kv::CommandDefinition* definition, Kv::CommandContext* context) -> Kv::CommandBase* {
            return new ProbeCommand(definition, context, true);
        });
    s_deletedByMode = doomed;
    EXPECT_FALSE(manager->canExecuteCommand(doomed->id(), Kv::CommandContext::emptyContext()));
    EXPECT_EQ(s_deletedByMode, nullptr) << "the mode was asked";
    manager->deactivateCommandGroupMode(L"AllowingRetiringMode", false);
}

namespace {

/// A definition that closes the document given, once, as it is asked whether its command applies,
/// and answers that it does.
class ClosesItsDocumentAsItIsAsked final : public Kv::CommandDefinition {
public:
    ClosesItsDocumentAsItIsAsked(const std::wstring& id, Kr::Document* closing)
        : Kv::CommandDefinition(DefinitionFixture::ownedInfo(id), true)
        , m_closing(closing)
    {
    }

protected:
    Kv::CommandBase* onCreateCommand(Kv::CommandContext*) override { return nullptr; }
    bool onIsApplicable(Kv::CommandContext*) override { return closes(); }
    bool onIsVisible(Kv::CommandContext*) override { return closes(); }

private:
    bool closes()
    {
        if (Kr::Document* closing = std::exchange(m_closing, nullptr))
            Kr::DocumentMgr::get().closeDocument(closing);
        return true;
    }

private:
    Kr::Document* m_closing;
};

} // namespace

// The applicability test asks the definition, which closes the manager's document as it is asked
// and answers that its command applies: the manager went on the way, and admits nothing, as it
// admits nothing once the active mode closed the document.
TEST_F(CommandManagerTest, TheApplicabilityTestOfAManagerThatItsDefinitionClosesAdmitsNothing)
{
    Kr::Document* closing = open(L"ClosedByTheDefinitionAsked");
    Kv::CommandMgr* closingManager = activate(closing)->commandManager();
    ASSERT_NE(closingManager, nullptr);
    ClosesItsDocumentAsItIsAsked definition(L"ClosesItsDocument", closing);
    EXPECT_FALSE(closingManager->canExecuteCommand(L"ClosesItsDocument", Kv::CommandContext::emptyContext()))
        << "a manager that went admits nothing";
    EXPECT_FALSE(Kr::DocumentMgr::get().isValid(closing)) << "the definition was asked";
    runTasks();
    activate(document);
}

namespace {

/// A definition that has a late companion destroy the manager given, once, as it is asked whether
/// its command applies, and answers that it does; the manager's session stays.
class DestroysItsManagerAsItIsAsked final : public Kv::CommandDefinition {
public:
    DestroysItsManagerAsItIsAsked(const std::wstring& id, Kv::CommandMgr* going)
        : Kv::CommandDefinition(DefinitionFixture::ownedInfo(id), true)
        , m_going(going)
    {
    }

protected:
    Kv::CommandBase* onCreateCommand(Kv::CommandContext*) override { return nullptr; }
    bool onIsApplicable(Kv::CommandContext*) override
    {
        if (Kv::CommandMgr* going = std::exchange(m_going, nullptr))
            loadLibraryThatDestroys<61>(going);
        return true;
    }

private:
    Kv::CommandMgr* m_going;
};

} // namespace

// The same where the definition's question destroys the manager and leaves its session: the manager
// went on the way, and admits nothing.
TEST_F(CommandManagerTest, TheApplicabilityTestOfAManagerThatItsDefinitionDestroysAdmitsNothing)
{
    Kr::Document* opened = open(L"ManagerDestroyedByTheDefinitionAsked");
    Kv::AssetSession* kept = activate(opened);
    Kv::CommandMgr* going = kept->commandManager();
    ASSERT_NE(going, nullptr);
    DestroysItsManagerAsItIsAsked definition(L"DestroysItsManager", going);
    EXPECT_FALSE(going->canExecuteCommand(L"DestroysItsManager", Kv::CommandContext::emptyContext()))
        << "a manager that went admits nothing";
    EXPECT_TRUE(Kr::DocumentMgr::get().isValid(opened));
    EXPECT_EQ(kept->commandManager(), nullptr) << "the definition was asked";
    runTasks();
    Kr::DocumentMgr::get().closeDocument(opened);
    runTasks();
    activate(document);
}

namespace {

/// Reads the session of the context that the override-state event carries, as a user interface
/// that greys the definition out by its session's state would.
class ReadsTheSessionOfTheOverride final : public Kv::CommandEventSite {
public:
    ReadsTheSessionOfTheOverride() { Kv::CommandEventSource::get().subscribe(this, true); }
    ~ReadsTheSessionOfTheOverride() override { Kv::CommandEventSource::get().unsubscribe(this); }
    int fired = 0;
    int readClosing = 0;

    void commandDefinitionOverrideState(Kv::CommandDefinitionOverrideStateEvent* event) override
    {
        ++fired;
        if (const Kv::CommandContext* context = event->context())
            if (Kv::AssetSession* session = context->assetSession())
                readClosing += session->isClosing() ? 1 : 0;
    }
};

} // namespace

// The definition closes the document of the session it is asked with, and answers that its command
// applies: the override-state event that follows may carry that session to its listeners, which read
// nothing freed, whether the manager or a client asked.
TEST_F(CommandManagerTest, AnOverrideOfADefinitionThatClosesItsSessionsDocumentAsItIsAskedReadsNothingFreed)
{
    enum class Asked { ByTheManager, ApplicableByAClient, VisibleByAClient };
    for (const auto& [asked, name] : {std::pair{Asked::ByTheManager, "the manager asks"},
                                      std::pair{Asked::ApplicableByAClient, "a client asks whether it applies"},
                                      std::pair{Asked::VisibleByAClient, "a client asks whether it is visible"}}) {
        SCOPED_TRACE(name);
        Kr::Document* closing = open(L"ClosedBeforeTheOverride");
        Kv::AssetSession* session = activate(closing);
        ASSERT_NE(session, nullptr);
        ASSERT_NE(session->commandManager(), nullptr);
        ClosesItsDocumentAsItIsAsked definition(L"ClosesBeforeTheOverride", closing);
        ReadsTheSessionOfTheOverride site;
        Kv::CommandContext context(Kv::CommandContext::emptyContext());
        context.assetSession(session);
        if (asked == Asked::ByTheManager)
            EXPECT_FALSE(session->commandManager()->canExecuteCommand(L"ClosesBeforeTheOverride",
                                                                      Kv::CommandContext::emptyContext()));
        else if (asked == Asked::ApplicableByAClient)
            EXPECT_FALSE(definition.isApplicable(&context)) << "it applies in a session that went";
        else
            EXPECT_FALSE(definition.isVisible(&context)) << "it is visible in a session that went";
        EXPECT_EQ(site.fired, 0) << "the override was asked for a session that went";
        EXPECT_FALSE(Kr::DocumentMgr::get().isValid(closing)) << "the definition was asked";
        runTasks();
        activate(document);
    }
}

namespace {

/// Where a listener throws once as a manager is suspended or resumed.
enum class ThrowsOutOf { TheTopsDeactivation, TheTopsSuspension, TheTopsResumption, TheManagersNotice };

/// What a listener throws out of a place, which names it.
std::string thrownOutOf(ThrowsOutOf place)
{
    switch (place) {
    case ThrowsOutOf::TheTopsDeactivation: return "thrown out of the top's deactivation";
    case ThrowsOutOf::TheTopsSuspension: return "thrown out of the top's suspension";
    case ThrowsOutOf::TheTopsResumption: return "thrown out of the top's resumption";
    case ThrowsOutOf::TheManagersNotice: return "thrown out of the manager's notice";
    }
    return {};
}

/// Throws once from each of its places, once armed: out of the suspension or resumption event of
/// the command whose id ends with "Top", out of the notice that its definition is no longer active,
/// or out of the manager's own notice that it is active or not.
class ThrowsOutOfTheTopsChange final : public Kv::CommandEventSite {
public:
    explicit ThrowsOutOfTheTopsChange(std::vector<ThrowsOutOf> places)
        : m_places(std::move(places))
    {
        Kv::CommandEventSource::get().subscribe(this, true);
    }
    ~ThrowsOutOfTheTopsChange() override { Kv::CommandEventSource::get().unsubscribe(this); }

    bool armed = false;
    /// The places it threw from.
    std::set<ThrowsOutOf> threw;

    void deactivated(const Kv::CommandBase* command)
    {
        if (idOf(command).ends_with("Top"))
            throwFrom(ThrowsOutOf::TheTopsDeactivation);
    }
    void managerChanged() { throwFrom(ThrowsOutOf::TheManagersNotice); }

private:
    void commandSuspend(Kv::CommandSuspendEvent* event) override
    {
        if (idOf(event->command()).ends_with("Top"))
            throwFrom(ThrowsOutOf::TheTopsSuspension);
    }
    void commandResume(Kv::CommandResumeEvent* event) override
    {
        if (idOf(event->command()).ends_with("Top"))
            throwFrom(ThrowsOutOf::TheTopsResumption);
    }
    void throwFrom(ThrowsOutOf place)
    {
        if (armed && std::count(m_places.begin(), m_places.end(), place) && threw.insert(place).second)
            throw std::runtime_error(thrownOutOf(place));
    }

    std::vector<ThrowsOutOf> m_places;
};

} // namespace

// A listener that throws out of a manager's suspension or resumption (the top's deactivation, its
// suspension or its resumption, or the manager's own notice) stops neither the manager nor the top
// halfway: the manager is suspended, or resumed with its top made active, and the top counts
// suspended or not as the manager does; the first throw goes on once the change is made, and the
// next changes find them as they should, the top told each change once.
TEST_F(CommandManagerTest, AThrowOutOfTheTopsSuspensionOrResumptionLeavesTheManagerChangedWhole)
{
    const struct {
        const char* name;
        bool resumption;
        std::vector<ThrowsOutOf> throwsOutOf;
    } roads[] = {
        {"ThrowsOutOfTheTopsDeactivation", false, {ThrowsOutOf::TheTopsDeactivation}},
        {"ThrowsOutOfTheTopsSuspension", false, {ThrowsOutOf::TheTopsSuspension}},
        {"ThrowsOutOfTheManagersSuspension", false, {ThrowsOutOf::TheManagersNotice}},
        {"ThrowsOutOfTheTopsSuspensionThenTheManagers",
         false,
         {ThrowsOutOf::TheTopsSuspension, ThrowsOutOf::TheManagersNotice}},
        {"ThrowsOutOfTheTopsResumption", true, {ThrowsOutOf::TheTopsResumption}},
        {"ThrowsOutOfTheManagersResumption", true, {ThrowsOutOf::TheManagersNotice}},
        {"ThrowsOutOfTheManagersResumptionThenTheTops",
         true,
         {ThrowsOutOf::TheManagersNotice, ThrowsOutOf::TheTopsResumption}},
    };
    onADocumentEach(
        roads, [&](const auto& road, Kr::Document* opened, const std::string& below, const std::string& top) {
            const auto [lower, upper] = stackTwoProbes(below, top);
            ASSERT_EQ(manager->commandStack().size(), 2u);
            ThrowsOutOfTheTopsChange thrower(road.throwsOutOf);
            int key = 0;
            (*upper)->commandDefinition()->activeNotification()->subscribe(&key, [&](bool active, Kv::AssetSession*) {
                if (!active)
                    thrower.deactivated(*upper);
            });
            manager->activeNotification()->subscribe(&key, [&](bool) { thrower.managerChanged(); });
            if (road.resumption)
                manager->suspend();
            journal().clear();
            thrower.armed = true;
            const std::string thrown = thrownBy([&] { road.resumption ? manager->resume() : manager->suspend(); });
            thrower.armed = false;
            EXPECT_EQ(thrower.threw.size(), road.throwsOutOf.size()) << "the road was reached";
            EXPECT_EQ(thrown, thrownOutOf(road.throwsOutOf.front())) << "the first throw goes on";

            const auto expectChanged = [&](bool active) {
                EXPECT_EQ(manager->isActive(), active) << "the manager";
                EXPECT_EQ((*upper)->isActive(), active) << "the top";
                EXPECT_EQ((*upper)->isSuspended(), !active) << "the top";
                EXPECT_TRUE((*lower)->isSuspended()) << "the command below";
                EXPECT_FALSE((*lower)->isActive()) << "the command below";
            };
            {
                SCOPED_TRACE("the change that threw");
                expectChanged(road.resumption);
            }
            if (road.resumption) {
                manager->suspend();
                manager->resume();
            } else {
                manager->resume();
                manager->suspend();
                manager->resume();
            }
            {
                SCOPED_TRACE("the changes after it");
                expectChanged(true);
            }
            const std::vector<std::string> lines = journalOf(top + ".");
            const auto told = [&lines](const char* line) { return std::count(lines.begin(), lines.end(), line); };
            EXPECT_EQ(told("onSuspend"), road.resumption ? 1 : 2);
            EXPECT_EQ(told("onResume"), 2);
            EXPECT_EQ(told("onActivate"), 2);
            manager->activeNotification()->unsubscribe(&key);
            (*upper)->commandDefinition()->activeNotification()->unsubscribe(&key);
            Kr::DocumentMgr::get().closeDocument(opened);
            runTasks();
        });
}

// A listener of the manager's own notice as it is suspended that resumes the manager again or runs
// a command, and then throws, leaves the manager suspended whole past the throw, which goes on: the
// resumption asked goes with the throw, and the command run waits on top, unbegun, until the
// manager's next resumption begins it over the old top, which stays suspended.
TEST_F(CommandManagerTest, AListenerOfTheManagersSuspensionThatActsAndThrowsLeavesItSuspendedWhole)
{
    enum class Act { ResumesAgain, RunsACommand };
    const struct {
        const char* name;
        Act act;
    } roads[] = {
        {"ResumesAgain", Act::ResumesAgain},
        {"RunsACommand", Act::RunsACommand},
    };
    ProbeCommand* const* ran = defineProbe(L"RunFromTheSuspensionNotice");
    onADocumentEach(
        roads, [&](const auto& road, Kr::Document* opened, const std::string& below, const std::string& top) {
            const auto [lower, upper] = stackTwoProbes(below, top);
            ASSERT_EQ(manager->commandStack().size(), 2u);
            bool acted = false;
            int key = 0;
            manager->activeNotification()->subscribe(&key, [&](bool active) {
                if (active || std::exchange(acted, true))
                    return;
                if (road.act == Act::ResumesAgain)
                    manager->resume();
                else
                    EXPECT_TRUE(run(L"RunFromTheSuspensionNotice").isOk());
                throw std::runtime_error("the listener's own failure");
            });
            const std::string thrown = thrownBy([&] { manager->suspend(); });
            EXPECT_TRUE(acted) << "the road was reached";
            EXPECT_EQ(thrown, "the listener's own failure") << "the throw goes on";
            EXPECT_FALSE(manager->isActive()) << "the manager stays suspended";
            EXPECT_TRUE((*upper)->isSuspended());
            EXPECT_FALSE((*upper)->isActive());
            EXPECT_TRUE((*lower)->isSuspended());
            if (road.act == Act::RunsACommand) {
                ASSERT_EQ(manager->commandStack().size(), 3u);
                ASSERT_EQ(manager->activeCommand(), *ran);
                EXPECT_FALSE((*ran)->isBegun()) << "a command run on a suspended manager waits unbegun";
            }
            manager->resume();
            ASSERT_NE(manager->activeCommand(), nullptr);
            EXPECT_EQ(manager->activeCommand(), road.act == Act::RunsACommand ? *ran : *upper);
            EXPECT_TRUE(manager->activeCommand()->isBegun());
            EXPECT_TRUE(manager->activeCommand()->isActive()) << "the next resumption finds the top as it should";
            EXPECT_FALSE(manager->activeCommand()->isSuspended());
            EXPECT_EQ((*upper)->isSuspended(), road.act == Act::RunsACommand);
            manager->activeNotification()->unsubscribe(&key);
            Kr::DocumentMgr::get().closeDocument(opened);
            runTasks();
        });
}

// A listener of the manager's own notice as it is resumed that suspends the manager again, ends
// it, closes its document or runs a command, and then throws, leaves the manager as that act leaves
// it, made whole past the throw, which goes on: the suspension asked goes with the throw, and the
// manager is resumed with its top made active; an ended manager, or the closed document's, tells
// each command its end once and resumes none of them; the command run comes on top, active, over
// the old top, which stays suspended.
TEST_F(CommandManagerTest, AListenerOfTheManagersResumptionThatActsAndThrowsLeavesItAsTheActLeavesIt)
{
    enum class Act { SuspendsAgain, EndsTheManager, ClosesTheDocument, RunsACommand };
    const struct {
        const char* name;
        Act act;
    } roads[] = {
        {"SuspendsAgain", Act::SuspendsAgain},
        {"EndsTheManager", Act::EndsTheManager},
        {"ClosesTheDocument", Act::ClosesTheDocument},
        {"RunsACommand", Act::RunsACommand},
    };
    ProbeCommand* const* ran = defineProbe(L"RunFromTheNotice");
    onADocumentEach(
        roads, [&](const auto& road, Kr::Document* opened, const std::string& below, const std::string& top) {
            const auto [lower, upper] = stackTwoProbes(below, top);
            ASSERT_EQ(manager->commandStack().size(), 2u);
            const Kv::Lifetime* lowerLife = *lower;
            const Kv::Lifetime* upperLife = *upper;
            manager->suspend();
            journal().clear();
            bool acted = false;
            int key = 0;
            manager->activeNotification()->subscribe(&key, [&](bool active) {
                if (!active || std::exchange(acted, true))
                    return;
                switch (road.act) {
                case Act::SuspendsAgain: manager->suspend(); break;
                case Act::EndsTheManager: manager->end(); break;
                case Act::ClosesTheDocument: Kr::DocumentMgr::get().closeDocument(opened); break;
                case Act::RunsACommand: EXPECT_TRUE(run(L"RunFromTheNotice").isOk()); break;
                }
                throw std::runtime_error("the listener's own failure");
            });
            Kv::CommandMgr* const resumed = manager;
            const std::string thrown = thrownBy([&] { manager->resume(); });
            EXPECT_TRUE(acted) << "the road was reached";
            EXPECT_EQ(thrown, "the listener's own failure") << "the throw goes on";
            const std::vector<std::string> upperLines = journalOf(top + ".");
            const std::vector<std::string> lowerLines = journalOf(below + ".");
            const auto told = [](const std::vector<std::string>& lines, const std::string& line) {
                return std::count(lines.begin(), lines.end(), line);
            };

            if (road.act == Act::EndsTheManager || road.act == Act::ClosesTheDocument) {
                for (const auto* lines : {&upperLines, &lowerLines}) {
                    EXPECT_EQ(std::count_if(lines->begin(), lines->end(),
                                            [](const std::string& line) { return line.starts_with("end event"); }),
                              1)
                        << "each command is told its end once";
                    EXPECT_EQ(told(*lines, "onResume"), 0) << "nothing is resumed";
                    EXPECT_EQ(told(*lines, "onActivate"), 0) << "nothing is made active";
                }
                if (road.act == Act::EndsTheManager) {
                    EXPECT_FALSE(resumed->isBegun());
                    EXPECT_FALSE(resumed->isActive());
                    EXPECT_TRUE(resumed->commandStack().empty());
                    resumed->activeNotification()->unsubscribe(&key);
                } else
                    EXPECT_FALSE(Kr::DocumentMgr::get().isValid(opened));
                Kr::DocumentMgr::get().closeDocument(opened);
                runTasks();
                EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(lowerLife));
                EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(upperLife));
                return;
            }

            EXPECT_TRUE(manager->isActive()) << "the manager is resumed";
            EXPECT_TRUE((*lower)->isSuspended());
            EXPECT_FALSE((*lower)->isActive());
            if (road.act == Act::RunsACommand) {
                ASSERT_EQ(manager->commandStack().size(), 3u);
                ASSERT_EQ(manager->activeCommand(), *ran);
                EXPECT_TRUE((*ran)->isActive());
                EXPECT_FALSE((*ran)->isSuspended());
                EXPECT_TRUE((*upper)->isSuspended()) << "the old top stays under the command run";
                EXPECT_FALSE((*upper)->isActive());
                EXPECT_EQ(told(upperLines, "onActivate"), 0);
            } else {
                ASSERT_EQ(manager->activeCommand(), *upper);
                EXPECT_TRUE((*upper)->isActive());
                EXPECT_FALSE((*upper)->isSuspended());
                EXPECT_EQ(told(upperLines, "onResume"), 1);
                EXPECT_EQ(told(upperLines, "onActivate"), 1);
            }
            EXPECT_EQ(told(lowerLines, "onResume"), 0) << "the command below stays suspended";
            manager->suspend();
            manager->resume();
            EXPECT_TRUE(manager->activeCommand()->isActive()) << "the next changes find the top as they should";
            EXPECT_FALSE(manager->activeCommand()->isSuspended());
            manager->activeNotification()->unsubscribe(&key);
            Kr::DocumentMgr::get().closeDocument(opened);
            runTasks();
            EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(upperLife));
        });
}

namespace {

/// Runs the work given each time it hears a command suspended (or resumed) by any manager, once
/// armed, up to a cap: a walk that the work keeps going shows as a count at the cap, not a hang.
class RunsAtEachChange final : public Kv::CommandEventSite {
public:
    static constexpr int cap = 300;

    RunsAtEachChange(bool resumptions, std::function<void()> work)
        : m_resumptions(resumptions)
        , m_work(std::move(work))
    {
        Kv::CommandEventSource::get().subscribe(this, true);
    }
    ~RunsAtEachChange() override { Kv::CommandEventSource::get().unsubscribe(this); }

    bool armed = false;
    int heard = 0;

private:
    void commandSuspend(Kv::CommandSuspendEvent*) override { hear(!m_resumptions); }
    void commandResume(Kv::CommandResumeEvent*) override { hear(m_resumptions); }
    void hear(bool listened)
    {
        if (listened && armed && ++heard < cap)
            m_work();
    }

    bool m_resumptions;
    std::function<void()> m_work;
};

} // namespace

// A listener that stacks a command each time it hears a command suspended, and perhaps throws, does
// not keep the manager's suspension going: the command it stacks is held on top, unbegun, as one
// stacked on a suspended manager is, and the manager ends suspended whole, what the listener threw
// going on once; the resumption begins the held command over the old top, which stays suspended.
// One that stacks a command at each resumption has it begun and made active over the old top, once.
TEST_F(CommandManagerTest, AListenerThatStacksACommandAtEachSuspensionOrResumptionStacksItOnce)
{
    const struct {
        const char* name;
        bool resumption;
        bool throws;
    } roads[] = {
        {"AtEachSuspension", false, false},
        {"AtEachSuspensionThenThrows", false, true},
        {"AtEachResumption", true, false},
        {"AtEachResumptionThenThrows", true, true},
    };
    onADocumentEach(
        roads, [&](const auto& road, Kr::Document* opened, const std::string& below, const std::string& top) {
            ProbeCommand* const* lower = defineProbe(Kr::fromUtf8(below));
            ProbeCommand* const* upper = defineProbe(Kr::fromUtf8(top));
            run(Kr::fromUtf8(below));
            RunsAtEachChange listener(road.resumption, [&] {
                run(Kr::fromUtf8(top));
                if (road.throws)
                    throw std::runtime_error("the listener's own failure");
            });
            if (road.resumption)
                manager->suspend();
            listener.armed = true;
            const std::string thrown = thrownBy([&] { road.resumption ? manager->resume() : manager->suspend(); });
            listener.armed = false;
            EXPECT_EQ(listener.heard, 1) << "the change told the listener once";
            EXPECT_EQ(thrown, road.throws ? "the listener's own failure" : "nothing") << "the throw goes on once";
            ASSERT_EQ(manager->commandStack().size(), 2u);
            ASSERT_EQ(manager->activeCommand(), *upper);
            EXPECT_EQ(manager->isActive(), road.resumption);
            EXPECT_TRUE((*lower)->isSuspended());
            EXPECT_FALSE((*lower)->isActive());
            if (road.resumption) {
                EXPECT_TRUE((*upper)->isBegun());
                EXPECT_TRUE((*upper)->isActive());
            } else {
                EXPECT_FALSE((*upper)->isBegun()) << "nothing begins while the manager is suspended";
                EXPECT_FALSE((*upper)->isActive());
                manager->resume();
                EXPECT_TRUE((*upper)->isBegun()) << "the resumption begins the held command";
                EXPECT_TRUE((*upper)->isActive());
                EXPECT_TRUE((*lower)->isSuspended()) << "the old top stays suspended under it";
            }
            const std::vector<std::string> lines = journalOf(top + ".");
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "onBegin"), 1) << "the command stacked is begun once";
            Kr::DocumentMgr::get().closeDocument(opened);
            runTasks();
        });
}

// A listener of the top's deactivation, as the manager's suspension tells it, that stacks a command
// and cancels it while it waits unbegun, or whose command is cancelled as the old top's suspension
// is told, leaves the old top suspended and inactive with the manager, as the resumption finds it:
// the old top is not made active again under a suspension that goes on.
TEST_F(CommandManagerTest, ACommandStackedAndCancelledAsTheSuspensionDeactivatesTheTopLeavesItSuspended)
{
    const struct {
        const char* name;
        bool cancelledAtTheSuspension;
    } roads[] = {{"CancelledAtOnce", false}, {"CancelledAsTheTopIsSuspended", true}};
    onADocumentEach(roads,
                    [&](const auto& road, Kr::Document* opened, const std::string& below, const std::string& top) {
                        ProbeCommand* const* lower = defineProbe(Kr::fromUtf8(below));
                        ProbeCommand* const* upper = defineProbe(Kr::fromUtf8(top));
                        run(Kr::fromUtf8(below));
                        bool armed = true;
                        bool cancelled = false;
                        int key = 0;
                        (*lower)->activeNotification()->subscribe(&key, [&](bool active) {
                            if (active || !std::exchange(armed, false))
                                return;
                            run(Kr::fromUtf8(top));
                            if (!road.cancelledAtTheSuspension && !std::exchange(cancelled, true))
                                (*upper)->destroy(Reason::eCancelled);
                        });
                        RunsAtEachChange canceller(false, [&] {
                            if (road.cancelledAtTheSuspension && !armed && !std::exchange(cancelled, true))
                                (*upper)->destroy(Reason::eCancelled);
                        });
                        canceller.armed = true;
                        EXPECT_EQ(thrownBy([&] { manager->suspend(); }), "nothing");
                        canceller.armed = false;
                        (*lower)->activeNotification()->unsubscribe(&key);
                        EXPECT_FALSE(manager->isActive());
                        ASSERT_EQ(manager->activeCommand(), *lower) << "the cancelled command went";
                        EXPECT_TRUE((*lower)->isSuspended()) << "the old top stays suspended with the manager";
                        EXPECT_FALSE((*lower)->isActive()) << "the old top stays inactive with the manager";
                        manager->resume();
                        EXPECT_FALSE((*lower)->isSuspended());
                        EXPECT_TRUE((*lower)->isActive());
                        Kr::DocumentMgr::get().closeDocument(opened);
                        runTasks();
                    });
}

namespace {

/// A stacked probe whose own activation hook runs the work given by the test, once.
class ActsAsActivated final : public ProbeCommand {
public:
    using ProbeCommand::ProbeCommand;
    std::function<void()> onActivateWork;

protected:
    void onActivate() override
    {
        ProbeCommand::onActivate();
        if (auto work = std::exchange(onActivateWork, nullptr))
            work();
    }
};

/// Where a probe's activation at its push runs the work a test gives it.
enum class ActsFrom { TheHook, TheCommandsNotice, TheDefinitionsNotice };

/// The factory of `ActsAsActivated` probes that run WORK as they are first activated, from their
/// own hook or a listener of their active notice (a listener of the definition's own notice is the
/// test's), and name the probe made in MADE; ALSO readies each probe further.
ProbeDefinition::Factory actingAtActivation(ActsFrom from, const std::function<void()>& work, ActsAsActivated*& made,
                                            int& key, const std::function<void(ActsAsActivated&)>& also = {})
{
    return [from, work, also, &made, &key](Kv::CommandDefinition* by, Kv::CommandContext* context) {
        made = new ActsAsActivated(by, context, true);
        if (also)
            also(*made);
        if (from == ActsFrom::TheHook)
            made->onActivateWork = work;
        if (from == ActsFrom::TheCommandsNotice)
            made->activeNotification()->subscribe(&key, [work](bool active) {
                if (active)
                    work();
            });
        return made;
    };
}

} // namespace

// A command whose activation at its push suspends the manager, from its own hook, a listener of its
// active notice or one of its definition's, and then throws or not, stays inactive and suspended
// under the suspended manager, its definition told "inactive" last; the manager's resumption brings
// it back as any suspended top, active and its definition told so.
TEST_F(CommandManagerTest, ACommandWhoseActivationAtItsPushSuspendsTheManagerStaysInactiveUntilItsResumption)
{
    const struct {
        const char* name;
        ActsFrom where;
        bool throws;
    } roads[] = {
        {"TheHook", ActsFrom::TheHook, false},
        {"TheHookThenThrows", ActsFrom::TheHook, true},
        {"TheCommandsNotice", ActsFrom::TheCommandsNotice, false},
        {"TheCommandsNoticeThenThrows", ActsFrom::TheCommandsNotice, true},
        {"TheDefinitionsNotice", ActsFrom::TheDefinitionsNotice, false},
        {"TheDefinitionsNoticeThenThrows", ActsFrom::TheDefinitionsNotice, true},
    };
    onADocumentEach(roads, [&](const auto& road, Kr::Document* opened, const std::string&, const std::string& top) {
        ActsAsActivated* made = nullptr;
        bool acted = false;
        int key = 0;
        std::optional<bool> definitionActive;
        const auto suspends = [&] {
            if (std::exchange(acted, true))
                return;
            manager->suspend();
            if (road.throws)
                throw std::runtime_error("the listener's own failure");
        };
        ProbeDefinition definition(Kr::fromUtf8(top), actingAtActivation(road.where, suspends, made, key));
        definition.activeNotification()->subscribe(&key, [&](bool active, Kv::AssetSession*) {
            definitionActive = active;
            if (active && road.where == ActsFrom::TheDefinitionsNotice)
                suspends();
        });
        const std::string thrown = thrownByRun(top);
        EXPECT_TRUE(acted) << "the road was reached";
        EXPECT_EQ(thrown, road.throws ? "the listener's own failure" : "nothing") << "the throw goes on";
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(manager->activeCommand(), made) << "the command stays on top";
        EXPECT_FALSE(manager->isActive()) << "the manager stays suspended";
        EXPECT_FALSE(made->isActive()) << "a command under a suspended manager is inactive";
        EXPECT_TRUE(made->isSuspended());
        EXPECT_NE(definitionActive, std::optional<bool>(true)) << "the definition's last notice is \"active\"";
        manager->resume();
        EXPECT_TRUE(made->isActive()) << "the resumption brings it back";
        EXPECT_FALSE(made->isSuspended());
        EXPECT_EQ(definitionActive, std::optional<bool>(true)) << "the definition's last notice after it";
        made->activeNotification()->unsubscribe(&key);
        definition.activeNotification()->unsubscribe(&key);
        Kr::DocumentMgr::get().closeDocument(opened);
        runTasks();
    });
}

// A command whose activation at its push suspends the manager and resumes it again, from its own
// hook, a listener of its active notice or one of its definition's, ends active under the active
// manager, activated once for each time it was made inactive: its hook is not run again inside
// itself, and its definition hears "active" first and last, never the same twice running. So too
// where the window switches to another design and back.
TEST_F(CommandManagerTest, ACommandWhoseActivationAtItsPushSuspendsAndResumesTheManagerIsActivatedOnce)
{
    const struct {
        const char* name;
        ActsFrom where;
        bool throws;
        /// Whether the window switches to another design and back, rather than the manager being
        /// suspended and resumed.
        bool switches = false;
    } roads[] = {
        {"TheHook", ActsFrom::TheHook, false},
        {"TheHookThenThrows", ActsFrom::TheHook, true},
        {"TheHookSwitchingDesigns", ActsFrom::TheHook, false, true},
        {"TheCommandsNotice", ActsFrom::TheCommandsNotice, false},
        {"TheCommandsNoticeThenThrows", ActsFrom::TheCommandsNotice, true},
        {"TheCommandsNoticeSwitchingDesigns", ActsFrom::TheCommandsNotice, false, true},
        {"TheDefinitionsNotice", ActsFrom::TheDefinitionsNotice, false},
    };
    Kr::Document* other = open(L"Other");
    onADocumentEach(roads, [&](const auto& road, Kr::Document* opened, const std::string&, const std::string& top) {
        ActsAsActivated* made = nullptr;
        bool acted = false;
        int key = 0;
        std::vector<std::string> told;
        const auto suspendsAndResumes = [&] {
            if (std::exchange(acted, true))
                return;
            if (road.switches) {
                activate(other);
                activate(opened);
            } else {
                manager->suspend();
                manager->resume();
            }
            if (road.throws)
                throw std::runtime_error("the listener's own failure");
        };
        ProbeDefinition definition(Kr::fromUtf8(top), actingAtActivation(road.where, suspendsAndResumes, made, key));
        definition.activeNotification()->subscribe(&key, [&](bool active, Kv::AssetSession*) {
            told.push_back(active ? "active" : "inactive");
            if (active && road.where == ActsFrom::TheDefinitionsNotice)
                suspendsAndResumes();
        });
        const std::string thrown = thrownByRun(top);
        EXPECT_TRUE(acted) << "the road was reached";
        EXPECT_EQ(thrown, road.throws ? "the listener's own failure" : "nothing") << "the throw goes on";
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(manager->activeCommand(), made) << "the command stays on top";
        EXPECT_TRUE(manager->isActive());
        EXPECT_TRUE(made->isActive());
        EXPECT_FALSE(made->isSuspended());
        std::vector<std::string> hooks;
        for (const std::string& line : journalOf(top + "."))
            if (line == "onActivate" || line == "onDeactivate")
                hooks.push_back(line);
        ASSERT_FALSE(hooks.empty());
        EXPECT_EQ(hooks.back(), "onActivate");
        for (std::size_t i = 0; i < hooks.size(); ++i)
            EXPECT_EQ(hooks[i], i % 2 ? "onDeactivate" : "onActivate") << "hook " << i << " of " << hooks.size();
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.front(), "active") << "the definition's first notice";
        EXPECT_EQ(told.back(), "active") << "the definition's last notice";
        for (std::size_t i = 1; i < told.size(); ++i)
            EXPECT_NE(told[i], told[i - 1]) << "the definition's notice " << i << " of " << told.size();
        made->activeNotification()->unsubscribe(&key);
        definition.activeNotification()->unsubscribe(&key);
        Kr::DocumentMgr::get().closeDocument(opened);
        runTasks();
    });
    Kr::DocumentMgr::get().closeDocument(other);
    runTasks();
}

// A command whose activation at its push suspends the manager, from its own hook or a listener of
// its active notice, and whose suspension then ends it, leaves the stack without it: nothing is told
// "active" after its end, and the manager's resumption has nothing of it to bring back.
TEST_F(CommandManagerTest, ACommandThatItsActivationsSuspensionOfTheManagerEndsLeavesTheStack)
{
    const struct {
        const char* name;
        ActsFrom where;
        Reason reason;
    } roads[] = {
        {"TheHookCancelled", ActsFrom::TheHook, Reason::eCancelled},
        {"TheHookCompleted", ActsFrom::TheHook, Reason::eCompleted},
        {"TheCommandsNoticeCancelled", ActsFrom::TheCommandsNotice, Reason::eCancelled},
    };
    onADocumentEach(roads, [&](const auto& road, Kr::Document* opened, const std::string&, const std::string& top) {
        ActsAsActivated* made = nullptr;
        bool acted = false;
        int key = 0;
        std::vector<std::string> told;
        const auto suspends = [&] {
            if (!std::exchange(acted, true))
                manager->suspend();
        };
        ProbeDefinition definition(
            Kr::fromUtf8(top), actingAtActivation(road.where, suspends, made, key, [&](ActsAsActivated& probe) {
                probe.onPreSuspendWork = [&](ProbeCommand& command) { command.destroy(road.reason); };
            }));
        definition.activeNotification()->subscribe(
            &key, [&](bool active, Kv::AssetSession*) { told.push_back(active ? "active" : "inactive"); });
        run(Kr::fromUtf8(top));
        EXPECT_TRUE(acted) << "the road was reached";
        EXPECT_TRUE(manager->commandStack().empty()) << "the ended command left the stack";
        EXPECT_FALSE(manager->isActive());
        EXPECT_TRUE(told.empty() || told.back() == "inactive") << "the definition's last notice";
        EXPECT_THAT(journalOf(top + "."), testing::Contains("onDestroy"));
        manager->resume();
        EXPECT_TRUE(manager->isActive());
        EXPECT_TRUE(manager->commandStack().empty());
        definition.activeNotification()->unsubscribe(&key);
        Kr::DocumentMgr::get().closeDocument(opened);
        runTasks();
    });
}

namespace {

/// A plain command, run beside the stack or stacked as its type says, that notes its run.
class NotesItsRun final : public Kv::Command {
public:
    NotesItsRun(Kv::CommandDefinition* definition, const Kv::CommandContext* context, ECommandType type)
        : Kv::Command(definition, context)
        , m_type(type)
    {
    }

private:
    ECommandType onCommandType() const override { return m_type; }
    void onExecute(Kr::Status&) override { note(this, "onExecute"); }

    ECommandType m_type;
};

} // namespace

// A plain command that the manager's suspension keeps from beginning, run beside the stack or
// stacked, by a listener of the suspension under way, on a manager suspended already, or suspended by
// a listener of its beginning, ends with its run, never begun, and its caller is told that it did not
// run; the resumption does not run it either.
TEST_F(CommandManagerTest, APlainCommandThatASuspensionKeepsFromBeginningFailsItsRun)
{
    enum class Road { DuringTheSuspension, OnASuspendedManager, SuspendedAsItBegins };
    using Type = Kv::CommandBase::ECommandType;
    const struct {
        const char* name;
        Road road;
        Type type;
    } roads[] = {
        {"DuringTheSuspension", Road::DuringTheSuspension, Kv::CommandBase::eNonStacking},
        {"OnASuspendedManager", Road::OnASuspendedManager, Kv::CommandBase::eNonStacking},
        {"SuspendedAsItBegins", Road::SuspendedAsItBegins, Kv::CommandBase::eNonStacking},
        {"StackedDuringTheSuspension", Road::DuringTheSuspension, Kv::CommandBase::eOrdinary},
        {"StackedOnASuspendedManager", Road::OnASuspendedManager, Kv::CommandBase::eOrdinary},
        {"StackedSuspendedAsItBegins", Road::SuspendedAsItBegins, Kv::CommandBase::eOrdinary},
    };
    onADocumentEach(roads, [&](const auto& road, Kr::Document* opened, const std::string& below, const std::string&) {
        const std::wstring id = Kr::fromUtf8(std::string(road.name) + "Beside");
        ProbeDefinition beside(id, [&road](Kv::CommandDefinition* definition, Kv::CommandContext* context) {
            return new NotesItsRun(definition, context, road.type);
        });
        ProbeCommand* const* lower = defineProbe(Kr::fromUtf8(below));
        run(Kr::fromUtf8(below));
        std::optional<Kr::Status> status;
        RunsAtEachChange listener(false, [&] {
            if (!status)
                status = run(id);
        });
        int key = 0;
        manager->commandBeginningNotification()->subscribe(&key, [&](Kv::CommandBase* command) {
            if (road.road == Road::SuspendedAsItBegins && command->commandDefinition() == &beside)
                manager->suspend();
        });
        if (road.road == Road::DuringTheSuspension) {
            listener.armed = true;
            manager->suspend();
            listener.armed = false;
        } else {
            if (road.road == Road::OnASuspendedManager)
                manager->suspend();
            status = run(id);
        }
        manager->commandBeginningNotification()->unsubscribe(&key);
        ASSERT_TRUE(status) << "the road was reached";
        EXPECT_FALSE(status->isOk()) << "the caller is told its command did not run";
        EXPECT_THAT(Kr::toUtf8(status->toString()), testing::HasSubstr("suspended"));
        EXPECT_FALSE(manager->isActive());
        EXPECT_TRUE((*lower)->isSuspended());
        manager->resume();
        EXPECT_THAT(journalOf(Kr::toUtf8(id) + "."), testing::Not(testing::Contains("onExecute")))
            << "never begun, by the run or the resumption";
        EXPECT_EQ(manager->activeCommand(), *lower);
        Kr::DocumentMgr::get().closeDocument(opened);
        runTasks();
    });
}

// A stacked command whose begin throws before it has begun, pushed on an active manager or held on
// top unbegun (stacked while the manager's suspension is under way, or on a manager suspended
// already) and begun by the resumption, goes, as a plain command whose begin throws does: the
// command below is brought back as a pop brings it, active over an active manager, and the throw
// goes on once.
TEST_F(CommandManagerTest, AStackedCommandWhoseBeginThrowsGoesAndTheOldTopComesBack)
{
    enum class Road { PushedOnAnActiveManager, HeldDuringTheSuspension, HeldOnASuspendedManager };
    const struct {
        const char* name;
        Road road;
    } roads[] = {
        {"PushedOnAnActiveManager", Road::PushedOnAnActiveManager},
        {"HeldDuringTheSuspension", Road::HeldDuringTheSuspension},
        {"HeldOnASuspendedManager", Road::HeldOnASuspendedManager},
    };
    onADocumentEach(
        roads, [&](const auto& road, Kr::Document* opened, const std::string& below, const std::string& top) {
            ProbeCommand* const* lower = defineProbe(Kr::fromUtf8(below));
            ProbeCommand* const* upper = defineProbe(Kr::fromUtf8(top), [](ProbeCommand& command) {
                command.onBeginWork = [](ProbeCommand&) { throw std::runtime_error("the begin's failure"); };
            });
            run(Kr::fromUtf8(below));
            std::string thrown;
            switch (road.road) {
            case Road::PushedOnAnActiveManager: thrown = thrownByRun(top); break;
            case Road::HeldDuringTheSuspension: {
                bool stacked = false;
                RunsAtEachChange listener(false, [&] {
                    if (!std::exchange(stacked, true))
                        run(Kr::fromUtf8(top));
                });
                listener.armed = true;
                manager->suspend();
                listener.armed = false;
                ASSERT_TRUE(stacked) << "the road was reached";
                ASSERT_EQ(manager->activeCommand(), *upper) << "held on top";
                thrown = thrownBy([&] { manager->resume(); });
                break;
            }
            case Road::HeldOnASuspendedManager:
                manager->suspend();
                run(Kr::fromUtf8(top));
                ASSERT_EQ(manager->activeCommand(), *upper) << "held on top";
                thrown = thrownBy([&] { manager->resume(); });
                break;
            }
            EXPECT_EQ(thrown, "the begin's failure") << "the begin's throw goes on";
            EXPECT_TRUE(manager->isActive());
            EXPECT_THAT(journalOf(top + "."), testing::Contains("onDestroy")) << "the command whose begin threw goes";
            EXPECT_EQ(manager->commandStack().size(), 1u);
            EXPECT_EQ(manager->activeCommand(), *lower);
            EXPECT_FALSE((*lower)->isSuspended()) << "the old top is brought back";
            EXPECT_TRUE((*lower)->isActive());
            Kr::DocumentMgr::get().closeDocument(opened);
            runTasks();
        });
}

namespace {

/// Runs the work given once, as the first command made once it is set is announced made.
class ActsAsACommandIsMade final : public Kv::CommandEventSite {
public:
    ActsAsACommandIsMade() { Kv::CommandEventSource::get().subscribe(this, true); }
    ~ActsAsACommandIsMade() override { Kv::CommandEventSource::get().unsubscribe(this); }
    ActsAsACommandIsMade(const ActsAsACommandIsMade&) = delete;
    ActsAsACommandIsMade& operator=(const ActsAsACommandIsMade&) = delete;

    std::function<void()> work;

private:
    void commandCreated(Kv::CommandCreatedEvent*) override
    {
        if (const auto acts = std::exchange(work, nullptr))
            acts();
    }
};

} // namespace

// A stacked command whose definition is deleted once the command was made stands on its own, as one
// whose definition is deleted under it as it runs does: its push begins it, and so does the
// resumption that begins one held on top unbegun whose definition was deleted while it waited. Each
// is begun once and made active over the command below, and ends as any command.
TEST_F(CommandManagerTest, AStackedCommandWhoseDefinitionIsDeletedOnceItWasMadeIsBegunAsItsPushOrResumptionComes)
{
    const struct {
        const char* name;
        bool held;
    } roads[] = {{"DeletedAsItIsMade", false}, {"DeletedWhileItIsHeld", true}};
    onADocumentEach(roads,
                    [&](const auto& road, Kr::Document* opened, const std::string& below, const std::string& top) {
                        journal().clear();
                        ProbeCommand* made = nullptr;
                        auto definition = std::make_unique<ProbeDefinition>(
                            Kr::fromUtf8(top), [&](Kv::CommandDefinition* owner, Kv::CommandContext* context) {
                                return made = new ProbeCommand(owner, context, true);
                            });
                        ProbeCommand* const* lower = defineProbe(Kr::fromUtf8(below));
                        run(Kr::fromUtf8(below));
                        ActsAsACommandIsMade deletes;
                        Kr::Status status;
                        if (road.held) {
                            manager->suspend();
                            status = run(Kr::fromUtf8(top));
                            ASSERT_EQ(manager->activeCommand(), made) << "held on top";
                            EXPECT_FALSE(made->isBegun());
                            definition.reset();
                            manager->resume();
                        } else {
                            deletes.work = [&] { definition.reset(); };
                            status = run(Kr::fromUtf8(top));
                        }
                        EXPECT_EQ(definition, nullptr) << "the road was reached";
                        EXPECT_TRUE(status.isOk());
                        ASSERT_EQ(manager->activeCommand(), made);
                        EXPECT_EQ(made->commandDefinition(), nullptr);
                        EXPECT_TRUE(made->isBegun());
                        EXPECT_TRUE(made->isActive());
                        EXPECT_TRUE((*lower)->isSuspended());
                        const std::vector<std::string> lines = journalOf("?.");
                        EXPECT_EQ(std::count(lines.begin(), lines.end(), "onBegin"), 1);
                        made->destroy(Reason::eCancelled);
                        EXPECT_EQ(manager->activeCommand(), *lower);
                        EXPECT_TRUE((*lower)->isActive());
                        Kr::DocumentMgr::get().closeDocument(opened);
                        runTasks();
                    });
}

// A command held on top unbegun whose document closes while it waits, stacked while the manager's
// suspension was under way or on a manager suspended already, goes with its manager, never begun: as
// a command that never began, it hears no end, and the command below ends as the session would end it.
TEST_F(CommandManagerTest, AHeldCommandWhoseDocumentClosesAsItWaitsGoesUnbegunAndHearsNoEnd)
{
    const struct {
        const char* name;
        bool duringTheSuspension;
    } roads[] = {{"StackedDuringTheSuspension", true}, {"StackedOnASuspendedManager", false}};
    onADocumentEach(roads,
                    [&](const auto& road, Kr::Document* opened, const std::string& below, const std::string& top) {
                        defineProbe(Kr::fromUtf8(below));
                        ProbeCommand* const* upper = defineProbe(Kr::fromUtf8(top));
                        run(Kr::fromUtf8(below));
                        bool stacked = false;
                        RunsAtEachChange listener(false, [&] {
                            if (!std::exchange(stacked, true))
                                run(Kr::fromUtf8(top));
                        });
                        listener.armed = road.duringTheSuspension;
                        manager->suspend();
                        listener.armed = false;
                        if (!road.duringTheSuspension)
                            run(Kr::fromUtf8(top));
                        ASSERT_EQ(manager->activeCommand(), *upper) << "held on top";
                        const Kv::Lifetime* upperLife = *upper;
                        Kr::DocumentMgr::get().closeDocument(opened);
                        runTasks();
                        EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(upperLife));
                        const std::vector<std::string> lines = journalOf(top + ".");
                        EXPECT_THAT(lines, testing::Contains("onDestroy"));
                        EXPECT_THAT(lines, testing::Not(testing::Contains("onBegin")));
                        EXPECT_THAT(lines, testing::Not(testing::Contains(testing::StartsWith("end event"))));
                        EXPECT_THAT(journalOf(below + "."), testing::Contains("onEnd 3"));
                    });
}

namespace {

/// Throws out of the first begin notice of a command it hears, once it has done what it is given
/// to that command.
class ThrowsAtTheFirstBegin final : public Kv::CommandEventSite {
public:
    explicit ThrowsAtTheFirstBegin(std::function<void(Kv::CommandBase&)> first = {})
        : m_first(std::move(first))
    {
        Kv::CommandEventSource::get().subscribe(this, true);
    }
    ~ThrowsAtTheFirstBegin() override { Kv::CommandEventSource::get().unsubscribe(this); }
    ThrowsAtTheFirstBegin(const ThrowsAtTheFirstBegin&) = delete;
    ThrowsAtTheFirstBegin& operator=(const ThrowsAtTheFirstBegin&) = delete;

private:
    void commandBegin(Kv::CommandBeginEvent* event) override
    {
        if (std::exchange(m_threw, true))
            return;
        if (m_first)
            m_first(*event->command());
        throw std::runtime_error("the listener's own failure");
    }

    std::function<void(Kv::CommandBase&)> m_first;
    bool m_threw = false;
};

} // namespace

// A listener of a stacked command's begin notice that throws, as the command is pushed on an active
// manager or as the resumption begins it where it was held, leaves the command begun on top and made
// active all the same over the suspended command below, and the throw goes on once.
TEST_F(CommandManagerTest, AStackedCommandWhoseBeginsListenerThrowsIsMadeActiveAllTheSame)
{
    const struct {
        const char* name;
        bool held;
    } roads[] = {{"PushedOnAnActiveManager", false}, {"HeldOnASuspendedManager", true}};
    onADocumentEach(roads,
                    [&](const auto& road, Kr::Document* opened, const std::string& below, const std::string& top) {
                        const auto [lower, upper] = runBelowAndHoldTheTopWhere(road.held, below, top);
                        std::string thrown;
                        {
                            const ThrowsAtTheFirstBegin throws;
                            thrown = thrownByTheTopsBegin(road.held, top);
                        }
                        EXPECT_EQ(thrown, "the listener's own failure");
                        ASSERT_EQ(manager->activeCommand(), *upper);
                        EXPECT_TRUE((*upper)->isBegun());
                        EXPECT_TRUE((*upper)->isActive()) << "made active all the same";
                        EXPECT_TRUE((*lower)->isSuspended());
                        EXPECT_FALSE((*lower)->isActive());
                        Kr::DocumentMgr::get().closeDocument(opened);
                        runTasks();
                    });
}

// A listener of a stacked command's begin notice that suspends the manager before it throws, as the
// command is pushed on an active manager, leaves the command begun on top and suspended with the
// manager, as a listener that suspends it without a throw does, and the resumption makes it active;
// at the resumption, the throw drops the suspension it asked for, as any throw out of a resumption
// drops what was asked meanwhile, and the command is active. One that ends the command before it
// throws has the command below brought back, as a pop brings it, on both roads.
TEST_F(CommandManagerTest, AStackedCommandWhoseBeginsListenerSuspendsTheManagerOrEndsItAndThrows)
{
    enum class Act { Suspend, End };
    const struct {
        const char* name;
        bool held;
        Act act;
    } roads[] = {
        {"SuspendedOnAnActiveManager", false, Act::Suspend},
        {"SuspendedAtTheResumption", true, Act::Suspend},
        {"EndedOnAnActiveManager", false, Act::End},
        {"EndedAtTheResumption", true, Act::End},
    };
    onADocumentEach(roads,
                    [&](const auto& road, Kr::Document* opened, const std::string& below, const std::string& top) {
                        const auto [lower, upper] = runBelowAndHoldTheTopWhere(road.held, below, top);
                        std::string thrown;
                        {
                            const ThrowsAtTheFirstBegin throws([&](Kv::CommandBase& command) {
                                if (road.act == Act::Suspend)
                                    manager->suspend();
                                else
                                    command.destroy(Kv::CommandBase::eCancelled);
                            });
                            thrown = thrownByTheTopsBegin(road.held, top);
                        }
                        EXPECT_EQ(thrown, "the listener's own failure");
                        if (road.act == Act::End) {
                            EXPECT_THAT(journalOf(top + "."), testing::Contains("onDestroy"));
                            EXPECT_EQ(manager->commandStack().size(), 1u);
                            ASSERT_EQ(manager->activeCommand(), *lower);
                            EXPECT_TRUE(manager->isActive());
                            EXPECT_FALSE((*lower)->isSuspended()) << "the old top is brought back";
                            EXPECT_TRUE((*lower)->isActive());
                        } else if (road.held) {
                            ASSERT_EQ(manager->activeCommand(), *upper);
                            EXPECT_TRUE(manager->isActive()) << "the throw drops the suspension asked";
                            EXPECT_TRUE((*upper)->isBegun());
                            EXPECT_TRUE((*upper)->isActive());
                            EXPECT_TRUE((*lower)->isSuspended());
                        } else {
                            ASSERT_EQ(manager->activeCommand(), *upper);
                            EXPECT_FALSE(manager->isActive());
                            EXPECT_TRUE((*upper)->isBegun());
                            EXPECT_TRUE((*upper)->isSuspended()) << "suspended with the manager";
                            EXPECT_FALSE((*upper)->isActive());
                            manager->resume();
                            ASSERT_EQ(manager->activeCommand(), *upper);
                            EXPECT_FALSE((*upper)->isSuspended());
                            EXPECT_TRUE((*upper)->isActive()) << "the resumption makes it active";
                            EXPECT_TRUE((*lower)->isSuspended());
                            EXPECT_FALSE((*lower)->isActive());
                        }
                        Kr::DocumentMgr::get().closeDocument(opened);
                        runTasks();
                    });
}

// The command below a stacked command whose own begin throws comes back as a pop brings it, and what
// a listener of that return does holds: a throw of its own leaves the begin's to go on first, another
// command it stacks is on top and active, and a close of the document ends the lot; pushed on an
// active manager and held for the resumption alike.
TEST_F(CommandManagerTest, WhatTheOldTopDoesAsItComesBackUnderACommandWhoseBeginThrewHolds)
{
    enum class Act { Throw, Stack, Close };
    const struct {
        const char* name;
        bool held;
        Act act;
    } roads[] = {
        {"ThrowsOnAnActiveManager", false, Act::Throw}, {"ThrowsAtTheResumption", true, Act::Throw},
        {"StacksOnAnActiveManager", false, Act::Stack}, {"StacksAtTheResumption", true, Act::Stack},
        {"ClosesOnAnActiveManager", false, Act::Close}, {"ClosesAtTheResumption", true, Act::Close},
    };
    onADocumentEach(
        roads, [&](const auto& road, Kr::Document* opened, const std::string& below, const std::string& top) {
            ProbeCommand* const* lower = defineProbe(Kr::fromUtf8(below));
            defineProbe(Kr::fromUtf8(top), [](ProbeCommand& command) {
                command.onBeginWork = [](ProbeCommand&) { throw std::runtime_error("the begin's failure"); };
            });
            ProbeCommand* const* third = defineProbe(Kr::fromUtf8(top + "Third"));
            run(Kr::fromUtf8(below));
            if (road.held) {
                manager->suspend();
                run(Kr::fromUtf8(top));
            }
            bool acted = false;
            (*lower)->onResumeWork = [&](ProbeCommand&) {
                if (std::exchange(acted, true))
                    return;
                switch (road.act) {
                case Act::Throw: throw std::runtime_error("the return's failure");
                case Act::Stack: run(Kr::fromUtf8(top + "Third")); break;
                case Act::Close: Kr::DocumentMgr::get().closeDocument(opened); break;
                }
            };
            const std::string thrown = thrownByTheTopsBegin(road.held, top);
            EXPECT_EQ(thrown, "the begin's failure") << "the begin's throw goes on first";
            ASSERT_TRUE(acted) << "the old top came back";
            EXPECT_THAT(journalOf(top + "."), testing::Contains("onDestroy"));
            if (road.act == Act::Close) {
                EXPECT_FALSE(Kr::DocumentMgr::get().isValid(opened));
                runTasks();
                return;
            }
            (*lower)->onResumeWork = {};
            EXPECT_TRUE(manager->isActive());
            if (road.act == Act::Stack) {
                ASSERT_EQ(manager->activeCommand(), *third);
                EXPECT_TRUE((*third)->isActive());
                EXPECT_TRUE((*lower)->isSuspended());
                EXPECT_FALSE((*lower)->isActive());
            } else {
                ASSERT_EQ(manager->activeCommand(), *lower);
                EXPECT_FALSE((*lower)->isSuspended()) << "brought back all the same";
                EXPECT_TRUE((*lower)->isActive());
            }
            Kr::DocumentMgr::get().closeDocument(opened);
            runTasks();
        });
}

// The command below a stacked command whose own begin throws comes back as a pop brings it, and a
// suspension that a listener of that return asks for holds, on the push's road and at the
// resumption that begins the command held on top alike: the manager ends suspended, the old top
// suspended with it, the begin's throw goes on once, and the next resumption brings the old top back
// active. A plain resumption whose top's listener suspends the manager again ends the same.
TEST_F(CommandManagerTest, ASuspensionAskedAsTheOldTopComesBackUnderACommandWhoseBeginThrewHolds)
{
    enum class Road { PushedOnAnActiveManager, HeldForTheResumption, PlainResumption };
    const struct {
        const char* name;
        Road road;
    } roads[] = {
        {"PushedOnAnActiveManager", Road::PushedOnAnActiveManager},
        {"HeldForTheResumption", Road::HeldForTheResumption},
        {"PlainResumption", Road::PlainResumption},
    };
    onADocumentEach(
        roads, [&](const auto& road, Kr::Document* opened, const std::string& below, const std::string& top) {
            ProbeCommand* const* lower = defineProbe(Kr::fromUtf8(below));
            defineProbe(Kr::fromUtf8(top), [](ProbeCommand& command) {
                command.onBeginWork = [](ProbeCommand&) { throw std::runtime_error("the begin's failure"); };
            });
            run(Kr::fromUtf8(below));
            const bool pushed = road.road == Road::PushedOnAnActiveManager;
            if (!pushed)
                manager->suspend();
            if (road.road == Road::HeldForTheResumption)
                run(Kr::fromUtf8(top));
            bool acted = false;
            (*lower)->onResumeWork = [&](ProbeCommand&) {
                if (!std::exchange(acted, true))
                    manager->suspend();
            };
            const std::string thrown = pushed ? thrownByRun(top) : thrownBy([&] { manager->resume(); });
            (*lower)->onResumeWork = {};
            ASSERT_TRUE(acted) << "the old top came back";
            if (road.road == Road::PlainResumption)
                EXPECT_EQ(thrown, "nothing");
            else {
                EXPECT_EQ(thrown, "the begin's failure") << "the begin's throw goes on";
                EXPECT_THAT(journalOf(top + "."), testing::Contains("onDestroy"));
            }
            EXPECT_FALSE(manager->isActive()) << "the suspension asked holds";
            ASSERT_EQ(manager->activeCommand(), *lower);
            EXPECT_EQ(manager->commandStack().size(), 1u);
            EXPECT_TRUE((*lower)->isSuspended()) << "suspended with the manager";
            EXPECT_FALSE((*lower)->isActive());
            manager->resume();
            EXPECT_FALSE((*lower)->isSuspended());
            EXPECT_TRUE((*lower)->isActive()) << "back at the next resumption";
            Kr::DocumentMgr::get().closeDocument(opened);
            runTasks();
        });
}

// A stacked command whose own begin stacks another and then throws goes, and the other stays on top
// over the command below, which its push suspended: begun and active where its own begin passed, or,
// where a listener of its beginning notice threw and that throw came out of the begin above,
// unbegun, left for the resumption to begin, as that throw leaves a command pushed alone.
TEST_F(CommandManagerTest, AStackedCommandWhoseBeginStacksAnotherAndThrowsGoesAndLeavesTheOtherOnTop)
{
    const struct {
        const char* name;
        bool innerNoticeThrows;
    } roads[] = {{"StacksThenThrows", false}, {"StacksOneWhoseNoticeThrows", true}};
    onADocumentEach(
        roads, [&](const auto& road, Kr::Document* opened, const std::string& below, const std::string& top) {
            ProbeCommand* const* lower = defineProbe(Kr::fromUtf8(below));
            const std::string inner = top + "Inner";
            ProbeCommand* const* stacked = defineProbe(Kr::fromUtf8(inner));
            defineProbe(Kr::fromUtf8(top), [this, inner](ProbeCommand& command) {
                command.onBeginWork = [this, inner](ProbeCommand&) {
                    run(Kr::fromUtf8(inner));
                    throw std::runtime_error("the begin's failure");
                };
            });
            run(Kr::fromUtf8(below));
            int key = 0;
            manager->commandBeginningNotification()->subscribe(&key, [&](Kv::CommandBase* command) {
                if (road.innerNoticeThrows && idOf(command) == inner)
                    throw std::runtime_error("the inner notice's failure");
            });
            const std::string thrown = thrownByRun(top);
            manager->commandBeginningNotification()->unsubscribe(&key);
            EXPECT_EQ(thrown, road.innerNoticeThrows ? "the inner notice's failure" : "the begin's failure");
            EXPECT_THAT(journalOf(top + "."), testing::Contains("onDestroy"));
            EXPECT_TRUE(manager->isActive());
            ASSERT_EQ(manager->commandStack(), (std::vector<Kv::CommandBase*>{*lower, *stacked}));
            EXPECT_TRUE((*lower)->isSuspended());
            EXPECT_EQ((*stacked)->isBegun(), !road.innerNoticeThrows);
            EXPECT_EQ((*stacked)->isActive(), !road.innerNoticeThrows);
            if (road.innerNoticeThrows) {
                manager->suspend();
                manager->resume();
                ASSERT_EQ(manager->activeCommand(), *stacked);
                EXPECT_TRUE((*stacked)->isBegun()) << "begun by the resumption";
                EXPECT_TRUE((*stacked)->isActive());
            }
            Kr::DocumentMgr::get().closeDocument(opened);
            runTasks();
        });
}

namespace {

/// A probe run beside the stack, of a stacked probe's size, so that a stacked probe may be made where
/// one went.
class ProbeBesideTheStack final : public ProbeCommand {
public:
    ProbeBesideTheStack(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : ProbeCommand(definition, context, false)
    {
    }
    ECommandType commandType() const override { return eNonStacking; }
};

} // namespace

// A stacked command whose beginning notice's listener throws is left on top for the resumption to
// begin, where it is made at the address of a command beside the stack whose own begin threw before,
// and where that listener runs another such command first: neither begin that threw is taken for its
// own. Only an allocator that hands freed memory straight back puts the stacked one there: the body
// plays in an instance whose allocator does.
KV_TEST_F_IN_AN_INSTANCE_THAT_HANDS_FREED_MEMORY_BACK(
    CommandManagerTest, AStackedCommandWhoseNoticeThrowsIsLeftForTheResumptionWhereverABesideOneWhoseBeginThrewLay)
{
    const void* besideAt = nullptr;
    const ProbeDefinition beside(
        L"ThrowingBeside", [&](Kv::CommandDefinition* definition, Kv::CommandContext* context) {
            auto* made = new ProbeBesideTheStack(definition, context);
            made->onBeginWork = [](ProbeCommand&) { throw std::runtime_error("the beside begin's failure"); };
            besideAt = made;
            return made;
        });
    ProbeCommand* const* lower = defineProbe(L"Lower");
    ProbeCommand* const* upper = defineProbe(L"Refused");
    run(L"Lower");
    for (const bool listenerRunsOneFirst : {false, true}) {
        SCOPED_TRACE(listenerRunsOneFirst ? "the listener runs one whose begin throws first" : "the listener throws");
        EXPECT_EQ(thrownByRun("ThrowingBeside"), "the beside begin's failure");
        runTasks();
        const void* const wentAt = besideAt;
        ASSERT_NE(wentAt, nullptr);
        int key = 0;
        manager->commandBeginningNotification()->subscribe(&key, [&](Kv::CommandBase* command) {
            if (idOf(command) != "Refused")
                return;
            if (listenerRunsOneFirst) {
                EXPECT_EQ(thrownByRun("ThrowingBeside"), "the beside begin's failure");
            }
            throw std::runtime_error("refused");
        });
        ProbeCommand* const newcomer = KvTest::madeWhereOneWent(wentAt, [&] {
            EXPECT_EQ(thrownByRun("Refused"), "refused");
            ProbeCommand* made = *upper;
            if (made != wentAt) {
                made->destroy(Reason::eCancelled);
                runTasks();
            }
            return made;
        });
        manager->commandBeginningNotification()->unsubscribe(&key);
        ASSERT_NE(newcomer, nullptr) << "made where the command beside the stack lay";
        ASSERT_EQ(manager->activeCommand(), newcomer) << "left on top for the resumption";
        EXPECT_FALSE(newcomer->isBegun());
        manager->suspend();
        manager->resume();
        ASSERT_EQ(manager->activeCommand(), newcomer);
        EXPECT_TRUE(newcomer->isBegun()) << "begun by the resumption";
        EXPECT_TRUE(newcomer->isActive());
        EXPECT_TRUE((*lower)->isSuspended());
        newcomer->destroy(Reason::eCancelled);
        runTasks();
        ASSERT_EQ(manager->activeCommand(), *lower);
    }
}

// An activation that finds the manager suspended resumes it, and that resumption begins the command
// held on top. Where that begin throws, the command goes and the one below comes back, and the
// activation is made all the same, as where the begin passed: the manager is activated, and the
// begin's throw goes on once. A window switch comes to it where a listener suspended the manager as
// the switch resumed it, and a listener of that suspension stacked the command, held for the
// resumption: the switch's activation then makes the resumption.
TEST_F(CommandManagerTest, AnActivationWhoseResumptionBeginsAHeldCommandThatThrowsIsMadeAllTheSame)
{
    const struct {
        const char* name;
        bool throws;
        bool byTheSwitch;
    } roads[] = {
        {"HeldBeginPasses", false, false},
        {"HeldBeginThrows", true, false},
        {"HeldBySwitchBeginPasses", false, true},
        {"HeldBySwitchBeginThrows", true, true},
    };
    onADocumentEach(
        roads, [&](const auto& road, Kr::Document* opened, const std::string& below, const std::string& top) {
            ProbeCommand* const* lower = defineProbe(Kr::fromUtf8(below));
            ProbeCommand* const* upper = defineProbe(Kr::fromUtf8(top), [&road](ProbeCommand& command) {
                if (road.throws)
                    command.onBeginWork = [](ProbeCommand&) { throw std::runtime_error("the begin's failure"); };
            });
            run(Kr::fromUtf8(below));
            manager->suspend();
            if (road.byTheSwitch) {
                bool suspended = false;
                bool stacked = false;
                (*lower)->onResumeWork = [&](ProbeCommand&) {
                    if (!std::exchange(suspended, true))
                        manager->suspend();
                };
                (*lower)->onPreSuspendWork = [&](ProbeCommand&) {
                    if (suspended && !std::exchange(stacked, true))
                        run(Kr::fromUtf8(top));
                };
                EXPECT_EQ(thrownBy([&] { manager->resume(); }), "nothing");
                (*lower)->onResumeWork = {};
                (*lower)->onPreSuspendWork = {};
                ASSERT_TRUE(stacked);
                ASSERT_FALSE(manager->isActive()) << "the listener's suspension holds";
            } else
                run(Kr::fromUtf8(top));
            ASSERT_NE(*upper, nullptr);
            ASSERT_EQ(manager->activeCommand(), *upper) << "held on top";
            ASSERT_FALSE((*upper)->isBegun());
            ASSERT_FALSE(manager->isActivated());

            EXPECT_EQ(thrownBy([&] { manager->activate(); }), road.throws ? "the begin's failure" : "nothing");
            EXPECT_TRUE(manager->isActive());
            EXPECT_TRUE(manager->isActivated()) << "the activation was made";
            Kv::CommandBase* const expected = road.throws ? *lower : *upper;
            ASSERT_EQ(manager->activeCommand(), expected);
            EXPECT_TRUE(expected->isActive());
            EXPECT_EQ(manager->commandStack().size(), road.throws ? 1u : 2u);
            Kr::DocumentMgr::get().closeDocument(opened);
            runTasks();
        });
}

// At the resumption that begins the command held on top, a begin that throws before it has begun is
// no listener's: the command goes, the one below comes back, and the resumption goes on with what was
// asked meanwhile; the first such throw goes on once at its end. A second held command whose begin
// throws in the same change goes as the first did, and the first throw goes on. A listener's own throw
// after it drops what was asked meanwhile, and the begin's throw, the first, still goes on. A listener
// of the old top's return that suspends the manager and closes its document leaves nothing to use. A
// suspension that the begin itself asks before it throws holds, as on the push's road.
TEST_F(CommandManagerTest, AHeldCommandWhoseBeginThrowsAtTheResumptionLeavesTheChangeToGoOn)
{
    enum class Then { SecondHeldThrows, ListenerThrows, DocumentCloses, BeginSuspends, PushedBeginSuspends };
    const struct {
        const char* name;
        Then then;
    } roads[] = {
        {"SecondHeldThrows", Then::SecondHeldThrows},       {"ListenerThrows", Then::ListenerThrows},
        {"DocumentCloses", Then::DocumentCloses},           {"BeginSuspends", Then::BeginSuspends},
        {"PushedBeginSuspends", Then::PushedBeginSuspends},
    };
    onADocumentEach(
        roads, [&](const auto& road, Kr::Document* opened, const std::string& below, const std::string& top) {
            const std::string second = top + "Second";
            ProbeCommand* const* lower = defineProbe(Kr::fromUtf8(below));
            defineProbe(Kr::fromUtf8(top), [&](ProbeCommand& command) {
                command.onBeginWork = [&](ProbeCommand&) {
                    if (road.then == Then::BeginSuspends || road.then == Then::PushedBeginSuspends)
                        manager->suspend();
                    throw std::runtime_error("the begin's failure");
                };
            });
            ProbeCommand* const* secondHeld = defineProbe(Kr::fromUtf8(second), [](ProbeCommand& command) {
                command.onBeginWork = [](ProbeCommand&) { throw std::runtime_error("the second begin's failure"); };
            });
            run(Kr::fromUtf8(below));
            const bool pushed = road.then == Then::PushedBeginSuspends;
            if (!pushed) {
                manager->suspend();
                run(Kr::fromUtf8(top));
            }
            int returns = 0;
            bool stacked = false;
            (*lower)->onResumeWork = [&](ProbeCommand&) {
                if (++returns != 1)
                    return;
                if (road.then == Then::SecondHeldThrows || road.then == Then::ListenerThrows
                    || road.then == Then::DocumentCloses)
                    manager->suspend();
                if (road.then == Then::DocumentCloses)
                    Kr::DocumentMgr::get().closeDocument(opened);
            };
            (*lower)->onPreSuspendWork = [&](ProbeCommand&) {
                if (returns != 1 || std::exchange(stacked, true))
                    return;
                if (road.then == Then::SecondHeldThrows) {
                    run(Kr::fromUtf8(second));
                    manager->resume();
                } else if (road.then == Then::ListenerThrows) {
                    manager->resume();
                    throw std::runtime_error("the listener's failure");
                }
            };
            const std::string thrown = pushed ? thrownByRun(top) : thrownBy([&] { manager->resume(); });
            EXPECT_EQ(thrown, "the begin's failure") << "the first throw goes on";
            EXPECT_THAT(journalOf(top + "."), testing::Contains("onDestroy"));
            if (road.then == Then::DocumentCloses) {
                EXPECT_FALSE(Kr::DocumentMgr::get().isValid(opened));
                runTasks();
                return;
            }
            (*lower)->onResumeWork = {};
            (*lower)->onPreSuspendWork = {};
            // On the push's road the old top comes back under the manager that the begin suspended:
            // it is left suspended for the resumption.
            if (!pushed) {
                EXPECT_GE(returns, 1) << "the old top came back";
            }
            if (road.then == Then::SecondHeldThrows) {
                EXPECT_TRUE(stacked);
                EXPECT_THAT(journalOf(second + "."), testing::Contains("onDestroy"));
                EXPECT_NE(manager->activeCommand(), *secondHeld);
            }
            const bool active = road.then == Then::SecondHeldThrows;
            EXPECT_EQ(manager->isActive(), active) << "what was asked holds, or was dropped by the throw";
            ASSERT_EQ(manager->activeCommand(), *lower);
            EXPECT_EQ(manager->commandStack().size(), 1u);
            EXPECT_EQ((*lower)->isActive(), active);
            EXPECT_EQ((*lower)->isSuspended(), !active);
            manager->resume();
            EXPECT_TRUE((*lower)->isActive()) << "back at the next resumption";
            Kr::DocumentMgr::get().closeDocument(opened);
            runTasks();
        });
}

// A push tells its own command's begin that threw from everything else the begin reaches: a command
// that begin stacks, whose own begin throws and goes, leaves the outer one to pass or throw as its own
// begin does; one whose begin ends it, or closes its document, before it throws leaves nothing to use.
TEST_F(CommandManagerTest, APushsOwnBeginTellsItsCommandsThrowFromAllItReaches)
{
    enum class Act {
        EndsItself,
        ClosesTheDocument,
        CatchesAStackedOnesThrowAndPasses,
        CatchesAStackedOnesThrowAndThrows
    };
    const struct {
        const char* name;
        Act act;
    } roads[] = {
        {"EndsItself", Act::EndsItself},
        {"ClosesTheDocument", Act::ClosesTheDocument},
        {"CatchesAStackedOnesThrowAndPasses", Act::CatchesAStackedOnesThrowAndPasses},
        {"CatchesAStackedOnesThrowAndThrows", Act::CatchesAStackedOnesThrowAndThrows},
    };
    onADocumentEach(
        roads, [&](const auto& road, Kr::Document* opened, const std::string& below, const std::string& top) {
            const std::string inner = top + "Inner";
            ProbeCommand* const* lower = defineProbe(Kr::fromUtf8(below));
            defineProbe(Kr::fromUtf8(inner), [](ProbeCommand& command) {
                command.onBeginWork = [](ProbeCommand&) { throw std::runtime_error("the inner begin's failure"); };
            });
            ProbeCommand* const* upper = defineProbe(Kr::fromUtf8(top), [&](ProbeCommand& command) {
                command.onBeginWork = [&](ProbeCommand& self) {
                    switch (road.act) {
                    case Act::EndsItself: self.destroy(Reason::eCancelled); break;
                    case Act::ClosesTheDocument: Kr::DocumentMgr::get().closeDocument(opened); break;
                    case Act::CatchesAStackedOnesThrowAndPasses:
                    case Act::CatchesAStackedOnesThrowAndThrows:
                        EXPECT_EQ(thrownByRun(inner), "the inner begin's failure");
                        if (road.act == Act::CatchesAStackedOnesThrowAndPasses)
                            return;
                        break;
                    }
                    throw std::runtime_error("the begin's failure");
                };
            });
            run(Kr::fromUtf8(below));
            const std::string thrown = thrownByRun(top);
            const bool passes = road.act == Act::CatchesAStackedOnesThrowAndPasses;
            EXPECT_EQ(thrown, passes ? "nothing" : "the begin's failure");
            if (road.act == Act::ClosesTheDocument) {
                EXPECT_FALSE(Kr::DocumentMgr::get().isValid(opened));
                runTasks();
                return;
            }
            if (road.act != Act::EndsItself) {
                EXPECT_THAT(journalOf(inner + "."), testing::Contains("onDestroy"));
            }
            EXPECT_TRUE(manager->isActive());
            Kv::CommandBase* const onTop = passes ? static_cast<Kv::CommandBase*>(*upper) : *lower;
            ASSERT_EQ(manager->activeCommand(), onTop);
            EXPECT_EQ(manager->commandStack().size(), passes ? 2u : 1u);
            EXPECT_TRUE(onTop->isActive());
            EXPECT_EQ((*lower)->isSuspended(), passes);
            if (!passes) {
                EXPECT_THAT(journalOf(top + "."), testing::Contains("onDestroy"));
            }
            Kr::DocumentMgr::get().closeDocument(opened);
            runTasks();
        });
}

// A companion that reads its command, or its session's command manager, as it goes with it finds it
// whole, and one that then destroys it again frees it once: the command as it is destroyed, the
// manager as its document closes.
KV_TEST_F_IN_AN_INSTANCE(CommandManagerTest,
                         ACompanionThatReadsAndDestroysItsCommandOrManagerAsItGoesFindsItWholeAndFreesItOnce)
{
    using GoingWithItsCommand = KvTest::GoingWithItsNotifier<Kv::CommandBase>;
    using GoingWithItsManager = KvTest::GoingWithItsNotifier<Kv::CommandMgr>;
    GoingWithItsCommand::addForThisTest();
    GoingWithItsManager::addForThisTest();
    {
        SCOPED_TRACE("the command's");
        ProbeCommand* const* probe = defineProbe(L"Going");
        ASSERT_TRUE(run(L"Going").isOk());
        ASSERT_NE(*probe, nullptr);
        // Named as its companion names it: the probe's own part has gone by then.
        Kv::CommandBase* going = *probe;
        std::string read;
        bool destroyed = false;
        GoingWithItsCommand::asItGoes = [going, &read, &destroyed] {
            read = idOf(going);
            going->destroy(Reason::eCancelled);
            destroyed = true;
        };
        going->destroy(Reason::eCancelled);
        runTasks();
        EXPECT_TRUE(destroyed) << "the road was reached";
        EXPECT_EQ(read, "Going");
    }
    {
        SCOPED_TRACE("the manager's");
        Kr::Document* other = open(L"Other");
        Kv::AssetSession* itsSession = sessionOf(other);
        ASSERT_NE(itsSession, nullptr);
        Kv::CommandMgr* going = itsSession->commandManager();
        ASSERT_NE(going, nullptr);
        const Kv::AssetSession* read = nullptr; // compared only, once it is freed
        bool destroyed = false;
        GoingWithItsManager::asItGoes = [going, &read, &destroyed] {
            read = going->assetSession();
            Kv::CommandMgr::destroy(going);
            destroyed = true;
        };
        Kr::DocumentMgr::get().closeDocument(other);
        EXPECT_TRUE(destroyed) << "the road was reached";
        EXPECT_EQ(read, itsSession);
    }
}

namespace {

/// A definition that notes each update it is asked to make in a session that went.
class NotesItsUpdates final : public Kv::CommandDefinition {
public:
    explicit NotesItsUpdates(const std::wstring& id)
        : Kv::CommandDefinition(DefinitionFixture::ownedInfo(id), true)
    {
    }
    int inASessionThatWent = 0;
    /// The session whose updates are counted in `inTheWatched`.
    const Kv::AssetSession* watched = nullptr;
    int inTheWatched = 0;

protected:
    Kv::CommandBase* onCreateCommand(Kv::CommandContext*) override { return nullptr; }
    void onUpdateInputControl(Kv::CommandContext* context) override
    {
        if (context && context->assetSession() && context->assetSession()->destroyed())
            ++inASessionThatWent;
        if (watched && context && context->assetSession() == watched)
            ++inTheWatched;
        Kv::CommandDefinition::onUpdateInputControl(context);
    }
};

/// Hands each override-state event to the function given.
struct Overrides final : Kv::CommandEventSite {
    explicit Overrides(std::function<void(const Kv::CommandDefinitionOverrideStateEvent&)> heard)
        : heard(std::move(heard))
    {
        Kv::CommandEventSource::get().subscribe(this, true);
    }
    ~Overrides() override { Kv::CommandEventSource::get().unsubscribe(this); }
    void commandDefinitionOverrideState(Kv::CommandDefinitionOverrideStateEvent* event) override { heard(*event); }
    std::function<void(const Kv::CommandDefinitionOverrideStateEvent&)> heard;
};

} // namespace

// A definition being updated closes the document of the session that the update is made in, by its
// own question, or has a listener of its override-state event or of its enabled notice close it, in
// a pass over some definitions or over all: the definition's notices and events that follow, and the
// definitions that the same pass comes to after it, are told nothing of that session, and read
// nothing freed of it.
TEST_F(CommandManagerTest, AnUpdateWhoseOverrideClosesTheDocumentOfItsSessionReadsNothingFreed)
{
    enum class By { ItsOwnQuestion, TheOverride, ItsEnabledNotice };
    const struct {
        const char* name;
        By by;
        bool full;
    } closes[] = {
        {"the override, in a pass over some definitions", By::TheOverride, false},
        {"the override, in the full pass", By::TheOverride, true},
        {"its own question, in a pass over some definitions", By::ItsOwnQuestion, false},
        {"its enabled notice, in a pass over some definitions", By::ItsEnabledNotice, false},
    };
    for (const auto& [name, by, full] : closes) {
        SCOPED_TRACE(name);
        Kr::Document* closing = open(L"ClosedAsItIsUpdated");
        Kv::AssetSession* closed = activate(closing);
        ASSERT_NE(closed, nullptr);
        // The full pass is made in a session that is in an environment.
        KvTest::Workspace workspace(L"WorkspaceOfTheClosed");
        closed->activateEnvironment(&workspace);
        bool wentYet = false;
        const auto close = [&] {
            Kr::DocumentMgr::get().closeDocument(closing);
            wentYet = true;
        };
        std::optional<ClosesItsDocumentAsItIsAsked> asking;
        std::optional<ProbeDefinition> plain;
        Kv::CommandDefinition* const closer =
            by == By::ItsOwnQuestion
                ? static_cast<Kv::CommandDefinition*>(&asking.emplace(L"ClosesAsItIsUpdated", closing))
                : &plain.emplace(L"ClosesAsItIsUpdated", [](auto*, auto*) { return nullptr; });
        NotesItsUpdates next(L"UpdatedAfterTheCloser");
        int toldAfterTheClose = 0;
        int closingRead = 0;
        // What is told of the session once its document closed, read as a user interface that greys
        // a definition out by its session's state would.
        const auto tellsOf = [&](Kv::AssetSession* in) {
            if (Kr::DocumentMgr::get().isValid(closing) || in != closed)
                return;
            ++toldAfterTheClose;
            closingRead += in->isClosing() ? 1 : 0;
        };
        const Overrides site([&, by = by](const Kv::CommandDefinitionOverrideStateEvent& event) {
            tellsOf(event.context() ? event.context()->assetSession() : nullptr);
            if (by == By::TheOverride && !wentYet && event.commandDef() == closer)
                close();
        });
        const std::vector<Kv::CommandDefinition*> both{closer, &next};
        for (Kv::CommandDefinition* told : both)
            for (const auto& notice : {told->enabledNotification(), told->visibleNotification()})
                notice->subscribe(&toldAfterTheClose, [&](bool, Kv::AssetSession* in) { tellsOf(in); });
        int closerKey = 0;
        if (by == By::ItsEnabledNotice)
            closer->enabledNotification()->subscribe(&closerKey, [&](bool, Kv::AssetSession*) {
                if (!wentYet)
                    close();
            });

        if (full)
            Kv::CommandDefinitionMgr::get()->updateInputControls("test", true);
        else
            Kv::CommandDefinitionMgr::get()->updateInputControlsByIds(
                {L"ClosesAsItIsUpdated", L"UpdatedAfterTheCloser"}, L"test");

        closer->enabledNotification()->unsubscribe(&closerKey);
        for (Kv::CommandDefinition* told : both)
            for (const auto& notice : {told->enabledNotification(), told->visibleNotification()})
                notice->unsubscribe(&toldAfterTheClose);
        EXPECT_FALSE(Kr::DocumentMgr::get().isValid(closing)) << "the definition was not updated";
        EXPECT_EQ(toldAfterTheClose, 0) << "a notice or an event named the session that went";
        EXPECT_EQ(closingRead, 0) << "a notice or an event named a session that closes";
        EXPECT_EQ(next.inASessionThatWent, 0) << "the pass went on in the session that went";
        runTasks();
        activate(document);
    }
}

namespace {

/// How a pass over the definitions comes to run: the full pass that an invalidation queued, one asked
/// while that is queued or with none queued, or a pass over some definitions by their ids, or over one.
enum class Pass { TheQueuedOne, AskedWhileOneIsQueued, AskedWithNoneQueued, ByIds, ByOneId };

/// Runs a pass of that kind: one by ids goes over IDS, one by one id over the first of them.
void runPass(Pass pass, const std::vector<std::wstring>& ids)
{
    Kv::CommandDefinitionMgr& definitions = *Kv::CommandDefinitionMgr::get();
    if (pass == Pass::TheQueuedOne || pass == Pass::AskedWhileOneIsQueued)
        Kv::CommandDefinitionMgr::invalidate("test");
    switch (pass) {
    case Pass::TheQueuedOne: Kr::Application::get()->tasks(false)->executeAll(); break;
    case Pass::AskedWhileOneIsQueued:
    case Pass::AskedWithNoneQueued: definitions.updateInputControls("test", true); break;
    case Pass::ByIds: definitions.updateInputControlsByIds(ids, L"test"); break;
    case Pass::ByOneId: definitions.updateInputControlById(ids.front(), L"test"); break;
    }
}

} // namespace

// A pass over the definitions, full or over some of them by their ids, whose override listener
// closes the document of the session the pass is made in and shows another design: the pass stops
// there, and the definition that closed and those after it are updated in the design shown by one
// full pass queued anew, however the stopped pass came to run, and also where the listener throws
// once it closed. A fresh pass stopped by the close of its own session's document in turn queues one
// more, and the passes end once one runs out, leaving none asked.
TEST_F(CommandManagerTest, APassStoppedByTheCloseOfItsSessionLeavesTheRestToAFreshPass)
{
    KvTest::Workspace shownsWorkspace(L"WorkspaceOfTheShown");
    session->activateEnvironment(&shownsWorkspace);
    const struct {
        const char* name;
        Pass pass;
        /// Whether the fresh pass's session goes too.
        bool twice;
        /// Whether the listener throws once it closed the document.
        bool throws;
    } passes[] = {
        {"the pass that an invalidation queued", Pass::TheQueuedOne, false, false},
        {"a pass asked while one is queued", Pass::AskedWhileOneIsQueued, false, false},
        {"a pass asked with none queued", Pass::AskedWithNoneQueued, false, false},
        {"a pass by ids", Pass::ByIds, false, false},
        {"a pass by one id", Pass::ByOneId, false, false},
        {"the pass that an invalidation queued, and its fresh pass", Pass::TheQueuedOne, true, false},
        {"a pass asked with none queued, and its fresh pass", Pass::AskedWithNoneQueued, true, false},
        {"a pass by ids, and its fresh pass", Pass::ByIds, true, false},
        {"the pass that an invalidation queued, whose listener throws", Pass::TheQueuedOne, false, true},
        {"a pass asked with none queued, whose listener throws", Pass::AskedWithNoneQueued, false, true},
        {"a pass by ids, whose listener throws", Pass::ByIds, false, true},
    };
    for (const auto& [name, pass, twice, throws] : passes) {
        SCOPED_TRACE(name);
        KvTest::Workspace workspace(L"WorkspaceOfTheClosed");
        Kr::Document* closing = openSettled(L"ClosedAsItIsUpdatedThenAnotherShown", workspace, nullptr);
        // Shown by the first close, where the fresh pass's session goes too.
        Kr::Document* closingNext = twice ? open(L"ClosedAsItsFreshPassRuns") : nullptr;
        std::optional<KvTest::Workspace> nextsWorkspace;
        if (twice)
            sessionOf(closingNext)->activateEnvironment(&nextsWorkspace.emplace(L"WorkspaceOfTheNextClosed"));
        NotesItsUpdates closer(L"ClosesAndShowsAnother");
        NotesItsUpdates next(L"UpdatedAfterTheCloser");
        bool wentYet = false;
        const Overrides site([&, throws = throws](const Kv::CommandDefinitionOverrideStateEvent& event) {
            if (wentYet || event.commandDef() != &closer)
                return;
            Kr::DocumentMgr::get().closeDocument(std::exchange(closing, std::exchange(closingNext, nullptr)));
            wentYet = !closing;
            activate(wentYet ? document : closing);
            if (wentYet)
                closer.watched = next.watched = session;
            if (throws)
                throw std::runtime_error("a listener's own failure");
        });

        EXPECT_EQ(thrownBy([&, pass = pass] {
                      runPass(pass, {L"ClosesAndShowsAnother", L"UpdatedAfterTheCloser"});
                  }),
                  throws ? "a listener's own failure" : "nothing");
        ASSERT_TRUE(twice || wentYet) << "the pass did not reach the definition that closes";
        runTasks();
        ASSERT_TRUE(wentYet) << "the fresh pass did not reach the definition that closes";
        EXPECT_EQ(next.inASessionThatWent, 0) << "a pass went on in the session that went";

        EXPECT_EQ(next.inTheWatched, 1) << "the definitions after the stop keep the states of the closed design";
        EXPECT_EQ(closer.inTheWatched, 1) << "the definition that closed keeps the states of the closed design";
        Kv::CommandDefinitionMgr::get()->updateInputControls("later", true);
        EXPECT_TRUE(Kr::Application::get()->tasks(false)->empty()) << "a pass nobody asked for queued a fresh one";
        runTasks();
    }
}

// A pass, full or by ids, asked by an override listener of another once it showed a second design,
// is stopped by the close of that design's document, after which the first design is shown again.
// The definitions that the nested pass updated in the design that went are updated again in the
// design shown, by the fresh pass that the nested one asked for and the outermost pass queues as it
// ends: whether the outer pass was the one an invalidation queued, one asked while that was queued,
// one asked with nothing queued or one by ids; whether it runs out or a listener's throw ends it
// later, after that listener closed the outer pass's own design or not; and also once a listener's
// throw ended an earlier pass. None is left asked: a later pass that nobody asked for queues none.
TEST_F(CommandManagerTest, APassStoppedByTheCloseOfItsSessionInsideAnotherLeavesTheRestToAFreshPass)
{
    KvTest::Workspace shownsWorkspace(L"WorkspaceOfTheShown");
    session->activateEnvironment(&shownsWorkspace);
    enum class Ends { RunningOut, ByAThrow, ByAThrowOnceItsDesignClosed };
    const struct {
        const char* name;
        Pass outer;
        Pass nested;
        Ends ends;
        bool afterAThrow;
    } passes[] = {
        {"inside the pass that an invalidation queued", Pass::TheQueuedOne, Pass::AskedWithNoneQueued, Ends::RunningOut,
         false},
        {"inside a pass asked while one is queued", Pass::AskedWhileOneIsQueued, Pass::AskedWithNoneQueued,
         Ends::RunningOut, false},
        {"inside a pass asked with none queued", Pass::AskedWithNoneQueued, Pass::AskedWithNoneQueued, Ends::RunningOut,
         false},
        {"inside a pass asked with none queued, once a throw ended a pass", Pass::AskedWithNoneQueued,
         Pass::AskedWithNoneQueued, Ends::RunningOut, true},
        {"by ids, inside the pass that an invalidation queued", Pass::TheQueuedOne, Pass::ByIds, Ends::RunningOut,
         false},
        {"by ids, inside a pass by ids", Pass::ByIds, Pass::ByIds, Ends::RunningOut, false},
        {"inside the pass that an invalidation queued, which a throw ends", Pass::TheQueuedOne,
         Pass::AskedWithNoneQueued, Ends::ByAThrow, false},
        {"inside a pass asked with none queued, which a throw ends", Pass::AskedWithNoneQueued,
         Pass::AskedWithNoneQueued, Ends::ByAThrow, false},
        {"inside a pass asked with none queued, which a throw ends once its own design closed",
         Pass::AskedWithNoneQueued, Pass::AskedWithNoneQueued, Ends::ByAThrowOnceItsDesignClosed, false},
        {"by ids, inside a pass by ids, which a throw ends once its own design closed", Pass::ByIds, Pass::ByIds,
         Ends::ByAThrowOnceItsDesignClosed, false},
    };
    for (const auto& [name, outer, nested, ends, afterAThrow] : passes) {
        SCOPED_TRACE(name);
        if (afterAThrow) {
            // What a listener throws ends the pass, and passes on to whoever asked for it.
            const Overrides thrower([](const auto&) { throw std::runtime_error("a listener's own failure"); });
            EXPECT_THROW(Kv::CommandDefinitionMgr::get()->updateInputControls("test", true), std::runtime_error);
        }
        // The outer pass is made in the fixture's design, or in one of its own that its end closes.
        std::optional<KvTest::Workspace> outersWorkspace;
        Kr::Document* const outers = ends == Ends::ByAThrowOnceItsDesignClosed
                                       ? openSettled(L"ShownByTheOuterPassClosedAsItThrows",
                                                     outersWorkspace.emplace(L"WorkspaceOfTheOuter"), nullptr)
                                       : document;
        KvTest::Workspace workspace(L"WorkspaceOfTheClosed");
        Kr::Document* closing = openSettled(L"ShownByTheOuterPassClosedInTheNested", workspace, outers);
        // In the order registered: the nested pass updates the first before the close stops it.
        NotesItsUpdates before(L"UpdatedBeforeTheSwitcher");
        ProbeDefinition switcher(L"ShowsAnotherAndAsksAPass", [](auto*, auto*) { return nullptr; });
        ProbeDefinition closer(L"ClosesAndShowsTheFirst", [](auto*, auto*) { return nullptr; });
        ProbeDefinition thrower(L"ThrowsOnceTheNestedStopped", [](auto*, auto*) { return nullptr; });
        const std::vector<std::wstring> ids{L"UpdatedBeforeTheSwitcher", L"ShowsAnotherAndAsksAPass",
                                            L"ClosesAndShowsTheFirst", L"ThrowsOnceTheNestedStopped"};
        bool nestedAsked = false;
        bool went = false;
        bool threw = false;
        const Overrides site([&, nested = nested, ends = ends](const Kv::CommandDefinitionOverrideStateEvent& event) {
            if (event.commandDef() == &switcher && !std::exchange(nestedAsked, true)) {
                activate(closing);
                runPass(nested, ids);
            } else if (event.commandDef() == &closer && nestedAsked && !std::exchange(went, true)) {
                Kr::DocumentMgr::get().closeDocument(closing);
                activate(outers);
            } else if (event.commandDef() == &thrower && went && ends != Ends::RunningOut
                       && !std::exchange(threw, true)) {
                if (ends == Ends::ByAThrowOnceItsDesignClosed) {
                    Kr::DocumentMgr::get().closeDocument(outers);
                    activate(document);
                }
                throw std::runtime_error("a listener's own failure");
            }
        });

        EXPECT_EQ(thrownBy([&, outer = outer] { runPass(outer, ids); }),
                  ends == Ends::RunningOut ? "nothing" : "a listener's own failure");
        ASSERT_TRUE(went) << "the nested pass did not reach the definition that closes";
        ASSERT_EQ(threw, ends != Ends::RunningOut) << "the outer pass did not reach the definition that throws";
        before.watched = session;
        runTasks();

        EXPECT_EQ(before.inASessionThatWent, 0) << "a pass went on in the session that went";
        EXPECT_EQ(before.inTheWatched, 1) << "a definition the nested pass updated keeps the closed design's states";
        Kv::CommandDefinitionMgr::get()->updateInputControls("later", true);
        EXPECT_TRUE(Kr::Application::get()->tasks(false)->empty()) << "a pass nobody asked for queued a fresh one";
        runTasks();
    }
}
