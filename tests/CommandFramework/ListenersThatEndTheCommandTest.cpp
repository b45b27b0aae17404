// Whoever a command or its manager tells something (a command event, the command's own
// notifications, the manager's beginning, idle and finished notifications) may cancel the command
// it is told about, close the command's document or start another command, at once or through a
// task. Whatever the command and the manager were doing with it stops there: nothing freed is
// used, a command ends and is destroyed once, a destroyed command begins, activates, suspends and
// resumes no more, and the manager tells each of its changes once: a pop is finished once, the
// idle state changes back and forth, and a command is post-activated once per activation. The
// stack is left as a stack: only its top is active, the commands below it are suspended, and none
// names a command that went as the cause of its suspension.

#include "CommandFixture.h"
#include "DefinitionDeletedAsMade.h"

#include "CommandFramework/Commands/CommandTasks.h"
#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "CommandFramework/Definitions/CommandGroupMode.h"
#include "ProblemReport/ProblemReport.h"
#include "Sessions/Environments/EnvironmentEvents.h"
#include "Sessions/Environments/EnvironmentState.h"
#include "Support/CompanionCreatorForATest.h"
#include "Support/ModeThatActs.h"
#include "Support/Workspace.h"

#include "Foundation/AppLog.h"
#include "Foundation/Text/Transcript.h"
#include "Model/Documents/DocumentManagement.h"
#include "Model/Paths/ObjectPath.h"
#include "Model/Selections/Selection.h"
#include "Model/Selections/SelectionSet.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace CommandFixture;

namespace {

/// Where the listener acts. A plain command runs over the select command: it is created, pushed
/// (the stack stops being idle, the select command is suspended), begun, activated, then popped
/// at once (deactivated, ended, told finished, post-ended, destroyed; the stack is idle again and
/// the select command resumes). The last two roads are those of a stacked command that is
/// cancelled while it runs.
enum class Road {
    Created,
    Beginning,
    IdleAtPush,
    Suspended,
    SuspendedFor,
    PreBegin,
    Begin,
    Activated,
    PostActivated,
    Deactivated,
    End,
    Unbegun,
    Finished,
    PostEnd,
    FinishedAfterPop,
    IdleAtPop,
    Resumed,
    EndOfCancelled,
    FinishedOfCancelled
};
/// What it does there, to the command it is told about (or else to the command on top; on
/// `SuspendedFor`, to the command that the suspension makes room for).
enum class Act { Cancel, CancelLater, CloseDocument, StartAnother };

const char* nameOf(Road road)
{
    constexpr const char* names[] = {"Created",
                                     "Beginning",
                                     "IdleAtPush",
                                     "Suspended",
                                     "SuspendedFor",
                                     "PreBegin",
                                     "Begin",
                                     "Activated",
                                     "PostActivated",
                                     "Deactivated",
                                     "End",
                                     "Unbegun",
                                     "Finished",
                                     "PostEnd",
                                     "FinishedAfterPop",
                                     "IdleAtPop",
                                     "Resumed",
                                     "EndOfCancelled",
                                     "FinishedOfCancelled"};
    return names[static_cast<int>(road)];
}

const char* nameOf(Act act)
{
    constexpr const char* names[] = {"Cancel", "CancelLater", "CloseDocument", "StartAnother"};
    return names[static_cast<int>(act)];
}

bool cancelsARunningCommand(Road road)
{
    return road == Road::EndOfCancelled || road == Road::FinishedOfCancelled;
}

/// One case of the table, shared by the listeners.
struct Stage {
    Road road = Road::Created;
    Act act = Act::Cancel;
    std::function<void(Kv::CommandBase*)> perform;
    bool acted = false;
    /// The command acted on, compared by address only once it may be gone.
    const Kv::CommandBase* target = nullptr;
    const Kv::Lifetime* targetLife = nullptr;
    std::string targetId;
    std::size_t actedAt = 0;

    void actOn(Kv::CommandBase* command)
    {
        if (acted)
            return;
        acted = true;
        target = command;
        targetLife = command;
        targetId = idOf(command) + ".";
        actedAt = journal().size();
        perform(command);
    }
};

/// Listens on every command event, on the manager's notifications and on the notifications of the
/// commands it sees created, and acts once on the stage's road.
class Listener final : public Kv::CommandEventSite {
public:
    Listener(Stage& stage, Kv::CommandMgr* manager)
        : m_stage(stage)
    {
        Kv::CommandEventSource::get().subscribe(this, true);
        listen(manager->commandBeginningNotification(),
               [this](Kv::CommandBase* command) { on(Road::Beginning, command); });
        listen(manager->idleNotification(), [this, manager](bool idle) {
            journal().push_back(idle ? "manager.idle true" : "manager.idle false");
            if (idle)
                onOf(Road::IdleAtPop, manager->activeCommand());
            else
                on(Road::IdleAtPush, manager->activeCommand());
        });
        listen(manager->commandFinishedNotification(), [this, manager](Kv::CommandBase* command, bool stacked) {
            if (!command && stacked)
                journal().push_back("manager.finished pop");
            if (!command)
                onOf(Road::FinishedAfterPop, manager->activeCommand());
            else
                on(cancelsARunningCommand(m_stage.road) ? Road::FinishedOfCancelled : Road::Finished, command);
        });
        if (Kv::CommandBase* select = manager->activeCommand())
            notePostActivations(select);
    }
    /// The notifications are held, so that the listener leaves them also when their owner went.
    ~Listener() override
    {
        Kv::CommandEventSource::get().unsubscribe(this);
        for (const auto& notification : m_notifications)
            notification->unsubscribe(this);
    }

private:
    template <class Notification, class Function>
    void listen(const std::shared_ptr<Notification>& notification, Function function)
    {
        notification->subscribe(this, std::move(function));
        m_notifications.push_back(notification);
    }
    void notePostActivations(Kv::CommandBase* command)
    {
        listen(command->postActivationNotification(), [command](bool) { note(command, "postActivated"); });
    }
    void on(Road road, Kv::CommandBase* command)
    {
        if (road == m_stage.road && idOf(command) == m_subject)
            m_stage.actOn(command);
    }
    /// The command the road is about: the select command for its suspension and resumption.
    void onOf(Road road, Kv::CommandBase* command)
    {
        if (road == m_stage.road)
            m_stage.actOn(command);
    }

    void commandCreated(Kv::CommandCreatedEvent* event) override
    {
        Kv::CommandBase* command = event->command();
        if (idOf(command) != m_subject) {
            notePostActivations(command);
            return;
        }
        listen(command->activeNotification(),
               [this, command](bool active) { on(active ? Road::Activated : Road::Deactivated, command); });
        listen(command->postActivationNotification(), [this, command](bool) {
            note(command, "postActivated");
            on(Road::PostActivated, command);
        });
        listen(command->begunNotification(), [this, command](bool begun) {
            note(command, begun ? "begun" : "unbegun");
            if (!begun)
                on(Road::Unbegun, command);
        });
        on(Road::Created, command);
    }
    void commandPreBegin(Kv::CommandPreBeginEvent* event) override { on(Road::PreBegin, event->command()); }
    void commandBegin(Kv::CommandBeginEvent* event) override { on(Road::Begin, event->command()); }
    void commandSuspend(Kv::CommandSuspendEvent* event) override
    {
        onOf(Road::Suspended, event->command());
        on(Road::SuspendedFor, event->command()->commandCauseForSuspend());
    }
    void commandResume(Kv::CommandResumeEvent* event) override { onOf(Road::Resumed, event->command()); }
    void commandEnd(Kv::CommandEndEvent* event) override
    {
        on(cancelsARunningCommand(m_stage.road) ? Road::EndOfCancelled : Road::End, event->command());
    }
    void commandPostEnd(Kv::CommandPostEndEvent* event) override { on(Road::PostEnd, event->command()); }

    Stage& m_stage;
    std::vector<std::shared_ptr<Kv::NotificationBase>> m_notifications;
    const std::string m_subject = cancelsARunningCommand(m_stage.road) ? "Held" : "Plain";
};

struct Case {
    Road road;
    Act act;
};

/// What a command that has been destroyed must not do any more. Its pre-begin hook follows the
/// pre-begin event whatever a listener did there: the begin looks for its deletion after both.
bool goesOn(const std::string& line)
{
    static const char* const forward[] = {"onBegin",   "onPostBegin",   "begin event", "onActivate",  "postActivated",
                                          "onSuspend", "suspend event", "onResume",    "resume event"};
    return std::any_of(std::begin(forward), std::end(forward), [&](const char* what) { return line == what; });
}

class ListenersThatEndTheCommandTest : public CommandTest {
protected:
    ListenersThatEndTheCommandTest()
    {
        defineProbe(Kv::CommandDefinition::selectCommandId());
        // Neither lets another command nest on it: a command started from its listener ends it.
        defineProbe(
            L"Plain", [](ProbeCommand& command) { command.acceptsNested = false; }, false);
        defineProbe(L"Held", [](ProbeCommand& command) { command.acceptsNested = false; });
        other = defineProbe(L"Other");
    }

    /// Plays one case in a document of its own, then ends what is left and runs the tasks.
    void play(const Case& one)
    {
        journal().clear();
        document = open(L"Case");
        session = activate(document);
        manager = session->commandManager();
        ASSERT_TRUE(run(Kv::CommandDefinition::selectCommandId()).isOk());

        Stage stage;
        stage.road = one.road;
        stage.act = one.act;
        Kr::Document* const played = document;
        stage.perform = [this, &stage, played](Kv::CommandBase* command) {
            switch (stage.act) {
            case Act::Cancel:
                if (command)
                    command->destroy(Reason::eCancelled);
                break;
            case Act::CancelLater:
                if (command)
                    command->endCommand(Reason::eCancelled);
                break;
            case Act::CloseDocument: Kr::DocumentMgr::get().closeDocument(played); break;
            case Act::StartAnother: run(L"Other"); break;
            }
        };
        std::optional<Listener> listener(std::in_place, stage, manager);
        if (cancelsARunningCommand(one.road)) {
            run(L"Held");
            if (Kv::CommandBase* held = manager->activeCommand(); held && idOf(held) == "Held")
                held->destroy(Reason::eCancelled);
        } else {
            run(L"Plain");
        }
        runTasks();
        listener.reset();
        EXPECT_TRUE(stage.acted) << "the road was reached";

        const bool closed = !Kr::DocumentMgr::get().isValid(played);
        switch (one.act) {
        case Act::Cancel:
        case Act::CancelLater:
            if (!closed) {
                EXPECT_EQ(std::count(manager->commandStack().begin(), manager->commandStack().end(), stage.target), 0)
                    << "a cancelled command has left the stack";
            }
            break;
        case Act::CloseDocument: EXPECT_TRUE(closed); break;
        case Act::StartAnother:
            ASSERT_FALSE(closed);
            ASSERT_NE(*other, nullptr);
            ASSERT_EQ(manager->activeCommand(), *other);
            EXPECT_TRUE((*other)->isBegun());
            break;
        }

        // Each command ends and is destroyed once at most, and a destroyed one goes no further.
        for (const std::string id : {"SelectCommand.", "Plain.", "Held.", "Other."}) {
            const std::vector<std::string> lines = journalOf(id);
            EXPECT_LE(std::count(lines.begin(), lines.end(), "onDestroy"), 1) << id;
            EXPECT_LE(std::count_if(lines.begin(), lines.end(),
                                    [](const std::string& line) { return line.rfind("end event", 0) == 0; }),
                      1)
                << id;
        }
        const std::string& targetId = stage.targetId;
        const auto destroyedAt = std::find(journal().begin() + stage.actedAt, journal().end(), targetId + "onDestroy");
        for (auto line = destroyedAt; line != journal().end(); ++line)
            if (line->rfind(targetId, 0) == 0) {
                EXPECT_FALSE(goesOn(line->substr(targetId.size()))) << "a destroyed command goes on: " << *line;
            }

        // Destroyed by a listener of its end, it is not told unbegun after that.
        bool destroyedAfterItsEnd = false;
        bool ended = false;
        for (const std::string& line : journalOf(targetId)) {
            ended = ended || line.rfind("end event", 0) == 0;
            destroyedAfterItsEnd = destroyedAfterItsEnd || (ended && line == "onDestroy");
            EXPECT_FALSE(destroyedAfterItsEnd && line == "unbegun") << "a command destroyed in its end is told unbegun";
        }
        expectEachChangeToldOnce(one);
        if (!closed)
            expectAStack();

        if (!closed) {
            for (int left = 5; left > 0 && manager->activeCommand(); --left)
                manager->activeCommand()->destroy(Reason::eCancelled);
            EXPECT_EQ(manager->activeCommand(), nullptr);
            Kr::DocumentMgr::get().closeDocument(played);
        }
        runTasks();
        EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(stage.targetLife)) << "the command was freed in the end";
    }

    /// A pop is finished once, after the command it took off was destroyed; the idle state goes
    /// back and forth; a command is post-activated once each time it was activated. A command
    /// started from the pop's finished notice is pushed before the pop tells that the stack went
    /// idle, so that its push tells busy a second time, as the pop's own order has it.
    static void expectEachChangeToldOnce(const Case& one)
    {
        const bool idleMayRepeat = one.act == Act::StartAnother && one.road == Road::FinishedAfterPop;
        int destroyed = 0;
        int pops = 0;
        std::string idle;
        std::map<std::string, bool> activatedSincePost;
        for (const std::string& line : journal()) {
            const std::size_t dot = line.find('.');
            const std::string id = line.substr(0, dot);
            const std::string what = line.substr(dot + 1);
            if (what == "onDestroy")
                ++destroyed;
            else if (line == "manager.finished pop") {
                EXPECT_LE(++pops, destroyed) << "a pop is told finished twice";
            } else if (id == "manager" && what.rfind("idle", 0) == 0) {
                if (!idleMayRepeat) {
                    EXPECT_NE(what, idle) << "the idle state is told twice";
                }
                idle = what;
            } else if (what == "onActivate")
                activatedSincePost[id] = true;
            else if (what == "postActivated") {
                EXPECT_TRUE(activatedSincePost[id]) << id << " is post-activated twice";
                activatedSincePost[id] = false;
            }
        }
    }

    /// Only the top is active; the commands below it are suspended and inactive; every cause of a
    /// suspension is still on the stack.
    void expectAStack() const
    {
        const std::vector<Kv::CommandBase*>& stack = manager->commandStack();
        for (std::size_t i = 0; i < stack.size(); ++i) {
            const Kv::CommandBase* command = stack[i];
            const bool top = i + 1 == stack.size();
            SCOPED_TRACE(idOf(command) + (top ? " on top" : " below the top"));
            EXPECT_FALSE(command->destroyed());
            if (top && manager->isActive()) {
                EXPECT_TRUE(command->isActive());
                EXPECT_FALSE(command->isSuspended());
            } else if (!top) {
                EXPECT_FALSE(command->isActive());
                EXPECT_TRUE(command->isSuspended());
            }
            const Kv::CommandBase* cause = command->commandCauseForSuspend();
            EXPECT_TRUE(!cause || std::count(stack.begin(), stack.end(), cause) == 1)
                << "the cause of a suspension went";
        }
    }

    /// A probe of a class of its own, stacked, on the plain probe "Outer": `inner` is its command.
    template <class Top>
    struct OnOuter {
        OnOuter(ListenersThatEndTheCommandTest& test, const std::wstring& topId)
            : id(topId)
            , definition(id,
                         [this](Kv::CommandDefinition* madeBy, Kv::CommandContext* madeIn) {
                             inner = new Top(madeBy, madeIn, true);
                             return inner;
                         })
            , outer(test.defineProbe(L"Outer"))
        {
        }
        OnOuter(const OnOuter&) = delete;
        OnOuter& operator=(const OnOuter&) = delete;

        const std::wstring id;
        Top* inner = nullptr;
        ProbeDefinition definition;
        ProbeCommand* const* const outer;
    };

    /// Runs "Outer", then the probe on it, which is left the active command.
    template <class Top>
    void runOnOuter(const OnOuter<Top>& stacked)
    {
        ASSERT_TRUE(run(L"Outer").isOk());
        ASSERT_TRUE(run(stacked.id).isOk());
        ASSERT_EQ(manager->activeCommand(), stacked.inner);
    }

    /// Expects the manager left, once its tasks have run, with COMMAND alone on its stack and active,
    /// and cancels it, which empties the stack.
    void expectLeftWithAlone(Kv::CommandBase* command)
    {
        runTasks();
        ASSERT_EQ(manager->commandStack(), std::vector<Kv::CommandBase*>{command});
        EXPECT_EQ(manager->activeCommand(), command);
        command->destroy(Reason::eCancelled);
        runTasks();
        EXPECT_TRUE(manager->commandStack().empty());
    }

    /// The manager's two descriptions of its stack, each of which asks the stacking rule of the
    /// commands it names: for a problem report, and its running-commands text.
    enum class Description { ProblemReport, RunningCommands };

    /// For each of DESCRIPTIONS in turn, named in a trace: runs the probe of STACKED on "Outer", has
    /// ARM set the probe's hook, and ASK ask for that description and check what it left.
    template <class Top, class Arm, class Ask>
    void askEachOnOuter(const OnOuter<Top>& stacked, std::initializer_list<Description> descriptions, Arm arm, Ask ask)
    {
        for (const Description description : descriptions) {
            SCOPED_TRACE(description == Description::ProblemReport ? "problem report" : "running commands");
            ASSERT_NO_FATAL_FAILURE(runOnOuter(stacked));
            arm(*stacked.inner);
            ASSERT_NO_FATAL_FAILURE(ask(description));
        }
    }

    ProbeCommand* const* other = nullptr;
};

} // namespace

TEST_F(ListenersThatEndTheCommandTest, EveryStepOfACommandAndItsManagerSurvivesAListenerThatEndsTheCommand)
{
    const Road roads[] = {Road::Created,
                          Road::Beginning,
                          Road::IdleAtPush,
                          Road::Suspended,
                          Road::SuspendedFor,
                          Road::PreBegin,
                          Road::Begin,
                          Road::Activated,
                          Road::PostActivated,
                          Road::Deactivated,
                          Road::End,
                          Road::Unbegun,
                          Road::Finished,
                          Road::PostEnd,
                          Road::FinishedAfterPop,
                          Road::IdleAtPop,
                          Road::Resumed,
                          Road::EndOfCancelled,
                          Road::FinishedOfCancelled};
    const Act acts[] = {Act::Cancel, Act::CancelLater, Act::CloseDocument, Act::StartAnother};
    for (const Road road : roads)
        for (const Act act : acts) {
            SCOPED_TRACE(std::string(nameOf(road)) + " " + nameOf(act));
            play({road, act});
            if (HasFatalFailure())
                return;
        }
}

// The step before a command's suspension suspends its inputs, whose listeners may end the command
// or close its document: the suspension stops there, and the command is neither told suspended
// nor announced so.
TEST_F(ListenersThatEndTheCommandTest, ASuspensionStopsWhereTheStepBeforeItEndedTheCommand)
{
    Act act = Act::Cancel;
    Kr::Document* played = nullptr;
    defineProbe(L"Outer", [&act, &played](ProbeCommand& command) {
        command.onPreSuspendWork = [&act, &played](ProbeCommand& self) {
            if (act == Act::Cancel)
                self.destroy(Reason::eCancelled);
            else
                Kr::DocumentMgr::get().closeDocument(played);
        };
    });
    for (const Act each : {Act::Cancel, Act::CloseDocument}) {
        SCOPED_TRACE(nameOf(each));
        act = each;
        journal().clear();
        played = open(L"Suspended");
        session = activate(played);
        manager = session->commandManager();
        ASSERT_TRUE(run(L"Outer").isOk());
        run(L"Other");
        runTasks();
        const std::vector<std::string> lines = journalOf("Outer.");
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "onDestroy"), 1);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "onSuspend"), 0) << "an ended command is told suspended";
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "suspend event"), 0)
            << "an ended command is announced suspended";
        if (act == Act::Cancel) {
            ASSERT_NE(*other, nullptr);
            EXPECT_EQ(manager->activeCommand(), *other);
            expectAStack();
            Kr::DocumentMgr::get().closeDocument(played);
        }
        runTasks();
    }
}

TEST_F(ListenersThatEndTheCommandTest, ACollectedCommandIsFreedOnlyOnceTheRunThatHoldsItHasReturned)
{
    // Destroyed under its own begin, the command goes to the collector; a listener of the end of
    // the run (a modal loop, say) runs the task list while the run still holds the command.
    ProbeCommand* const* quitter = defineProbe(L"Quitter", [](ProbeCommand& command) {
        command.onBeginWork = [](ProbeCommand& self) { self.destroy(Reason::eCancelled); };
    });
    const Kv::Lifetime* life = nullptr;
    bool keptWhileHeld = false;
    const int site = 0;
    manager->commandRunningNotification()->subscribe(&site, [&](bool running) {
        if (running || !*quitter)
            return;
        life = *quitter;
        runTasks();
        keptWhileHeld = Kv::Lifetime::waitsToBeFreed(life);
    });
    run(L"Quitter");
    manager->commandRunningNotification()->unsubscribe(&site);

    ASSERT_NE(life, nullptr) << "the run ended while it held the command";
    EXPECT_TRUE(keptWhileHeld) << "the collector freed a command that the run still held";
    EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(life)) << "freed once the run returned";
    EXPECT_TRUE(Kr::Application::get()->tasks()->tasks(Kv::CommandGarbageCollectionTask::classType()).empty());
}

namespace {

/// A command that prefers the environment "PreferredEnvironment", and notes where it runs.
struct PreferringDefinition final : Kv::CommandDefinition {
    explicit PreferringDefinition(Kv::Info* info)
        : Kv::CommandDefinition(info, true)
    {
    }
    int made = 0;
    const Kv::AssetSession* ranIn = nullptr;
    std::wstring onPreferredEnvironment() override { return L"PreferredEnvironment"; }
    Kv::CommandBase* onCreateCommand(Kv::CommandContext* context) override
    {
        ++made;
        ranIn = context->assetSession();
        return nullptr;
    }
};

/// Where the window shows no design a command runs on the manager of commands without a document,
/// which a host begins before anything runs; it is left ended, as a host leaves it.
struct CommandsWithoutADocumentBegun {
    const bool before = Kv::CommandMgr::get()->isBegun();
    CommandsWithoutADocumentBegun() { Kv::CommandMgr::get()->begin(); }
    ~CommandsWithoutADocumentBegun()
    {
        if (!before)
            Kv::CommandMgr::get()->end();
    }
    CommandsWithoutADocumentBegun(const CommandsWithoutADocumentBegun&) = delete;
    CommandsWithoutADocumentBegun& operator=(const CommandsWithoutADocumentBegun&) = delete;
};

} // namespace

// A command that prefers another environment first ends the commands on top of its session and
// asks for the session's default command, so that the session can switch there, and then runs in
// the session active after the switch. A listener of their end, or of the question, or the
// environment's own answer naming the session where it applies, may close the session's document, or
// remove the environment preferred: the switch stops there, no environment is asked for, and the
// command runs where the window is, not in a session that went.
TEST_F(ListenersThatEndTheCommandTest, ADocumentClosedOrAPreferredEnvironmentRemovedAsTheCommandsGiveWayStopsTheSwitch)
{
    Kv::Info preferringInfo(L"PreferringCommand", L"Preferring", static_cast<Kr::ImageSetResource*>(nullptr));
    PreferringDefinition preferring(&preferringInfo);
    defineProbe(L"HeldCommand");
    ProbeCommand* const* defaultMade = defineProbe(L"DefaultCommand");
    const CommandsWithoutADocumentBegun begun;
    // The switch asks for the session's default command once the commands gave way, unless it
    // stopped; the run, which makes no command, has a manager whose session stays ask once more.
    enum class At { GivingWay, TheQuestion, TheAnswer };
    const struct {
        const char* name;
        bool document;
        At at;
        int questions;
    } removals[] = {
        {"the document closed as the commands give way", true, At::GivingWay, 0},
        {"the document closed as the default command is asked for", true, At::TheQuestion, 1},
        {"the document closed as the environment names where it applies", true, At::TheAnswer, 1},
        {"the environment removed as the commands give way", false, At::GivingWay, 1},
        {"the environment removed as the default command is asked for", false, At::TheQuestion, 2},
        {"the environment removed as it names where it applies", false, At::TheAnswer, 2},
    };
    for (const auto& [name, document, at, questions] : removals) {
        SCOPED_TRACE(name);
        auto workspace = std::make_unique<KvTest::Workspace>(L"PreferredEnvironment");
        Kr::Document* switching = open(L"Switching");
        Kv::AssetSession* left = activate(switching);
        Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
        context.assetSession(left);
        ASSERT_TRUE(left->commandManager()->executeCommand(L"HeldCommand", context).isOk());
        struct Remover : Kv::CommandEventSite, Kv::PreferredEnvironmentEventSite {
            Remover(std::function<void()> remove, At at, bool setsADefault)
                : remove(std::move(remove))
                , at(at)
                , setsADefault(setsADefault)
            {
                Kv::CommandEventSource::get().subscribe(this, true);
                Kv::PreferredEnvironmentEventSource::get().subscribe(this);
            }
            ~Remover() override
            {
                Kv::PreferredEnvironmentEventSource::get().unsubscribe(this);
                Kv::CommandEventSource::get().unsubscribe(this);
            }
            void commandEnd(Kv::CommandEndEvent* event) override
            {
                if (at == At::GivingWay && idOf(event->command()) == "HeldCommand")
                    remove();
            }
            void commandManagerDefaultCommand(Kv::CommandManagerDefaultCommandEvent* event) override
            {
                if (++questions != 1 || at != At::TheQuestion)
                    return;
                if (setsADefault)
                    event->defaultCommand(
                        Kv::CommandDefinitionMgr::get()->findCommandDefinitionById(L"DefaultCommand"));
                remove();
            }
            void activatePreferredEnvironment(Kv::PreferredEnvironmentEvent*) override { ++environmentsAsked; }
            std::function<void()> remove;
            At at;
            bool setsADefault;
            int questions = 0;
            int environmentsAsked = 0;
        } remover(
            [&, document = document] {
                if (!document)
                    workspace.reset();
                else if (Kr::DocumentMgr::get().isValid(switching))
                    Kr::DocumentMgr::get().closeDocument(switching);
            },
            at, document);
        int whereAsked = 0;
        workspace->onAskedWhereItApplies = [&whereAsked, &remover, at = at] {
            ++whereAsked;
            if (at == At::TheAnswer)
                remover.remove();
        };
        preferring.made = 0;

        preferring.executeCommand(context);

        EXPECT_EQ(remover.questions, questions) << "no default command is asked for once the switch stopped";
        EXPECT_EQ(whereAsked, at == At::TheAnswer ? 1 : 0) << "nothing is asked of an environment that went";
        EXPECT_EQ(remover.environmentsAsked, 0) << "no environment is asked for once the switch stopped";
        ASSERT_EQ(preferring.made, 1);
        EXPECT_EQ(preferring.ranIn, primary()->activeAssetSession());
        if (document) {
            EXPECT_FALSE(Kr::DocumentMgr::get().isValid(switching));
            EXPECT_FALSE(Kv::SessionMgr::assetSessionExists(left));
            EXPECT_EQ(*defaultMade, nullptr) << "no default command runs in the session that went";
            EXPECT_NE(preferring.ranIn, left) << "nothing runs in the session that went";
        } else {
            EXPECT_EQ(workspace, nullptr) << "the environment was not removed";
            EXPECT_EQ(preferring.ranIn, left);
            Kr::DocumentMgr::get().closeDocument(switching);
        }
    }
}

// A listener of the commands that give way to a command preferring another environment may close
// the session's document and show another design: the switch stops there, and the command runs in
// that design, whose selection the switch leaves as it was.
TEST_F(ListenersThatEndTheCommandTest, ASwitchStoppedByTheCloseOfItsSessionClearsNoSelectionOfTheDesignShownThen)
{
    Kv::Info preferringInfo(L"PreferringCommand", L"Preferring", static_cast<Kr::ImageSetResource*>(nullptr));
    PreferringDefinition preferring(&preferringInfo);
    const KvTest::Workspace workspace(L"PreferredEnvironment");
    defineProbe(L"HeldCommand");
    Kr::Document* switching = open(L"Switching");
    Kv::AssetSession* left = activate(switching);
    Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
    context.assetSession(left);
    ASSERT_TRUE(left->commandManager()->executeCommand(L"HeldCommand", context).isOk());
    struct CloserAsItEnds final : Kv::CommandEventSite {
        explicit CloserAsItEnds(std::function<void()> close)
            : close(std::move(close))
        {
            Kv::CommandEventSource::get().subscribe(this, true);
        }
        ~CloserAsItEnds() override { Kv::CommandEventSource::get().unsubscribe(this); }
        void commandEnd(Kv::CommandEndEvent* event) override
        {
            if (close && idOf(event->command()) == "HeldCommand")
                std::exchange(close, nullptr)();
        }
        std::function<void()> close;
    };
    const auto faceOf = [](Kv::AssetSession* in) {
        return Kr::StrongRef<Kr::Selection>(Kr::StrongRef<Kr::LogicalSelection>(Kr::LogicalSelection::make(
            Kr::ObjectPath::make(in->asset()->createEntity(Kr::EntityMetaType::find("Face")).get()))));
    };
    const CloserAsItEnds closer([&] {
        Kr::DocumentMgr::get().closeDocument(switching);
        activate(document);
        session->selectionManager()->selectionSet()->add(faceOf(session));
    });

    preferring.executeCommand(context);

    ASSERT_FALSE(Kr::DocumentMgr::get().isValid(switching));
    ASSERT_EQ(primary()->activeAssetSession(), session);
    EXPECT_EQ(preferring.ranIn, session);
    EXPECT_EQ(session->selectionManager()->selectionSet()->size(), 1u) << "the design shown lost its selection";
}

// The listeners of a switch to a preferred environment are handed the session where it applies
// and the environment. An earlier listener may close that session's document, whether it is another
// design's or the switch's own, or remove the environment, and so may a listener of the session as
// a later one switches the session there, as a host does: the later one finds neither freed, and
// switches nothing. A session that went is told no environment, the one that stays keeps the
// environment it was in, and the command runs where the window is. A session whose document closes
// at any step of that switch stops there, and one whose environment left is removed on the way
// goes on into the one named.
TEST_F(ListenersThatEndTheCommandTest, WhatAnEarlierListenerOfTheSwitchRemovesIsSwitchedToByNoLaterOne)
{
    Kv::Info preferringInfo(L"PreferringCommand", L"Preferring", static_cast<Kr::ImageSetResource*>(nullptr));
    PreferringDefinition preferring(&preferringInfo);
    const CommandsWithoutADocumentBegun begun;
    enum class Removed { AnotherDesign, TheSwitchsDesign, TheEnvironment, TheEnvironmentLeft };
    // Where: by the earlier listener of the switch, or, as the later one switches the session, by
    // a listener of the environment the session is told it is set to, of the one it leaves or of
    // the one it enters.
    enum class By { EarlierListener, TheEnvironmentTold, TheLeaving, TheEntering };
    const struct {
        const char* name;
        Removed removed;
        By by;
        /// Whether the session is in an environment before the switch.
        bool inOne = true;
    } removals[] = {
        {"another design's session closed by an earlier listener", Removed::AnotherDesign, By::EarlierListener},
        {"the switch's own session closed by an earlier listener", Removed::TheSwitchsDesign, By::EarlierListener},
        {"the environment removed by an earlier listener", Removed::TheEnvironment, By::EarlierListener},
        {"the environment removed as the session is told it", Removed::TheEnvironment, By::TheEnvironmentTold},
        {"the environment removed as a session in none is told it", Removed::TheEnvironment, By::TheEnvironmentTold,
         false},
        {"the environment removed as the session leaves its own", Removed::TheEnvironment, By::TheLeaving},
        {"the switch's own session closed as it is told the environment", Removed::TheSwitchsDesign,
         By::TheEnvironmentTold},
        {"the switch's own session closed as a session in none is told the environment", Removed::TheSwitchsDesign,
         By::TheEnvironmentTold, false},
        {"the switch's own session closed as it leaves its own", Removed::TheSwitchsDesign, By::TheLeaving},
        {"the switch's own session closed as it enters the one named", Removed::TheSwitchsDesign, By::TheEntering},
        {"the environment left removed as the session is told the one named", Removed::TheEnvironmentLeft,
         By::TheEnvironmentTold},
        {"the environment left removed as the session leaves it", Removed::TheEnvironmentLeft, By::TheLeaving},
        {"the environment left removed as the session enters the one named", Removed::TheEnvironmentLeft,
         By::TheEntering},
    };
    for (const auto& [name, removed, by, inOne] : removals) {
        SCOPED_TRACE(name);
        auto before = std::make_unique<KvTest::Workspace>(L"EnvironmentBefore");
        auto workspace = std::make_unique<KvTest::Workspace>(L"PreferredEnvironment");
        Kr::Document* other = removed == Removed::AnotherDesign ? open(L"Other") : nullptr;
        Kv::AssetSession* otherSession = other ? activate(other) : nullptr;
        Kr::Document* switching = open(L"Switching");
        Kv::AssetSession* switchingSession = activate(switching);
        if (inOne)
            switchingSession->activateEnvironment(before.get());
        Kr::Document* const closed = other ? other : switching;
        Kv::AssetSession* const named = otherSession ? otherSession : switchingSession;
        workspace->appliesIn = named;
        bool removedYet = false;
        const auto remove = [&, removed = removed] {
            if (std::exchange(removedYet, true))
                return;
            if (removed == Removed::TheEnvironment)
                workspace.reset();
            else if (removed == Removed::TheEnvironmentLeft)
                before.reset();
            else
                Kr::DocumentMgr::get().closeDocument(closed);
        };
        // What the session named tells of its environment once the removal came.
        int toldAfterwards = 0;
        const auto told = named->environmentIdNotification();
        told->subscribe(&toldAfterwards, [&](const std::wstring&) { toldAfterwards += removedYet ? 1 : 0; });
        int removerKey = 0;
        if (by == By::TheEnvironmentTold)
            told->subscribe(&removerKey, [&](const std::wstring&) { remove(); });
        // How often the environment named is entered once the removal came, and the removal as the
        // one left is left or the one named is entered.
        int enteredAfterwards = 0;
        before->onSwitched = [&, by = by](bool entered) {
            if (!entered && by == By::TheLeaving)
                remove();
        };
        workspace->onSwitched = [&, by = by](bool entered) {
            enteredAfterwards += entered && removedYet ? 1 : 0;
            if (entered && by == By::TheEntering)
                remove();
        };
        struct Site final : Kv::PreferredEnvironmentEventSite {
            explicit Site(std::function<void(Kv::PreferredEnvironmentEvent*)> act)
                : act(std::move(act))
            {
                Kv::PreferredEnvironmentEventSource::get().subscribe(this);
            }
            ~Site() override { Kv::PreferredEnvironmentEventSource::get().unsubscribe(this); }
            void activatePreferredEnvironment(Kv::PreferredEnvironmentEvent* event) override { act(event); }
            std::function<void(Kv::PreferredEnvironmentEvent*)> act;
        };
        const Site earlier([&, by = by](Kv::PreferredEnvironmentEvent*) {
            if (by == By::EarlierListener)
                remove();
        });
        bool laterHeard = false;
        bool removedBeforeTheLaterOne = false;
        const Site later([&](Kv::PreferredEnvironmentEvent* event) {
            laterHeard = true;
            removedBeforeTheLaterOne = removedYet;
            if (event->assetSession() && event->environmentDef())
                event->assetSession()->activateEnvironment(event->environmentDef());
        });
        Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
        context.assetSession(switchingSession);
        preferring.made = 0;

        preferring.executeCommand(context);

        ASSERT_TRUE(laterHeard);
        ASSERT_TRUE(removedYet);
        EXPECT_EQ(removedBeforeTheLaterOne, by == By::EarlierListener);
        EXPECT_EQ(toldAfterwards, 0) << "nothing switches to what went";
        // Only a session whose environment left went before the one named was entered enters that one.
        EXPECT_EQ(enteredAfterwards, removed == Removed::TheEnvironmentLeft && by != By::TheEntering ? 1 : 0)
            << "what went was entered";
        told->unsubscribe(&removerKey);
        told->unsubscribe(&toldAfterwards);
        for (KvTest::Workspace* stays : {before.get(), workspace.get()})
            if (stays)
                stays->onSwitched = nullptr;
        ASSERT_EQ(preferring.made, 1);
        EXPECT_EQ(preferring.ranIn, primary()->activeAssetSession());
        if (removed == Removed::TheEnvironment) {
            EXPECT_EQ(workspace, nullptr);
        } else if (removed == Removed::TheEnvironmentLeft) {
            EXPECT_EQ(before, nullptr);
        } else {
            EXPECT_FALSE(Kr::DocumentMgr::get().isValid(closed));
            EXPECT_FALSE(Kv::SessionMgr::assetSessionExists(named));
        }
        if (removed != Removed::TheSwitchsDesign) {
            EXPECT_EQ(preferring.ranIn, switchingSession);
            const Kv::EnvironmentState* front = switchingSession->activeEnvironmentState();
            // What the session is in at the end: the environment named once the one it left went.
            const Kv::EnvironmentDefinition* in =
                removed == Removed::TheEnvironmentLeft ? workspace.get() : before.get();
            if (inOne) {
                EXPECT_EQ(switchingSession->activeEnvironment(), in) << "the session is not where it belongs";
                ASSERT_NE(front, nullptr);
                EXPECT_EQ(front->environmentDefinition(), in);
                EXPECT_TRUE(front->isActive());
            } else {
                EXPECT_TRUE(front == nullptr || !front->isActive()) << "the session entered a state of nothing";
            }
            Kr::DocumentMgr::get().closeDocument(switching);
        }
    }
}

namespace {

/// Where a listener acts as the manager suspends or resumes: the top told suspended or resumed,
/// the top told inactive or active, the manager's own active flag told.
enum class Turn { TopSuspended, TopDeactivated, ManagerInactive, TopResumed, TopActivated, ManagerActive };
/// What it does there: asks the manager for a suspension, a resumption or an activation, cancels
/// the top or closes the document.
enum class Ask { Suspend, Resume, Activate, CancelTop, CloseDocument };

const char* nameOf(Turn turn)
{
    constexpr const char* names[] = {"TopSuspended", "TopDeactivated", "ManagerInactive",
                                     "TopResumed",   "TopActivated",   "ManagerActive"};
    return names[static_cast<int>(turn)];
}

const char* nameOf(Ask ask)
{
    constexpr const char* names[] = {"Suspend", "Resume", "Activate", "CancelTop", "CloseDocument"};
    return names[static_cast<int>(ask)];
}

bool onTheWayIn(Turn turn)
{
    return turn == Turn::TopResumed || turn == Turn::TopActivated || turn == Turn::ManagerActive;
}

/// Listens to the commands' suspensions and resumptions, the top's activity, the manager's
/// active flag and its activation; notes whatever a command hears while its manager is suspended,
/// and an activation that comes before the commands are back, and acts once.
class ManagerListener final : public Kv::CommandEventSite {
public:
    /// The commands of the stack, bottom first; the last is the top.
    ManagerListener(Kv::CommandMgr* manager, const std::vector<Kv::CommandBase*>& stack, Turn turn,
                    std::function<void()> act)
        : m_manager(manager)
        , m_turn(turn)
        , m_act(std::move(act))
    {
        Kv::CommandEventSource::get().subscribe(this, true);
        listen(manager->activeNotification(), [this](bool active) {
            journal().push_back(active ? "manager.active true" : "manager.active false");
            on(active ? Turn::ManagerActive : Turn::ManagerInactive);
        });
        for (Kv::CommandBase* command : stack)
            listen(command->activeNotification(), [this, command, top = command == stack.back()](bool active) {
                if (active)
                    heardWhileSuspended(command, "activated");
                if (top)
                    on(active ? Turn::TopActivated : Turn::TopDeactivated);
            });
    }
    ~ManagerListener() override
    {
        Kv::CommandEventSource::get().unsubscribe(this);
        for (const auto& notification : m_notifications)
            notification->unsubscribe(this);
    }

    bool acted = false;
    std::vector<std::string> toldWhileSuspended;

private:
    template <class Notification, class Function>
    void listen(const std::shared_ptr<Notification>& notification, Function function)
    {
        notification->subscribe(this, std::move(function));
        m_notifications.push_back(notification);
    }
    void heardWhileSuspended(const Kv::CommandBase* command, const std::string& what)
    {
        if (!m_manager->isActive())
            toldWhileSuspended.push_back(idOf(command) + " " + what);
    }
    void on(Turn turn)
    {
        if (turn != m_turn || acted)
            return;
        acted = true;
        m_act();
    }
    void commandManagerActivated(Kv::CommandManagerEvent*) override
    {
        const Kv::CommandBase* top = m_manager->activeCommand();
        if (!m_manager->isActive() || (top && (!top->isActive() || top->isSuspended())))
            toldWhileSuspended.push_back("manager activated");
    }
    void commandSuspend(Kv::CommandSuspendEvent*) override { on(Turn::TopSuspended); }
    void commandResume(Kv::CommandResumeEvent* event) override
    {
        heardWhileSuspended(event->command(), "resumed");
        on(Turn::TopResumed);
    }

    Kv::CommandMgr* m_manager;
    Turn m_turn;
    std::function<void()> m_act;
    std::vector<std::shared_ptr<Kv::NotificationBase>> m_notifications;
};

} // namespace

// A client holds the manager and may suspend, resume or activate it from a listener of its own
// suspension or resumption: the later request holds, made once the one under way has finished, so
// that no command is told the same thing twice in a row, each command's last notice is the
// manager's end state, nothing is resumed or activated while the manager is suspended, and the
// manager is announced activated only once it and its commands are back. A listener that
// cancels the top or closes the document on the way leaves nothing freed to be read.
TEST_F(ListenersThatEndTheCommandTest, AManagerSuspendedOrResumedFromItsOwnListenersEndsAsTheLaterRequestAsks)
{
    defineProbe(L"Outer");
    ProbeCommand* const* inner = defineProbe(L"Inner");
    const Turn turns[] = {Turn::TopSuspended, Turn::TopDeactivated, Turn::ManagerInactive,
                          Turn::TopResumed,   Turn::TopActivated,   Turn::ManagerActive};
    const Ask asks[] = {Ask::Suspend, Ask::Resume, Ask::Activate, Ask::CancelTop, Ask::CloseDocument};
    for (const Turn turn : turns)
        for (const Ask ask : asks) {
            SCOPED_TRACE(std::string(nameOf(turn)) + " " + nameOf(ask));
            Kr::Document* played = open(L"Switched");
            session = activate(played);
            manager = session->commandManager();
            ASSERT_TRUE(run(L"Outer").isOk());
            ASSERT_TRUE(run(L"Inner").isOk());
            ProbeCommand* top = *inner;
            const Kv::Lifetime* topLife = top;
            if (onTheWayIn(turn))
                manager->suspend();
            journal().clear();

            std::optional<ManagerListener> listener(std::in_place, manager, manager->commandStack(), turn, [&] {
                switch (ask) {
                case Ask::Suspend: manager->suspend(); break;
                case Ask::Resume: manager->resume(); break;
                case Ask::Activate: manager->activate(); break;
                case Ask::CancelTop: top->destroy(Reason::eCancelled); break;
                case Ask::CloseDocument: Kr::DocumentMgr::get().closeDocument(played); break;
                }
            });
            if (onTheWayIn(turn))
                manager->resume();
            else
                manager->suspend();
            EXPECT_TRUE(listener->acted) << "the turn was reached";
            const std::vector<std::string> toldWhileSuspended = listener->toldWhileSuspended;
            listener.reset();
            EXPECT_THAT(toldWhileSuspended, testing::IsEmpty()) << "told while the manager is suspended";

            if (ask == Ask::CloseDocument) {
                EXPECT_FALSE(Kr::DocumentMgr::get().isValid(played));
                runTasks();
                EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(topLife));
                continue;
            }
            const bool active = ask == Ask::Suspend                        ? false
                              : ask == Ask::Resume || ask == Ask::Activate ? true
                                                                           : onTheWayIn(turn);
            EXPECT_EQ(manager->isActive(), active) << "the later request holds";
            if (ask == Ask::Activate) {
                EXPECT_TRUE(manager->isActivated()) << "the activation was made";
            }
            expectAStack();
            if (!active && manager->activeCommand()) {
                EXPECT_FALSE(manager->activeCommand()->isActive()) << "a suspended manager's top is inactive";
                EXPECT_TRUE(manager->activeCommand()->isSuspended()) << "a suspended manager's top is suspended";
            }
            if (ask != Ask::CancelTop) {
                ASSERT_EQ(manager->activeCommand(), top);
                EXPECT_EQ(top->isActive(), active);
                EXPECT_EQ(top->isSuspended(), !active);
            }

            // Nobody hears the same thing twice in a row, and each last notice is the end state.
            for (const std::string id : {"Outer.", "Inner.", "manager."}) {
                std::map<std::string, std::string> last;
                for (const std::string& line : journalOf(id)) {
                    const std::string kind = line == "onSuspend" || line == "onResume"         ? "hook"
                                           : line == "suspend event" || line == "resume event" ? "event"
                                           : line == "onActivate" || line == "onDeactivate"    ? "activity"
                                           : line.rfind("active ", 0) == 0                     ? "flag"
                                                                                               : "";
                    if (kind.empty())
                        continue;
                    EXPECT_NE(last[kind], line) << id << line << " told twice in a row";
                    last[kind] = line;
                }
                if (id == std::string("Inner.") && ask != Ask::CancelTop) {
                    EXPECT_EQ(last["event"], active ? "resume event" : "suspend event");
                    EXPECT_EQ(last["activity"], active ? "onActivate" : "onDeactivate");
                }
                if (id == std::string("manager.")) {
                    EXPECT_EQ(last["flag"], active ? "active true" : "active false");
                }
            }

            Kr::DocumentMgr::get().closeDocument(played);
            runTasks();
            EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(topLife)) << "the top was freed in the end";
            if (HasFatalFailure())
                return;
        }
}

// A window switch resumes the manager of the window it comes to and then activates it. A listener
// that suspends the manager as it resumes leaves it suspended when the activation comes: the
// activation brings the commands back with the manager, not the manager's flag alone.
TEST_F(ListenersThatEndTheCommandTest, AnActivationAfterAListenerSuspendedTheManagerResumesItsCommandsWithIt)
{
    defineProbe(L"Outer");
    ProbeCommand* const* inner = defineProbe(L"Inner");
    ASSERT_TRUE(run(L"Outer").isOk());
    ASSERT_TRUE(run(L"Inner").isOk());
    ProbeCommand* top = *inner;
    manager->suspend();
    ASSERT_FALSE(manager->isActivated());
    ManagerListener listener(manager, manager->commandStack(), Turn::TopResumed, [this] { manager->suspend(); });
    manager->resume();
    ASSERT_TRUE(listener.acted);
    ASSERT_FALSE(manager->isActive()) << "the listener's suspension holds over the resumption";

    manager->activate();
    EXPECT_TRUE(manager->isActive());
    EXPECT_TRUE(manager->isActivated());
    ASSERT_EQ(manager->activeCommand(), top);
    EXPECT_TRUE(top->isActive());
    EXPECT_FALSE(top->isSuspended());
    EXPECT_EQ(journalOf("Inner.").back(), "onActivate");
    expectAStack();
}

// A listener that answers every suspension with a resumption and every resumption with a
// suspension would keep the manager changing for ever: so many changes asked in one call end it.
// What a listener throws passes to the caller and takes the change it asked for with it.
TEST_F(ListenersThatEndTheCommandTest, ListenersThatAnswerEveryChangeOfTheManagerWithAnotherAreStoppedInTheEnd)
{
    ProbeCommand* const* probe = defineProbe(L"Probe");
    ASSERT_TRUE(run(L"Probe").isOk());
    // It gives up by itself long after the changes should have stopped, so that a fault shows as
    // a failure here rather than as a run without end.
    constexpr int givesUpAfter = 20000;
    enum class Listens { PingPong, Quietly, AndThrows } listens = Listens::PingPong;
    int asked = 0;
    const int site = 0;
    manager->activeNotification()->subscribe(&site, [&](bool active) {
        if (listens == Listens::AndThrows) {
            manager->resume();
            throw std::runtime_error("a listener's own failure");
        }
        if (listens == Listens::PingPong && asked++ < givesUpAfter) {
            if (active)
                manager->suspend();
            else
                manager->resume();
        }
    });
    // Only the line of this test is counted.
    Kr::AppLogMgr::get().clear();
    manager->suspend();
    EXPECT_LT(asked, givesUpAfter) << "the changes went on";
    EXPECT_EQ((*probe)->isActive(), manager->isActive());
    EXPECT_NE((*probe)->isSuspended(), manager->isActive());
    const std::vector<Kr::AppLogMgr::Line> log = Kr::AppLogMgr::get().lines();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const Kr::AppLogMgr::Line& line) {
                                return line.text
                                    == L"Command manager suspensions and resumptions asked by their listeners "
                                       L"stopped after 100";
                            }),
              1)
        << "the log says once why the changes stopped";

    listens = Listens::Quietly;
    manager->resume();
    ASSERT_TRUE(manager->isActive());
    listens = Listens::AndThrows;
    EXPECT_THROW(manager->suspend(), std::runtime_error);
    listens = Listens::Quietly;
    manager->suspend();
    EXPECT_FALSE(manager->isActive()) << "the resumption asked before the throw is made by a later call";
    EXPECT_TRUE((*probe)->isSuspended());
    manager->activeNotification()->unsubscribe(&site);
}

// A session's activation whose listener suspends the manager, as a switch to another window does,
// is followed by that suspension: the manager is left suspended and not activated, so that its next
// activation runs in full again. Suspended by a listener of the resumption that the activation
// makes, the manager is not announced activated at all.
TEST_F(ListenersThatEndTheCommandTest, AManagerSuspendedFromItsActivationIsLeftSuspendedAndNotActivated)
{
    class Suspender final : public Kv::CommandEventSite {
    public:
        Suspender(Kv::CommandMgr* manager, bool fromTheResumption)
            : m_manager(manager)
            , m_fromTheResumption(fromTheResumption)
        {
            Kv::CommandEventSource::get().subscribe(this, true);
        }
        ~Suspender() override { Kv::CommandEventSource::get().unsubscribe(this); }
        int activations = 0;

    private:
        void commandManagerActivated(Kv::CommandManagerEvent*) override
        {
            ++activations;
            if (!m_fromTheResumption)
                m_manager->suspend();
        }
        void commandResume(Kv::CommandResumeEvent*) override
        {
            if (m_fromTheResumption)
                m_manager->suspend();
        }
        Kv::CommandMgr* m_manager;
        bool m_fromTheResumption;
    };
    ProbeCommand* const* probe = defineProbe(L"Probe");
    for (const bool fromTheResumption : {false, true}) {
        SCOPED_TRACE(fromTheResumption ? "from the resumption" : "from the activation");
        Kr::Document* played = open(L"Activated");
        session = activate(played);
        manager = session->commandManager();
        ASSERT_TRUE(run(L"Probe").isOk());
        manager->suspend();
        if (!fromTheResumption)
            manager->resume();
        ASSERT_FALSE(manager->isActivated());
        std::optional<Suspender> suspender(std::in_place, manager, fromTheResumption);
        manager->activate();
        EXPECT_EQ(suspender->activations, fromTheResumption ? 0 : 1);
        suspender.reset();
        EXPECT_FALSE(manager->isActive());
        EXPECT_FALSE(manager->isActivated()) << "a suspended manager answers activated";
        EXPECT_TRUE((*probe)->isSuspended());
        EXPECT_FALSE((*probe)->isActive());

        journal().clear();
        manager->activate();
        EXPECT_TRUE(manager->isActivated());
        EXPECT_TRUE((*probe)->isActive());
        EXPECT_THAT(journalOf("Probe."), testing::ElementsAre("onResume", "resume event", "onActivate"));
        Kr::DocumentMgr::get().closeDocument(played);
        runTasks();
    }
}

// A listener of the top's suspension, as its manager suspends, may stack another command, from the
// suspension's announcement or from its first step, where the top's inputs are suspended: the new
// command makes room for the top, which is suspended once, for it and under its transaction, and
// waits on top unbegun, as one stacked on a suspended manager does, until the manager's resumption
// begins it.
TEST_F(ListenersThatEndTheCommandTest, ACommandStackedFromTheTopsSuspensionLeavesTheTopSuspendedOnceUnderIt)
{
    ProbeCommand* const* affecting =
        defineProbe(L"Affecting", [](ProbeCommand& command) { command.affectsParent = true; });
    bool fromTheFirstStep = false;
    bool stacked = false;
    const auto stackAnother = [&] {
        if (!std::exchange(stacked, true))
            run(L"Affecting");
    };
    ProbeCommand* const* probe = defineProbe(L"Probe", [&](ProbeCommand& command) {
        if (fromTheFirstStep)
            command.onPreSuspendWork = [&](ProbeCommand&) { stackAnother(); };
    });
    for (const bool firstStep : {false, true}) {
        SCOPED_TRACE(firstStep ? "from the first step" : "from the announcement");
        fromTheFirstStep = firstStep;
        stacked = false;
        Kr::Document* played = open(L"Stacked");
        session = activate(played);
        manager = session->commandManager();
        ASSERT_TRUE(run(L"Probe").isOk());
        ProbeCommand* top = *probe;
        std::optional<CommandFixture::OnFirstSuspension> stacker;
        if (!fromTheFirstStep)
            stacker.emplace(stackAnother);
        journal().clear();
        manager->suspend();
        stacker.reset();

        ASSERT_TRUE(stacked);
        ASSERT_NE(*affecting, nullptr);
        ASSERT_EQ(manager->activeCommand(), *affecting);
        EXPECT_FALSE(manager->isActive());
        EXPECT_THAT(journalOf("Probe."), testing::ElementsAre("onDeactivate", "onSuspend", "suspend event"));
        EXPECT_EQ(top->commandCauseForSuspend(), *affecting);
        EXPECT_TRUE(top->isCommandTxnBehaviorOnSuspend(Kv::CommandBase::eTxnOnSuspendAffectsParent));
        EXPECT_TRUE(top->isSuspended());
        EXPECT_FALSE((*affecting)->isBegun()) << "nothing begins while the manager suspends";
        EXPECT_FALSE((*affecting)->isActive());
        expectAStack();

        manager->resume();
        EXPECT_TRUE((*affecting)->isBegun());
        EXPECT_TRUE((*affecting)->isActive());
        EXPECT_TRUE(top->isSuspended());
        expectAStack();
        Kr::DocumentMgr::get().closeDocument(played);
        runTasks();
    }
}

// A listener of a command's end may suspend the manager, as a switch to another window does, or
// resume it: the command that ends is told nothing of the change after its end. A plain command
// that ends at once leaves the command below it suspended under the suspended manager.
TEST_F(ListenersThatEndTheCommandTest, ACommandThatEndsIsNotSuspendedOrResumedWithItsManagerAfterItsEnd)
{
    class Changer final : public Kv::CommandEventSite {
    public:
        Changer(std::string id, std::function<void()> change)
            : m_id(std::move(id))
            , m_change(std::move(change))
        {
            Kv::CommandEventSource::get().subscribe(this, true);
        }
        ~Changer() override { Kv::CommandEventSource::get().unsubscribe(this); }

    private:
        void commandEnd(Kv::CommandEndEvent* event) override
        {
            if (idOf(event->command()) == m_id)
                std::exchange(m_change, [] {})();
        }
        std::string m_id;
        std::function<void()> m_change;
    };
    ProbeCommand* const* held = defineProbe(L"Outer");
    for (const bool suspending : {true, false}) {
        SCOPED_TRACE(suspending ? "a plain command's end suspends" : "the end of a suspended manager's top resumes");
        Kr::Document* played = open(L"Changed");
        session = activate(played);
        manager = session->commandManager();
        ASSERT_TRUE(run(L"Outer").isOk());
        if (!suspending)
            manager->suspend();
        const std::string ending = suspending ? "Plain" : "Outer";
        std::optional<Changer> changer(std::in_place, ending, [this, suspending] {
            if (suspending)
                manager->suspend();
            else
                manager->resume();
        });
        journal().clear();
        if (suspending)
            run(L"Plain");
        else
            manager->end();
        changer.reset();

        const std::vector<std::string> lines = journalOf(ending + ".");
        const auto end = std::find_if(lines.begin(), lines.end(),
                                      [](const std::string& line) { return line.rfind("end event", 0) == 0; });
        ASSERT_NE(end, lines.end());
        EXPECT_THAT(std::vector<std::string>(end + 1, lines.end()), testing::ElementsAre("postEnd event", "onDestroy"));
        EXPECT_FALSE(manager->isActive());
        if (suspending) {
            ASSERT_EQ(manager->activeCommand(), *held);
            EXPECT_TRUE((*held)->isSuspended());
            EXPECT_FALSE((*held)->isActive());
            expectAStack();
        } else {
            EXPECT_EQ(manager->activeCommand(), nullptr);
        }
        Kr::DocumentMgr::get().closeDocument(played);
        runTasks();
    }
}

// An activation that a listener of the manager's resumption asks for is made once the resumption
// has finished; a listener of that activation may cancel the top or close the document, and the
// activation stops there over nothing freed: the session's default command comes only to a
// manager that still runs.
TEST_F(ListenersThatEndTheCommandTest, AQueuedActivationWhoseListenerCancelsTheTopOrClosesTheDocumentStopsThere)
{
    class Activated final : public Kv::CommandEventSite {
    public:
        explicit Activated(std::function<void()> act)
            : m_act(std::move(act))
        {
            Kv::CommandEventSource::get().subscribe(this, true);
        }
        ~Activated() override { Kv::CommandEventSource::get().unsubscribe(this); }
        int heard = 0;

    private:
        void commandManagerActivated(Kv::CommandManagerEvent*) override
        {
            ++heard;
            if (auto act = std::exchange(m_act, nullptr))
                act();
        }
        std::function<void()> m_act;
    };
    ProbeCommand* const* probe = defineProbe(L"Probe");
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closes the document" : "cancels the top");
        Kr::Document* played = open(L"Queued");
        session = activate(played);
        manager = session->commandManager();
        ASSERT_TRUE(run(L"Probe").isOk());
        manager->suspend();
        ASSERT_FALSE(manager->isActivated());
        const Kv::Lifetime* probeLife = *probe;
        Kv::CommandMgr* const played_manager = manager;
        const int site = 0;
        manager->activeNotification()->subscribe(&site, [played_manager](bool active) {
            if (active)
                played_manager->activate();
        });
        std::optional<Activated> activated(std::in_place, [&] {
            if (closing)
                Kr::DocumentMgr::get().closeDocument(played);
            else
                (*probe)->destroy(Reason::eCancelled);
        });
        journal().clear();
        manager->resume();
        EXPECT_EQ(activated->heard, 1);
        activated.reset();
        EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(probeLife));
        if (closing) {
            runTasks();
            continue;
        }
        manager->activeNotification()->unsubscribe(&site);
        EXPECT_TRUE(manager->isActive());
        EXPECT_TRUE(manager->isActivated());
        EXPECT_THAT(journalOf("Probe."), testing::Contains("onDestroy"));
        expectAStack();
        Kr::DocumentMgr::get().closeDocument(played);
        runTasks();
    }
}

// A listener of the top's suspension, as another command is stacked on it, may suspend the manager,
// as a switch to another window does: the top is suspended once, still for the command stacked on
// it and under its transaction.
TEST_F(ListenersThatEndTheCommandTest, AManagerSuspendedAsACommandIsStackedLeavesThatCommandTheCauseOfTheTopsSuspension)
{
    class Suspender final : public Kv::CommandEventSite {
    public:
        explicit Suspender(Kv::CommandMgr* manager)
            : m_manager(manager)
        {
            Kv::CommandEventSource::get().subscribe(this, true);
        }
        ~Suspender() override { Kv::CommandEventSource::get().unsubscribe(this); }

    private:
        void commandSuspend(Kv::CommandSuspendEvent*) override
        {
            if (std::exchange(m_manager, nullptr) != nullptr)
                m_suspended->suspend();
        }
        Kv::CommandMgr* m_manager;
        Kv::CommandMgr* const m_suspended = m_manager;
    };
    ProbeCommand* const* probe = defineProbe(L"Probe");
    ProbeCommand* const* affecting =
        defineProbe(L"Affecting", [](ProbeCommand& command) { command.affectsParent = true; });
    ASSERT_TRUE(run(L"Probe").isOk());
    ProbeCommand* top = *probe;
    std::optional<Suspender> suspender(std::in_place, manager);
    journal().clear();
    run(L"Affecting");
    suspender.reset();

    ASSERT_NE(*affecting, nullptr);
    ASSERT_EQ(manager->activeCommand(), *affecting);
    EXPECT_FALSE(manager->isActive());
    EXPECT_THAT(journalOf("Probe."), testing::ElementsAre("onSuspend", "suspend event", "onDeactivate"));
    EXPECT_TRUE(top->isSuspended());
    EXPECT_EQ(top->commandCauseForSuspend(), *affecting);
    EXPECT_TRUE(top->isCommandTxnBehaviorOnSuspend(Kv::CommandBase::eTxnOnSuspendAffectsParent));

    manager->resume();
    EXPECT_TRUE((*affecting)->isActive());
    EXPECT_TRUE(top->isSuspended());
    expectAStack();
}

// A command that another's begin runs goes beside the stack and ends at once. A listener of its end
// may suspend the manager, or resume the manager that its begin suspended: the command that ends is
// told nothing of the change after its end.
TEST_F(ListenersThatEndTheCommandTest, ACommandEndingBesideTheStackIsNotSuspendedOrResumedWithItsManager)
{
    class Changer final : public Kv::CommandEventSite {
    public:
        explicit Changer(std::function<void()> change)
            : m_change(std::move(change))
        {
            Kv::CommandEventSource::get().subscribe(this, true);
        }
        ~Changer() override { Kv::CommandEventSource::get().unsubscribe(this); }

    private:
        void commandEnd(Kv::CommandEndEvent* event) override
        {
            if (idOf(event->command()) == "Beside")
                std::exchange(m_change, [] {})();
        }
        std::function<void()> m_change;
    };
    bool suspending = true;
    defineProbe(
        L"Beside",
        [&](ProbeCommand& command) {
            if (!suspending)
                command.onBeginWork = [this](ProbeCommand&) { manager->suspend(); };
        },
        false);
    defineProbe(L"Runner",
                [this](ProbeCommand& command) { command.onBeginWork = [this](ProbeCommand&) { run(L"Beside"); }; });
    for (const bool suspends : {true, false}) {
        SCOPED_TRACE(suspends ? "its end suspends" : "its begin suspends, its end resumes");
        suspending = suspends;
        Kr::Document* played = open(L"Beside");
        session = activate(played);
        manager = session->commandManager();
        std::optional<Changer> changer(std::in_place, [this, suspends] {
            if (suspends)
                manager->suspend();
            else
                manager->resume();
        });
        journal().clear();
        run(L"Runner");
        changer.reset();

        const std::vector<std::string> lines = journalOf("Beside.");
        const auto end = std::find(lines.begin(), lines.end(), "end event 0/0");
        ASSERT_NE(end, lines.end());
        EXPECT_THAT(std::vector<std::string>(end + 1, lines.end()), testing::ElementsAre("postEnd event", "onDestroy"));
        EXPECT_EQ(manager->isActive(), !suspends);
        expectAStack();
        Kr::DocumentMgr::get().closeDocument(played);
        runTasks();
    }
}

// A command's begin may suspend its manager, as a switch to another window does, and resume it,
// itself or through a command that it runs beside the stack; or stack a command that ends there,
// leaving the manager suspended or not; its own suspension, once it has begun, may resume the
// manager again. The command is neither suspended, resumed nor activated in the middle of its begin: once it has
// begun it is made active, or suspended with a manager that stays suspended, and each suspension
// it is told is followed by its resumption.
TEST_F(ListenersThatEndTheCommandTest, ACommandIsSuspendedOrActivatedOnlyOnceItsBeginHasFinished)
{
    const auto suspends = [this](ProbeCommand&) { manager->suspend(); };
    const auto cycles = [this](ProbeCommand&) {
        manager->suspend();
        manager->resume();
    };
    defineProbe(L"Suspending", [&](ProbeCommand& command) { command.onBeginWork = suspends; });
    defineProbe(L"Cycling", [&](ProbeCommand& command) { command.onBeginWork = cycles; });
    defineProbe(
        L"Beside", [&](ProbeCommand& command) { command.onBeginWork = cycles; }, false);
    defineProbe(L"Running",
                [this](ProbeCommand& command) { command.onBeginWork = [this](ProbeCommand&) { run(L"Beside"); }; });
    defineProbe(L"Quitter", [](ProbeCommand& command) {
        command.onBeginWork = [](ProbeCommand& self) { self.destroy(Reason::eCancelled); };
    });
    defineProbe(L"Stacking",
                [this](ProbeCommand& command) { command.onBeginWork = [this](ProbeCommand&) { run(L"Quitter"); }; });
    // Stacked, it leaves the manager suspended as it goes, and the command under it suspended: the
    // begin that stacked it then resumes the manager.
    defineProbe(L"SuspendingQuitter", [this](ProbeCommand& command) {
        command.onBeginWork = [this](ProbeCommand& self) {
            manager->suspend();
            self.destroy(Reason::eCancelled);
        };
    });
    defineProbe(L"Reviving", [this](ProbeCommand& command) {
        command.onBeginWork = [this](ProbeCommand&) {
            run(L"SuspendingQuitter");
            manager->resume();
        };
    });
    // Its own suspension, made once it has begun, resumes the manager: the resumption waits for it.
    bool resumedFromTheSuspension = false;
    defineProbe(L"Unwilling", [&](ProbeCommand& command) {
        command.onBeginWork = suspends;
        command.onPreSuspendWork = [&](ProbeCommand&) {
            if (!std::exchange(resumedFromTheSuspension, true))
                manager->resume();
        };
    });
    const std::vector<std::string> begins = {"preBegin event", "onPreBegin", "onBegin"};
    const auto then = [&begins](std::vector<std::string> rest) {
        std::vector<std::string> lines = begins;
        lines.insert(lines.end(), rest.begin(), rest.end());
        return lines;
    };
    const struct {
        std::wstring id;
        bool leavesTheManagerActive;
        std::vector<std::string> lines;
        // Begun only by the manager's resumption, in the middle of which a pop brings it back.
        bool pushedUnderASuspendedManager = false;
    } cases[] = {
        {L"Suspending", false, then({"onPostBegin", "begin event", "onSuspend", "suspend event"})},
        {L"Cycling", true, then({"onPostBegin", "begin event", "onActivate"})},
        {L"Running", true, then({"onPostBegin", "begin event", "onActivate"})},
        {L"Stacking", true,
         then({"onSuspend", "suspend event", "onResume", "resume event", "onPostBegin", "begin event", "onActivate"})},
        {L"Stacking", true,
         then({"onSuspend", "suspend event", "onResume", "resume event", "onPostBegin", "begin event", "onActivate"}),
         true},
        {L"Reviving", true,
         then({"onSuspend", "suspend event", "onPostBegin", "begin event", "onResume", "resume event", "onActivate"})},
        {L"Unwilling", true,
         then({"onPostBegin", "begin event", "onSuspend", "suspend event", "onResume", "resume event", "onActivate"})},
    };
    for (const auto& one : cases) {
        const std::string id = Kr::toUtf8(one.id);
        SCOPED_TRACE(one.pushedUnderASuspendedManager ? id + " under a suspended manager" : id);
        Kr::Document* played = open(L"Begun");
        session = activate(played);
        manager = session->commandManager();
        journal().clear();
        if (one.pushedUnderASuspendedManager)
            manager->suspend();
        run(one.id);
        if (one.pushedUnderASuspendedManager)
            manager->resume();

        EXPECT_THAT(journalOf(id + "."), testing::ElementsAreArray(one.lines));
        ASSERT_EQ(idOf(manager->activeCommand()), id);
        Kv::CommandBase* command = manager->activeCommand();
        EXPECT_TRUE(command->isBegun());
        EXPECT_EQ(manager->isActive(), one.leavesTheManagerActive);
        EXPECT_EQ(command->isActive(), one.leavesTheManagerActive);
        EXPECT_NE(command->isSuspended(), one.leavesTheManagerActive);
        for (const std::string beside : {"Beside.", "Quitter.", "SuspendingQuitter."}) {
            const std::vector<std::string> lines = journalOf(beside);
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "onSuspend"), 0) << beside;
        }
        expectAStack();
        if (!one.leavesTheManagerActive) {
            journal().clear();
            manager->resume();
            EXPECT_THAT(journalOf(id + "."), testing::ElementsAre("onResume", "resume event", "onActivate"));
        }
        Kr::DocumentMgr::get().closeDocument(played);
        runTasks();
    }
}

// A command brought back by the pop of the command stacked on it may suspend its manager as it
// comes back: in its resumption, or in its begin when it was pushed under a suspended manager and
// so begins only now. It is then left suspended and inactive with the manager, not made active,
// and the manager's resumption brings it back.
TEST_F(ListenersThatEndTheCommandTest, ACommandThatSuspendsItsManagerAsAPopBringsItBackStaysSuspended)
{
    bool suspended = false;
    const auto suspendsOnce = [&](ProbeCommand&) {
        if (!std::exchange(suspended, true))
            manager->suspend();
    };
    defineProbe(L"Late", [&](ProbeCommand& command) { command.onBeginWork = suspendsOnce; });
    defineProbe(L"Shy", [&](ProbeCommand& command) { command.onResumeWork = suspendsOnce; });
    defineProbe(L"Upper");
    const struct {
        std::wstring id;
        bool pushedUnderASuspendedManager;
        std::vector<std::string> lines;
    } cases[] = {
        {L"Late",
         true,
         {"preBegin event", "onPreBegin", "onBegin", "onPostBegin", "begin event", "onSuspend", "suspend event"}},
        {L"Shy", false, {"onResume", "resume event", "onSuspend", "suspend event"}},
    };
    for (const auto& one : cases) {
        const std::string id = Kr::toUtf8(one.id);
        SCOPED_TRACE(id);
        Kr::Document* played = open(L"Begun");
        session = activate(played);
        manager = session->commandManager();
        suspended = false;
        if (one.pushedUnderASuspendedManager)
            manager->suspend();
        run(one.id);
        Kv::CommandBase* command = manager->activeCommand();
        ASSERT_EQ(idOf(command), id);
        run(L"Upper");
        manager->resume();
        ASSERT_EQ(idOf(manager->activeCommand()), "Upper");
        ASSERT_TRUE(manager->isActive());

        journal().clear();
        manager->activeCommand()->destroy(Reason::eCancelled);
        ASSERT_EQ(manager->activeCommand(), command);
        EXPECT_THAT(journalOf(id + "."), testing::ElementsAreArray(one.lines));
        EXPECT_FALSE(manager->isActive());
        EXPECT_TRUE(command->isBegun());
        EXPECT_FALSE(command->isActive());
        EXPECT_TRUE(command->isSuspended());

        journal().clear();
        manager->resume();
        EXPECT_THAT(journalOf(id + "."), testing::ElementsAre("onResume", "resume event", "onActivate"));
        expectAStack();
        Kr::DocumentMgr::get().closeDocument(played);
        runTasks();
    }
}

// A command's own resumption may end it: it is not announced resumed, nor told resumed by its
// manager's activation, and is freed once the resumption has returned.
TEST_F(ListenersThatEndTheCommandTest, ACommandThatItsOwnResumptionEndsIsNotAnnouncedResumed)
{
    bool armed = false;
    ProbeCommand* const* made = defineProbe(L"Resumed", [&armed](ProbeCommand& command) {
        command.onResumeWork = [&armed](ProbeCommand& self) {
            if (std::exchange(armed, false))
                self.destroy(Reason::eCancelled);
        };
    });
    ASSERT_TRUE(run(L"Resumed").isOk());
    const Kv::Lifetime* life = *made;
    manager->suspend();
    armed = true;
    journal().clear();
    manager->resume();

    EXPECT_THAT(journalOf("Resumed."), testing::ElementsAre("onResume", "onDestroy", "onEnd 1", "end event 1/1"));
    EXPECT_EQ(manager->activeCommand(), nullptr);
    runTasks();
    EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(life));
}

// A run whose command closes its document, from its begin or its end, ends the manager with the
// session: with the stack empty the run asks for no default command for the manager that ended,
// and starts none on it.
TEST_F(ListenersThatEndTheCommandTest, ARunThatClosesItsDocumentAsksTheEndedManagerForNoDefaultCommand)
{
    class Closer final : public Kv::CommandEventSite {
    public:
        Closer(const Kv::CommandMgr* manager, Kr::Document* document)
            : m_manager(manager)
            , m_document(document)
        {
            Kv::CommandEventSource::get().subscribe(this, true);
        }
        ~Closer() override { Kv::CommandEventSource::get().unsubscribe(this); }
        void close()
        {
            if (Kr::DocumentMgr::get().isValid(m_document))
                Kr::DocumentMgr::get().closeDocument(m_document);
        }
        int asked = 0;

    private:
        void commandEnd(Kv::CommandEndEvent* event) override
        {
            if (idOf(event->command()) == "ClosingAsItEnds")
                close();
        }
        void commandManagerNextCommand(Kv::CommandManagerDefaultCommandEvent* event) override { answer(event); }
        void commandManagerDefaultCommand(Kv::CommandManagerDefaultCommandEvent* event) override { answer(event); }
        void answer(Kv::CommandManagerDefaultCommandEvent* event)
        {
            if (event->commandManager() != m_manager)
                return;
            ++asked;
            event->defaultCommand(Kv::CommandDefinitionMgr::get()->findCommandDefinitionById(L"DefaultCommand"));
        }
        const Kv::CommandMgr* m_manager;
        Kr::Document* m_document;
    };
    Closer* closer = nullptr;
    ProbeCommand* const* defaultMade = defineProbe(L"DefaultCommand");
    defineProbe(
        L"ClosingAsItBegins",
        [&closer](ProbeCommand& command) { command.onBeginWork = [&closer](ProbeCommand&) { closer->close(); }; },
        false);
    defineProbe(L"ClosingAsItEnds", {}, false);
    for (const std::wstring id : {L"ClosingAsItBegins", L"ClosingAsItEnds"}) {
        SCOPED_TRACE(Kr::toUtf8(id));
        Kr::Document* closing = open(L"Closing");
        session = activate(closing);
        manager = session->commandManager();
        std::optional<Closer> listening(std::in_place, manager, closing);
        closer = &*listening;
        run(id);
        const int asked = listening->asked;
        listening.reset();

        EXPECT_FALSE(Kr::DocumentMgr::get().isValid(closing));
        EXPECT_EQ(asked, 0) << "a default command is asked of the manager that ended";
        EXPECT_EQ(*defaultMade, nullptr) << "a default command runs on the manager that ended";
        runTasks();
    }
}

// A listener of a command's suspension may stack a command that ends in its begin, whose pop then
// brings back the command whose suspension is under way: it is not made active in the middle of
// its suspension, which goes on for the command whose push suspends it, still its cause. Stacked as
// the manager suspends, the command waits on top, unbegun and named the cause, until the manager's
// resumption begins it, and its pop brings the command back then.
TEST_F(ListenersThatEndTheCommandTest, ACommandWhoseSuspensionIsUnderWayIsNotBroughtBackByAPopMeanwhile)
{
    defineProbe(L"Quitter", [](ProbeCommand& command) {
        command.onBeginWork = [](ProbeCommand& self) { self.destroy(Reason::eCancelled); };
    });
    defineProbe(L"Base");
    defineProbe(L"Upper");
    for (const bool byTheManager : {false, true}) {
        SCOPED_TRACE(byTheManager ? "suspended with the manager" : "suspended for a command on it");
        Kr::Document* played = open(L"Begun");
        session = activate(played);
        manager = session->commandManager();
        run(L"Base");
        Kv::CommandBase* base = manager->activeCommand();
        ASSERT_EQ(idOf(base), "Base");
        journal().clear();
        {
            CommandFixture::OnFirstSuspension stacker([this] { run(L"Quitter"); });
            if (byTheManager)
                manager->suspend();
            else
                run(L"Upper");
        }
        const std::vector<std::string> lines = journalOf("Base.");
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "onActivate"), 0);
        EXPECT_FALSE(base->isActive());
        EXPECT_TRUE(base->isSuspended());
        EXPECT_EQ(base->commandCauseForSuspend() ? idOf(base->commandCauseForSuspend()) : "none",
                  byTheManager ? "Quitter" : "Upper");
        expectAStack();

        journal().clear();
        if (byTheManager)
            manager->resume();
        else
            manager->activeCommand()->destroy(Reason::eCancelled);
        ASSERT_EQ(manager->activeCommand(), base);
        EXPECT_THAT(journalOf("Base."), testing::ElementsAre("onResume", "resume event", "onActivate"));
        expectAStack();
        Kr::DocumentMgr::get().closeDocument(played);
        runTasks();
    }
}

// A command pushed under a suspended manager did not suspend the command below it, which the
// manager suspended: it is neither named that suspension's cause nor puts that command under its
// transaction.
TEST_F(ListenersThatEndTheCommandTest, ACommandPushedUnderASuspendedManagerIsNotTheCauseOfTheSuspensionBelowIt)
{
    defineProbe(L"Base");
    defineProbe(L"Affecting", [](ProbeCommand& command) { command.affectsParent = true; });
    run(L"Base");
    Kv::CommandBase* base = manager->activeCommand();
    ASSERT_EQ(idOf(base), "Base");
    manager->suspend();
    run(L"Affecting");
    ASSERT_EQ(idOf(manager->activeCommand()), "Affecting");
    EXPECT_TRUE(base->isSuspended());
    EXPECT_EQ(base->commandCauseForSuspend(), nullptr);
    EXPECT_FALSE(base->isCommandTxnBehaviorOnSuspend(Kv::CommandBase::eTxnOnSuspendAffectsParent));
    manager->resume();
    expectAStack();
}

// A command that a pop brings back may suspend its manager in its resumption and resume it there,
// as a switch to another window and back does: the resumption under way goes on, and the command is
// told resumed once and made active once.
TEST_F(ListenersThatEndTheCommandTest, ACommandThatSuspendsAndResumesItsManagerAsAPopBringsItBackIsResumedOnce)
{
    bool cycled = false;
    defineProbe(L"Cycler", [&](ProbeCommand& command) {
        command.onResumeWork = [&](ProbeCommand&) {
            if (std::exchange(cycled, true))
                return;
            manager->suspend();
            manager->resume();
        };
    });
    defineProbe(L"Upper");
    run(L"Cycler");
    Kv::CommandBase* command = manager->activeCommand();
    ASSERT_EQ(idOf(command), "Cycler");
    run(L"Upper");
    ASSERT_EQ(idOf(manager->activeCommand()), "Upper");
    journal().clear();
    manager->activeCommand()->destroy(Reason::eCancelled);
    ASSERT_EQ(manager->activeCommand(), command);
    EXPECT_TRUE(manager->isActive());
    EXPECT_TRUE(command->isActive());
    EXPECT_FALSE(command->isSuspended());
    EXPECT_THAT(journalOf("Cycler."), testing::ElementsAre("onResume", "resume event", "onActivate"));
    expectAStack();
}

// A listener of a command's inputs' suspension stacks a command that ends in its begin: the
// suspension goes on for the command whose push makes it, named its cause again before the command
// is told it is suspended, so that the command and the suspension's listeners find that cause and the
// transaction behaviour it asks for.
TEST_F(ListenersThatEndTheCommandTest,
       ACommandThatGoesAsTheInputsAreSuspendedGivesTheCauseBackBeforeTheSuspensionIsTold)
{
    defineProbe(L"Quitter", [](ProbeCommand& command) {
        command.onBeginWork = [](ProbeCommand& self) { self.destroy(Reason::eCancelled); };
    });
    defineProbe(L"Base", [this](ProbeCommand& command) {
        command.onPreSuspendWork = [this](ProbeCommand& self) {
            self.onPreSuspendWork = nullptr;
            run(L"Quitter");
        };
    });
    defineProbe(L"Affecting", [](ProbeCommand& command) { command.affectsParent = true; });
    run(L"Base");
    Kv::CommandBase* base = manager->activeCommand();
    ASSERT_EQ(idOf(base), "Base");
    std::string toldCause = "not told";
    bool toldAffecting = false;
    {
        CommandFixture::OnFirstSuspension told([&] {
            toldCause = base->commandCauseForSuspend() ? idOf(base->commandCauseForSuspend()) : "none";
            toldAffecting = base->isCommandTxnBehaviorOnSuspend(Kv::CommandBase::eTxnOnSuspendAffectsParent);
        });
        run(L"Affecting");
    }
    ASSERT_EQ(idOf(manager->activeCommand()), "Affecting");
    EXPECT_EQ(toldCause, "Affecting");
    EXPECT_TRUE(toldAffecting);
    EXPECT_EQ(base->commandCauseForSuspend(), manager->activeCommand());
    expectAStack();
}

// A command pushed under a suspended manager is begun by the manager's resumption. A command that
// its begin stacks, and that goes, resumes it in the middle of that begin: the resumption that
// begins it is still under way for the rest of its begin, as for a begin that stacks nothing.
TEST_F(ListenersThatEndTheCommandTest, ACommandIsResumingForTheWholeBeginThatItsResumptionMakes)
{
    defineProbe(L"Quitter", [](ProbeCommand& command) {
        command.onBeginWork = [](ProbeCommand& self) { self.destroy(Reason::eCancelled); };
    });
    for (const bool stacks : {false, true}) {
        SCOPED_TRACE(stacks ? "its begin stacks a command that goes" : "its begin stacks nothing");
        std::vector<bool> resuming;
        const std::wstring id = stacks ? L"Stacking" : L"Plain";
        defineProbe(id, [&](ProbeCommand& command) {
            command.onBeginWork = [&](ProbeCommand& self) {
                resuming.push_back(self.commandResumeInProgress());
                if (stacks)
                    run(L"Quitter");
                resuming.push_back(self.commandResumeInProgress());
            };
        });
        manager->suspend();
        run(id);
        manager->resume();
        ASSERT_EQ(idOf(manager->activeCommand()), Kr::toUtf8(id));
        EXPECT_EQ(resuming, (std::vector<bool>{true, true}));
        EXPECT_FALSE(manager->activeCommand()->commandResumeInProgress());
        EXPECT_FALSE(manager->activeCommand()->isSuspended());
        run(L"CancelCommand");
        runTasks();
    }
}

// A companion of the new command that ends it as it is told the command was made: the run goes on
// as for a definition that made no command: the ended command is neither announced created nor
// begun.
TEST_F(ListenersThatEndTheCommandTest, ACommandItsCompanionEndsAsItIsMadeIsNotAnnouncedCreated)
{
    class EndingSide final : public Kv::ScCompanion<Kv::CommandBase> {
    public:
        explicit EndingSide(Kv::CommandBase* command)
            : Kv::ScCompanion<Kv::CommandBase>(command)
        {
        }

    private:
        void onNotifierCreated() override
        {
            if (getNotifier()->commandDefinition() && getNotifier()->commandDefinition()->id() == L"EndedAsMade")
                getNotifier()->destroy(Kv::CommandBase::eCancelled);
        }
    };
    struct Created final : Kv::CommandEventSite {
        Created() { Kv::CommandEventSource::get().subscribe(this, true); }
        ~Created() override { Kv::CommandEventSource::get().unsubscribe(this); }
        void commandCreated(Kv::CommandCreatedEvent* event) override
        {
            if (event->command()->destroyed())
                ++destroyedOnes;
        }
        int destroyedOnes = 0;
    } created;
    defineProbe(L"EndedAsMade");
    KvTest::addCompanionCreatorForThisTest<Kv::CommandBase>(
        [](Kv::CommandBase* made) { return Kv::createCompanionOnce<EndingSide>(made); });
    run(L"EndedAsMade");
    EXPECT_EQ(created.destroyedOnes, 0) << "a command ended as it was made was announced created";
    EXPECT_THAT(journalOf("EndedAsMade."), testing::Not(testing::Contains("onBegin")));
}

// A destroyed definition makes no command, whoever runs it: one that its companion deleted as it
// was made and that its owner still holds (as a host's default-command site holds its select
// definition), and one that a listener of the run's pre-execute event deletes. Each run fails.
TEST_F(ListenersThatEndTheCommandTest, ADestroyedDefinitionMakesNoCommandAndItsRunFails)
{
    using DefinitionFixture::LateDefinition;
    static int made = 0;
    const LateDefinition::Factory factory = [](Kv::CommandDefinition* definition, Kv::CommandContext* context) {
        ++made;
        return new ProbeCommand(definition, context, true);
    };
    DefinitionFixture::DeletingSide<0>::addForThisTest(
        [](const Kv::CommandDefinition& definition) { return definition.id() == L"LeftToItsOwner"; });
    Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
    context.assetSession(session);

    Kv::Info leftInfo(L"LeftToItsOwner", L"Left", static_cast<Kr::ImageSetResource*>(nullptr));
    {
        LateDefinition left(&leftInfo, factory);
        ASSERT_TRUE(left.destroyed());
        const std::vector<std::pair<const char*, std::function<Kr::Status()>>> runs{
            {"by the manager", [&] { return manager->executeCommand(&left, context, false); }},
            {"by the manager, handed the context",
             [&] { return manager->executeCommand(&left, Kv::CommandContext(context), nullptr, false); }},
            {"by the definition", [&] { return left.executeCommand(context); }},
            {"by the definition, handed the context", [&] { return left.executeCommand(Kv::CommandContext(context)); }},
        };
        for (const auto& [how, runIt] : runs) {
            made = 0;
            const Kr::Status status = runIt();
            EXPECT_EQ(made, 0) << how;
            EXPECT_FALSE(status.isOk()) << how;
        }
    }

    struct DeletingOnPreExecute final : Kv::CommandEventSite {
        DeletingOnPreExecute() { Kv::CommandEventSource::get().subscribe(this, true); }
        ~DeletingOnPreExecute() override { Kv::CommandEventSource::get().unsubscribe(this); }
        void commandDefinitionPreExecute(Kv::CommandDefinitionPreExecuteEvent* event) override
        {
            if (event->commandDef() == doomed)
                delete std::exchange(doomed, nullptr);
        }
        LateDefinition* doomed = nullptr;
    } deleting;
    Kv::Info doomedInfo(L"DeletedAsItRuns", L"Doomed", static_cast<Kr::ImageSetResource*>(nullptr));
    deleting.doomed = new LateDefinition(&doomedInfo, factory);
    made = 0;
    const Kr::Status status = manager->executeCommand(deleting.doomed, context, false);
    EXPECT_EQ(deleting.doomed, nullptr);
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(status.isOk());
    EXPECT_EQ(Kv::CommandDefinitionMgr::get()->findCommandDefinitionById(L"DeletedAsItRuns"), nullptr);
}

// A definition deleted after the run has asked whether it may run, before it makes its command: by
// a listener of the manager's running notice, or by the reaction to the editing question that the
// definition asks as it makes the command. It makes no command (none would outlive it, holding it
// freed), and the run fails.
TEST_F(ListenersThatEndTheCommandTest, ADefinitionDeletedAsItIsAboutToMakeItsCommandMakesNone)
{
    static int made = 0;
    class DoomedDefinition final : public Kv::CommandDefinition {
    public:
        explicit DoomedDefinition(Kv::Info* info)
            : Kv::CommandDefinition(info, true)
        {
        }

    protected:
        Kv::CommandBase* onCreateCommand(Kv::CommandContext* context) override
        {
            ++made;
            if (deletesItself)
                delete this;
            return new ProbeCommand(this, context, true);
        }

    public:
        bool deletesItself = false;
    };
    Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
    context.assetSession(session);
    Kv::Info info(L"DeletedBeforeItMakes", L"Doomed", static_cast<Kr::ImageSetResource*>(nullptr));
    static DoomedDefinition* doomed = nullptr;
    KvTest::restoreAfterThisTest([] { Kr::IDocMgmtHandler::setReaction({}); });

    const auto deleteAsItRuns = [&] {
        manager->commandRunningNotification()->subscribe(&info, [](bool running) {
            if (running && doomed)
                delete std::exchange(doomed, nullptr);
        });
    };
    const std::vector<std::pair<const char*, std::function<void()>>> roads{
        {"by a listener of the running notice", deleteAsItRuns},
        // Asking nothing as it makes its command, it finds only by itself that it went.
        {"by a listener of the running notice, read-only",
         [&] {
             doomed->readonly(true);
             deleteAsItRuns();
         }},
        {"by the reaction to the editing question",
         [&] {
             Kr::IDocMgmtHandler::setReaction([](const std::set<Kr::Document*>&, const std::wstring&) {
                 delete std::exchange(doomed, nullptr);
                 return static_cast<int>(Kr::IDocMgmtHandler::eAllow);
             });
         }},
    };
    for (const auto& [how, arm] : roads) {
        SCOPED_TRACE(how);
        made = 0;
        doomed = new DoomedDefinition(&info);
        arm();
        const Kr::Status status = manager->executeCommand(doomed, context, false);
        manager->commandRunningNotification()->unsubscribe(&info);
        Kr::IDocMgmtHandler::setReaction({});
        EXPECT_EQ(doomed, nullptr) << "the listener was told";
        EXPECT_EQ(made, 0);
        EXPECT_FALSE(status.isOk());
        // A command made all the same runs on over its freed definition as it ends.
        if (made)
            if (Kv::CommandBase* top = manager->activeCommand())
                top->destroy(Kv::CommandBase::eCancelled);
        runTasks();
    }

    // Its own factory deletes it and makes the command all the same: the command has no definition.
    made = 0;
    auto* selfDeleting = new DoomedDefinition(&info);
    selfDeleting->deletesItself = true;
    manager->executeCommand(selfDeleting, context, false);
    ASSERT_EQ(made, 1);
    Kv::CommandBase* top = manager->activeCommand();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->commandDefinition(), nullptr);
    top->destroy(Kv::CommandBase::eCancelled);
    runTasks();
}

// A listener that closes the run's document before the new command is placed: as the definition
// is about to run (its pre-execute event), as the manager starts counting the run (its running
// notice), or as a companion of the new command is told it was made. The run stops with its
// manager: nothing freed is used and no command is left running.
TEST_F(ListenersThatEndTheCommandTest, ARunWhoseDocumentAListenerClosesBeforeItsCommandIsPlacedStops)
{
    enum class Where { PreExecute, Running, CommandMade };
    static Where where = Where::PreExecute;
    static Kr::Document* played = nullptr;
    static bool closed = false;
    const auto closeOnce = [](Where here) {
        if (here == where && played && !closed) {
            closed = true;
            Kr::DocumentMgr::get().closeDocument(played);
        }
    };
    struct PreExecute final : Kv::CommandEventSite {
        explicit PreExecute(std::function<void(Where)> close)
            : m_close(std::move(close))
        {
            Kv::CommandEventSource::get().subscribe(this, true);
        }
        ~PreExecute() override { Kv::CommandEventSource::get().unsubscribe(this); }
        void commandDefinitionPreExecute(Kv::CommandDefinitionPreExecuteEvent*) override { m_close(Where::PreExecute); }
        std::function<void(Where)> m_close;
    } preExecute(closeOnce);
    class ClosingSide final : public Kv::ScCompanion<Kv::CommandBase> {
    public:
        explicit ClosingSide(Kv::CommandBase* command)
            : Kv::ScCompanion<Kv::CommandBase>(command)
        {
        }

    private:
        void onNotifierCreated() override
        {
            if (where == Where::CommandMade && played && !closed) {
                closed = true;
                Kr::DocumentMgr::get().closeDocument(played);
            }
        }
    };
    KvTest::addCompanionCreatorForThisTest<Kv::CommandBase>(
        [](Kv::CommandBase* made) { return Kv::createCompanionOnce<ClosingSide>(made); });
    KvTest::restoreAfterThisTest([] { played = nullptr; });

    for (const Where each : {Where::PreExecute, Where::Running, Where::CommandMade}) {
        SCOPED_TRACE(static_cast<int>(each));
        journal().clear();
        played = open(L"ClosedAsItRuns");
        session = activate(played);
        manager = session->commandManager();
        where = each;
        closed = false;
        const auto running = manager->commandRunningNotification();
        running->subscribe(&where, [closeOnce](bool on) {
            if (on)
                closeOnce(Where::Running);
        });
        run(L"Plain");
        running->unsubscribe(&where);
        runTasks();
        EXPECT_TRUE(closed) << "the listener was told";
        EXPECT_FALSE(Kr::DocumentMgr::get().isValid(played));
        const std::vector<std::string> lines = journalOf("Plain.");
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "onBegin"), 0) << "a command of a closed document began";
        EXPECT_LE(std::count(lines.begin(), lines.end(), "onDestroy"), 1);
    }
}

namespace {

/// Allows every command in its mode, and deletes the definition that `doomedByMode` names as it is
/// asked, as a client's handler may when the mode retires a command.
ProbeDefinition* doomedByMode = nullptr;

int deleteTheDoomedDefinition()
{
    delete std::exchange(doomedByMode, nullptr);
    return Kv::CommandGroupModeHandler::eAllow;
}

} // namespace

// The active mode's handler, asked whether the command may run in the mode, deletes its definition
// and allows it: the run, at once or deferred to a task, makes no command and fails, instead of
// going on (or leaving a task) over the freed definition.
TEST_F(ListenersThatEndTheCommandTest, ADefinitionDeletedByTheModeAskedForItMakesNoCommand)
{
    // A prototype stays declared for the process; its handler does nothing unless a test arms it.
    static const auto prototype = Kv::CommandGroupMode::make(
        L"DeletingMode", new KvTest::ModeThatActs(L"DeletingMode", deleteTheDoomedDefinition));
    manager->suspend();
    manager->activate();
    ASSERT_TRUE(Kv::CommandGroupMode::activateCommandGroupMode(*manager, L"DeletingMode", false));
    KvTest::restoreAfterThisTest([] { doomedByMode = nullptr; });

    int made = 0;
    const auto factory = [&made](Kv::CommandDefinition* definition, Kv::CommandContext* made_in) -> Kv::CommandBase* {
        ++made;
        return new ProbeCommand(definition, made_in, true);
    };
    // The manager takes the context to copy, or to run on as it is.
    for (const bool handedOver : {false, true})
        for (const bool immediately : {true, false}) {
            SCOPED_TRACE(std::string(immediately ? "at once" : "deferred")
                         + (handedOver ? ", handed the context" : ""));
            made = 0;
            auto* doomed = new ProbeDefinition(L"DeletedByItsMode", factory);
            doomedByMode = doomed;
            Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
            context.assetSession(session);
            context.executeImmediately(immediately);
            const Kr::Status status = handedOver ? manager->executeCommand(doomed, std::move(context), nullptr, false)
                                                 : manager->executeCommand(doomed, context, false);
            EXPECT_EQ(doomedByMode, nullptr) << "the mode was asked";
            EXPECT_FALSE(status.isOk());
            runTasks();
            EXPECT_EQ(made, 0);
        }
    Kv::CommandGroupMode::deactivateCommandGroupMode(*manager, L"DeletingMode", false);
}

// The reaction to the editing question that a dirtying definition asks as it makes its command
// closes the command's document: the definition makes no command, and reads nothing of the asset
// that the closing took away.
TEST_F(ListenersThatEndTheCommandTest, ADocumentClosedByTheEditingQuestionMakesNoCommand)
{
    Kr::Document* closing = open(L"ClosedAsItIsAsked");
    Kv::AssetSession* closingSession = activate(closing);
    Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
    context.assetSession(closingSession);
    ASSERT_NE(context.asset(), nullptr);

    int made = 0;
    ProbeDefinition definition(
        L"AskedAsItsDocumentCloses",
        [&made](Kv::CommandDefinition* made_by, Kv::CommandContext* made_in) -> Kv::CommandBase* {
            ++made;
            return new ProbeCommand(made_by, made_in, true);
        });
    KvTest::restoreAfterThisTest([] { Kr::IDocMgmtHandler::setReaction({}); });
    Kr::IDocMgmtHandler::setReaction([closing](const std::set<Kr::Document*>&, const std::wstring&) {
        Kr::DocumentMgr::get().closeDocument(closing);
        return static_cast<int>(Kr::IDocMgmtHandler::eAllow);
    });
    EXPECT_EQ(definition.createCommand(&context), nullptr);
    EXPECT_EQ(made, 0);
    Kr::IDocMgmtHandler::setReaction({});
    runTasks();
}

// The command asks the editing question again as it begins. The answer may close a document that
// the command edits: its own, which ends the command with its session, or that of another asset it
// edits. The command does not begin, and reads nothing of the assets that the closing took away.
TEST_F(ListenersThatEndTheCommandTest, ADocumentClosedByTheEditingQuestionOfTheBeginLeavesTheCommandUnbegun)
{
    KvTest::restoreAfterThisTest([] { Kr::IDocMgmtHandler::setReaction({}); });
    for (const bool itsOwn : {true, false}) {
        SCOPED_TRACE(itsOwn ? "its own document" : "the document of another asset it edits");
        Kr::Document* own = open(L"EditedByTheCommand");
        Kv::AssetSession* ownSession = activate(own);
        Kr::Document* other = open(L"AlsoEdited");
        Kr::Asset* otherAsset = other->assets().front().get();
        Kr::Document* closing = itsOwn ? own : other;

        ProbeCommand* command = nullptr;
        ProbeDefinition definition(L"AskedAsItBegins",
                                   [&](Kv::CommandDefinition* madeBy, Kv::CommandContext* madeIn) -> Kv::CommandBase* {
                                       command = new ProbeCommand(madeBy, madeIn, true);
                                       command->addAssetForEdit(otherAsset);
                                       return command;
                                   });
        // The make asks first, before there is a command; the begin's question closes the document.
        Kr::IDocMgmtHandler::setReaction([&](const std::set<Kr::Document*>&, const std::wstring&) {
            if (command)
                Kr::DocumentMgr::get().closeDocument(std::exchange(closing, nullptr));
            return static_cast<int>(Kr::IDocMgmtHandler::eAllow);
        });
        Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
        context.assetSession(ownSession);
        Kv::CommandMgr* ownManager = ownSession->commandManager();
        ownManager->executeCommand(&definition, context, false);
        Kr::IDocMgmtHandler::setReaction({});
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(closing, nullptr) << "the question was asked as the command began";
        EXPECT_THAT(journalOf("AskedAsItBegins."), testing::Not(testing::Contains("onBegin")));
        if (!itsOwn) {
            EXPECT_FALSE(command->isBegun());
            command->destroy(Reason::eCancelled);
        }
        runTasks();
        Kr::DocumentMgr::get().closeDocument(itsOwn ? other : own);
        runTasks();
        journal().clear();
    }
}

// The begin's editing question may be answered by a listener that deletes the command's
// definition, or that starts another command, stacked or not, or ends the top one. The begin reads
// its definition after the question only while it has one, and the manager is left consistent.
TEST_F(ListenersThatEndTheCommandTest, WhatTheAnswerToTheEditingQuestionOfTheBeginDoesLeavesTheManagerWhole)
{
    KvTest::restoreAfterThisTest([] { Kr::IDocMgmtHandler::setReaction({}); });
    enum class Answer {
        DeletesTheDefinition,
        DestroysTheCommand,
        StartsAStackedCommand,
        StartsAPlainCommand,
        CancelsTheTop
    };
    for (const Answer answer : {Answer::DeletesTheDefinition, Answer::DestroysTheCommand, Answer::StartsAStackedCommand,
                                Answer::StartsAPlainCommand, Answer::CancelsTheTop}) {
        SCOPED_TRACE(static_cast<int>(answer));
        journal().clear();
        ProbeCommand* command = nullptr;
        auto definition = std::make_unique<ProbeDefinition>(
            L"Asking", [&](Kv::CommandDefinition* madeBy, Kv::CommandContext* madeIn) -> Kv::CommandBase* {
                return command = new ProbeCommand(madeBy, madeIn, true);
            });
        // The make asks first, before there is a command; only the begin's question acts.
        bool acted = false;
        Kr::IDocMgmtHandler::setReaction([&](const std::set<Kr::Document*>&, const std::wstring&) {
            if (command && !std::exchange(acted, true)) {
                switch (answer) {
                case Answer::DeletesTheDefinition: definition.reset(); break;
                case Answer::DestroysTheCommand: command->destroy(Reason::eCancelled); break;
                case Answer::StartsAStackedCommand: run(L"Other"); break;
                case Answer::StartsAPlainCommand: run(L"Plain"); break;
                case Answer::CancelsTheTop: run(L"CancelCommand"); break;
                }
            }
            return static_cast<int>(Kr::IDocMgmtHandler::eAllow);
        });
        run(L"Asking");
        Kr::IDocMgmtHandler::setReaction({});
        EXPECT_TRUE(acted) << "the question was asked as the command began";
        if (answer == Answer::DeletesTheDefinition || answer == Answer::DestroysTheCommand) {
            EXPECT_THAT(journalOf("Asking."), testing::Not(testing::Contains("onBegin")))
                << "a command that went, or whose definition went, as it began does not begin";
        }
        // Whatever is left ends, each command once.
        for (int round = 0; round < 4 && manager->activeCommand(); ++round)
            run(L"CancelCommand");
        runTasks();
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_TRUE(manager->commandStack().empty());
        for (const std::string id : {"Asking.", "?.", "Plain.", "Other."}) {
            const std::vector<std::string> lines = journalOf(id);
            EXPECT_LE(std::count(lines.begin(), lines.end(), "onDestroy"), 1) << id;
        }
        definition.reset();
        command = nullptr;
    }
}

// A command edits an asset of a second document, which closes while the command runs. The list of
// edited assets forgets the asset as it goes, keeping its place, and what reads the list later (a
// global command's first level, taking the command's levels back, its end) reads only what lives.
TEST_F(ListenersThatEndTheCommandTest, AnEditedAssetWhoseDocumentClosesIsForgottenByItsCommand)
{
    enum class Then { BeginsAGlobalLevel, AbortsItsLevels, Ends };
    for (const Then then : {Then::BeginsAGlobalLevel, Then::AbortsItsLevels, Then::Ends}) {
        SCOPED_TRACE(static_cast<int>(then));
        journal().clear();
        Kr::Document* own = open(L"Editing");
        Kv::AssetSession* ownSession = activate(own);
        Kr::Document* other = open(L"EditedToo");
        Kr::Asset* otherAsset = other->assets().front().get();
        ProbeCommand* command = nullptr;
        ProbeDefinition definition(L"EditsTwo",
                                   [&](Kv::CommandDefinition* madeBy, Kv::CommandContext* madeIn) -> Kv::CommandBase* {
                                       command = new ProbeCommand(madeBy, madeIn, true);
                                       command->addAssetForEdit(otherAsset);
                                       command->globalCommand(then == Then::BeginsAGlobalLevel);
                                       return command;
                                   });
        Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
        context.assetSession(ownSession);
        Kv::CommandMgr* ownManager = ownSession->commandManager();
        ownManager->executeCommand(&definition, context, false);
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->isBegun());
        if (then != Then::BeginsAGlobalLevel)
            command->beginStep(false, false);
        Kr::Asset* const ownAsset = command->asset();

        Kr::DocumentMgr::get().closeDocument(other);
        runTasks();
        ASSERT_EQ(ownManager->activeCommand(), command) << "the command edits its own document still";
        EXPECT_EQ(command->numEditedAssets(), 2u);
        EXPECT_EQ(command->editedAsset(0), ownAsset);
        EXPECT_EQ(command->editedAsset(1), nullptr);

        switch (then) {
        case Then::BeginsAGlobalLevel:
            command->beginStep(false, false);
            EXPECT_NE(command->transaction(), nullptr);
            break;
        case Then::AbortsItsLevels: command->abortCommandTransaction(); break;
        case Then::Ends: break;
        }
        command->destroy(Reason::eCancelled);
        runTasks();
        EXPECT_EQ(ownManager->activeCommand(), nullptr);
        Kr::DocumentMgr::get().closeDocument(own);
        runTasks();
    }
}

TEST_F(ListenersThatEndTheCommandTest, AMainAssetWhoseDocumentClosesKeepsItsPlaceUntilTheCommandRemovesIt)
{
    enum class Then { RemovesIt, UndoesAStep, Completes, IsCancelled };
    for (const Then then : {Then::RemovesIt, Then::UndoesAStep, Then::Completes, Then::IsCancelled}) {
        SCOPED_TRACE(static_cast<int>(then));
        journal().clear();
        Kr::Document* own = open(L"Editing");
        Kv::AssetSession* ownSession = activate(own);
        Kr::Document* other = open(L"EditedFirst");
        Kr::Asset* otherAsset = other->assets().front().get();
        Kr::Asset* ownAsset = nullptr;
        ProbeCommand* command = nullptr;
        ProbeDefinition definition(L"EditsAnotherFirst",
                                   [&](Kv::CommandDefinition* madeBy, Kv::CommandContext* madeIn) -> Kv::CommandBase* {
                                       command = new ProbeCommand(madeBy, madeIn, true);
                                       ownAsset = command->asset();
                                       command->removeAssetForEdit(0);
                                       command->addAssetForEdit(otherAsset);
                                       command->addAssetForEdit(ownAsset);
                                       return command;
                                   });
        Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
        context.assetSession(ownSession);
        Kv::CommandMgr* ownManager = ownSession->commandManager();
        Kr::Transaction* const sessionLevel = own->transactionMgr()->currentTransaction();
        ownManager->executeCommand(&definition, context, false);
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->isBegun());
        ASSERT_EQ(command->asset(), otherAsset);
        command->beginStep(false, false);
        command->beginStep(false, false);

        Kr::DocumentMgr::get().closeDocument(other);
        runTasks();
        ASSERT_EQ(ownManager->activeCommand(), command) << "the command edits its own document still";
        EXPECT_EQ(command->numEditedAssets(), 2u);
        EXPECT_EQ(command->asset(), nullptr);
        EXPECT_EQ(command->assetAdapter(), nullptr);
        EXPECT_EQ(command->editedAsset(1), ownAsset);
        // The place of the asset that went is not taken by one added afresh.
        EXPECT_TRUE(command->addAssetForEdit(ownAsset));
        EXPECT_EQ(command->numEditedAssets(), 2u);

        switch (then) {
        case Then::RemovesIt:
            command->removeAssetForEdit(0);
            EXPECT_EQ(command->numEditedAssets(), 1u);
            EXPECT_EQ(command->asset(), ownAsset);
            command->destroy(Reason::eCompleted);
            break;
        case Then::UndoesAStep:
            command->undoStep();
            EXPECT_NE(command->transaction(), nullptr);
            command->destroy(Reason::eCancelled);
            break;
        case Then::Completes: command->destroy(Reason::eCompleted); break;
        case Then::IsCancelled: command->destroy(Reason::eCancelled); break;
        }
        runTasks();
        EXPECT_EQ(ownManager->activeCommand(), nullptr);
        EXPECT_EQ(own->transactionMgr()->currentTransaction(), sessionLevel) << "the command's steps are closed";
        Kr::DocumentMgr::get().closeDocument(own);
        runTasks();
    }
}

TEST_F(ListenersThatEndTheCommandTest, ACommandThatEndsAwayFromTheTopLeavesTheActiveCommandsBehaviourAsItWas)
{
    using Behavior = Kv::CommandContext::ECommandExecutionBehavior;
    // The command on top of its own stack, for which one below it ends.
    {
        ProbeCommand* const* outer = defineProbe(L"Outer");
        ProbeCommand* const* inner = defineProbe(L"Inner");
        ASSERT_TRUE(run(L"Outer").isOk());
        ASSERT_TRUE(run(L"Inner").isOk());
        ASSERT_EQ(manager->activeCommand(), *inner);
        ASSERT_TRUE((*outer)->isSuspended());
        const Behavior nested = (*inner)->commandContext()->executionBehavior();
        ASSERT_EQ(nested, Kv::CommandContext::eBehaviorNested);
        (*outer)->destroy(Reason::eCancelled);
        runTasks();
        if (manager->activeCommand() == *inner) {
            EXPECT_EQ((*inner)->commandContext()->executionBehavior(), nested);
            (*inner)->destroy(Reason::eCancelled);
        }
        runTasks();
        EXPECT_EQ(manager->activeCommand(), nullptr);
    }
    // The active command of the active session, for which a command of another session ends.
    {
        Kr::Document* elsewhere = open(L"Elsewhere");
        Kv::AssetSession* elsewhereSession = activate(elsewhere);
        ProbeCommand* const* away = defineProbe(L"Away");
        Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
        context.assetSession(elsewhereSession);
        ASSERT_TRUE(elsewhereSession->commandManager()->executeCommand(L"Away", context).isOk());
        ASSERT_NE(*away, nullptr);
        ASSERT_EQ(activate(document), session);
        ProbeCommand* const* here = defineProbe(L"Here");
        ASSERT_TRUE(run(L"Here").isOk());
        ASSERT_EQ(manager->activeCommand(), *here);
        const Behavior before = (*here)->commandContext()->executionBehavior();
        ASSERT_NE(*away, nullptr) << "the command of the other session runs still";
        (*away)->destroy(Reason::eCompleted);
        runTasks();
        ASSERT_EQ(manager->activeCommand(), *here);
        EXPECT_EQ((*here)->commandContext()->executionBehavior(), before);
        EXPECT_FALSE((*here)->isExecutionBehavior(Kv::CommandContext::eBehaviorNesting));
        (*here)->destroy(Reason::eCancelled);
        Kr::DocumentMgr::get().closeDocument(elsewhere);
        runTasks();
    }
}

// A listener told that the command was made closes the document of another asset it edits, before
// the begin asks its editing question. The question is asked of what is left; the begin, finding
// the place of the asset that went empty, leaves the command unbegun.
TEST_F(ListenersThatEndTheCommandTest, AnEditedAssetGoneBeforeTheBeginLeavesTheCommandUnbegun)
{
    Kr::Document* own = open(L"EditedByTheCommand");
    Kv::AssetSession* ownSession = activate(own);
    Kr::Document* other = open(L"ClosedBeforeTheBegin");
    Kr::Asset* otherAsset = other->assets().front().get();
    ProbeCommand* command = nullptr;
    ProbeDefinition definition(L"LosesAnAsset",
                               [&](Kv::CommandDefinition* madeBy, Kv::CommandContext* madeIn) -> Kv::CommandBase* {
                                   command = new ProbeCommand(madeBy, madeIn, true);
                                   command->addAssetForEdit(otherAsset);
                                   return command;
                               });
    struct Closer final : Kv::CommandEventSite {
        explicit Closer(Kr::Document*& closing)
            : closing(closing)
        {
            Kv::CommandEventSource::get().subscribe(this, true);
        }
        ~Closer() override { Kv::CommandEventSource::get().unsubscribe(this); }
        void commandCreated(Kv::CommandCreatedEvent*) override
        {
            if (closing)
                Kr::DocumentMgr::get().closeDocument(std::exchange(closing, nullptr));
        }
        Kr::Document*& closing;
    } closer(other);

    Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
    context.assetSession(ownSession);
    ownSession->commandManager()->executeCommand(&definition, context, false);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(other, nullptr) << "the listener closed the other document";
    EXPECT_EQ(command->editedAsset(1), nullptr);
    EXPECT_FALSE(command->isBegun());
    EXPECT_THAT(journalOf("LosesAnAsset."), testing::Not(testing::Contains("onBegin")));
    if (!command->destroyed())
        command->destroy(Reason::eCancelled);
    runTasks();
    Kr::DocumentMgr::get().closeDocument(own);
    runTasks();
}

namespace {

/// A probe that destroys itself the first time it is asked, once armed, whether another command may
/// nest on it.
class QuitsWhenAskedToNest final : public ProbeCommand {
public:
    using ProbeCommand::ProbeCommand;
    mutable bool armed = false;

    bool canCommandRunAsNested(const Kv::CommandBase* other) const override
    {
        if (!std::exchange(armed, false))
            return ProbeCommand::canCommandRunAsNested(other);
        const_cast<QuitsWhenAskedToNest*>(this)->destroy(Reason::eCancelled);
        return true;
    }
};

} // namespace

// The command on top destroys itself as the stacking rule asks whether another may nest on it, for
// the end of a command below it or for that command's description: the rule and what puts its
// effects back go no further on the command that went, and the manager is left with the one below,
// or with none.
TEST_F(ListenersThatEndTheCommandTest, TheActiveCommandDestroyedByTheStackingRuleItAnswersIsLeftAlone)
{
    OnOuter<QuitsWhenAskedToNest> stacked(*this, L"Quitter");
    enum class Asks { EndOfTheCommandBelow, DescriptionOfTheCommandBelow };
    for (const Asks asks : {Asks::EndOfTheCommandBelow, Asks::DescriptionOfTheCommandBelow}) {
        SCOPED_TRACE(asks == Asks::EndOfTheCommandBelow ? "end" : "description");
        ASSERT_NO_FATAL_FAILURE(runOnOuter(stacked));
        ASSERT_TRUE((*stacked.outer)->isSuspended());
        stacked.inner->armed = true;

        if (asks == Asks::EndOfTheCommandBelow) {
            (*stacked.outer)->destroy(Reason::eCancelled);
            runTasks();
        } else {
            EXPECT_NE((*stacked.outer)->toString().find(L"StackType: "), std::wstring::npos);
            ASSERT_NO_FATAL_FAILURE(expectLeftWithAlone(*stacked.outer));
        }
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_TRUE(manager->commandStack().empty());
    }
}

// While a transcript records, the end of a command below the top asks the stacking rule, which
// writes the top command's behaviour as an argument too: what it wrote is taken back with the
// behaviour, so that the top command's behaviour follows its later changes.
TEST_F(ListenersThatEndTheCommandTest, TheStackingRuleAskedAsItStandsLeavesNoBehaviourArgumentBehind)
{
    const Kr::UniqueString* const name = Kv::CommandContext::executionBehaviorArgumentName();
    ProbeCommand* const* outer = defineProbe(L"Outer");
    ProbeCommand* const* inner = defineProbe(L"Inner");
    ASSERT_TRUE(run(L"Outer").isOk());
    ASSERT_TRUE(run(L"Inner").isOk());
    ASSERT_EQ(manager->activeCommand(), *inner);
    Kv::CommandContext* context = (*inner)->commandContext();
    ASSERT_FALSE(context->hasArgument(name));
    const auto nested = context->executionBehavior();

    Kr::TranscriptMgr::get().startRecording();
    (*outer)->destroy(Reason::eCancelled);
    Kr::TranscriptMgr::get().stopRecording();
    runTasks();

    ASSERT_EQ(manager->activeCommand(), *inner);
    EXPECT_EQ(context->executionBehavior(), nested);
    EXPECT_FALSE(context->hasArgument(name)) << "the restore pinned the behaviour as an argument";
    context->executionBehavior(Kv::CommandContext::eBehaviorFlag16);
    EXPECT_EQ(context->executionBehavior(), Kv::CommandContext::eBehaviorFlag16);
    context->executionBehavior(nested);
    (*inner)->destroy(Reason::eCancelled);
    runTasks();
}

namespace {

/// A probe that, once armed, destroys the command that the stacking rule asks whether it may nest
/// on it.
class EndsWhoAsksToNest final : public ProbeCommand {
public:
    using ProbeCommand::ProbeCommand;
    mutable bool armed = false;

    bool canCommandRunAsNested(const Kv::CommandBase* other) const override
    {
        if (std::exchange(armed, false))
            const_cast<Kv::CommandBase*>(other)->destroy(Reason::eCancelled);
        return ProbeCommand::canCommandRunAsNested(other);
    }
};

} // namespace

// The description of a command below the top asks the stacking rule, whose nesting hook on the top
// command destroys the command being described: the description is finished over the command it
// describes, which is freed only after, and the manager is left with the command on top.
TEST_F(ListenersThatEndTheCommandTest, ACommandDestroyedByTheStackingRuleItsDescriptionAsksIsDescribedWhole)
{
    OnOuter<EndsWhoAsksToNest> stacked(*this, L"Ender");
    for (const bool detailed : {false, true}) {
        SCOPED_TRACE(detailed ? "detailed" : "short");
        ASSERT_NO_FATAL_FAILURE(runOnOuter(stacked));
        ASSERT_TRUE((*stacked.outer)->isSuspended());
        stacked.inner->armed = true;

        const std::wstring text = detailed ? (*stacked.outer)->toDetailedString(true) : (*stacked.outer)->toString();

        EXPECT_NE(text.find(L"CommandId: Outer"), std::wstring::npos);
        EXPECT_EQ(text.find(L"\r\n") != std::wstring::npos, detailed);
        ASSERT_NO_FATAL_FAILURE(expectLeftWithAlone(stacked.inner));
    }
}

namespace {

/// A probe whose nesting hook throws once, when armed.
class ThrowsWhenAskedToNest final : public ProbeCommand {
public:
    using ProbeCommand::ProbeCommand;
    mutable bool armed = false;

    bool canCommandRunAsNested(const Kv::CommandBase* other) const override
    {
        if (std::exchange(armed, false))
            throw std::runtime_error("the nesting hook failed");
        return ProbeCommand::canCommandRunAsNested(other);
    }
};

} // namespace

// The command on top throws as the stacking rule asks whether another may nest on it, for the end
// of a command below it: the end runs out, told once, the command leaves the stack, and the throw
// goes on to the caller.
TEST_F(ListenersThatEndTheCommandTest, AStackingRuleThatThrowsInTheEndOfACommandBelowLetsTheEndRunOut)
{
    OnOuter<ThrowsWhenAskedToNest> stacked(*this, L"Thrower");
    ASSERT_NO_FATAL_FAILURE(runOnOuter(stacked));
    ProbeCommand* const below = *stacked.outer;
    ASSERT_TRUE(below->isSuspended());
    journal().clear();
    stacked.inner->armed = true;

    EXPECT_THROW(below->destroy(Reason::eCancelled), std::runtime_error);

    EXPECT_THAT(journalOf("Outer."), testing::Contains(testing::StartsWith("end event")).Times(1));
    EXPECT_EQ(manager->commandStack(), std::vector<Kv::CommandBase*>{stacked.inner});
    expectLeftWithAlone(stacked.inner);
}

namespace {

/// A command run in place, beside the stack, whose end hook throws while its maker says so.
class ThrowingPlainCommand final : public Kv::Command {
public:
    ThrowingPlainCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context, const bool& throws)
        : Kv::Command(definition, context)
        , m_throws(throws)
    {
    }

private:
    ECommandType onCommandType() const override { return eNonStacking; }
    void onExecute(Kr::Status&) override {}
    void onEnd(ETerminationReason reason) override
    {
        Kv::Command::onEnd(reason);
        if (m_throws)
            throw std::runtime_error("the end hook failed");
    }
    const bool& m_throws;
};

} // namespace

// A command run in place whose end throws: the run fails with the throw, and the manager is left
// without the command, so that its own end later does not end it again.
TEST_F(ListenersThatEndTheCommandTest, ACommandRunInPlaceWhoseEndThrowsLeavesTheManager)
{
    bool throws = true;
    ProbeDefinition plain(L"Plain", [&throws](Kv::CommandDefinition* madeBy, Kv::CommandContext* madeIn) {
        return new ThrowingPlainCommand(madeBy, madeIn, throws);
    });

    EXPECT_THROW(run(L"Plain"), std::runtime_error);
    throws = false;

    EXPECT_FALSE(manager->hasCommandRunning());
    EXPECT_EQ(manager->runningCommands().find(L"NonStackedCommands"), std::wstring::npos);
    runTasks();
    EXPECT_TRUE(run(L"Plain").isOk()) << "the next run goes through";
    EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
    runTasks();
    openTheDesign();
}

// The stacking rule asked by itself, as a client may ask it of a command below the top, runs the
// top command's nesting hook, which destroys that command: the rule answers that the stack clears,
// leaves the command that went alone, and the manager is left with the one below.
TEST_F(ListenersThatEndTheCommandTest, TheStackingRuleAskedDirectlyLeavesTheActiveCommandItsHookDestroyedAlone)
{
    OnOuter<QuitsWhenAskedToNest> stacked(*this, L"Quitter");
    ASSERT_NO_FATAL_FAILURE(runOnOuter(stacked));
    stacked.inner->armed = true;

    EXPECT_EQ((*stacked.outer)->stackingBehavior(), Kv::CommandBase::eClearsStack);

    expectLeftWithAlone(*stacked.outer);
}

// The manager describes its stack, for its running-commands text or for a problem report, while
// each description runs the top command's nesting hook, which destroys that top: the walk goes on
// with the commands that are left, and the manager is left with the one below.
TEST_F(ListenersThatEndTheCommandTest, TheManagersDescriptionOfItsStackGoesOnPastATopThatADescriptionDestroyed)
{
    OnOuter<QuitsWhenAskedToNest> stacked(*this, L"Quitter");
    askEachOnOuter(
        stacked, {Description::RunningCommands, Description::ProblemReport},
        [](QuitsWhenAskedToNest& top) { top.armed = true; },
        [&](Description description) {
            const std::wstring text =
                description == Description::ProblemReport ? manager->commandStackReport() : manager->runningCommands();

            EXPECT_NE(text.find(L"CommandId: Outer"), std::wstring::npos);
            expectLeftWithAlone(*stacked.outer);
        });
}

namespace {

/// A probe whose nesting hook destroys the command that asks it, once, when that is the one named.
class EndsTheNamedAsker final : public ProbeCommand {
public:
    using ProbeCommand::ProbeCommand;
    mutable const Kv::CommandBase* victim = nullptr;

    bool canCommandRunAsNested(const Kv::CommandBase* other) const override
    {
        if (other && other == victim) {
            victim = nullptr;
            const_cast<Kv::CommandBase*>(other)->destroy(Reason::eCancelled);
        }
        return ProbeCommand::canCommandRunAsNested(other);
    }
};

} // namespace

// The stacking rule asked by itself of a command below the top runs the top's nesting hook, which
// destroys the command asked: the rule answers that the stack clears and writes nothing on the
// command that went, and the manager is left with the top.
TEST_F(ListenersThatEndTheCommandTest, TheStackingRuleAskedDirectlyOfACommandItsHookDestroysLeavesItAlone)
{
    OnOuter<EndsTheNamedAsker> stacked(*this, L"Ender");
    ASSERT_NO_FATAL_FAILURE(runOnOuter(stacked));
    stacked.inner->victim = *stacked.outer;

    EXPECT_EQ((*stacked.outer)->stackingBehavior(), Kv::CommandBase::eClearsStack);

    expectLeftWithAlone(stacked.inner);
}

namespace {

/// A probe whose hooks throw, each once, when armed: the nesting hook, the one that gives the
/// behaviour of a command that others nest on, or its suspension.
class ThrowingTop final : public ProbeCommand {
public:
    ThrowingTop(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : ProbeCommand(definition, context, true)
    {
        onPreSuspendWork = [this](ProbeCommand&) {
            if (std::exchange(throwsAtSuspension, false))
                throw std::runtime_error("the suspension failed");
        };
    }
    mutable bool throwsAtNestingQuestion = false;
    mutable bool throwsAtNestingBehavior = false;
    bool throwsAtSuspension = false;

    bool canCommandRunAsNested(const Kv::CommandBase* other) const override
    {
        if (std::exchange(throwsAtNestingQuestion, false))
            throw std::runtime_error("the nesting hook failed");
        return ProbeCommand::canCommandRunAsNested(other);
    }
    Kv::CommandContext::ECommandExecutionBehavior
    getNestingCommandExecutionBehavior(const Kv::CommandBase* nested) const override
    {
        if (std::exchange(throwsAtNestingBehavior, false))
            throw std::runtime_error("the nesting behaviour failed");
        return ProbeCommand::getNestingCommandExecutionBehavior(nested);
    }
};

} // namespace

// The behaviour that a command on top gives to those nesting on it throws, as a command is pushed
// on it while the manager is suspended: nothing of the top is noted as it stood before, so that a
// later nesting notes what its caller has set since, and the top has that back once it resumes.
TEST_F(ListenersThatEndTheCommandTest, ANestingBehaviourThatThrowsLeavesTheTopsOwnBehaviourToTheNextNesting)
{
    ThrowingTop* top = nullptr;
    ProbeDefinition topDefinition(L"Top", [&](Kv::CommandDefinition* madeBy, Kv::CommandContext* madeIn) {
        top = new ThrowingTop(madeBy, madeIn);
        return top;
    });
    ProbeCommand* const* nested = defineProbe(L"Nested");
    manager->suspend();
    ASSERT_TRUE(run(L"Top").isOk());
    ASSERT_FALSE(top->isBegun());
    top->throwsAtNestingBehavior = true;
    EXPECT_THROW(run(L"Nested"), std::runtime_error);
    ASSERT_EQ(manager->activeCommand(), top);
    const auto set = Kv::CommandContext::eBehaviorFlag16;
    top->commandContext()->executionBehavior(set);

    ASSERT_TRUE(run(L"Nested").isOk());
    ASSERT_TRUE(top->isSuspended());
    manager->resume();
    (*nested)->destroy(Reason::eCancelled);

    ASSERT_EQ(manager->activeCommand(), top);
    EXPECT_TRUE(top->isBegun());
    EXPECT_EQ(top->commandContext()->executionBehavior(), set);
    top->destroy(Reason::eCancelled);
    runTasks();
    EXPECT_TRUE(manager->commandStack().empty());
}

// Making room for a new command throws: the finished notice of a top that the new command clears
// away (alone, or above another) or preempts, the top's nesting hook, or its suspension. The run
// ends with the throw: the new command is destroyed, never begun; every command the clear meant to
// preempt is ended; and the command left on top is active again, not suspended with nothing to
// resume it. So it is too when a listener of the preempted top's finished notice cancels the new
// command.
TEST_F(ListenersThatEndTheCommandTest, APushStoppedAsItMakesRoomDestroysTheNewCommandAndLeavesTheStackEven)
{
    enum class Throws { FinishedNotice, NestingHook, Suspension, NothingButTheNewCommandIsCancelled };
    struct Road {
        const char* name;
        bool withBottom;
        bool topAcceptsNested;
        bool topSupportsSuspend;
        Throws throws;
        bool topStays;
    };
    const Road roads[] = {
        {"a clear of one command", false, false, true, Throws::FinishedNotice, false},
        {"a clear of two commands", true, false, true, Throws::FinishedNotice, false},
        {"a preemption of a top that cannot be suspended", true, true, false, Throws::FinishedNotice, false},
        {"the nesting hook", true, true, true, Throws::NestingHook, true},
        {"the suspension", true, true, true, Throws::Suspension, true},
        {"no throw, a preemption whose finished notice cancels the new command", true, true, false,
         Throws::NothingButTheNewCommandIsCancelled, false},
    };
    const Road* road = nullptr;
    ThrowingTop* top = nullptr;
    ProbeDefinition topDefinition(L"Top", [&](Kv::CommandDefinition* madeBy, Kv::CommandContext* madeIn) {
        top = new ThrowingTop(madeBy, madeIn);
        top->acceptsNested = road->topAcceptsNested;
        top->supportsSuspend = road->topSupportsSuspend;
        return top;
    });
    ProbeCommand* const* bottom = defineProbe(L"Bottom");
    ProbeCommand* const* made = defineProbe(L"New");
    for (const Road& each : roads) {
        road = &each;
        SCOPED_TRACE(each.name);
        if (each.withBottom) {
            ASSERT_TRUE(run(L"Bottom").isOk());
        }
        ASSERT_TRUE(run(L"Top").isOk());
        ASSERT_EQ(manager->activeCommand(), top);
        journal().clear();
        int tag = 0;
        bool armed = each.throws == Throws::FinishedNotice || each.throws == Throws::NothingButTheNewCommandIsCancelled;
        manager->commandFinishedNotification()->subscribe(&tag, [&](Kv::CommandBase* command, bool) {
            if (command != top || !std::exchange(armed, false))
                return;
            if (each.throws == Throws::FinishedNotice)
                throw std::runtime_error("a listener failed");
            (*made)->destroy(Reason::eCancelled);
        });
        top->throwsAtNestingQuestion = each.throws == Throws::NestingHook;
        top->throwsAtSuspension = each.throws == Throws::Suspension;

        if (each.throws == Throws::NothingButTheNewCommandIsCancelled) {
            EXPECT_TRUE(run(L"New").isOk());
        } else {
            EXPECT_THROW(run(L"New"), std::runtime_error);
        }

        manager->commandFinishedNotification()->unsubscribe(&tag);
        EXPECT_THAT(journalOf("New."), testing::Not(testing::Contains("onBegin")));
        EXPECT_THAT(journalOf("New."), testing::Contains("onDestroy").Times(1)) << "the new command is left unowned";
        std::vector<Kv::CommandBase*> left;
        if (each.withBottom && (each.topStays || each.topAcceptsNested))
            left.push_back(*bottom);
        if (each.topStays)
            left.push_back(top);
        EXPECT_EQ(manager->commandStack(), left);
        if (Kv::CommandBase* active = manager->activeCommand()) {
            EXPECT_FALSE(active->isSuspended()) << "left suspended, with nothing to resume it";
            EXPECT_TRUE(active->isActive());
        }
        runTasks();
        while (Kv::CommandBase* stacked = manager->activeCommand()) {
            stacked->destroy(Reason::eCancelled);
            runTasks();
        }
    }
}

namespace {

/// A probe whose nesting hook runs the work given, each time it is asked, until the work answers
/// that it is done.
class WorksWhenAskedToNest final : public ProbeCommand {
public:
    using ProbeCommand::ProbeCommand;
    mutable std::function<bool(const Kv::CommandBase* asker)> work;

    bool canCommandRunAsNested(const Kv::CommandBase* other) const override
    {
        if (auto step = work; step && step(other))
            work = nullptr;
        return ProbeCommand::canCommandRunAsNested(other);
    }
};

} // namespace

// Three plain commands run in place, each from the begin of the one before, over a stacked command
// that the first began from. The third asks for the running-commands text, whose description of
// the first command it names runs the top's nesting hook, which destroys that command and the one
// named after it: the text goes on with the command left, described once, and nothing freed is read.
TEST_F(ListenersThatEndTheCommandTest, TheRunningCommandsTextGoesOnPastCommandsRunInPlaceThatADescriptionDestroyed)
{
    WorksWhenAskedToNest* top = nullptr;
    ProbeDefinition ender(L"Ender", [&](Kv::CommandDefinition* madeBy, Kv::CommandContext* madeIn) {
        top = new WorksWhenAskedToNest(madeBy, madeIn, true);
        top->onBeginWork = [this](ProbeCommand&) { run(L"First"); };
        return top;
    });
    const auto runs = [this](const wchar_t* next) {
        return
            [this, next](ProbeCommand& command) { command.onBeginWork = [this, next](ProbeCommand&) { run(next); }; };
    };
    defineProbe(L"First", runs(L"Second"), false);
    defineProbe(L"Second", runs(L"Third"), false);
    std::wstring text;
    std::wstring left;
    defineProbe(
        L"Third",
        [&](ProbeCommand& command) {
            command.onBeginWork = [&](ProbeCommand&) {
                const std::set<Kv::CommandBase*> running = manager->nonStackedCommands();
                ASSERT_EQ(running.size(), 3u);
                left = Kr::fromUtf8(idOf(*running.rbegin()));
                top->work = [running](const Kv::CommandBase* asker) {
                    if (asker != *running.begin())
                        return false;
                    for (Kv::CommandBase* going : {*running.begin(), *std::next(running.begin())})
                        going->destroy(Reason::eCancelled);
                    return true;
                };
                text = manager->runningCommands();
            };
        },
        false);

    ASSERT_TRUE(run(L"Ender").isOk());

    const auto times = [&text](const std::wstring& id) {
        const std::wstring part = L"CommandId: " + id + L",";
        std::size_t count = 0;
        for (auto at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    };
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(top->work, nullptr) << "the hook destroyed nothing";
    EXPECT_EQ(times(left), 1u) << Kr::toUtf8(text);
    EXPECT_EQ(times(L"First") + times(L"Second") + times(L"Third"), 2u) << Kr::toUtf8(text);
    EXPECT_TRUE(manager->nonStackedCommands().empty());
    ASSERT_EQ(manager->activeCommand(), top);
    top->destroy(Reason::eCancelled);
    runTasks();
    EXPECT_TRUE(manager->commandStack().empty());
}

// The manager describes its stack for a problem report being compiled, or for its running-commands
// text, and the top's nesting hook that the description runs closes the document, which ends the
// session and its manager: the description stops over the manager that went, and nothing of it is
// read after.
TEST_F(ListenersThatEndTheCommandTest, ADescriptionOfTheStackThatClosesTheDocumentStopsOverTheManagerThatWent)
{
    OnOuter<WorksWhenAskedToNest> stacked(*this, L"Closer");
    bool closed = false;
    askEachOnOuter(
        stacked, {Description::ProblemReport, Description::RunningCommands},
        [&](WorksWhenAskedToNest& top) {
            closed = false;
            top.work = [&](const Kv::CommandBase*) {
                closed = Kr::DocumentMgr::get().closeDocument(document);
                return true;
            };
        },
        [&](Description description) {
            if (description == Description::ProblemReport) {
                Kv::ProblemReporter reporter("type", "message");
                reporter.compile();
                EXPECT_NE(reporter.report(), nullptr);
            } else {
                EXPECT_EQ(manager->runningCommands().rfind(L"CommandStack : ", 0), 0u);
            }

            EXPECT_TRUE(closed);
            runTasks();
            openTheDesign();
        });
}

// The run of a plain command throws once the command is on the stack: its own begin throws, or a
// listener of the idle change that its push makes. The throw goes on to the caller, and the run
// still ends the command: it is destroyed, the stack is left as it was, the command below is
// active again, and the idle change is told back.
TEST_F(ListenersThatEndTheCommandTest, APlainCommandWhoseRunThrowsOnTheStackIsEndedByTheRun)
{
    enum class Throws { Begin, IdleListener };
    bool beginThrows = false;
    defineProbe(
        L"Failing",
        [&beginThrows](ProbeCommand& command) {
            command.onBeginWork = [&beginThrows](ProbeCommand&) {
                if (beginThrows)
                    throw std::runtime_error("the begin failed");
            };
        },
        false);
    ASSERT_TRUE(run(Kv::CommandDefinition::selectCommandId()).isOk());
    Kv::CommandBase* const below = manager->activeCommand();
    ASSERT_NE(below, nullptr);
    for (const Throws throws : {Throws::Begin, Throws::IdleListener}) {
        SCOPED_TRACE(throws == Throws::Begin ? "its begin" : "an idle listener");
        journal().clear();
        beginThrows = throws == Throws::Begin;
        std::vector<bool> idle;
        int tag = 0;
        manager->idleNotification()->subscribe(&tag, [&](bool now) {
            idle.push_back(now);
            if (throws == Throws::IdleListener && idle.size() == 1)
                throw std::runtime_error("a listener failed");
        });

        EXPECT_THROW(run(L"Failing"), std::runtime_error);

        manager->idleNotification()->unsubscribe(&tag);
        EXPECT_THAT(journalOf("Failing."), testing::Contains("onDestroy").Times(1));
        EXPECT_EQ(manager->commandStack(), std::vector<Kv::CommandBase*>{below});
        EXPECT_FALSE(below->isSuspended());
        EXPECT_TRUE(below->isActive());
        EXPECT_EQ(idle, (std::vector<bool>{false, true}));
        EXPECT_EQ(manager->numCommandsExecuting(), 0);
        runTasks();
    }
    beginThrows = false;
    EXPECT_TRUE(run(L"Failing").isOk()) << "the next run goes through";
    EXPECT_EQ(manager->commandStack(), std::vector<Kv::CommandBase*>{below});
}

// A push preempts a top stacked on the select command, and a listener of the top's finished notice
// throws: the run ends with the throw, and the stack, left with the select command on top, is
// told idle again.
TEST_F(ListenersThatEndTheCommandTest, APushThatThrowsAsItPreemptsTellsThatTheStackTurnedIdle)
{
    ProbeCommand* const* top = defineProbe(L"Top", [](ProbeCommand& command) { command.supportsSuspend = false; });
    defineProbe(L"New");
    ASSERT_TRUE(run(Kv::CommandDefinition::selectCommandId()).isOk());
    Kv::CommandBase* const select = manager->activeCommand();
    ASSERT_TRUE(run(L"Top").isOk());
    ASSERT_EQ(manager->commandStack(), (std::vector<Kv::CommandBase*>{select, *top}));
    int tag = 0;
    manager->commandFinishedNotification()->subscribe(&tag, [&](Kv::CommandBase* command, bool) {
        if (command && command == *top)
            throw std::runtime_error("a listener failed");
    });
    std::vector<bool> idle;
    manager->idleNotification()->subscribe(&tag, [&idle](bool now) { idle.push_back(now); });

    EXPECT_THROW(run(L"New"), std::runtime_error);

    manager->commandFinishedNotification()->unsubscribe(&tag);
    manager->idleNotification()->unsubscribe(&tag);
    EXPECT_EQ(manager->commandStack(), std::vector<Kv::CommandBase*>{select});
    EXPECT_TRUE(select->isActive());
    EXPECT_EQ(idle, std::vector<bool>{true});
}

// The manager describes a stack of three, for its running-commands text (bottom first) or for a
// problem report (top first), and the top's nesting hook, asked as one command is described,
// destroys a command: the one described, which the walk has told, or one it has still to tell. The
// stack shifts under the walk, which still describes every command left once, in its turn, and
// leaves out only the one that went before its turn.
TEST_F(ListenersThatEndTheCommandTest, TheManagersDescriptionOfAStackThatShiftsDescribesEachCommandLeftOnce)
{
    WorksWhenAskedToNest* top = nullptr;
    ProbeDefinition topDefinition(L"Top", [&](Kv::CommandDefinition* madeBy, Kv::CommandContext* madeIn) {
        top = new WorksWhenAskedToNest(madeBy, madeIn, true);
        return top;
    });
    ProbeCommand* const* bottom = defineProbe(L"Bottom");
    ProbeCommand* const* middle = defineProbe(L"Middle");
    enum class Asked { ByTheBottom, ByTheTop };
    const struct {
        const char* name;
        bool report;
        Asked asked;
        bool middleDestroyed;
        std::size_t bottomTimes, middleTimes;
    } cases[] = {
        {"running commands, the bottom destroyed as it is described", false, Asked::ByTheBottom, false, 1, 1},
        {"problem report, the middle destroyed as the top is described", true, Asked::ByTheTop, true, 1, 0},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        ASSERT_TRUE(run(L"Bottom").isOk());
        ASSERT_TRUE(run(L"Middle").isOk());
        ASSERT_TRUE(run(L"Top").isOk());
        ASSERT_EQ(manager->commandStack(), (std::vector<Kv::CommandBase*>{*bottom, *middle, top}));
        const Kv::CommandBase* const asker = each.asked == Asked::ByTheTop ? top : *bottom;
        Kv::CommandBase* const victim = each.middleDestroyed ? *middle : *bottom;
        top->work = [asker, victim](const Kv::CommandBase* asking) {
            if (asking != asker)
                return false;
            victim->destroy(Reason::eCancelled);
            return true;
        };

        const std::wstring text = each.report ? manager->commandStackReport() : manager->runningCommands();

        EXPECT_EQ(top->work, nullptr) << "the hook destroyed nothing";
        const auto times = [&](const std::wstring& id) {
            const std::wstring part = each.report ? L"-- begin command " + id + L"\r\n" : L"CommandId: " + id + L",";
            std::size_t count = 0;
            for (auto at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1))
                ++count;
            return count;
        };
        EXPECT_EQ(times(L"Top"), 1u) << Kr::toUtf8(text);
        EXPECT_EQ(times(L"Middle"), each.middleTimes) << Kr::toUtf8(text);
        EXPECT_EQ(times(L"Bottom"), each.bottomTimes) << Kr::toUtf8(text);
        runTasks();
        while (Kv::CommandBase* stacked = manager->activeCommand()) {
            stacked->destroy(Reason::eCancelled);
            runTasks();
        }
    }
}

namespace {

/// A probe whose second nesting hook, the one that gives the behaviour of a command that nests on
/// it, destroys the command that asks it, once, when that is the one named.
class EndsTheNamedAskerAsItGivesTheBehaviour final : public ProbeCommand {
public:
    using ProbeCommand::ProbeCommand;
    mutable const Kv::CommandBase* victim = nullptr;

    Kv::CommandContext::ECommandExecutionBehavior
    getNestingCommandExecutionBehavior(const Kv::CommandBase* other) const override
    {
        if (other && other == victim) {
            victim = nullptr;
            const_cast<Kv::CommandBase*>(other)->destroy(Reason::eCancelled);
        }
        return Kv::CommandContext::eBehaviorFlag16;
    }
};

} // namespace

// The stacking rule asked by itself of a command below the top runs the top's second nesting hook,
// which destroys the command asked: the rule answers that the stack clears and writes the behaviour
// that the hook gave on neither command, and the manager is left with the top.
TEST_F(ListenersThatEndTheCommandTest, TheStackingRuleAskedOfACommandTheBehaviourHookDestroysLeavesTheTopAlone)
{
    OnOuter<EndsTheNamedAskerAsItGivesTheBehaviour> stacked(*this, L"Ender");
    ASSERT_NO_FATAL_FAILURE(runOnOuter(stacked));
    const auto before = stacked.inner->commandContext()->executionBehavior();
    ASSERT_NE(before, Kv::CommandContext::eBehaviorFlag16);
    stacked.inner->victim = *stacked.outer;

    EXPECT_EQ((*stacked.outer)->stackingBehavior(), Kv::CommandBase::eClearsStack);

    EXPECT_EQ(stacked.inner->victim, nullptr) << "the hook was asked";
    EXPECT_EQ(stacked.inner->commandContext()->executionBehavior(), before) << "nothing written on the top";
    expectLeftWithAlone(stacked.inner);
}

// A new command preempts the top, which cannot be suspended. The top's deactivation throws: the top
// is ended as preempted all the same and leaves the stack, and the throw goes on. Or a listener of
// the top's finished notice cancels the new command: the push stops. Either way the stack, emptied,
// is told that it turned idle.
TEST_F(ListenersThatEndTheCommandTest, APreemptedTopIsEndedAndTheStackToldIdleWhateverTheTopsWayOutDoes)
{
    ThrowingTop* top = nullptr;
    ProbeDefinition topDefinition(L"Top", [&](Kv::CommandDefinition* madeBy, Kv::CommandContext* madeIn) {
        top = new ThrowingTop(madeBy, madeIn);
        top->supportsSuspend = false;
        return top;
    });
    ProbeCommand* const* made = defineProbe(L"New");
    for (const bool deactivationThrows : {true, false}) {
        SCOPED_TRACE(deactivationThrows ? "the top's deactivation throws" : "the top's end cancels the new command");
        ASSERT_TRUE(run(L"Top").isOk());
        journal().clear();
        bool armed = true;
        int tag = 0;
        topDefinition.activeNotification()->subscribe(&tag, [&](bool active, Kv::AssetSession*) {
            if (deactivationThrows && !active && std::exchange(armed, false))
                throw std::runtime_error("the deactivation of the top failed");
        });
        manager->commandFinishedNotification()->subscribe(&tag, [&](Kv::CommandBase* command, bool) {
            if (!deactivationThrows && command == top && std::exchange(armed, false))
                (*made)->destroy(Reason::eCancelled);
        });
        std::vector<bool> idle;
        manager->idleNotification()->subscribe(&tag, [&idle](bool now) { idle.push_back(now); });

        if (deactivationThrows) {
            EXPECT_THROW(run(L"New"), std::runtime_error);
        } else {
            EXPECT_TRUE(run(L"New").isOk());
        }

        topDefinition.activeNotification()->unsubscribe(&tag);
        manager->commandFinishedNotification()->unsubscribe(&tag);
        manager->idleNotification()->unsubscribe(&tag);
        EXPECT_FALSE(armed);
        EXPECT_EQ(journalOf("Top.onEnd"), std::vector<std::string>{" 2"}) << "the top is ended as preempted";
        EXPECT_THAT(journalOf("Top."), testing::Contains("onDestroy").Times(1));
        EXPECT_THAT(journalOf("New."), testing::Not(testing::Contains("onBegin")));
        EXPECT_TRUE(manager->commandStack().empty());
        EXPECT_EQ(idle, std::vector<bool>{true}) << "the stack, emptied, turned idle";
        runTasks();
    }
}
