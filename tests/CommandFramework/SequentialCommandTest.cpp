#include "InteractiveFixture.h"

using namespace InteractiveFixture;

namespace {

/// Runs "StepA", "StepB" and "StepA" again: an id may stand twice in a sequence.
class ExtrudeTwice final : public Kv::SequentialCommand {
public:
    ExtrudeTwice(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::SequentialCommand(definition, context)
    {
        commandsToSequence({L"StepA", L"StepB", L"StepA"});
    }

    int preApplies = 0;
    std::vector<ETerminationReason> childEnds;

    void onPreApplySequentialCommand() override { ++preApplies; }
    void onPreviousCommandTerminated(Kv::InterCommandTransferData*, ETerminationReason reason) override
    {
        childEnds.push_back(reason);
    }
};

/// A child that asks the sequence to start again when it is cancelled.
class RestartingStep final : public Extrude, public Kv::ISequencedCommand {
public:
    using Extrude::Extrude;
    bool shouldRestartSequence() override { return true; }
};

} // namespace

class SequentialCommandTest : public InteractiveTest {
protected:
    SequentialCommandTest()
        : sequence(defineInteractive<ExtrudeTwice>(L"ExtrudeTwice"))
        , stepA(defineInteractive(L"StepA"))
        , stepB(defineInteractive(L"StepB"))
    {
    }

    /// Gives the running child a valid distance and commits it.
    void completeChild(Extrude* const* child)
    {
        ASSERT_EQ(manager->activeCommand(), *child);
        (*child)->distance->value(1.0);
        run(L"CommitCommand");
        runTasks();
    }

    ExtrudeTwice* const* sequence;
    Extrude* const* stepA;
    Extrude* const* stepB;
};

TEST_F(SequentialCommandTest, ASequenceRunsEachChildInTurnAndCommitsAsOneUndoEntry)
{
    const std::size_t before = entities();
    ASSERT_TRUE(run(L"ExtrudeTwice").isOk());
    ExtrudeTwice* command = *sequence;
    EXPECT_TRUE(command->isFirstCycleOfSeqCmdCompleted()) << "before any child has ended";
    runTasks();

    completeChild(stepA);
    EXPECT_FALSE(command->isFirstCycleOfSeqCmdCompleted());
    completeChild(stepB);
    completeChild(stepA);

    // The child named twice was followed by its place, so the sequence ends after it.
    EXPECT_EQ(manager->activeCommand(), nullptr);
    EXPECT_EQ(entities(), before + 3);
    ASSERT_TRUE(transactions()->undo());
    EXPECT_EQ(entities(), before) << "one undo takes back every child";
}

TEST_F(SequentialCommandTest, ACancelledChildCancelsTheSequenceAndKeepsTheDesign)
{
    const std::size_t before = entities();
    run(L"ExtrudeTwice");
    runTasks();
    completeChild(stepA);
    ASSERT_EQ(manager->activeCommand(), *stepB);
    (*stepB)->distance->value(2.0);
    run(L"CancelCommand");
    runTasks();
    EXPECT_EQ(manager->activeCommand(), nullptr);
    EXPECT_EQ(entities(), before);
}

TEST_F(SequentialCommandTest, AChildThatAsksForARestartStartsTheSequenceAgain)
{
    RestartingStep* const* restarting = defineInteractive<RestartingStep>(L"StepB");
    run(L"ExtrudeTwice");
    runTasks();
    completeChild(stepA);
    ASSERT_EQ(manager->activeCommand(), *restarting);
    run(L"CancelCommand");
    runTasks();
    EXPECT_EQ(manager->activeCommand(), *stepA) << "the first command runs again";
    EXPECT_EQ((*sequence)->childEnds.back(), Kv::CommandBase::eCancelled);
    run(L"CancelCommand");
    runTasks();
}

TEST_F(SequentialCommandTest, AnEmptySequenceStartsNothing)
{
    class Empty final : public Kv::SequentialCommand {
    public:
        Empty(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
            : Kv::SequentialCommand(definition, context)
        {
        }
    };
    Empty* const* empty = defineInteractive<Empty>(L"Empty");
    run(L"Empty");
    runTasks();
    EXPECT_EQ(manager->activeCommand(), *empty);
    EXPECT_NE((*empty)->transaction(), nullptr);
    run(L"CancelCommand");
    runTasks();
}
