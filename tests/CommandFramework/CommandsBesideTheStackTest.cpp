// Commands that run beside the stack as their manager is suspended and resumed: a command is told
// neither change in the middle of its begin, a manager suspended just before a command begins
// begins none, and listeners of the changes that end, start or stack commands leave the manager
// with a sound stack and nothing running beside it.

#include "CommandFixture.h"

#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "CommandFramework/Definitions/CommandGroup.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace CommandFixture;

namespace {

/// A probe of type 1, which runs beside the stack wherever it is run.
class BesideProbe final : public ProbeCommand {
public:
    BesideProbe(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : ProbeCommand(definition, context, false)
    {
    }
    ECommandType commandType() const override { return eNonStacking; }
};

/// Acts once on the begin, suspend or resume event of the command of one definition id.
class OnEvent final : public Kv::CommandEventSite {
public:
    using Act = std::function<void(Kv::CommandBase*)>;

    explicit OnEvent(std::string id)
        : m_id(std::move(id))
    {
        Kv::CommandEventSource::get().subscribe(this, true);
    }
    ~OnEvent() override { Kv::CommandEventSource::get().unsubscribe(this); }

    Act begin, suspend, resume;

private:
    void commandBegin(Kv::CommandBeginEvent* event) override { once(begin, event->command()); }
    void commandSuspend(Kv::CommandSuspendEvent* event) override { once(suspend, event->command()); }
    void commandResume(Kv::CommandResumeEvent* event) override { once(resume, event->command()); }
    void once(Act& act, Kv::CommandBase* command)
    {
        if (act && idOf(command) == m_id)
            std::exchange(act, nullptr)(command);
    }

    std::string m_id;
};

class CommandsBesideTheStackTest : public CommandTest {
protected:
    ~CommandsBesideTheStackTest() override
    {
        Kr::DocumentMgr::get().closeAll();
        runTasks();
    }

    /// A command beside the stack under ID; the slot names the last one made.
    BesideProbe* const* defineBeside(const std::wstring& id, std::function<void(BesideProbe&)> setup = {})
    {
        auto& slot = m_beside[id];
        m_definitions.push_back(std::make_unique<ProbeDefinition>(
            id, [setup, &slot](Kv::CommandDefinition* definition, Kv::CommandContext* context) {
                auto* command = new BesideProbe(definition, context);
                if (setup)
                    setup(*command);
                slot = command;
                return command;
            }));
        return &slot;
    }

    /// Runs the work in a session of its own, closed afterwards unless the work closed it.
    void inOwnSession(const std::function<void(Kr::Document*)>& work)
    {
        Kr::Document* played = open(L"Beside");
        session = activate(played);
        manager = session->commandManager();
        journal().clear();
        work(played);
        if (Kr::DocumentMgr::get().isValid(played))
            Kr::DocumentMgr::get().closeDocument(played);
        runTasks();
    }

    /// Every command on the stack of a suspended manager is inactive, and suspended once it has begun:
    /// one that was stacked under the suspension waits unbegun for the resumption.
    void expectASuspendedStack() const
    {
        for (Kv::CommandBase* command : manager->commandStack()) {
            SCOPED_TRACE(idOf(command));
            EXPECT_TRUE(command->isSuspended() || !command->isBegun());
            EXPECT_FALSE(command->isActive());
        }
    }

    int count(const std::string& line) const
    {
        return static_cast<int>(std::count(journal().begin(), journal().end(), line));
    }

    void expectToldNeitherChange(const std::string& id) const
    {
        for (const char* change : {".onSuspend", ".suspend event", ".onResume", ".resume event"})
            EXPECT_EQ(count(id + change), 0) << id << change;
    }

private:
    std::map<std::wstring, BesideProbe*> m_beside;
    std::vector<std::unique_ptr<ProbeDefinition>> m_definitions;
};

} // namespace

// The begin of a command beside the stack suspends and resumes its manager, from its own work or
// from a listener of its begin event, when it is begun already: it is told neither change, and the
// manager ends active with nothing running beside it.
TEST_F(CommandsBesideTheStackTest, ACommandWhoseBeginSuspendsAndResumesTheManagerIsToldNeitherChange)
{
    const auto cycle = [this] {
        manager->suspend();
        manager->resume();
    };
    defineBeside(L"Working", [&](BesideProbe& command) { command.onBeginWork = [&](ProbeCommand&) { cycle(); }; });
    defineBeside(L"Heard");
    for (const std::string id : {"Working", "Heard"}) {
        SCOPED_TRACE(id);
        inOwnSession([&](Kr::Document*) {
            OnEvent on(id);
            on.begin = [&](Kv::CommandBase*) { cycle(); };
            run(Kr::fromUtf8(id));

            EXPECT_EQ(count(id + ".onBegin"), 1);
            expectToldNeitherChange(id);
            EXPECT_TRUE(manager->isActive());
            EXPECT_TRUE(manager->nonStackedCommands().empty());
        });
    }
}

// A listener of the manager's notice that a command is about to begin suspends the manager, which
// begins no command then. The command is not told the suspension: one beside the stack ends with
// its run, never begun, and nothing of it is left for the resumption; a stacked one waits on top,
// unbegun, and the resumption begins it and makes it active.
TEST_F(CommandsBesideTheStackTest, AManagerSuspendedByTheNoticeOfABeginBeginsNoCommand)
{
    defineBeside(L"Beside");
    defineProbe(L"Stacked");
    for (const std::string id : {"Beside", "Stacked"}) {
        SCOPED_TRACE(id);
        inOwnSession([&](Kr::Document*) {
            int tag = 0;
            const auto notification = manager->commandBeginningNotification();
            notification->subscribe(&tag, [this, &id](Kv::CommandBase* command) {
                if (idOf(command) == id && manager->isActive())
                    manager->suspend();
            });
            run(Kr::fromUtf8(id));
            notification->unsubscribe(&tag);

            EXPECT_FALSE(manager->isActive());
            EXPECT_EQ(count(id + ".onBegin"), 0) << "begun under the suspended manager";
            expectToldNeitherChange(id);
            EXPECT_TRUE(manager->nonStackedCommands().empty());
            const bool stacked = id == "Stacked";
            if (stacked) {
                ASSERT_EQ(idOf(manager->activeCommand()), id);
                EXPECT_FALSE(manager->activeCommand()->isBegun());
                EXPECT_FALSE(manager->activeCommand()->isActive());
            } else {
                EXPECT_EQ(manager->activeCommand(), nullptr);
                EXPECT_EQ(count(id + ".onDestroy"), 1);
            }

            manager->resume();
            EXPECT_EQ(count(id + ".onBegin"), stacked ? 1 : 0);
            expectToldNeitherChange(id);
            if (stacked) {
                ASSERT_EQ(idOf(manager->activeCommand()), id);
                EXPECT_TRUE(manager->activeCommand()->isBegun());
                EXPECT_TRUE(manager->activeCommand()->isActive());
                EXPECT_FALSE(manager->activeCommand()->isSuspended());
            }
        });
    }
}

// Two commands beside the stack, the outer running the inner from its begin, the inner suspending
// and resuming the manager from its begin or from a listener of its begin event. A listener of
// either command's suspension or resumption would end one of them, close the document, run another
// command beside the stack, stack one, or suspend or resume the manager again. Both commands are in
// their begin throughout, so neither is told a change and no listener acts: the manager ends active
// with nothing running beside the stack.
TEST_F(CommandsBesideTheStackTest, ListenersOfTheChangesOfTwoCommandsBesideTheStackLeaveTheManagerWhole)
{
    enum class Act { EndOuter, EndInner, Close, RunBeside, Stack, SuspendAgain, ResumeAgain };
    bool fromBeginEvent = false;
    const auto cycle = [this] {
        manager->suspend();
        manager->resume();
    };
    BesideProbe* const* inner = defineBeside(L"Inner", [&](BesideProbe& command) {
        if (!fromBeginEvent)
            command.onBeginWork = [&](ProbeCommand&) { cycle(); };
    });
    BesideProbe* const* outer = defineBeside(
        L"Outer", [this](BesideProbe& command) { command.onBeginWork = [this](ProbeCommand&) { run(L"Inner"); }; });
    defineBeside(L"Other");
    defineProbe(L"Stacked");
    for (const bool begunInner : {false, true})
        for (const bool atResume : {false, true})
            for (const char* heard : {"Outer", "Inner"})
                for (const Act act : {Act::EndOuter, Act::EndInner, Act::Close, Act::RunBeside, Act::Stack,
                                      Act::SuspendAgain, Act::ResumeAgain}) {
                    SCOPED_TRACE(std::string(begunInner ? "from the begin event" : "from the begin")
                                 + (atResume ? ", at the resumption of " : ", at the suspension of ") + heard + ", act "
                                 + std::to_string(static_cast<int>(act)));
                    fromBeginEvent = begunInner;
                    inOwnSession([&](Kr::Document* played) {
                        OnEvent trigger("Inner");
                        if (begunInner)
                            trigger.begin = [&](Kv::CommandBase*) { cycle(); };
                        OnEvent on(heard);
                        (atResume ? on.resume : on.suspend) = [&, played](Kv::CommandBase*) {
                            switch (act) {
                            case Act::EndOuter: (*outer)->destroy(Reason::eCancelled); break;
                            case Act::EndInner: (*inner)->destroy(Reason::eCancelled); break;
                            case Act::Close: Kr::DocumentMgr::get().closeDocument(played); break;
                            case Act::RunBeside: run(L"Other"); break;
                            case Act::Stack: run(L"Stacked"); break;
                            case Act::SuspendAgain: manager->suspend(); break;
                            case Act::ResumeAgain: manager->resume(); break;
                            }
                        };
                        run(L"Outer");
                        expectToldNeitherChange("Outer");
                        expectToldNeitherChange("Inner");

                        if (!Kr::DocumentMgr::get().isValid(played))
                            return;
                        if (!manager->isActive())
                            expectASuspendedStack();
                        EXPECT_TRUE(manager->nonStackedCommands().empty());
                    });
                }
}

// A listener of the notice that a command is about to begin suspends the manager and then resumes
// it, stacks another command and resumes it, runs a command beside the stack, destroys the command
// or closes the document; or it leaves the manager suspended and the document is closed before any
// resumption. Each command is destroyed once, a command that never began is told no end, the
// manager runs nothing beside the stack afterwards, and a suspended manager leaves its stack
// suspended.
TEST_F(CommandsBesideTheStackTest, ListenersOfTheNoticeOfABeginThatSuspendTheManagerLeaveItWhole)
{
    enum class Act { Nothing, Resume, StackAndResume, RunBeside, Destroy, Close };
    defineBeside(L"Beside");
    defineProbe(L"Stacked");
    defineBeside(L"Other");
    defineProbe(L"Above");
    defineBeside(L"Outer",
                 [this](BesideProbe& command) { command.onBeginWork = [this](ProbeCommand&) { run(L"Beside"); }; });
    for (const std::string started : {"Beside", "Stacked", "Outer"})
        for (const Act act :
             {Act::Nothing, Act::Resume, Act::StackAndResume, Act::RunBeside, Act::Destroy, Act::Close}) {
            const std::string id = started == "Outer" ? "Beside" : started;
            SCOPED_TRACE(started + ", act " + std::to_string(static_cast<int>(act)));
            inOwnSession([&](Kr::Document* played) {
                int tag = 0;
                const auto notification = manager->commandBeginningNotification();
                bool done = false;
                notification->subscribe(&tag, [&](Kv::CommandBase* command) {
                    if (done || idOf(command) != id)
                        return;
                    done = true;
                    manager->suspend();
                    switch (act) {
                    case Act::Nothing: break;
                    case Act::Resume: manager->resume(); break;
                    case Act::StackAndResume:
                        run(L"Above");
                        manager->resume();
                        break;
                    case Act::RunBeside: run(L"Other"); break;
                    case Act::Destroy: command->destroy(Reason::eCancelled); break;
                    case Act::Close: Kr::DocumentMgr::get().closeDocument(played); break;
                    }
                });
                run(Kr::fromUtf8(started));
                notification->unsubscribe(&tag);

                if (Kr::DocumentMgr::get().isValid(played)) {
                    if (!manager->isActive())
                        expectASuspendedStack();
                    EXPECT_TRUE(manager->nonStackedCommands().empty());
                    Kr::DocumentMgr::get().closeDocument(played);
                    runTasks();
                }
                for (const std::string& each : {id, std::string("Other"), std::string("Above")}) {
                    SCOPED_TRACE(each);
                    EXPECT_LE(count(each + ".onDestroy"), 1);
                    const auto toldItsEnd = [&](const std::string& line) {
                        return line.rfind(each + ".end event", 0) == 0;
                    };
                    const bool begun = count(each + ".onBegin") != 0;
                    EXPECT_TRUE(begun || std::none_of(journal().begin(), journal().end(), toldItsEnd))
                        << "an unbegun command was told its end";
                }
                EXPECT_EQ(count(id + ".onDestroy"), 1);
                if (act == Act::Resume || act == Act::StackAndResume) {
                    EXPECT_EQ(count(id + ".onBegin"), 1);
                }
            });
        }
}

// A throw out of a listener of the notice leaves the command it was about to begin on top, unbegun;
// the manager's suspension and resumption no longer leave it to that begin, and the resumption
// begins it.
TEST_F(CommandsBesideTheStackTest, AThrowOutOfTheNoticeOfABeginLeavesTheCommandToTheResumption)
{
    defineProbe(L"Stacked");
    inOwnSession([&](Kr::Document*) {
        int tag = 0;
        bool thrown = false;
        const auto notification = manager->commandBeginningNotification();
        notification->subscribe(&tag, [&](Kv::CommandBase* command) {
            if (idOf(command) == "Stacked" && !std::exchange(thrown, true))
                throw std::runtime_error("refused");
        });
        EXPECT_THROW(run(L"Stacked"), std::runtime_error);
        notification->unsubscribe(&tag);
        ASSERT_EQ(idOf(manager->activeCommand()), "Stacked");
        ASSERT_FALSE(manager->activeCommand()->isBegun());

        manager->suspend();
        manager->resume();
        EXPECT_EQ(count("Stacked.onBegin"), 1);
        EXPECT_TRUE(manager->activeCommand()->isActive());
    });
}

// A command's begin throws, beside the stack or stacked: the throw passes to the caller of the run,
// and the run is no longer counted, so that the manager says no command runs, a command beside the
// stack is not left among the running ones, never to be ended, and a stacked camera command is not
// left in transition.
TEST_F(CommandsBesideTheStackTest, ARunWhoseBeginThrowsIsNotLeftRunning)
{
    const auto throwing = [](ProbeCommand& command) {
        command.onBeginWork = [](ProbeCommand&) { throw std::runtime_error("the begin failed"); };
    };
    defineBeside(L"Beside", throwing);
    defineProbe(L"Stacked", throwing);
    // A camera command is in transition only while it is pushed or popped.
    Kv::CommandDefinition* stacked = Kv::CommandDefinitionMgr::get()->findCommandDefinitionById(L"Stacked");
    ASSERT_NE(stacked, nullptr);
    stacked->joinCommandGroup(Kv::CommandGroup::CameraGroup());
    for (const std::string id : {"Beside", "Stacked"}) {
        SCOPED_TRACE(id);
        inOwnSession([&](Kr::Document*) {
            int tag = 0;
            std::vector<bool> told;
            manager->commandRunningNotification()->subscribe(&tag, [&told](bool running) { told.push_back(running); });
            EXPECT_THROW(run(Kr::fromUtf8(id)), std::runtime_error);
            manager->commandRunningNotification()->unsubscribe(&tag);

            EXPECT_EQ(manager->numCommandsExecuting(), 0);
            EXPECT_TRUE(manager->nonStackedCommands().empty());
            EXPECT_FALSE(manager->isCameraCommandInTransition());
            if (id == "Beside") {
                EXPECT_FALSE(manager->hasCommandRunning());
                EXPECT_EQ(told, (std::vector<bool>{true, false}));
                EXPECT_EQ(count(id + ".onDestroy"), 1);
            }
        });
    }
}

// A command beside the stack whose begin throws, or one begun when a listener of its begin event
// throws, is told finished as a command beside the stack, as the end of every other run beside the
// stack tells it; one whose begin had finished is told its end once, which gives back what its
// begin took.
TEST_F(CommandsBesideTheStackTest, ABesideCommandWhoseBeginThrowsIsToldFinishedBesideTheStackAndItsEnd)
{
    defineBeside(L"Throwing", [](BesideProbe& command) {
        command.onBeginWork = [](ProbeCommand&) { throw std::runtime_error("the begin failed"); };
    });
    defineBeside(L"Refused");
    for (const std::string id : {"Throwing", "Refused"}) {
        SCOPED_TRACE(id);
        const bool begun = id == "Refused";
        inOwnSession([&](Kr::Document*) {
            OnEvent onEvent(id);
            if (begun)
                onEvent.begin = [](Kv::CommandBase*) { throw std::runtime_error("refused"); };
            int tag = 0;
            std::vector<bool> stacked;
            manager->commandFinishedNotification()->subscribe(&tag, [&](Kv::CommandBase* command, bool flag) {
                if (command && idOf(command) == id)
                    stacked.push_back(flag);
            });
            EXPECT_THROW(run(Kr::fromUtf8(id)), std::runtime_error);
            manager->commandFinishedNotification()->unsubscribe(&tag);

            EXPECT_EQ(count(id + ".onDestroy"), 1);
            EXPECT_FALSE(stacked.empty());
            EXPECT_EQ(std::count(stacked.begin(), stacked.end(), true), 0) << "told finished as a stacked command";
            if (begun) {
                const auto ends = std::count_if(journal().begin(), journal().end(), [&id](const std::string& line) {
                    return line.rfind(id + ".onEnd", 0) == 0;
                });
                EXPECT_EQ(ends, 1) << "a begun command is told its end";
            }
        });
    }
}

// A push inside the begin of a camera command's push gives the outer push its name back as it ends:
// the camera command is in transition for the rest of its own push, and not after it.
TEST_F(CommandsBesideTheStackTest, ACameraCommandIsInTransitionForTheRestOfItsPushAfterAPushInsideItsBegin)
{
    defineProbe(L"Inner");
    std::vector<bool> seen;
    defineProbe(L"Camera", [&](ProbeCommand& command) {
        command.onBeginWork = [&](ProbeCommand&) {
            seen.push_back(manager->isCameraCommandInTransition());
            run(L"Inner");
            seen.push_back(manager->isCameraCommandInTransition());
        };
    });
    Kv::CommandDefinition* camera = Kv::CommandDefinitionMgr::get()->findCommandDefinitionById(L"Camera");
    ASSERT_NE(camera, nullptr);
    camera->joinCommandGroup(Kv::CommandGroup::CameraGroup());
    run(L"Camera");
    EXPECT_EQ(seen, (std::vector<bool>{true, true}));
    EXPECT_FALSE(manager->isCameraCommandInTransition());
    run(L"CancelCommand");
    run(L"CancelCommand");
    runTasks();
}
