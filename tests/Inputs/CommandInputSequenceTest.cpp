// Inputs inside a running interactive command: sequential input, prompts and replayed group presses.

#include "CommandFramework/InteractiveFixture.h"
#include "InputTestSupport.h"
#include "Support/ListenerActs.h"

#include "Foundation/Text/TextCommandMgr.h"
#include "Inputs/Groups/GroupTranscriptTriggers.h"
#include "Inputs/InputEventTextCommands.h"
#include "Inputs/JSON/InputInterfaces.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Values/RealValueCommandInput.h"

#include <functional>
#include <utility>

using namespace InteractiveFixture;

namespace {

/// Three inputs that complete on every assignment; the command may name the next one.
class Stepper : public Extrude {
public:
    // The inputs are made here, in the constructor, so they already stand when the command begins;
    // a null `named` then leaves the choice of the next input to the set.
    Stepper(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Extrude(definition, context)
    {
        sequentialInputBehavior(true, false);
        // The base made its set while it was built; these join it before the command begins.
        Kv::CommandInputSet* set = commandInputSet();
        // The base's distance input is taken out of the sequence, so that A, made first of the
        // three, is the first eligible one and not distance.
        distance->skipForSequencing(true);
        // Each slot is the address of a field, so the loop fills a, b and c themselves and picks
        // the key by comparing addresses. The order of making, A then B then C, is the order the
        // sequence tests rely on.
        for (auto** slot : {&a, &b, &c}) {
            *slot = KvTest::LoggingInput::make(set, slot == &a ? L"A" : slot == &b ? L"B" : L"C");
            (*slot)->complete = true;
        }
    }

    KvTest::LoggingInput* a = nullptr;
    KvTest::LoggingInput* b = nullptr;
    KvTest::LoggingInput* c = nullptr;
    // Null names no input, and the first eligible one is then enabled.
    Kv::CommandInputBase* named = nullptr;

protected:
    // Runs at each sequencing event and writes `named` even when it is null, so a test can change
    // the choice between two completions.
    void onInputSequencingEvent(Kv::SequentialInputEventArg& arg) override { arg.nextCommandInput = named; }
};

/// Two selection inputs and a number input whose expressions the command vets; it names the
/// selection input to enable while it resumes.
class Vetting : public Extrude, public Kv::IExpressionValidator {
public:
    Vetting(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Extrude(definition, context)
    {
        Kv::CommandInputSet* set = commandInputSet();
        first = Kv::SelectionCommandInput::make(set, 1, KvTest::makeInfo(L"First"), false);
        second = Kv::SelectionCommandInput::make(set, 2, KvTest::makeInfo(L"Second"), false);
        depth = Kv::RealValueCommandInput::make(set, 3, KvTest::makeInfo(L"Depth"));
        note = KvTest::LoggingInput::make(set, L"Note");
    }

    // The cast to the interface comes before the conversion to void*: with two base classes the
    // interface part has an address of its own, and the caller turns the void* straight back into
    // an IExpressionValidator. Other ids go to the base.
    void* queryInterface(const Kr::UniqueString* id) const override
    {
        if (id == Kv::IExpressionValidator::interfaceId())
            return const_cast<Kv::IExpressionValidator*>(static_cast<const Kv::IExpressionValidator*>(this));
        return Extrude::queryInterface(id);
    }
    // Refuses an expression by plain, case-sensitive search, whatever it would evaluate to: "3 + 0
    // * forbidden" is refused, "4" is let through. The second argument plays no part.
    bool checkExpression(const std::wstring& expression, const std::wstring&) override
    {
        return expression.find(L"forbidden") == std::wstring::npos;
    }

    Kv::SelectionCommandInput* first = nullptr;
    Kv::SelectionCommandInput* second = nullptr;
    Kv::RealValueCommandInput* depth = nullptr;
    KvTest::LoggingInput* note = nullptr;
    // Null, as it starts, makes a resume enable nothing.
    Kv::SelectionCommandInput* enableOnResume = nullptr;
    using Kv::CommandBase::resume;
    using Kv::CommandBase::suspend;

protected:
    // The base resumes first; the set is then told of the enabled input from inside the hook,
    // while the command's resume is still under way. The input's own enable() is not called, so
    // only the set's answer to the notice is at work.
    void onResume() override
    {
        Extrude::onResume();
        if (enableOnResume)
            commandInputSet()->onInputEnabled(enableOnResume);
    }
};

class CommandInputSequenceTest : public InteractiveTest {};

} // namespace

TEST_F(CommandInputSequenceTest, CompletingAnInputEnablesTheFirstEligibleOneOrTheOneTheCommandNames)
{
    // `made` points to the slot that holds the command once it runs, so it is read after run, not
    // here.
    Stepper* const* made = defineInteractive<Stepper>(L"StepCommand");
    ASSERT_TRUE(run(L"StepCommand").isOk());
    Stepper* command = *made;
    ASSERT_NE(command, nullptr);

    // A completes on this assignment and is disabled. With distance skipped and A just completed,
    // B is the first one left.
    command->a->value(1);
    EXPECT_FALSE(command->a->enabled());
    EXPECT_TRUE(command->b->enabled());

    command->b->value(1);
    EXPECT_TRUE(command->a->enabled()) << "the first eligible input, not the one after B";
    EXPECT_FALSE(command->b->enabled());

    // Without a name B would be next, being ahead of C, so C enabled below shows that the name
    // wins. C is disabled first, so that it can only be the sequence that enables it.
    command->named = command->c;
    command->c->disable();
    command->a->value(2);
    EXPECT_TRUE(command->c->enabled());
}

// Completing A disables it, and a listener told that A is disabled destroys B, the input to be
// enabled next, or A itself, ends the command or throws: a destroyed B is left as it went and
// nothing freed is read; otherwise B is enabled, and a throw comes out after.
TEST_F(CommandInputSequenceTest, TheNextInputIsEnabledPastWhatTheCompletedInputsDisablingDoes)
{
    enum Outcome { NextDestroyed, CommandEnded, NextEnabled, Thrown };
    struct Case {
        const char* what;
        std::function<void(Stepper&)> act;
        Outcome outcome;
    };
    // Each act runs inside the notice that A was disabled, between A's disabling and B's enabling.
    // Two rows expect B enabled at the end: the one that destroys A, and the one that throws.
    const Case cases[] = {
        {"the next input destroyed", [](Stepper& c) { c.b->destroy(); }, NextDestroyed},
        {"the command ended", [this](Stepper&) { EXPECT_TRUE(run(L"CancelCommand").isOk()); }, CommandEnded},
        {"the completed input destroyed", [](Stepper& c) { c.a->destroy(); }, NextEnabled},
        {"a throw", [](Stepper&) { throw std::runtime_error("disabled"); }, Thrown},
    };
    Stepper* const* made = defineInteractive<Stepper>(L"StepCommand");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row runs a new command, since the acts destroy inputs or end the command of the row
        // before.
        ASSERT_TRUE(run(L"StepCommand").isOk());
        Stepper* command = *made;
        Kv::CommandInputSet* set = command->commandInputSet();
        KvTest::LoggingInput* completed = command->a;
        KvTest::LoggingInput* next = command->b;
        // B starts disabled, so finding it enabled later proves that completing A did it.
        next->disable();
        // Taken before the act, which may destroy A: the unsubscribe below must not go through the
        // input.
        const auto notice = completed->enabledNotification();
        // Only the address matters; it identifies the subscriber.
        const int site = 0;
        bool acted = false;
        notice->subscribe(&site, [&](bool enabled) {
            // The act runs once, at the first disabling. A notice of enabling stops at the first
            // test and does not use the turn up, and a further disabling that the act brings about
            // does not start it again.
            if (!enabled && !std::exchange(acted, true))
                c.act(*command);
        });
        if (c.outcome == Thrown)
            EXPECT_THROW(completed->value(1), std::runtime_error);
        else
            EXPECT_NO_THROW(completed->value(1));
        notice->unsubscribe(&site);
        EXPECT_TRUE(acted) << "the road was reached";
        // The command has ended, so its set and inputs are not read any more, and there is nothing
        // left to cancel.
        if (c.outcome == CommandEnded)
            continue;
        // The set is asked whether it still holds B before B is read, because in the first row B
        // is gone.
        EXPECT_EQ(KvTest::holds(*set, next), c.outcome != NextDestroyed);
        if (c.outcome != NextDestroyed) {
            EXPECT_TRUE(next->enabled()) << "the next input was enabled";
        }
        // A is missing only in the row that destroys it; in the others it must have stayed
        // disabled, the throw included.
        if (KvTest::holds(*set, completed)) {
            EXPECT_FALSE(completed->enabled());
        }
        EXPECT_TRUE(run(L"CancelCommand").isOk());
    }
}

TEST_F(CommandInputSequenceTest, ReplayingAGroupPressFindsTheInputByKeyInAnyCase)
{
    Stepper* const* made = defineInteractive<Stepper>(L"StepCommand");
    ASSERT_TRUE(run(L"StepCommand").isOk());
    // Made once the command runs, so that the counts below start from the first replayed press.
    KvTest::EventLog events;

    // The input was made with the key B; the line names it b.
    const Kr::TextCommandResult found =
        Kr::TextCommandMgr::get().executeCommand(L"Commands.CommandInputQueryGroupButtonCommandEvent b Flip");
    EXPECT_EQ(found.code(), 0) << Kr::toUtf8(found.message());
    // Stops the test here when nothing was logged, since back() on an empty vector is undefined.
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
    // The fields are copied out while the event is being told, as the event belongs to whoever
    // fires it.
    events.onEvent = [&](Kv::CommandInputEvent* event) {
        if (auto* more = Kr::queryInterface<Kv::CommandInputTriggerGroupMoreCommandEvent>(event)) {
            commandId = more->commandId();
            commandText = more->commandText();
        }
    };
    // The text before already ends in the key b and a space, so the two characters that open the
    // recorded fields are cut. The empty id has to survive as a field of its own, or the text
    // would move into its place; the text carries a space, a line break and quotes, each of which
    // could split the line.
    const std::wstring line = L"Commands.CommandInputTriggerGroupMoreCommandEvent b "
                            + Kv::groupLineFields(L"b", L"", L"two words\nand \"more\"").substr(2);
    const Kr::TextCommandResult replayed = Kr::TextCommandMgr::get().executeCommand(line);
    EXPECT_EQ(replayed.code(), 0) << Kr::toUtf8(replayed.message());
    EXPECT_EQ(commandId, L"");
    EXPECT_EQ(commandText, L"two words\nand \"more\"");
}

TEST_F(CommandInputSequenceTest, EnablingASelectionInputWhileTheCommandResumesLeavesTheOthers)
{
    Vetting* const* made = defineInteractive<Vetting>(L"VetCommand");
    ASSERT_TRUE(run(L"VetCommand").isOk());
    Vetting* command = *made;
    ASSERT_NE(command, nullptr);
    // Second is the input that would give way, so it must be enabled before the resume.
    command->second->enable();
    ASSERT_TRUE(command->second->enabled());

    command->enableOnResume = command->first;
    command->suspend(nullptr);
    command->resume();
    EXPECT_TRUE(command->second->enabled());

    // The same notice outside a resume does disable the other selection input, which shows that
    // the resume alone spared it above.
    command->commandInputSet()->onInputEnabled(command->first);
    EXPECT_FALSE(command->second->enabled());
}

TEST_F(CommandInputSequenceTest, TheCommandsValidatorRefusesAnExpressionAndKeepsTheValue)
{
    Vetting* const* made = defineInteractive<Vetting>(L"VetCommand");
    ASSERT_TRUE(run(L"VetCommand").isOk());
    Kv::RealValueCommandInput* depth = (*made)->depth;
    // Sets a value that the refused expression must leave: 2, which is neither the 3 written next
    // nor the 4 after it.
    depth->textChanged(L"2");
    ASSERT_TRUE(depth->valid());
    ASSERT_DOUBLE_EQ(depth->value(), 2.0);

    depth->textChanged(L"3 + 0 * forbidden");
    EXPECT_FALSE(depth->valid());
    EXPECT_DOUBLE_EQ(depth->value(), 2.0);

    // A refusal does not last: the next accepted text makes the input valid again and changes the
    // value.
    depth->textChanged(L"4");
    EXPECT_TRUE(depth->valid());
    EXPECT_DOUBLE_EQ(depth->value(), 4.0);
}

TEST_F(CommandInputSequenceTest, AnEnabledInputPutsItsPromptUpAndTakesOnlyItsOwnDown)
{
    Vetting* const* made = defineInteractive<Vetting>(L"VetCommand");
    ASSERT_TRUE(run(L"VetCommand").isOk());
    Vetting* command = *made;
    // Both start disabled, so that each enable below is a real change and the prompts set
    // meanwhile are not yet shown.
    command->depth->disable();
    command->note->disable();
    command->commandContextPrompt(L"Start");
    command->depth->cursorPrompt(L"Type the depth");
    command->note->cursorPrompt(L"Add a note");

    command->depth->enable();
    EXPECT_EQ(command->commandContextPrompt(), L"Type the depth");
    command->note->enable();
    EXPECT_EQ(command->commandContextPrompt(), L"Add a note");

    command->depth->disable();
    EXPECT_EQ(command->commandContextPrompt(), L"Add a note") << "another input's prompt stays";
    // Note brings back the prompt it found when it was enabled, which is the depth's, although
    // depth has been disabled since; it does not go back to Start.
    command->note->suspend();
    EXPECT_EQ(command->commandContextPrompt(), L"Type the depth");
    command->note->resume();
    EXPECT_EQ(command->commandContextPrompt(), L"Add a note");

    command->note->cursorPrompt(L"Add a short note");
    EXPECT_EQ(command->commandContextPrompt(), L"Add a short note") << "a live input's new prompt shows at once";
}

TEST_F(CommandInputSequenceTest, AnInputEnabledOrDisabledPastAThrowIsToldSoAndMovesItsPrompt)
{
    Vetting* const* made = defineInteractive<Vetting>(L"VetCommand");
    ASSERT_TRUE(run(L"VetCommand").isOk());
    Vetting* command = *made;
    KvTest::LoggingInput* note = command->note;
    note->cursorPrompt(L"Add a note");
    // The hook throws before the prompt moves; a listener of the command's prompt throws after.
    enum Thrower { Hook, Notice, Event, HookThenPrompt };
    const struct {
        const char* what;
        bool enabling;
        Thrower thrower;
    } rows[] = {
        {"enabled, its hook throwing", true, Hook},
        {"enabled, a listener of its notice throwing", true, Notice},
        {"enabled, a listener of its event throwing", true, Event},
        {"enabled, its hook and a listener of the prompt throwing", true, HookThenPrompt},
        {"disabled, its hook throwing", false, Hook},
        {"disabled, a listener of its notice throwing", false, Notice},
        {"disabled, a listener of its event throwing", false, Event},
        {"disabled, its hook and a listener of the prompt throwing", false, HookThenPrompt},
    };
    for (const auto& row : rows) {
        // The hooks stay quiet while the row's starting state is set up; otherwise the throw would
        // come from here and not from the change under test.
        note->hooksThrow = false;
        // The prompt that an enabling row must replace and a disabling row must end on.
        command->commandContextPrompt(L"Start");
        row.enabling ? note->disable() : note->enable();
        note->log.clear();
        // One word serves for the thrown text, the hook's log and the event's name, so a throw
        // from the wrong place, such as "prompt", is told apart.
        const char* expected = row.enabling ? "enabled" : "disabled";
        const auto fail = [expected] { throw std::runtime_error(expected); };
        note->hooksThrow = row.thrower == Hook || row.thrower == HookThenPrompt;
        const int notice = 0;
        if (row.thrower == Notice)
            note->enabledNotification()->subscribe(&notice, [&fail](bool) { fail(); });
        // This throw comes second, after the hook's, and must not replace it.
        if (row.thrower == HookThenPrompt)
            command->promptNotification()->subscribe(&notice, [](std::wstring) { throw std::runtime_error("prompt"); });
        // Listens to note alone, and only from here on, so the events of the set-up are not in it.
        KvTest::EventLog events(note);
        if (row.thrower == Event)
            events.onEvent = [&fail](Kv::CommandInputEvent*) { fail(); };

        // Stays empty when nothing is thrown, which fails the comparison below.
        std::string thrown;
        try {
            row.enabling ? note->enable() : note->disable();
        } catch (const std::runtime_error& error) {
            thrown = error.what();
        }
        EXPECT_EQ(thrown, expected) << row.what << ": the first throw comes out";
        // The throw does not undo the change: the input ends in the state that was asked for.
        EXPECT_EQ(note->enabled(), row.enabling) << row.what;
        EXPECT_EQ(note->log, std::vector<std::string>{expected}) << row.what;
        EXPECT_EQ(events.events, std::vector<std::string>{expected}) << row.what;
        EXPECT_EQ(command->commandContextPrompt(), row.enabling ? L"Add a note" : L"Start") << row.what;
        // Both are let go in each row, subscribed or not: a listener left behind would throw in
        // the next row's set-up, and the address it is known by ends with this row.
        note->enabledNotification()->unsubscribe(&notice);
        command->promptNotification()->unsubscribe(&notice);
    }
    note->hooksThrow = false;
}

TEST_F(CommandInputSequenceTest, AnInputSuspendedResumedOrMadeValidPastAThrowRunsItsHookAndMovesItsPrompt)
{
    Vetting* const* made = defineInteractive<Vetting>(L"VetCommand");
    ASSERT_TRUE(run(L"VetCommand").isOk());
    Vetting* command = *made;
    KvTest::LoggingInput* note = command->note;
    Kv::RealValueCommandInput* depth = command->depth;
    note->cursorPrompt(L"Add a note");
    // Asks depth for the validity events that the last two rows count.
    depth->reportValidityChanges(true);
    // A listener of the input's notice throws, or its hook does; the depth's hook keeps its error
    // flag and tells the validity event.
    enum Change { Suspend, Resume, MakeInvalid, MakeValid };
    const struct {
        const char* what;
        Change change;
        bool hookThrows;
    } rows[] = {
        {"suspended, a listener of its notice throwing", Suspend, false},
        {"suspended, its hook throwing", Suspend, true},
        {"resumed, a listener of its notice throwing", Resume, false},
        {"resumed, its hook throwing", Resume, true},
        {"made invalid, a listener of its notice throwing", MakeInvalid, false},
        {"made valid, a listener of its notice throwing", MakeValid, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        note->hooksThrow = false;
        // Disabling before Start is set and enabling after it puts note's prompt up over Start, so
        // a suspend has Start to bring back.
        note->disable();
        command->commandContextPrompt(L"Start");
        note->enable();
        // A resume needs a suspended input; this also takes the prompt down, so that the resume
        // has to put it up again.
        if (row.change == Resume)
            note->suspend();
        // Depth starts in the opposite state, so that the change is a real one: valid before
        // MakeInvalid, invalid before MakeValid. The other rows don't look at it.
        depth->valid(row.change == MakeInvalid);
        note->log.clear();
        const int notice = 0;
        const auto fail = [](bool) { throw std::runtime_error("notice"); };
        // Subscribed after the set-up, which changes both inputs and would otherwise throw. Only
        // the notice of the input that the row changes is heard.
        if (!row.hookThrows) {
            note->suspendedNotification()->subscribe(&notice, fail);
            depth->validNotification()->subscribe(&notice, fail);
        }
        note->hooksThrow = row.hookThrows;
        int validityEvents = 0;
        KvTest::EventLog events(depth);
        events.onEvent = [&validityEvents](Kv::CommandInputEvent* event) {
            // Other events of depth count for nothing; the change must tell exactly one validity
            // event in spite of the throw.
            validityEvents += Kr::queryInterface<Kv::CommandInputValidityChangedEvent>(event) ? 1 : 0;
        };

        switch (row.change) {
        case Suspend: EXPECT_THROW(note->suspend(), std::runtime_error); break;
        case Resume: EXPECT_THROW(note->resume(), std::runtime_error); break;
        case MakeInvalid: EXPECT_THROW(depth->valid(false), std::runtime_error); break;
        case MakeValid: EXPECT_THROW(depth->valid(true), std::runtime_error); break;
        }
        note->suspendedNotification()->unsubscribe(&notice);
        depth->validNotification()->unsubscribe(&notice);
        if (row.change == Suspend || row.change == Resume) {
            const bool suspending = row.change == Suspend;
            EXPECT_EQ(note->suspended(), suspending);
            EXPECT_EQ(note->log, std::vector<std::string>{suspending ? "suspend" : "resume"});
            EXPECT_EQ(command->commandContextPrompt(), suspending ? L"Start" : L"Add a note");
        } else {
            const bool valid = row.change == MakeValid;
            EXPECT_EQ(depth->valid(), valid);
            EXPECT_EQ(depth->valueErrorFlag(), !valid);
            EXPECT_EQ(validityEvents, 1);
        }
        // The hook is quieted first, or the resume would throw in the rows where it was set to.
        // The resume leaves note unsuspended for the next row.
        note->hooksThrow = false;
        note->resume();
    }
}
