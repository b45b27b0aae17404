// Inputs inside a running interactive command: sequential input, prompts and replayed group presses.

#include "CommandFramework/InteractiveFixture.h"
#include "InputTestSupport.h"

#include "Foundation/Text/TextCommandMgr.h"
#include "Inputs/Groups/GroupTranscriptTriggers.h"
#include "Inputs/InputEventTextCommands.h"

using namespace InteractiveFixture;

namespace {

/// Three inputs that complete on every assignment; the command may name the next one.
class Stepper : public Extrude {
public:
    Stepper(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Extrude(definition, context)
    {
        sequentialInputBehavior(true, false);
        // The base made its set while it was built; these join it before the command begins.
        Kv::CommandInputSet* set = commandInputSet();
        distance->skipForSequencing(true);
        for (auto** slot : {&a, &b, &c}) {
            *slot = KvTest::LoggingInput::make(set, slot == &a ? L"A" : slot == &b ? L"B" : L"C");
            (*slot)->complete = true;
        }
    }

    KvTest::LoggingInput* a = nullptr;
    KvTest::LoggingInput* b = nullptr;
    KvTest::LoggingInput* c = nullptr;
    Kv::CommandInputBase* named = nullptr;

protected:
    void onInputSequencingEvent(Kv::SequentialInputEventArg& arg) override { arg.nextCommandInput = named; }
};

class CommandInputSequenceTest : public InteractiveTest {};

} // namespace

TEST_F(CommandInputSequenceTest, CompletingAnInputEnablesTheFirstEligibleOneOrTheOneTheCommandNames)
{
    Stepper* const* made = defineInteractive<Stepper>(L"StepCommand");
    ASSERT_TRUE(run(L"StepCommand").isOk());
    Stepper* command = *made;
    ASSERT_NE(command, nullptr);

    command->a->value(1);
    EXPECT_FALSE(command->a->enabled());
    EXPECT_TRUE(command->b->enabled());

    command->b->value(1);
    EXPECT_TRUE(command->a->enabled()) << "the first eligible input, not the one after B";
    EXPECT_FALSE(command->b->enabled());

    command->named = command->c;
    command->c->disable();
    command->a->value(2);
    EXPECT_TRUE(command->c->enabled());
}

TEST_F(CommandInputSequenceTest, ReplayingAGroupPressFindsTheInputByKeyInAnyCase)
{
    Stepper* const* made = defineInteractive<Stepper>(L"StepCommand");
    ASSERT_TRUE(run(L"StepCommand").isOk());
    KvTest::EventLog events;

    const Kr::TextCommandResult found =
        Kr::TextCommandMgr::get().executeCommand(L"Commands.CommandInputQueryGroupButtonCommandEvent b Flip");
    EXPECT_EQ(found.code(), 0) << Kr::toUtf8(found.message());
    ASSERT_EQ(events.inputs.size(), 1u);
    EXPECT_EQ(events.inputs.back(), (*made)->b);

    const Kr::TextCommandResult missing =
        Kr::TextCommandMgr::get().executeCommand(L"Commands.CommandInputTriggerGroupMoreCommandEvent Nowhere Id");
    EXPECT_EQ(missing.code(), 1);
    EXPECT_EQ(missing.message(), L"There are no matching command inputs");
    ASSERT_EQ(events.inputs.size(), 2u);
    EXPECT_EQ(events.inputs.back(), nullptr) << "the event is fired without an input all the same";
}

TEST_F(CommandInputSequenceTest, AReplayedGroupLineGivesBackTheFieldsItsRecordingEscaped)
{
    defineInteractive<Stepper>(L"StepCommand");
    ASSERT_TRUE(run(L"StepCommand").isOk());
    KvTest::EventLog events;
    std::wstring commandId;
    std::wstring commandText;
    events.onEvent = [&](Kv::CommandInputEvent* event) {
        if (auto* more = Kr::queryInterface<Kv::CommandInputTriggerGroupMoreCommandEvent>(event)) {
            commandId = more->commandId();
            commandText = more->commandText();
        }
    };
    const std::wstring line = L"Commands.CommandInputTriggerGroupMoreCommandEvent b "
                            + Kv::groupLineFields(L"b", L"", L"two words\nand \"more\"").substr(2);
    const Kr::TextCommandResult replayed = Kr::TextCommandMgr::get().executeCommand(line);
    EXPECT_EQ(replayed.code(), 0) << Kr::toUtf8(replayed.message());
    EXPECT_EQ(commandId, L"");
    EXPECT_EQ(commandText, L"two words\nand \"more\"");
}
