#include "CommandFixture.h"

#include <gmock/gmock.h>

#include "CommandFramework/CommandTasks.h"
#include "CommandFramework/StackingCategory.h"

using namespace CommandFixture;
using testing::ElementsAre;

namespace {

const Kr::EntityMetaType* sketchType()
{
    return Kr::EntityMetaType::find("Sketch");
}

/// A request that adds one sketch to the design.
Kr::StrongRef<Kr::Request> addSketch(Kr::Asset* asset)
{
    return Kr::StrongRef<Kr::Request>(
        Kr::FunctionRequest::make([asset](bool, Kr::Status&) { return asset->createEntity(sketchType()) != nullptr; }));
}

void executeOn(ProbeCommand& command, Kr::Asset* asset)
{
    auto request = addSketch(asset);
    std::vector<Kr::Request*> requests{request.get()};
    Kr::Status status;
    command.executeRequests(requests, false, Kv::ExecutionOptions(0), status);
    EXPECT_TRUE(status.isOk());
}

} // namespace

class CommandLifeTest : public CommandTest {};

TEST_F(CommandLifeTest, OneCommandBeginsActivatesAndEndsInOrder)
{
    ProbeCommand* const* probe = defineProbe(L"Probe");
    Kv::SelectionState* const sessionState = session->selectionManager()->selectionState();
    ASSERT_TRUE(run(L"Probe").isOk());
    ASSERT_EQ(manager->activeCommand(), *probe);
    EXPECT_TRUE((*probe)->isBegun());
    EXPECT_TRUE((*probe)->isActive());
    EXPECT_NE((*probe)->selectionState(), nullptr);
    EXPECT_EQ(session->selectionManager()->selectionState(),
              static_cast<Kv::SelectionState*>((*probe)->selectionState()));

    run(L"CommitCommand");
    EXPECT_EQ(manager->activeCommand(), nullptr);
    // The host ends the command by destroying it: its own hook first, then the manager pops and
    // ends it. A command whose destruction is under way gets no post-end event.
    EXPECT_THAT(journalOf("Probe."),
                ElementsAre("preBegin event", "onPreBegin", "onBegin", "onPostBegin", "begin event", "onActivate",
                            "onDestroy", "onDeactivate", "onEnd 0", "end event 0/0"));
    EXPECT_EQ(session->selectionManager()->selectionState(), sessionState);
}

TEST_F(CommandLifeTest, ANestedCommandSuspendsTheTopAndItsEndResumesIt)
{
    ProbeCommand* const* outer = defineProbe(L"Outer");
    ProbeCommand* const* inner = defineProbe(L"Inner");
    run(L"Outer");
    ProbeCommand* outerCommand = *outer;
    run(L"Inner");
    ASSERT_EQ(manager->commandStack().size(), 2u);
    EXPECT_TRUE(outerCommand->isSuspended());
    EXPECT_FALSE(outerCommand->isActive());
    EXPECT_EQ(outerCommand->commandCauseForSuspend(), *inner);

    run(L"CancelCommand");
    ASSERT_EQ(manager->activeCommand(), outerCommand);
    EXPECT_FALSE(outerCommand->isSuspended());
    EXPECT_TRUE(outerCommand->isActive());
    EXPECT_THAT(journalOf("Outer."), testing::IsSupersetOf({"onSuspend", "suspend event", "onResume", "resume event"}));
    EXPECT_THAT(journalOf("Inner."), testing::Contains("end event 1/1"));
}

TEST_F(CommandLifeTest, TheTopIsPreemptedWhenItCannotSuspendOrSharesTheCategory)
{
    Kv::StackingCategory* category = Kv::StackingCategory::viewStackingCategory();
    struct Case {
        bool supportsSuspend;
        Kv::StackingCategory* topCategory;
        Kv::StackingCategory* newCategory;
        bool preempted;
    } cases[] = {
        {true, nullptr, nullptr, false},
        {false, nullptr, nullptr, true},
        {true, category, category, true},
        {true, category, nullptr, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::wstring top = L"Top" + std::to_wstring(n), next = L"Next" + std::to_wstring(n++);
        defineProbe(top, [c](ProbeCommand& command) {
            command.supportsSuspend = c.supportsSuspend;
            command.category = c.topCategory;
        });
        defineProbe(next, [c](ProbeCommand& command) { command.category = c.newCategory; });
        run(top);
        run(next);
        const std::string topId = Kr::toUtf8(top) + ".";
        EXPECT_EQ(manager->commandStack().size(), c.preempted ? 1u : 2u) << Kr::toUtf8(top);
        if (c.preempted) {
            EXPECT_THAT(journalOf(topId), testing::Contains("end event 2/2"));
        }
        while (manager->activeCommand())
            run(L"CancelCommand");
    }
}

TEST_F(CommandLifeTest, ACommandThatDoesNotAcceptNestingIsClearedFromTheStack)
{
    defineProbe(L"Lonely", [](ProbeCommand& command) { command.acceptsNested = false; });
    ProbeCommand* const* next = defineProbe(L"Next");
    run(L"Lonely");
    run(L"Next");
    EXPECT_THAT(journalOf("Lonely."), testing::Contains("end event 2/2"));
    ASSERT_EQ(manager->commandStack().size(), 1u);
    EXPECT_EQ(manager->activeCommand(), *next);
}

TEST_F(CommandLifeTest, SuspendingAndResumingTheManagerSuspendsAndResumesTheTop)
{
    ProbeCommand* const* probe = defineProbe(L"Probe");
    run(L"Probe");
    manager->suspend();
    EXPECT_TRUE((*probe)->isSuspended());
    EXPECT_FALSE((*probe)->isActive());
    manager->resume();
    EXPECT_FALSE((*probe)->isSuspended());
    EXPECT_TRUE((*probe)->isActive());
}

TEST_F(CommandLifeTest, ACommandThatDestroysItselfWhileBeginningEndsAloneAndIsCollectedLater)
{
    ProbeCommand* const* keeper = defineProbe(L"Keeper");
    run(L"Keeper");
    const auto before = document->snapshot();
    defineProbe(L"Quitter", [](ProbeCommand& command) {
        command.onBeginWork = [](ProbeCommand& self) { self.destroy(Reason::eCancelled); };
    });
    run(L"Quitter");

    // The keeper was suspended for the quitter and is back on top, alive and not ended.
    ASSERT_EQ(manager->activeCommand(), *keeper);
    EXPECT_TRUE((*keeper)->isBegun());
    EXPECT_THAT(journalOf("Keeper."), testing::Not(testing::Contains(testing::StartsWith("end event"))));
    // The quitter never began, so it fires no end event; its selection state is gone.
    EXPECT_THAT(journalOf("Quitter."), testing::Not(testing::Contains(testing::StartsWith("end event"))));
    EXPECT_EQ(session->selectionManager()->selectionState(),
              static_cast<Kv::SelectionState*>((*keeper)->selectionState()));

    const auto* collectors = Kr::Application::get()->tasks();
    ASSERT_EQ(collectors->tasks(Kv::CommandGarbageCollectionTask::classType()).size(), 1u);
    runTasks();
    EXPECT_TRUE(collectors->tasks(Kv::CommandGarbageCollectionTask::classType()).empty());
    EXPECT_EQ(document->snapshot(), before);
}

TEST_F(CommandLifeTest, APlainCommandThatStartsAnotherWhileBeginningLeavesTheNewOneOnTop)
{
    ProbeCommand* const* started = defineProbe(L"Started");
    defineProbe(
        L"Starter", [this](ProbeCommand& command) { command.onBeginWork = [this](ProbeCommand&) { run(L"Started"); }; },
        false);
    run(L"Starter");

    ASSERT_EQ(manager->activeCommand(), *started);
    EXPECT_TRUE((*started)->isBegun());
    EXPECT_THAT(journalOf("Started."), testing::Not(testing::Contains(testing::StartsWith("end event"))));
    EXPECT_THAT(journalOf("Starter."), testing::Contains("end event 0/0"));
    EXPECT_EQ(manager->commandStack().size(), 1u);
}

TEST_F(CommandLifeTest, CommittingKeepsTheChangeAndCancellingRestoresTheDesign)
{
    Kr::Asset* asset = document->assets().front().get();
    const auto before = document->snapshot();

    defineProbe(L"Cancelled", [asset](ProbeCommand& command) {
        command.onBeginWork = [asset](ProbeCommand& self) { executeOn(self, asset); };
    });
    run(L"Cancelled");
    EXPECT_NE(document->snapshot(), before);
    run(L"CancelCommand");
    EXPECT_EQ(document->snapshot(), before);

    defineProbe(L"Committed", [asset](ProbeCommand& command) {
        command.onBeginWork = [asset](ProbeCommand& self) { executeOn(self, asset); };
    });
    run(L"Committed");
    run(L"CommitCommand");
    const auto after = document->snapshot();
    EXPECT_NE(after, before);
    EXPECT_TRUE(asset->transactionMgr()->canUndo());
    asset->transactionMgr()->undo();
    EXPECT_EQ(document->snapshot(), before);
}

TEST_F(CommandLifeTest, ACompletedCommandWhoseLastRequestFailedIsAbortedAndSaysSo)
{
    Kr::Asset* asset = document->assets().front().get();
    const auto before = document->snapshot();
    defineProbe(L"Failing", [asset](ProbeCommand& command) {
        command.onBeginWork = [asset](ProbeCommand& self) {
            auto good = addSketch(asset);
            auto bad = Kr::StrongRef<Kr::Request>(Kr::FunctionRequest::make([](bool, Kr::Status& status) {
                status.addError(L"no room");
                return false;
            }));
            std::vector<Kr::Request*> requests{good.get(), bad.get()};
            Kr::Status status;
            self.executeRequests(requests, false, Kv::ExecutionOptions(0), status);
        };
    });
    run(L"Failing");
    run(L"CommitCommand");
    EXPECT_THAT(journalOf("Failing."), testing::Contains("end event 4/0"));
    EXPECT_EQ(document->snapshot(), before);
}

TEST_F(CommandLifeTest, ADefinitionDestroyedUnderItsRunningCommandLeavesTheCommandWithoutOne)
{
    ProbeCommand* made = nullptr;
    std::unique_ptr<ProbeDefinition> definition;
    definition =
        std::make_unique<ProbeDefinition>(L"Orphan", [&](Kv::CommandDefinition* owner, Kv::CommandContext* context) {
            made = new ProbeCommand(owner, context, true);
            made->onBeginWork = [&](ProbeCommand&) { definition.reset(); };
            return made;
        });
    run(L"Orphan");
    ASSERT_EQ(manager->activeCommand(), made);
    EXPECT_EQ(made->commandDefinition(), nullptr);
    EXPECT_TRUE(made->isBegun());

    run(L"CancelCommand");
    EXPECT_EQ(manager->activeCommand(), nullptr);
    EXPECT_THAT(journalOf("?."), testing::Contains("end event 1/1"));
}

TEST_F(CommandLifeTest, ADeferredRunOfADestroyedDefinitionRunsNothing)
{
    auto definition =
        std::make_unique<ProbeDefinition>(L"Gone", [](Kv::CommandDefinition* owner, Kv::CommandContext* context) {
            note(nullptr, "created");
            return new ProbeCommand(owner, context, true);
        });
    Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
    context.assetSession(session);
    context.executeImmediately(false);
    ASSERT_TRUE(manager->executeCommand(definition.get(), context).isOk());
    definition.reset();
    runTasks();
    EXPECT_THAT(journal(), testing::Not(testing::Contains("?.created")));
    EXPECT_EQ(manager->activeCommand(), nullptr);
}

TEST_F(CommandLifeTest, ACollectedCommandThatDeletesAnotherListedOneLeavesTheCollectionSound)
{
    class Partner final : public ProbeCommand {
    public:
        using ProbeCommand::ProbeCommand;
        ~Partner() override { delete partner; }
        ProbeCommand* partner = nullptr;
    };
    auto* first = new Partner(nullptr, nullptr, true);
    auto* second = new ProbeCommand(nullptr, nullptr, true);
    first->partner = second;
    auto* collection = new Kv::CommandGarbageCollectionTask(first);
    collection->add(second);
    Kr::Application::get()->tasks()->add(collection);

    runTasks();
    EXPECT_TRUE(Kr::Application::get()->tasks()->tasks(Kv::CommandGarbageCollectionTask::classType()).empty());
}
