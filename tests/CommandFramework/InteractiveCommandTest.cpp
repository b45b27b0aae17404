#include "InteractiveFixture.h"

#include <gmock/gmock.h>

#include <optional>

#include "Common/Scene/SceneUtilitiesDI.h"
#include "Foundation/Test/FaultInjection.h"
#include "Inputs/Choices/DropDownValueCommandInput.h"
#include "Inputs/CommandExpressionTranslator.h"
#include "Inputs/Groups/CommandInputGroup.h"
#include "Inputs/Values/AngleValueCommandInput.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Manipulators/Angle/RotationManipulator.h"
#include "Manipulators/Linear/DistanceManipulator.h"
#include "Model/Documents/DocumentServices.h"
#include "Notifications/AlertMessage.h"
#include "Notifications/MessageManager.h"
#include "Services/EntityEvents.h"
#include "Support/GoingWithItsNotifier.h"
#include "Support/InstanceBodies.h"
#include "Support/ManipulatorGraphics.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

using namespace InteractiveFixture;
using testing::ElementsAre;
using Status = Kv::InteractiveCommand::PreviewStatus;

namespace {

std::size_t activeEditChildren()
{
    Tessel::Graphics::GroupNode* group = Kv::SceneUtilitiesDI::getActiveEditNode();
    return group ? group->children().size() : 0;
}

/// How a nested command comes onto the active extrusion and suspends it.
enum class Nesting : std::int32_t;
class CachingInputExtrude;
enum class StepHook;
class HookedExtrude;
class StepsExtrude;
struct StepRoad;

} // namespace

class InteractiveCommandTest : public InteractiveTest {
protected:
    Extrude* start()
    {
        Extrude* const* made = defineInteractive(L"ExtrudeCommand");
        EXPECT_TRUE(run(L"ExtrudeCommand").isOk());
        EXPECT_EQ(manager->activeCommand(), *made);
        return *made;
    }

    /// Runs a command of the given kind under `id` and previews its first step, a distance of 1;
    /// null, with a failure, if the command did not start.
    template <class Command>
    Command* startPreviewing(const std::wstring& id)
    {
        Command* const* made = defineInteractive<Command>(id);
        EXPECT_TRUE(run(id).isOk());
        Command* command = *made;
        if (command == nullptr) {
            ADD_FAILURE() << "the command did not start";
            return nullptr;
        }
        command->beginStep(false, false);
        command->distance->value(1.0);
        return command;
    }

    /// Defines a COMMAND as "ExtrudeCommand" and a plain extrusion as "GraphicsDiagnosticsCommand",
    /// which nests on it; answers where the definition keeps the extrusion it made last.
    template <class Command>
    Command* const* defineWithANestedCommand()
    {
        Command* const* made = defineInteractive<Command>(L"ExtrudeCommand");
        defineInteractive<Extrude>(L"GraphicsDiagnosticsCommand");
        return made;
    }
    /// Runs "ExtrudeCommand", which MADE keeps, and "GraphicsDiagnosticsCommand" on it: answers the
    /// extrusion, suspended under the nested command, or null, with a failure.
    template <class Command>
    Command* runUnderTheNestedCommand(Command* const* made)
    {
        if (!run(L"ExtrudeCommand").isOk() || *made == nullptr) {
            ADD_FAILURE() << "the extrusion did not start";
            return nullptr;
        }
        Command* const command = *made;
        run(L"GraphicsDiagnosticsCommand");
        if (!command->isSuspended()) {
            ADD_FAILURE() << "the extrusion is not suspended under the nested command";
            return nullptr;
        }
        return command;
    }

    /// Runs each settling extrusion, in its first step and after a committed one, under a nested
    /// command that comes by NESTING and then does nothing or works in the extrusion's transaction
    /// (when NESTEDBEFORE, once a first nested command that came the same way has gone and the
    /// extrusion has previewed again): the transaction that the suspension left the extrusion in
    /// keeps the caches it holds across one that did nothing, and has the inputs recorded afresh
    /// after one that works.
    void expectCachesCarriedAcross(Nesting nesting, bool nestedBefore = false);
    /// Runs "GraphicsDiagnosticsCommand" on BELOW, the active command, by NESTING; the manager is
    /// left suspended where the road suspends it.
    void nest(Nesting nesting, const Kv::CommandBase* below);
    /// Has COMMAND, which restores its neighbour's caches, told its undo or redo by TELL while a
    /// listener of the restored cache cancels it: the command ends there, hears no undo or redo hook
    /// of its own after its end and leaves nothing open.
    void expectEndedByTheRestoredCache(CachingInputExtrude* command, const std::function<void()>& tell);

    /// What became of a command whose level a listener closed again from inside its closing.
    enum class Closed { Completed, Preempted, RunsOn, Restarted };
    /// Previews a "Hooked" extrusion whose listener at HOOK does LISTEN each time it is told, and has
    /// CLOSE close its level: the listener is told once, the step's end once, one step opens after
    /// unless the command ended, and the work is kept. The command is left as CLOSED says (preempted
    /// by NEXT), or runs on with one step, which its cancel takes back unless a restart kept the work.
    void expectToldOnceThoughAListenerClosesAgain(StepHook hook, const std::function<void(HookedExtrude&)>& listen,
                                                  const std::function<void(HookedExtrude&)>& close, Closed closed,
                                                  Extrude* const* next = nullptr);

    /// Runs a request of a "Steps" extrusion by ROAD, and END ends the command as a listener of the
    /// step that the run opens: the listener is told, the request does not run outside the command,
    /// the run says that it was interrupted, and nothing is left open.
    void expectNotRunOnceTheirStepEndsTheCommand(const StepRoad& road, const std::function<void(StepsExtrude&)>& end);

    /// What a command's begin takes and its end gives back: the document's auto-save holds and the
    /// session's selection state, with the entities of the design, read before the command runs.
    struct TakenByTheBegin {
        int holds;
        Kv::SelectionState* selectionState;
        std::size_t entities;
    };
    TakenByTheBegin beforeTheBegin() const
    {
        return {Kr::AutoSaveController::get().disableCount(document), session->selectionManager()->selectionState(),
                entities()};
    }
    /// Expects what the begin took given back, nothing left open and the design as it was BEFORE.
    void expectGivenBack(const TakenByTheBegin& before)
    {
        EXPECT_EQ(session->selectionManager()->selectionState(), before.selectionState)
            << "its selection state is left pushed";
        EXPECT_EQ(Kr::AutoSaveController::get().disableCount(document), before.holds) << "auto-save is left off";
        EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction());
        EXPECT_EQ(entities(), before.entities);
    }
    /// Destroys COMMAND, or cancels it by the cancel command, which must go through.
    void destroyOrCancel(Kv::CommandBase* command, bool destroys)
    {
        if (destroys)
            command->destroy(Kv::CommandBase::eCancelled);
        else
            EXPECT_TRUE(run(L"CancelCommand").isOk());
    }
    /// Ends COMMAND by the cancel command or by destroying it, and answers whether a runtime error
    /// came through to the caller.
    bool endThrows(Kv::CommandBase* command, bool byTheCancelCommand)
    {
        try {
            if (byTheCancelCommand)
                run(L"CancelCommand");
            else
                command->destroy(Reason::eCancelled);
        } catch (const std::runtime_error&) {
            return true;
        }
        return false;
    }

    /// Expects the command's step to be the current transaction, one step level inside its command
    /// level.
    void expectOneStepInTheCommandLevel(const Kv::CommandBase* command)
    {
        Kr::Transaction* step = transactions()->currentTransaction();
        EXPECT_EQ(command->transaction(), step);
        ASSERT_NE(step->parent(), transactions()->sessionTransaction()) << "the step sits in the command level";
        EXPECT_EQ(step->parent()->parent(), transactions()->sessionTransaction()) << "one step level";
    }

private:
    bool m_settlingDefined = false;
};

TEST_F(InteractiveCommandTest, ATypedValuePreviewsCommitsAndUndoesAsOneEntry)
{
    const std::size_t before = entities();
    Extrude* extrude = start();
    EXPECT_EQ(extrude->requests, 0) << "an invalid distance runs no request";

    extrude->distance->value(5.0);
    EXPECT_EQ(extrude->requests, 1);
    EXPECT_EQ(extrude->sinks, 1) << "only the changed phase reaches the sink";
    EXPECT_TRUE(extrude->validPreviewStarted());
    EXPECT_EQ(entities(), before + 1);
    EXPECT_EQ(activeEditChildren(), 1u) << "the point preview is drawn";

    extrude->distance->value(7.0);
    EXPECT_EQ(entities(), before + 1) << "each preview replaces the last";
    EXPECT_EQ(activeEditChildren(), 1u);

    run(L"CommitCommand");
    runTasks();
    EXPECT_EQ(manager->activeCommand(), nullptr);
    EXPECT_EQ(entities(), before + 1);
    EXPECT_EQ(activeEditChildren(), 0u) << "no preview outlives its command";

    ASSERT_TRUE(transactions()->undo());
    EXPECT_EQ(entities(), before);
}

TEST_F(InteractiveCommandTest, CancellingAfterAPreviewLeavesTheDesignUntouched)
{
    const std::size_t before = entities();
    Extrude* extrude = start();
    extrude->distance->value(2.0);
    ASSERT_EQ(entities(), before + 1);

    run(L"CancelCommand");
    runTasks();
    EXPECT_EQ(entities(), before);
    EXPECT_EQ(activeEditChildren(), 0u);
}

TEST_F(InteractiveCommandTest, AFailingRequestAbortsItsStepAndAnInvalidValueUndoesTheLastPreview)
{
    const std::size_t before = entities();
    Extrude* extrude = start();
    extrude->distance->value(3.0);
    ASSERT_EQ(entities(), before + 1);

    extrude->failRequest = true;
    extrude->distance->value(4.0);
    EXPECT_FALSE(extrude->validPreviewStarted());
    EXPECT_EQ(entities(), before);
    EXPECT_EQ(extrude->statuses.back(), Status::eRequestFailed);
    EXPECT_EQ(extrude->applyStep(), false) << "a request error fails the apply";

    extrude->failRequest = false;
    extrude->distance->value(6.0);
    ASSERT_EQ(entities(), before + 1);
    extrude->distance->value(-1.0);
    EXPECT_EQ(entities(), before);
    EXPECT_EQ(extrude->statuses.back(), Status::eInputsInvalid);
    extrude->distance->value(-2.0);
    EXPECT_EQ(extrude->statuses.back(), Status::eNothingUndone) << "nothing stood to be undone";
}

TEST_F(InteractiveCommandTest, PreviewsWaitForTheSkipMarkAutomaticPreviewAndTheBatchMark)
{
    Extrude* extrude = start();

    extrude->skipPreviewForThisCycle();
    extrude->distance->value(1.0);
    EXPECT_EQ(extrude->requests, 0);
    extrude->distance->value(2.0);
    EXPECT_EQ(extrude->requests, 1) << "the skip mark holds back one cycle only";

    extrude->allowAutoPreview(false);
    extrude->distance->value(3.0);
    EXPECT_EQ(extrude->requests, 1);
    EXPECT_EQ(extrude->skippedAutoPreviews, 1);
    extrude->manualPreview();
    EXPECT_EQ(extrude->requests, 2);
    extrude->allowAutoPreview(true);

    extrude->isPreviewSuspendedForBatchInputChange(true);
    extrude->distance->value(4.0);
    EXPECT_EQ(extrude->requests, 2);
    extrude->isPreviewSuspendedForBatchInputChange(false);
    extrude->preview();
    EXPECT_EQ(extrude->requests, 3);
}

TEST_F(InteractiveCommandTest, WaitingForASelectionHidesTheSelectionDependentInputs)
{
    Extrude* extrude = start();
    extrude->distance->selectionDependant(true);
    extrude->waitsForSelection = true;
    extrude->preview();
    EXPECT_FALSE(extrude->distance->enabled());
    EXPECT_FALSE(extrude->distance->visible());
    EXPECT_EQ(extrude->statuses.back(), Status::eNothingUndone);
}

TEST_F(InteractiveCommandTest, PreviewAdornersSurviveOnlyWhenKeptAndDetachByTheirFirstId)
{
    Extrude* extrude = start();
    extrude->keepPreviews = true;
    extrude->distance->value(1.0);
    ASSERT_EQ(extrude->commandPreviewAdorners().size(), 1u);
    Kr::StrongRef<Kv::CommandPreview> kept = extrude->commandPreviewAdorners().front();
    extrude->distance->value(2.0);
    EXPECT_EQ(extrude->commandPreviewAdorners().size(), 2u) << "the kept preview survives the update";
    EXPECT_EQ(extrude->commandPreviewAdorners().front(), kept);
    EXPECT_TRUE(kept->isActive()) << "and is drawn again";

    // The same id twice: detaching by id takes out the first only.
    extrude->detachCommandPreviewAdorner(std::string("tip"));
    ASSERT_EQ(extrude->commandPreviewAdorners().size(), 1u);
    EXPECT_NE(extrude->commandPreviewAdorners().front(), kept);
    EXPECT_FALSE(kept->isActive());

    // Adding a listed preview moves it to the end.
    Kr::StrongRef<Kv::CommandPreview> other = Kv::PointPreview::make({0, 0, 0}, "other", {0, 1, 0});
    extrude->addCommandPreviewAdorner(other);
    extrude->addCommandPreviewAdorner(extrude->commandPreviewAdorners().front());
    EXPECT_EQ(extrude->commandPreviewAdorners().front(), other);
    EXPECT_EQ(extrude->commandPreviewAdorners().size(), 2u);
}

TEST_F(InteractiveCommandTest, ANestedCommandDisablesTheInputsAndItsEndEnablesThemAgain)
{
    Extrude* extrude = start();
    extrude->distance->value(2.0);
    const int requests = extrude->requests;
    defineProbe(L"GraphicsDiagnosticsCommand");
    run(L"GraphicsDiagnosticsCommand");
    ASSERT_TRUE(extrude->isSuspended());
    EXPECT_FALSE(extrude->distance->enabled());
    extrude->preview();
    EXPECT_EQ(extrude->requests, requests) << "a suspended command does not preview";

    run(L"CancelCommand");
    runTasks();
    ASSERT_EQ(manager->activeCommand(), extrude);
    EXPECT_TRUE(extrude->distance->enabled());
    run(L"CommitCommand");
    runTasks();
}

TEST_F(InteractiveCommandTest, OnlyTheDiagnosticsCommandRunsNested)
{
    Extrude* extrude = start();
    defineProbe(L"Other");
    run(L"Other");
    runTasks();
    EXPECT_NE(manager->activeCommand(), extrude) << "any other command clears the stack";
}

TEST_F(InteractiveCommandTest, TheCommitButtonFollowsValidityAndTheDetailedTextNumbersTheInputs)
{
    Extrude* extrude = start();
    extrude->updateCommitState();
    EXPECT_TRUE(extrude->commitVisible()) << "the host registers the commit command";
    extrude->distance->value(-1.0);
    extrude->updateCommitState();
    EXPECT_FALSE(extrude->commitEnabled()) << "an invalid input holds the commit back";
    extrude->distance->value(1.0);
    extrude->updateCommitState();
    EXPECT_TRUE(extrude->commitEnabled());

    const std::wstring text = extrude->toDetailedString(true);
    EXPECT_NE(text.find(L"Inputs\r\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"  (1) "), std::wstring::npos);
    EXPECT_NE(text.find(L"    Interfaces: Kv::CommandInputBase"), std::wstring::npos);
    EXPECT_EQ(Kv::InteractiveCommandBaseUtil::interactiveCommand(nullptr), nullptr);
    EXPECT_EQ(Kv::InteractiveCommandBaseUtil::activeInteractiveCommand(), extrude);
}

TEST_F(InteractiveCommandTest, SettingThePromptToItsTextDoesNotNotify)
{
    Extrude* extrude = start();
    int notices = 0;
    extrude->promptNotification()->subscribe(&notices, [&notices](std::wstring) { ++notices; });
    extrude->commandContextPrompt(L"Pick a profile");
    extrude->commandContextPrompt(L"Pick a profile");
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(extrude->commandContextPrompt(), L"Pick a profile");
    extrude->promptNotification()->unsubscribe(&notices);
}

namespace {

/// Offers its real-value input a translator made anew for every request, as a command that keeps
/// no translator of its own does.
class TranslatingCommand final : public Kv::InteractiveCommand, public Kv::IProvidesCommandExpressionsTranslator {
public:
    TranslatingCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::InteractiveCommand(definition, context)
    {
        createCommandInputs();
    }

    Kv::RealValueCommandInput* depth = nullptr;

    void* queryInterface(const Kr::UniqueString* id) const override
    {
        if (void* translator = Kv::IProvidesCommandExpressionsTranslator::queryInterface(id))
            return translator;
        return Kv::InteractiveCommand::queryInterface(id);
    }

private:
    Kv::CommandInputSet* onCreateCommandInputs() override
    {
        Kv::CommandInputSet* set = Kv::CommandInputSet::make(this);
        auto* info = new Kv::Info(L"Depth", L"Depth", static_cast<Kr::ImageSetResource*>(nullptr));
        info->markAsNeedingDeletion(true);
        depth = Kv::RealValueCommandInput::make(set, 0, info);
        return set;
    }
    void onCommandInputEventSink(Kv::CommandInputEvent*) override {}
    bool onValidateInputs(CommandInputStatus& status, bool) override { return status == eInputsValid; }
    void onClearCommandRequests(bool) override {}
    void onExecuteCommandRequest(bool, Kr::Status&) override {}
    std::shared_ptr<Kv::CommandExpressionTranslator> onExpressionTranslator() override
    {
        return Kv::CommandExpressionTranslator::make({{L"depth", L"Depth"}});
    }
};

} // namespace

TEST_F(InteractiveCommandTest, AnInputHoldsATranslatorMadeForItsRequestWhileItTranslates)
{
    TranslatingCommand* const* made = defineInteractive<TranslatingCommand>(L"TranslatingCommand");
    ASSERT_TRUE(run(L"TranslatingCommand").isOk());
    TranslatingCommand* command = *made;

    command->depth->textChanged(L"2 * 3");
    EXPECT_DOUBLE_EQ(command->depth->value(), 6.0);
    EXPECT_TRUE(command->depth->valid());

    Kv::CommandPresetValueList values{{L"value", std::wstring(L"4")}};
    command->depth->loadPresetValues(0, values);
    EXPECT_DOUBLE_EQ(command->depth->value(), 4.0);
    run(L"CancelCommand");
    runTasks();
}

namespace {

/// Refuses its request while the distance is not valid, without saying why in the status: its
/// inputs then count as valid for the commit button while the distance is disabled.
class QuietExtrude final : public Extrude {
public:
    using Extrude::Extrude;
    using Kv::CommandBase::beginStep;

protected:
    bool onValidateInputs(CommandInputStatus& status, bool) override
    {
        return status == eInputsValid && distance->valid();
    }
};

} // namespace

TEST_F(InteractiveCommandTest, ACommitThatTheCommandsOwnCheckRefusesKeepsNothingAndEndsAborted)
{
    struct Case {
        const char* story;
        std::function<void(QuietExtrude&)> before; // what the user did before the distance went
        std::size_t kept;                          // sketches the commit keeps
        const char* end;
    };
    const Case cases[] = {
        {"the inputs were never valid", [](QuietExtrude&) {}, 0, "end event 4/0"},
        {"a preview stood when the check began to refuse",
         [](QuietExtrude& c) {
             c.distance->value(2.0);
             c.allowAutoPreview(false);
         },
         0, "end event 4/0"},
        {"a step was committed before",
         [](QuietExtrude& c) {
             c.distance->value(2.0);
             c.beginStep(false, false);
         },
         1, "end event 0/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        journal().clear();
        const std::size_t before = entities();
        QuietExtrude* const* made = defineInteractive<QuietExtrude>(L"QuietExtrude");
        ASSERT_TRUE(run(L"QuietExtrude").isOk());
        QuietExtrude* command = *made;
        c.before(*command);
        command->distance->disable();
        command->distance->value(-1.0);
        command->updateCommitState();
        EXPECT_TRUE(command->commitEnabled()) << "a disabled input does not hold the commit back";

        run(L"CommitCommand");
        runTasks();
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_THAT(journalOf("QuietExtrude."), testing::Contains(c.end));
        EXPECT_EQ(entities(), before + c.kept);
        if (c.kept == 0) {
            EXPECT_FALSE(transactions()->canUndo()) << "no undo step";
        }
        while (transactions()->canUndo())
            transactions()->undo();
    }
}

// Enabling a handle of many inputs in a command that wants one handle active makes the first visible
// handle of its inputs the active one, after the handle active till then is told it is no longer
// so. A listener of that telling may destroy the input whose handle was to become active: it
// becomes active no more, and nothing of it is used.
TEST_F(InteractiveCommandTest, AHandleThatAListenerDestroysAsTheActiveOneStepsDownIsNotActivated)
{
    struct Destroying {
        void operator()(Kv::Manipulator* handle) const { handle->destroy(); }
    };
    KvTest::installManipulatorGraphics();
    Extrude* extrude = start();
    std::unique_ptr<Kv::RotationManipulator, Destroying> rotation(Kv::RotationManipulator::make(extrude, L"Rotations"));
    std::unique_ptr<Kv::DistanceManipulator, Destroying> before(Kv::DistanceManipulator::make(extrude));
    before->activateManipulator();
    ASSERT_EQ(Kv::Manipulator::activeManipulator(), before.get());
    rotation->begin();
    Kv::AngleValueCommandInput* first = rotation->xAngleInput();
    ASSERT_NE(first, nullptr);
    int key = 0;
    before->m_activeNotification->subscribe(&key, [&](bool active) {
        if (!active && first) {
            first->destroy();
            first = nullptr;
        }
    });

    rotation->enable();

    EXPECT_EQ(first, nullptr) << "the listener was told";
    EXPECT_EQ(Kv::Manipulator::activeManipulator(), nullptr) << "the handle that went is not activated";
    rotation->disable();
    rotation->end();
}

namespace {

/// Caches its own mid-step state, and then tells `onCaching`, which may end the command.
class SelfCachingExtrude final : public Extrude, public Kr::ITransactionStepCacher {
    KR_INTERFACE(SelfCachingExtrude, Kv::InteractiveCommand, Kr::ITransactionStepCacher)

public:
    using Extrude::Extrude;
    using Kv::CommandBase::beginStep;
    using Kv::CommandBase::commitTransaction;
    using Kv::InteractiveCommandBase::captureMidStepCache;

    std::function<void()> onCaching;

protected:
    std::shared_ptr<Kr::TransactionStepUserCache> onCacheTransactionStep(CacheContext) override
    {
        auto cache = std::make_shared<Kr::TransactionStepUserCache>(this, L"mid-step");
        if (onCaching)
            onCaching();
        return cache;
    }
    void onRestoreCache(const std::shared_ptr<Kr::TransactionStepUserCache>&) override {}
};

} // namespace

TEST_F(InteractiveCommandTest, TheCommandsOwnMidStepCacheIsKeptUnlessItsCachingEndedTheCommand)
{
    for (const bool ends : {false, true}) {
        SCOPED_TRACE(ends ? "a listener ends the command" : "nobody intervenes");
        SelfCachingExtrude* const* made = defineInteractive<SelfCachingExtrude>(L"SelfCaching");
        ASSERT_TRUE(run(L"SelfCaching").isOk());
        SelfCachingExtrude* command = *made;
        command->beginStep(false, false);
        Kr::Transaction* step = command->transaction();
        ASSERT_NE(step, nullptr);
        if (ends)
            command->onCaching = [this] { EXPECT_TRUE(run(L"CancelCommand").isOk()); };

        command->captureMidStepCache(Kr::ITransactionStepCacher::eMidStep);

        runTasks();
        if (ends) {
            EXPECT_EQ(manager->activeCommand(), nullptr) << "the command ended, and its step with it";
            continue;
        }
        ASSERT_EQ(step->stepCaches().size(), 1u);
        EXPECT_EQ(step->stepCaches().front()->name(), L"mid-step");
        EXPECT_TRUE(run(L"CancelCommand").isOk());
        runTasks();
    }
}

namespace {

/// What a listener told during a capture of step caches does to the step the capture began in.
enum class StepChange { Abort, Apply, BeginAnother, Commit };

struct StepChangeCase {
    const char* way;
    StepChange change;
};

constexpr StepChangeCase kStepChanges[] = {
    {"aborts the step", StepChange::Abort},
    {"applies the step, which restarts it", StepChange::Apply},
    {"begins another step", StepChange::BeginAnother},
    {"commits the step", StepChange::Commit},
};

template <class Command>
void changeStep(Command& command, StepChange change)
{
    switch (change) {
    case StepChange::Abort: command.abortStep(); break;
    case StepChange::Apply: EXPECT_TRUE(command.applyStep()); break;
    case StepChange::BeginAnother: command.beginStep(false, false); break;
    case StepChange::Commit: command.commitTransaction(false, false); break;
    }
}

/// The caches named NAME in the command's current transaction, in each transaction around it and
/// in their committed steps: wherever a cache of the step that went could have landed.
std::size_t cachesNamed(const Kv::CommandBase& command, const std::wstring& name)
{
    const auto count = [&name](const Kr::Transaction& transaction) {
        std::size_t found = 0;
        for (const auto& cache : transaction.stepCaches())
            found += cache->name() == name;
        return found;
    };
    std::size_t found = 0;
    for (const Kr::Transaction* level = command.transaction(); level; level = level->parent()) {
        found += count(*level);
        for (const auto& [step, undone] : level->steps())
            found += count(*step);
    }
    return found;
}

/// A number that caches its step, as a client's input may. The next caching tells `onCaching`, once,
/// and gives the cache the name "told"; the others are named "input".
class CachingNumber final : public Kv::CommandInput<double>, public Kr::ITransactionStepCacher {
    KR_INTERFACE(CachingNumber, Kv::CommandInputBase, Kr::ITransactionStepCacher)

public:
    static CachingNumber* make(Kv::CommandInputSet* set)
    {
        auto* info = new Kv::Info(L"Caching", L"Caching", static_cast<Kr::ImageSetResource*>(nullptr));
        info->markAsNeedingDeletion(true);
        auto* input = new CachingNumber(set, info);
        input->postCreation();
        return input;
    }

    std::function<void()> onCaching;
    /// Told, once, when a cache of the input comes back.
    std::function<void()> onRestore;

protected:
    std::shared_ptr<Kr::TransactionStepUserCache> onCacheTransactionStep(CacheContext) override
    {
        std::function<void()> tell = std::exchange(onCaching, nullptr);
        auto cache = std::make_shared<Kr::TransactionStepUserCache>(this, tell ? L"told" : L"input");
        if (tell)
            tell();
        return cache;
    }
    void onRestoreCache(const std::shared_ptr<Kr::TransactionStepUserCache>&) override
    {
        if (std::function<void()> tell = std::exchange(onRestore, nullptr))
            tell();
    }

private:
    CachingNumber(Kv::CommandInputSet* set, Kv::Info* info)
        : Kv::CommandInput<double>(set, 0, info)
    {
    }
    void onValidate() override { valid(true); }
    void onCreateTranscriptEntry(std::wstring&) override {}
};

class CachingInputExtrude final : public Extrude {
public:
    CachingInputExtrude(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Extrude(definition, context)
        , caching(CachingNumber::make(commandInputSet()))
    {
    }

    using Kv::CommandBase::abortTransaction;
    using Kv::CommandBase::beginStep;
    using Kv::CommandBase::commitTransaction;
    using Kv::CommandBase::midCmdStepCommitBehavior;
    using Kv::CommandBase::postStepRedoNotification;
    using Kv::CommandBase::postStepUndoNotification;
    using Kv::InteractiveCommandBase::onPostStepEndNotification;

    CachingNumber* caching;
    /// Counts the step undo and redo hooks told once the command was destroyed, when set.
    int* hooksAfterEnd = nullptr;

protected:
    void onStepUndo() override { countAfterEnd(); }
    void onStepRedo() override { countAfterEnd(); }

private:
    void countAfterEnd()
    {
        if (hooksAfterEnd && destroyed())
            ++*hooksAfterEnd;
    }
};

} // namespace

// A listener of the command's own caching may abort the step, apply it (which restarts it), begin
// another or commit it, while the command goes on. The cache belongs to the step that went, and
// joins no transaction: neither that step, freed or committed, nor the one that took its place,
// which may even sit at the same address.
TEST_F(InteractiveCommandTest, AMidStepCacheWhoseCachingReplacesTheStepJoinsNoTransaction)
{
    for (const StepChangeCase& c : kStepChanges) {
        SCOPED_TRACE(c.way);
        SelfCachingExtrude* const* made = defineInteractive<SelfCachingExtrude>(L"SelfCaching");
        ASSERT_TRUE(run(L"SelfCaching").isOk());
        SelfCachingExtrude* command = *made;
        command->distance->value(1.0);
        command->beginStep(false, false);
        ASSERT_NE(command->transaction(), nullptr);
        command->onCaching = [command, change = c.change] { changeStep(*command, change); };

        command->captureMidStepCache(Kr::ITransactionStepCacher::eMidStep);

        command->onCaching = nullptr;
        EXPECT_EQ(manager->activeCommand(), command) << "the command goes on";
        EXPECT_EQ(cachesNamed(*command, L"mid-step"), 0u);
        EXPECT_TRUE(run(L"CancelCommand").isOk());
        runTasks();
    }
}

// The same holds for the inputs' caches, which the command collects as a step begins and ends: a
// client's input tells a listener as it caches, and that listener changes the step.
TEST_F(InteractiveCommandTest, AnInputCacheWhoseCachingReplacesTheStepJoinsNoTransaction)
{
    using Capture = void (*)(CachingInputExtrude&);
    const std::pair<const char*, Capture> captures[] = {
        {"as the step begins",
         [](CachingInputExtrude& command) { command.captureStepCache(Kr::ITransactionStepCacher::eStepBegin); }},
        {"as the step ends",
         [](CachingInputExtrude& command) { command.onPostStepEndNotification(Kr::ITransactionStepCacher::eStepEnd); }},
    };
    for (const auto& [when, capture] : captures) {
        for (const StepChangeCase& c : kStepChanges) {
            SCOPED_TRACE(std::string(when) + ", a listener " + c.way);
            CachingInputExtrude* const* made = defineInteractive<CachingInputExtrude>(L"CachingInput");
            ASSERT_TRUE(run(L"CachingInput").isOk());
            CachingInputExtrude* command = *made;
            command->distance->value(1.0);
            command->beginStep(false, false);
            ASSERT_NE(command->transaction(), nullptr);
            command->caching->onCaching = [command, change = c.change] { changeStep(*command, change); };

            capture(*command);

            EXPECT_EQ(manager->activeCommand(), command) << "the command goes on";
            EXPECT_EQ(cachesNamed(*command, L"told"), 0u);
            EXPECT_TRUE(run(L"CancelCommand").isOk());
            runTasks();
        }
    }
}

// Committing a step asks the inputs for its end's caches. A listener of that caching that aborts the
// step or begins another opens a fresh one, which the commit then leaves as the command's current
// transaction, in place of forgetting it while it stays open in the document.
TEST_F(InteractiveCommandTest, AStepThatAListenerBeginsAsTheCommittedStepCachesItsEndStaysCurrent)
{
    for (const StepChange change : {StepChange::Abort, StepChange::BeginAnother}) {
        SCOPED_TRACE(change == StepChange::Abort ? "aborts the step" : "begins another step");
        CachingInputExtrude* const command = startPreviewing<CachingInputExtrude>(L"CachingInput");
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(transactions()->isChanged()) << "the step holds the preview";
        Kr::Transaction* fresh = nullptr;
        command->caching->onCaching = [command, change, &fresh] {
            changeStep(*command, change);
            fresh = command->transaction();
        };

        EXPECT_TRUE(command->commitTransaction(false, false));

        ASSERT_NE(fresh, nullptr) << "the listener was told";
        EXPECT_EQ(command->transaction(), fresh);
        EXPECT_EQ(transactions()->currentTransaction(), fresh);
        EXPECT_TRUE(run(L"CancelCommand").isOk());
        runTasks();
        EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction()) << "nothing left open";
    }
}

namespace {

/// Where a step's abort or commit tells the command's own hooks, and so its listeners; the command
/// level itself closes at the fifth, and a step opens at the last.
enum class StepHook { PreStepAbort, ApplyStep, PreStepEnd, StepEnd, PreCommandEnd, StepBegin };

/// Tells `onHook`, once, from the hook named by `at`, after the command's own work there. Its input
/// caches the step's end, as a client's may.
class HookedExtrude final : public Extrude {
public:
    HookedExtrude(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Extrude(definition, context)
    {
        CachingNumber::make(commandInputSet());
    }
    using Kv::CommandBase::abortCommandTransaction;
    using Kv::CommandBase::abortTransaction;
    using Kv::CommandBase::beginStep;
    using Kv::CommandBase::beginTransaction;
    using Kv::CommandBase::commitCommandAndRestart;
    using Kv::CommandBase::commitTransaction;
    using Kv::CommandBase::getCommandTransaction;
    using Kv::CommandBase::postStepEndNotification;

    StepHook at = StepHook::PreStepAbort;
    std::function<void()> onHook;
    /// How many times `onHook` is told before it is let go.
    int times = 1;
    /// Counts the steps that begin and those that end committed, where set.
    struct Steps {
        int began = 0;
        int committed = 0;
    };
    Steps* steps = nullptr;

protected:
    void onPreStepAbort() override
    {
        Extrude::onPreStepAbort();
        tell(StepHook::PreStepAbort);
    }
    bool applyStep() override
    {
        const bool applied = Extrude::applyStep();
        tell(StepHook::ApplyStep);
        return applied;
    }
    void onPreStepEnd() override
    {
        Extrude::onPreStepEnd();
        tell(StepHook::PreStepEnd);
    }
    void onStepEnd(ETerminationReason reason) override
    {
        Extrude::onStepEnd(reason);
        if (steps && reason == eCompleted)
            ++steps->committed;
        tell(StepHook::StepEnd);
    }
    void onPreCommandEnd() override
    {
        Extrude::onPreCommandEnd();
        tell(StepHook::PreCommandEnd);
    }
    void onStepBegin() override
    {
        Extrude::onStepBegin();
        if (steps)
            ++steps->began;
        tell(StepHook::StepBegin);
    }

private:
    void tell(StepHook hook)
    {
        if (at != hook || times <= 0 || !onHook)
            return;
        // A copy runs, since the listener may set another or be let go inside.
        const std::function<void()> told = --times == 0 ? std::exchange(onHook, nullptr) : onHook;
        told();
    }
};

/// What a listener of a hook of the step's abort or commit does.
enum class Takeover { BeginAnother, AbortStep, EndCommand };

} // namespace

// A listener of the hooks that a step's abort or commit tells may begin another step, abort the step
// itself or end the command. The step is then no longer the one to close or to cache: whatever took
// its place stays, without the caches of the step that went, the command holds exactly what is open
// in the document, and no freed transaction is read.
TEST_F(InteractiveCommandTest, AListenerThatTakesTheStepOverAsItClosesLeavesTheCommandHoldingWhatIsOpen)
{
    struct Hook {
        const char* when;
        StepHook hook;
        bool previewed;
    };
    const Hook hooks[] = {
        {"as the step aborts", StepHook::PreStepAbort, false},
        {"as the step applies", StepHook::ApplyStep, false},
        {"as the step ends", StepHook::PreStepEnd, false},
        {"once the empty step ended", StepHook::StepEnd, false},
        {"once the previewed step ended", StepHook::StepEnd, true},
    };
    const std::pair<const char*, Takeover> takeovers[] = {
        {"begins another step", Takeover::BeginAnother},
        {"aborts the step", Takeover::AbortStep},
        {"ends the command", Takeover::EndCommand},
    };
    for (const auto& [when, hook, previewed] : hooks) {
        for (const auto& [way, takeover] : takeovers) {
            SCOPED_TRACE(std::string(when) + ", a listener " + way);
            HookedExtrude* const* made = defineInteractive<HookedExtrude>(L"Hooked");
            ASSERT_TRUE(run(L"Hooked").isOk());
            HookedExtrude* command = *made;
            command->beginStep(false, false);
            ASSERT_NE(command->transaction(), nullptr);
            if (previewed)
                command->distance->value(1.0);
            command->at = hook;
            bool told = false;
            command->onHook = [this, command, takeover = takeover, &told] {
                told = true;
                switch (takeover) {
                case Takeover::BeginAnother: command->beginStep(false, false); break;
                case Takeover::AbortStep: command->abortStep(); break;
                case Takeover::EndCommand: EXPECT_TRUE(run(L"CancelCommand").isOk()); break;
                }
            };

            if (hook == StepHook::PreStepAbort)
                command->abortStep();
            else
                command->commitTransaction(false, false);

            EXPECT_TRUE(told);
            if (takeover == Takeover::EndCommand) {
                EXPECT_EQ(manager->activeCommand(), nullptr);
                EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction());
                runTasks();
                continue;
            }
            ASSERT_EQ(manager->activeCommand(), command) << "the command goes on";
            EXPECT_EQ(command->transaction(), transactions()->currentTransaction());
            EXPECT_TRUE(command->transaction()->stepCaches().empty()) << "the step that went keeps its own end";
            EXPECT_TRUE(run(L"CancelCommand").isOk());
            runTasks();
            EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction())
                << "nothing left open";
        }
    }
}

// Undoing or redoing a committed step restores its neighbour's caches, which tell the inputs and
// the command; a listener there may end the command, which then hears no undo or redo hook of its
// own and begins no step after.
TEST_F(InteractiveCommandTest, ACommandThatAStepsRestoredCacheEndsBeginsNoStepAfterTheUndoOrRedo)
{
    for (const bool undo : {true, false}) {
        SCOPED_TRACE(undo ? "undo" : "redo");
        CachingInputExtrude* const* made = defineInteractive<CachingInputExtrude>(L"CachingInput");
        ASSERT_TRUE(run(L"CachingInput").isOk());
        CachingInputExtrude* command = *made;
        command->midCmdStepCommitBehavior(0); // restores the neighbour's caches
        command->beginStep(false, false);
        command->distance->value(1.0);
        ASSERT_TRUE(transactions()->isChanged()) << "the step holds the preview";
        command->beginStep(false, false);
        ASSERT_TRUE(command->canUndoStep()) << "the step was committed with its end's caches";
        if (!undo) {
            command->undoStep();
            ASSERT_TRUE(command->canRedoStep());
        }
        expectEndedByTheRestoredCache(command, [command, undo] { undo ? command->undoStep() : command->redoStep(); });
    }
}

// A command may take a committed step back or forward in its document itself and then tell itself,
// as its own undo and redo do. The neighbouring step's cache that the notice restores tells the
// inputs, and a listener there may end the command from outside any other call of it: the notice
// runs out over live memory, and the ended command hears no undo or redo hook of its own.
TEST_F(InteractiveCommandTest, ACommandThatACacheRestoredByItsOwnStepNoticeEndsHearsNothingMore)
{
    for (const bool undo : {true, false}) {
        SCOPED_TRACE(undo ? "undo" : "redo");
        CachingInputExtrude* const command = startPreviewing<CachingInputExtrude>(L"CachingInput");
        ASSERT_NE(command, nullptr);
        command->midCmdStepCommitBehavior(0); // restores the neighbour's caches
        command->beginStep(false, false);
        command->abortTransaction(); // the fresh step: the command level is current
        ASSERT_TRUE(transactions()->undo());
        if (!undo) {
            ASSERT_TRUE(transactions()->redo());
        }
        expectEndedByTheRestoredCache(command, [command, undo] {
            undo ? command->postStepUndoNotification() : command->postStepRedoNotification();
        });
    }
}

void InteractiveCommandTest::expectEndedByTheRestoredCache(CachingInputExtrude* command,
                                                           const std::function<void()>& tell)
{
    bool restored = false;
    command->caching->onRestore = [this, &restored] {
        restored = true;
        EXPECT_TRUE(run(L"CancelCommand").isOk());
    };
    int hooksAfterEnd = 0;
    command->hooksAfterEnd = &hooksAfterEnd;

    tell();

    EXPECT_TRUE(restored);
    EXPECT_EQ(manager->activeCommand(), nullptr);
    EXPECT_EQ(hooksAfterEnd, 0) << "told its undo or redo after its end";
    EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction()) << "nothing left open";
    runTasks();
}

// As a command is suspended or resumed, its inputs are suspended or resumed first; with execution
// behaviour 16 its own suspension disables them and its resumption enables them again. A listener
// of any of these that ends the command leaves the command unannounced: neither its resume
// notification nor its suspend or resume event is told after its end, and it is freed in the end.
TEST_F(InteractiveCommandTest, ACommandThatAListenerOfItsInputsEndsAsItIsSuspendedOrResumedIsNotAnnounced)
{
    class Heard final : public Kv::CommandEventSite {
    public:
        Heard() { Kv::CommandEventSource::get().subscribe(this, true); }
        ~Heard() override { Kv::CommandEventSource::get().unsubscribe(this); }
        int afterItsEnd = 0;

    private:
        void commandSuspend(Kv::CommandSuspendEvent* event) override { heard(event->command()); }
        void commandResume(Kv::CommandResumeEvent* event) override { heard(event->command()); }
        void heard(const Kv::CommandBase* command) { afterItsEnd += command->destroyed() ? 1 : 0; }
    };
    enum class Heeds { Suspension, Enabling };
    const struct {
        const char* name;
        bool suspending;
        Heeds heeds;
    } cases[] = {
        {"the input's suspension", true, Heeds::Suspension},
        {"the input's disabling", true, Heeds::Enabling},
        {"the input's resumption", false, Heeds::Suspension},
        {"the input's enabling", false, Heeds::Enabling},
    };
    Extrude* const* made = defineInteractive(L"Ended");
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        ASSERT_TRUE(run(L"Ended").isOk());
        Extrude* command = *made;
        const Kv::Lifetime* life = command;
        if (one.heeds == Heeds::Enabling)
            command->commandContext()->executionBehavior(Kv::CommandContext::eBehaviorFlag16);
        if (!one.suspending) {
            manager->suspend();
            ASSERT_TRUE(command->isSuspended());
            ASSERT_EQ(command->distance->enabled(), one.heeds != Heeds::Enabling);
        }
        const int site = 0;
        const auto endsOn = [command](bool turn) {
            return [command, turn](bool value) {
                if (value == turn && !command->destroyed())
                    command->destroy(Reason::eCancelled);
            };
        };
        if (one.heeds == Heeds::Suspension)
            command->distance->suspendedNotification()->subscribe(&site, endsOn(one.suspending));
        else
            command->distance->enabledNotification()->subscribe(&site, endsOn(!one.suspending));
        int resumedAfterItsEnd = 0;
        command->resumeNotification()->subscribe(
            &site, [&resumedAfterItsEnd, command](bool) { resumedAfterItsEnd += command->destroyed() ? 1 : 0; });
        std::optional<Heard> heard(std::in_place);

        if (one.suspending)
            manager->suspend();
        else
            manager->resume();
        EXPECT_EQ(heard->afterItsEnd, 0) << "announced after its end";
        EXPECT_EQ(resumedAfterItsEnd, 0) << "told resumed after its end";
        heard.reset();
        EXPECT_NE(manager->activeCommand(), command);
        if (one.suspending)
            manager->resume();
        runTasks();
        EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(life));
    }
}

namespace {

/// A command run nested on an extrusion whose edits touch the extrusion's own transaction.
class AffectingExtrude final : public Extrude {
public:
    using Extrude::Extrude;

protected:
    bool onAffectsParentTransaction() const override { return true; }
};

} // namespace

// A command whose work affects the transaction of the extrusion it runs on has the extrusion's
// preview taken back before it begins, and the extrusion previews again once it is back, so that
// the extrusion's next preview keeps the command's work. So it goes too when the command is stacked
// from a listener of the extrusion's suspension as the manager suspends, which names the command the
// cause only after the extrusion has acted on the suspension without one.
TEST_F(InteractiveCommandTest, ACommandThatAffectsTheExtrusionsTransactionKeepsItsWorkWhenStackedAsTheManagerSuspends)
{
    Extrude* const* made = defineInteractive(L"ExtrudeCommand");
    AffectingExtrude* const* nested = defineInteractive<AffectingExtrude>(L"GraphicsDiagnosticsCommand");
    for (const bool asTheManagerSuspends : {false, true}) {
        SCOPED_TRACE(asTheManagerSuspends ? "stacked as the manager suspends" : "stacked at once");
        const std::size_t before = entities();
        ASSERT_TRUE(run(L"ExtrudeCommand").isOk());
        Extrude* extrude = *made;
        extrude->distance->value(2.0);
        ASSERT_EQ(entities(), before + 1);
        if (asTheManagerSuspends) {
            CommandFixture::OnFirstSuspension stacker([this] { run(L"GraphicsDiagnosticsCommand"); });
            manager->suspend();
            manager->resume();
        } else {
            run(L"GraphicsDiagnosticsCommand");
        }
        ASSERT_NE(*nested, nullptr);
        ASSERT_EQ(manager->activeCommand(), *nested);
        EXPECT_EQ(entities(), before) << "the extrusion's preview is taken back";

        (*nested)->distance->value(3.0);
        run(L"CommitCommand");
        runTasks();
        ASSERT_EQ(manager->activeCommand(), extrude);
        EXPECT_EQ(entities(), before + 2) << "the extrusion previews again";
        extrude->distance->value(4.0);
        run(L"CommitCommand");
        runTasks();
        EXPECT_EQ(entities(), before + 2) << "the nested command's work is kept";
    }
}

// A listener of the step's end may begin another step: as the step ends, once it ended, or once an
// empty step ended without committing anything. The command then holds one step inside its command
// level, which it keeps: cancelling takes back what its earlier steps did.
TEST_F(InteractiveCommandTest, AListenerOfTheStepsEndThatBeginsAStepLeavesOneStepInTheCommandLevel)
{
    const struct {
        const char* when;
        StepHook hook;
        bool emptyStep;
    } cases[] = {
        {"as the previewed step ends", StepHook::PreStepEnd, false},
        {"once the previewed step ended", StepHook::StepEnd, false},
        {"once the empty step ended", StepHook::StepEnd, true},
    };
    for (const auto& [when, hook, emptyStep] : cases) {
        SCOPED_TRACE(when);
        const std::size_t before = entities();
        HookedExtrude* const command = startPreviewing<HookedExtrude>(L"Hooked");
        ASSERT_NE(command, nullptr);
        ASSERT_EQ(entities(), before + 1);
        if (emptyStep) {
            command->beginStep(false, false);
            command->failRequest = true; // the step's apply changes nothing
        }
        command->at = hook;
        bool told = false;
        command->onHook = [command, &told] {
            told = true;
            command->beginStep(false, false);
        };

        if (emptyStep)
            EXPECT_FALSE(command->commitTransaction(false, false)) << "the empty step commits nothing";
        else
            command->beginStep(false, false);

        EXPECT_TRUE(told);
        ASSERT_EQ(manager->activeCommand(), command);
        ASSERT_NO_FATAL_FAILURE(expectOneStepInTheCommandLevel(command));
        EXPECT_TRUE(command->canUndoStep()) << "the committed step can be undone";
        EXPECT_TRUE(run(L"CancelCommand").isOk());
        runTasks();
        EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction());
        EXPECT_EQ(entities(), before) << "cancelling takes back the committed step";
    }
}

// A listener that ends the command as a commit-and-restart commits its step or its command level,
// or begins the fresh step: nothing freed is read, nothing is opened again, and the ended command
// announces no restart.
TEST_F(InteractiveCommandTest, ACommitAndRestartThatAListenerEndsAnnouncesNoRestart)
{
    const std::pair<const char*, StepHook> hooks[] = {
        {"once the step ended", StepHook::StepEnd},
        {"as the command level commits", StepHook::PreCommandEnd},
        {"as the fresh step begins", StepHook::StepBegin},
    };
    for (const auto& [when, hook] : hooks) {
        SCOPED_TRACE(when);
        HookedExtrude* const command = startPreviewing<HookedExtrude>(L"Hooked");
        ASSERT_NE(command, nullptr);
        command->at = hook;
        bool told = false;
        command->onHook = [this, &told] {
            told = true;
            EXPECT_TRUE(run(L"CancelCommand").isOk());
        };
        int restarts = 0;
        command->commitAndRestartNotification()->subscribe(&restarts, [&restarts](bool) { ++restarts; });

        command->commitCommandAndRestart();

        EXPECT_TRUE(told);
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(restarts, 0) << "an ended command announced a restart";
        EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction()) << "nothing left open";
        runTasks();
    }
}

namespace {

/// Counts the notices of a fresh step opened by a step's abort.
class FreshStepNotices final : public Kv::CommandEventSite {
public:
    FreshStepNotices() { Kv::CommandEventSource::get().subscribe(this, true); }
    ~FreshStepNotices() override { Kv::CommandEventSource::get().unsubscribe(this); }

    int told = 0;

    void postBeginTxnOnAbortStep(Kv::PostBeginTxnOnAbortStepEvent*) override { ++told; }
};

} // namespace

// A listener of an aborted step's end may end the command or begin a step of its own. Either way the
// abort opens no fresh step and announces none: an ended command is told nothing more, and the
// listener's step stays the one step of the command.
TEST_F(InteractiveCommandTest, AnAbortedStepWhoseEndAListenerTakesOverGetsNoFreshStepFromTheAbort)
{
    for (const Takeover takeover : {Takeover::EndCommand, Takeover::BeginAnother}) {
        SCOPED_TRACE(takeover == Takeover::EndCommand ? "ends the command" : "begins another step");
        HookedExtrude* const command = startPreviewing<HookedExtrude>(L"Hooked");
        ASSERT_NE(command, nullptr);
        command->at = StepHook::StepEnd;
        command->onHook = [this, command, takeover] {
            if (takeover == Takeover::EndCommand)
                EXPECT_TRUE(run(L"CancelCommand").isOk());
            else
                command->beginStep(false, false);
        };
        FreshStepNotices notices;

        command->abortStep();

        EXPECT_EQ(notices.told, 0) << "the abort announced a fresh step";
        if (takeover == Takeover::EndCommand) {
            EXPECT_EQ(manager->activeCommand(), nullptr);
        } else {
            ASSERT_EQ(manager->activeCommand(), command);
            ASSERT_NO_FATAL_FAILURE(expectOneStepInTheCommandLevel(command));
            EXPECT_TRUE(run(L"CancelCommand").isOk());
        }
        runTasks();
        EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction()) << "nothing left open";
    }
}

// A listener of the first abort of the command's two levels that begins a step commits the step being
// aborted into the command level and takes its place. The abort stops there: the command keeps its
// command level with the listener's step, so that its next step does not commit the command level
// alone, and cancelling it takes everything back.
TEST_F(InteractiveCommandTest, AnAbortOfTheCommandLevelsThatAListenerTakesOverKeepsTheCommandLevel)
{
    const std::size_t before = entities();
    HookedExtrude* const command = startPreviewing<HookedExtrude>(L"Hooked");
    ASSERT_NE(command, nullptr);
    ASSERT_EQ(entities(), before + 1);
    command->at = StepHook::PreStepAbort;
    command->onHook = [command] { command->beginStep(false, false); };

    command->abortCommandTransaction();
    command->beginStep(false, false);

    ASSERT_EQ(manager->activeCommand(), command);
    Kr::Transaction* step = transactions()->currentTransaction();
    ASSERT_NE(step->parent(), transactions()->sessionTransaction()) << "the step sits in the command level";
    EXPECT_TRUE(run(L"CancelCommand").isOk());
    runTasks();
    EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction());
    EXPECT_EQ(entities(), before) << "cancelling takes back what the command did";
}

// A step that was aborted, or whose commit found nothing to keep, is gone while its end is told. A
// listener of that end may still ask the command about its steps: what it is answered reads nothing
// of the step that went, and the command's current transaction is one that is open, or none.
TEST_F(InteractiveCommandTest, AListenerOfTheEndOfAStepThatWentReadsNothingOfIt)
{
    for (const bool aborted : {true, false}) {
        SCOPED_TRACE(aborted ? "once the aborted step ended" : "once the empty step ended");
        HookedExtrude* const command = startPreviewing<HookedExtrude>(L"Hooked");
        ASSERT_NE(command, nullptr);
        command->beginStep(false, false); // commits the previewed step
        command->failRequest = true;      // the step's apply changes nothing
        command->at = StepHook::StepEnd;
        bool told = false;
        command->onHook = [this, command, &told] {
            told = true;
            Kr::Transaction* current = command->transaction();
            EXPECT_TRUE(current == nullptr || transactions()->isOpen(current)) << "a transaction that went";
            // Whatever they answer, the questions must not read the step that went.
            static_cast<void>(command->canUndoStep());
            static_cast<void>(command->hasAnyComittedSteps());
            EXPECT_FALSE(command->canRedoStep());
            EXPECT_NE(command->getPossibleMidCommandUndoContext(), Kv::CommandBase::eUndoWithinStep);
            EXPECT_EQ(command->getPossibleMidCommandRedoContext(), Kv::CommandBase::eNothingToUndoRedo);
            EXPECT_NE(command->getCommandTransaction(), nullptr) << "the command level is open";
        };

        if (aborted)
            command->abortStep();
        else
            EXPECT_FALSE(command->commitTransaction(false, false));

        EXPECT_TRUE(told);
        ASSERT_EQ(manager->activeCommand(), command);
        EXPECT_TRUE(command->canUndoStep()) << "the committed step can be undone";
        EXPECT_TRUE(run(L"CancelCommand").isOk());
        runTasks();
        EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction());
    }
}

// Undoing a committed step first aborts the empty step above it. A listener of that step's end that
// begins a step of its own takes the undo over: the command holds the listener's step in its command
// level, which still takes everything back when the command is cancelled.
TEST_F(InteractiveCommandTest, AnUndoWhoseAbortedStepAListenerReplacesKeepsTheCommandLevel)
{
    const std::size_t before = entities();
    HookedExtrude* const command = startPreviewing<HookedExtrude>(L"Hooked");
    ASSERT_NE(command, nullptr);
    command->beginStep(false, false); // commits the previewed step
    ASSERT_TRUE(command->canUndoStep());
    command->at = StepHook::StepEnd;
    command->onHook = [command] { command->beginStep(false, false); };

    command->undoStep();

    ASSERT_EQ(manager->activeCommand(), command);
    ASSERT_NO_FATAL_FAILURE(expectOneStepInTheCommandLevel(command));
    EXPECT_TRUE(run(L"CancelCommand").isOk());
    runTasks();
    EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction());
    EXPECT_EQ(entities(), before) << "cancelling takes back what the command did";
}

// A command that tells its step's end itself: a listener of that end that begins another step leaves
// the fresh step without the end's caches, which belong to the step that ended.
TEST_F(InteractiveCommandTest, AStepEndThatTheCommandTellsItselfCachesNoStepThatAListenerBegan)
{
    HookedExtrude* const command = startPreviewing<HookedExtrude>(L"Hooked");
    ASSERT_NE(command, nullptr);
    command->at = StepHook::StepEnd;
    Kr::Transaction* fresh = nullptr;
    command->onHook = [command, &fresh] {
        command->beginStep(false, false);
        fresh = command->transaction();
    };

    command->postStepEndNotification(Kv::CommandBase::eCompleted);

    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(command->transaction(), fresh);
    EXPECT_TRUE(fresh->stepCaches().empty()) << "the step that ended keeps its own end";
    EXPECT_TRUE(run(L"CancelCommand").isOk());
    runTasks();
    EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction());
}

// A listener of the step's abort, or of its end, as the command is cancelled begins another step: the
// cancel still closes every level and takes back what the command's committed steps did.
TEST_F(InteractiveCommandTest, ACancelWhoseStepAbortBeginsAStepClosesEveryLevel)
{
    const std::pair<const char*, StepHook> hooks[] = {
        {"as the step aborts", StepHook::PreStepAbort},
        {"once the step was aborted", StepHook::StepEnd},
    };
    for (const auto& [when, hook] : hooks) {
        SCOPED_TRACE(when);
        const std::size_t before = entities();
        HookedExtrude* const command = startPreviewing<HookedExtrude>(L"Hooked");
        ASSERT_NE(command, nullptr);
        command->beginStep(false, false); // commits the previewed step
        ASSERT_EQ(entities(), before + 1);
        bool told = false;
        command->at = hook;
        command->onHook = [command, &told] {
            told = true;
            command->beginStep(false, false);
        };

        EXPECT_TRUE(run(L"CancelCommand").isOk());
        runTasks();

        EXPECT_TRUE(told);
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction());
        EXPECT_EQ(entities(), before);
    }
}

namespace {

/// An extrusion whose suspension reaches work given by the test as its inputs are suspended, once.
class PreSuspendingExtrude final : public Extrude {
public:
    using Extrude::Extrude;
    std::function<void()> onPreSuspendOnce;

protected:
    void onPreSuspend() override
    {
        if (auto work = std::exchange(onPreSuspendOnce, nullptr))
            work();
        Extrude::onPreSuspend();
    }
};

} // namespace

// A listener of the extrusion's suspension, of its inputs' suspension before the transaction is
// settled or of the suspension's announcement after it, stacks a command that goes at once and takes
// the cause with it: the affecting command whose push suspends the extrusion is its cause again, and
// the extrusion's preview is taken back for it, as when nothing comes between them.
TEST_F(InteractiveCommandTest, AnAffectingCommandIsTheCauseAgainWhenACommandStackedByTheSuspensionGoes)
{
    PreSuspendingExtrude* const* made = defineInteractive<PreSuspendingExtrude>(L"ExtrudeCommand");
    AffectingExtrude* const* nested = defineInteractive<AffectingExtrude>(L"GraphicsDiagnosticsCommand");
    for (const bool fromTheInputs : {true, false}) {
        SCOPED_TRACE(fromTheInputs ? "stacked as the inputs are suspended" : "stacked as the suspension is announced");
        const std::size_t before = entities();
        ASSERT_TRUE(run(L"ExtrudeCommand").isOk());
        PreSuspendingExtrude* extrude = *made;
        extrude->distance->value(2.0);
        ASSERT_EQ(entities(), before + 1);
        Kv::CommandBase* cause = nullptr;
        const auto passing = [&] {
            cause = *nested;
            run(L"GraphicsDiagnosticsCommand");
            ASSERT_NE(*nested, cause);
            ASSERT_EQ(manager->activeCommand(), *nested);
            (*nested)->destroy(Reason::eCancelled);
        };
        {
            std::optional<CommandFixture::OnFirstSuspension> announced;
            if (fromTheInputs)
                extrude->onPreSuspendOnce = passing;
            else
                announced.emplace(passing);
            run(L"GraphicsDiagnosticsCommand");
        }
        ASSERT_NE(cause, nullptr);
        ASSERT_EQ(manager->activeCommand(), cause);
        EXPECT_TRUE(extrude->isSuspended());
        EXPECT_EQ(extrude->commandCauseForSuspend(), cause);
        EXPECT_EQ(entities(), before) << "the extrusion's preview is taken back";

        run(L"CancelCommand");
        runTasks();
        ASSERT_EQ(manager->activeCommand(), extrude);
        EXPECT_EQ(entities(), before + 1) << "the extrusion previews again";
        run(L"CancelCommand");
        runTasks();
        EXPECT_EQ(entities(), before);
    }
}

// An extrusion may be suspended before it ever began, when a command is stacked on it under a
// suspended manager, and then be begun by its resumption. Its later suspensions start afresh: a
// command that a listener of the inputs' suspension stacks and that goes leaves the transaction as
// it leaves that of an extrusion begun at once, and a cause that leaves the transaction alone keeps
// the extrusion's preview.
TEST_F(InteractiveCommandTest, AnExtrusionSuspendedBeforeItBeganKeepsItsPreviewForACauseThatLeavesItAlone)
{
    PreSuspendingExtrude* const* made = defineInteractive<PreSuspendingExtrude>(L"ExtrudeCommand");
    bool affecting = false;
    defineProbe(L"GraphicsDiagnosticsCommand",
                [&affecting](ProbeCommand& command) { command.affectsParent = std::exchange(affecting, false); });
    for (const bool suspendedBeforeItBegan : {false, true}) {
        SCOPED_TRACE(suspendedBeforeItBegan ? "suspended before it began" : "begun at once");
        const std::size_t before = entities();
        if (suspendedBeforeItBegan) {
            manager->suspend();
            run(L"ExtrudeCommand");
            run(L"GraphicsDiagnosticsCommand");
            manager->resume();
            ASSERT_EQ(idOf(manager->activeCommand()), "GraphicsDiagnosticsCommand");
            run(L"CancelCommand");
        } else {
            run(L"ExtrudeCommand");
        }
        PreSuspendingExtrude* extrude = *made;
        ASSERT_EQ(manager->activeCommand(), extrude);
        ASSERT_TRUE(extrude->isBegun());
        extrude->distance->value(2.0);
        ASSERT_EQ(entities(), before + 1);

        extrude->onPreSuspendOnce = [&] {
            affecting = true;
            run(L"GraphicsDiagnosticsCommand");
            ASSERT_NE(manager->activeCommand(), extrude);
            manager->activeCommand()->destroy(Reason::eCancelled);
        };
        run(L"GraphicsDiagnosticsCommand");
        ASSERT_EQ(idOf(manager->activeCommand()), "GraphicsDiagnosticsCommand");
        EXPECT_TRUE(extrude->isSuspended());
        EXPECT_EQ(extrude->commandCauseForSuspend(), manager->activeCommand());
        EXPECT_FALSE(extrude->isCommandTxnBehaviorOnSuspend(Kv::CommandBase::eTxnOnSuspendAffectsParent));
        EXPECT_EQ(entities(), before + 1) << "the extrusion's preview is kept";

        run(L"CancelCommand");
        ASSERT_EQ(manager->activeCommand(), extrude);
        run(L"CancelCommand");
        runTasks();
        EXPECT_EQ(entities(), before);
    }
}

// A listener of a committed step's end may preview again, as a change of an input there does. The
// preview takes back nothing of what the command committed: it runs in a fresh step of its own, and
// the committed step can still be undone.
TEST_F(InteractiveCommandTest, APreviewFromTheEndOfACommittedStepKeepsTheCommittedStep)
{
    const std::size_t before = entities();
    HookedExtrude* const command = startPreviewing<HookedExtrude>(L"Hooked");
    ASSERT_NE(command, nullptr);
    ASSERT_EQ(entities(), before + 1);
    command->at = StepHook::StepEnd;
    command->onHook = [command] { command->distance->value(2.0); };

    command->beginStep(false, false);

    EXPECT_EQ(entities(), before + 2) << "the committed step and the new preview";
    ASSERT_NO_FATAL_FAILURE(expectOneStepInTheCommandLevel(command));
    EXPECT_TRUE(command->canUndoStep()) << "the committed step can be undone";
    EXPECT_TRUE(run(L"CommitCommand").isOk());
    runTasks();
    EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction());
    EXPECT_EQ(entities(), before + 2);
}

// A command that another one preempts commits its levels as it ends. A listener of its command
// level's commit that begins a step there leaves nothing open once the command ended: the next
// command's work is not nested in a transaction that nobody closes.
TEST_F(InteractiveCommandTest, APreemptedCommandWhoseLevelsCommitAListenerBeginsAStepInLeavesNothingOpen)
{
    const std::size_t before = entities();
    HookedExtrude* const* made = defineInteractive<HookedExtrude>(L"Hooked");
    Extrude* const* next = defineInteractive(L"Next");
    ASSERT_TRUE(run(L"Hooked").isOk());
    HookedExtrude* command = *made;
    command->beginStep(false, false);
    command->distance->value(1.0);
    command->at = StepHook::PreCommandEnd;
    bool told = false;
    command->onHook = [command, &told] {
        told = true;
        command->beginStep(false, false);
    };

    ASSERT_TRUE(run(L"Next").isOk());

    EXPECT_TRUE(told);
    ASSERT_EQ(manager->activeCommand(), *next);
    EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction()) << "left open";
    EXPECT_EQ(entities(), before + 1) << "the preempted command's work is kept";
    EXPECT_TRUE(run(L"CancelCommand").isOk());
    runTasks();
    EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction());
}

// A command asked to complete commits its step, then its command level. A listener of either
// closing may begin a step there or abort the step, and the command ends saying what became of its
// work: completed when it was kept, aborted when the listener took it back. One that aborts the step
// and commits the command level itself, with the steps committed before, kept that work: the
// command completed.
TEST_F(InteractiveCommandTest, ACommittedCommandWhoseLevelAListenerClosesEndsSayingWhetherItsWorkWasKept)
{
    struct Case {
        const char* story;
        StepHook hook;
        Takeover takeover;
        std::size_t kept;
        const char* end;
        /// Whether the listener then commits the command level itself, which holds a step committed
        /// before the one that the command's completion commits.
        bool commitsTheLevel = false;
    };
    const Case cases[] = {
        {"as the command level commits, a listener begins a step", StepHook::PreCommandEnd, Takeover::BeginAnother, 1,
         "end event 0/0"},
        {"as the step ends, a listener begins a step", StepHook::PreStepEnd, Takeover::BeginAnother, 1,
         "end event 0/0"},
        {"as the step ends, a listener aborts it", StepHook::PreStepEnd, Takeover::AbortStep, 0, "end event 4/0"},
        {"as the step ends, a listener aborts it and commits the command level", StepHook::PreStepEnd,
         Takeover::AbortStep, 1, "end event 0/0", true},
        {"as the step applies, a listener aborts it and commits the command level", StepHook::ApplyStep,
         Takeover::AbortStep, 1, "end event 0/0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        journal().clear();
        const std::size_t before = entities();
        HookedExtrude* const command = startPreviewing<HookedExtrude>(L"Hooked");
        ASSERT_NE(command, nullptr);
        ASSERT_EQ(entities(), before + 1);
        if (c.commitsTheLevel) {
            command->beginStep(false, false);
            command->distance->value(2.0);
        }
        command->at = c.hook;
        bool told = false;
        command->onHook = [command, takeover = c.takeover, commitsTheLevel = c.commitsTheLevel, &told] {
            told = true;
            if (takeover == Takeover::BeginAnother)
                command->beginStep(false, false);
            else
                command->abortStep();
            if (commitsTheLevel)
                command->commitTransaction(false, false);
        };

        EXPECT_TRUE(run(L"CommitCommand").isOk());
        runTasks();

        EXPECT_TRUE(told);
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction()) << "left open";
        EXPECT_EQ(entities(), before + c.kept);
        EXPECT_THAT(journalOf("Hooked."), testing::Contains(c.end));
        while (transactions()->canUndo())
            transactions()->undo();
    }
}

void InteractiveCommandTest::expectToldOnceThoughAListenerClosesAgain(StepHook hook,
                                                                      const std::function<void(HookedExtrude&)>& listen,
                                                                      const std::function<void(HookedExtrude&)>& close,
                                                                      Closed closed, Extrude* const* next)
{
    journal().clear();
    const std::size_t before = entities();
    HookedExtrude* const command = startPreviewing<HookedExtrude>(L"Hooked");
    ASSERT_NE(command, nullptr);
    ASSERT_EQ(entities(), before + 1);
    command->at = hook;
    // Bounds the telling where a level's closing recurses.
    command->times = 20;
    int told = 0;
    command->onHook = [command, listen, &told] {
        ++told;
        listen(*command);
    };
    HookedExtrude::Steps steps;
    command->steps = &steps;

    close(*command);

    EXPECT_EQ(told, 1) << "the level's end was told again inside its closing";
    EXPECT_EQ(steps.committed, 1) << "the step's end is told once";
    const bool ends = closed == Closed::Completed || closed == Closed::Preempted;
    EXPECT_EQ(steps.began, ends ? 0 : 1) << "one step opens after, none at the end";
    EXPECT_EQ(entities(), before + 1) << "the work is kept";
    if (closed == Closed::Completed) {
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_THAT(journalOf("Hooked."), testing::Contains("end event 0/0"));
    } else if (closed == Closed::Preempted) {
        EXPECT_EQ(manager->activeCommand(), *next);
        EXPECT_THAT(journalOf("Hooked."), testing::Contains("end event 2/2"));
        EXPECT_TRUE(run(L"CancelCommand").isOk());
        runTasks();
    } else {
        ASSERT_EQ(manager->activeCommand(), command);
        command->onHook = nullptr;
        const bool restarted = closed == Closed::Restarted;
        EXPECT_EQ(command->atleastOneCommitAndRestartDone(), restarted);
        ASSERT_NO_FATAL_FAILURE(expectOneStepInTheCommandLevel(command));
        EXPECT_TRUE(run(L"CancelCommand").isOk());
        runTasks();
        EXPECT_EQ(entities(), before + (restarted ? 1 : 0)) << "only a restart keeps the work";
    }
    EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction()) << "left open";
    while (transactions()->canUndo())
        transactions()->undo();
}

// A listener told as a level closes may begin a step there every time it is told: the level under
// way is not closed again inside its own closing, so that its end is told once; the work is kept and
// the step that the listener asked for opens once the level closed, as the one step of the command.
TEST_F(InteractiveCommandTest, ALevelsEndIsToldOnceThoughAListenerThereBeginsAStepEachTime)
{
    enum class Close { CommitCommand, Preempt, CommitStep, BeginStep, CommitAndRestart };
    struct Case {
        const char* story;
        Close close;
        StepHook hook;
    };
    const Case cases[] = {
        {"the command completes, as its command level commits", Close::CommitCommand, StepHook::PreCommandEnd},
        {"the command completes, as its step ends", Close::CommitCommand, StepHook::PreStepEnd},
        {"the command completes, as its step applies", Close::CommitCommand, StepHook::ApplyStep},
        {"another command preempts it, as its command level commits", Close::Preempt, StepHook::PreCommandEnd},
        {"another command preempts it, as its step ends", Close::Preempt, StepHook::PreStepEnd},
        {"the step commits, as it ends", Close::CommitStep, StepHook::PreStepEnd},
        {"a step begins, as the step before ends", Close::BeginStep, StepHook::PreStepEnd},
        {"a step begins, as the step before applies", Close::BeginStep, StepHook::ApplyStep},
        {"a commit-and-restart, as the command level commits", Close::CommitAndRestart, StepHook::PreCommandEnd},
        {"a commit-and-restart, as the step ends", Close::CommitAndRestart, StepHook::PreStepEnd},
    };
    Extrude* const* next = defineInteractive(L"Next");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        const auto close = [this, how = c.close](HookedExtrude& command) {
            switch (how) {
            case Close::CommitCommand:
                EXPECT_TRUE(run(L"CommitCommand").isOk());
                runTasks();
                break;
            case Close::Preempt: EXPECT_TRUE(run(L"Next").isOk()); break;
            case Close::CommitStep: EXPECT_TRUE(command.commitTransaction(false, false)); break;
            case Close::BeginStep: command.beginStep(false, false); break;
            case Close::CommitAndRestart: command.commitCommandAndRestart(); break;
            }
        };
        const Closed closed = c.close == Close::CommitCommand    ? Closed::Completed
                            : c.close == Close::Preempt          ? Closed::Preempted
                            : c.close == Close::CommitAndRestart ? Closed::Restarted
                                                                 : Closed::RunsOn;
        ASSERT_NO_FATAL_FAILURE(expectToldOnceThoughAListenerClosesAgain(
            c.hook, [](HookedExtrude& command) { command.beginStep(false, false); }, close, closed, next));
    }
}

// A listener told as a level closes may take it back there every time it is told: the level whose
// abort is under way is not aborted again inside it, and a command level whose commit told its end
// is taken back without telling it again, so that its end is told once and nothing recurses.
TEST_F(InteractiveCommandTest, ALevelsEndIsToldOnceThoughAListenerThereAbortsItEachTime)
{
    enum class Close { AbortStep, AbortLevels, CommitCommand };
    struct Case {
        const char* story;
        Close close;
        StepHook hook;
    };
    const Case cases[] = {
        {"the step is aborted, as it aborts", Close::AbortStep, StepHook::PreStepAbort},
        {"the command's levels are aborted, as the step aborts", Close::AbortLevels, StepHook::PreStepAbort},
        {"the command's levels are aborted, as the command level aborts", Close::AbortLevels, StepHook::PreCommandEnd},
        {"the command completes, as its command level commits", Close::CommitCommand, StepHook::PreCommandEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        journal().clear();
        const std::size_t before = entities();
        HookedExtrude* const command = startPreviewing<HookedExtrude>(L"Hooked");
        ASSERT_NE(command, nullptr);
        ASSERT_EQ(entities(), before + 1);
        command->at = c.hook;
        command->times = 20;
        int told = 0;
        command->onHook = [command, &told] {
            ++told;
            command->abortTransaction();
        };

        switch (c.close) {
        case Close::AbortStep: command->abortStep(); break;
        case Close::AbortLevels: command->abortCommandTransaction(); break;
        case Close::CommitCommand:
            EXPECT_TRUE(run(L"CommitCommand").isOk());
            runTasks();
            break;
        }

        EXPECT_EQ(told, 1) << "the level's end was told again inside its closing";
        EXPECT_EQ(entities(), before) << "the work is taken back";
        if (c.close == Close::CommitCommand) {
            EXPECT_EQ(manager->activeCommand(), nullptr);
            EXPECT_THAT(journalOf("Hooked."), testing::Contains("end event 4/0"));
        } else {
            ASSERT_EQ(manager->activeCommand(), command);
            command->onHook = nullptr;
            if (c.close == Close::AbortStep) {
                ASSERT_NO_FATAL_FAILURE(expectOneStepInTheCommandLevel(command));
            }
            EXPECT_TRUE(run(L"CancelCommand").isOk());
            runTasks();
        }
        EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction()) << "left open";
    }
}

// A listener told as a level closes may ask for the step that follows and then close the command's
// document: the command ends with it there, is told nothing more of its levels, opens nothing on the
// closed document and announces no restart.
TEST_F(InteractiveCommandTest, ALevelWhoseClosingAListenerAsksForAStepAndClosesTheDocumentEndsThere)
{
    enum class Close { CommitCommand, BeginStep, CommitAndRestart };
    const std::pair<const char*, Close> closes[] = {
        {"the command completes", Close::CommitCommand},
        {"a step begins", Close::BeginStep},
        {"a commit-and-restart", Close::CommitAndRestart},
    };
    const std::pair<const char*, StepHook> hooks[] = {
        {"as the step applies", StepHook::ApplyStep},
        {"as the step ends", StepHook::PreStepEnd},
        {"as the command level commits", StepHook::PreCommandEnd},
    };
    for (const auto& [how, close] : closes) {
        for (const auto& [when, hook] : hooks) {
            if (close == Close::BeginStep && hook == StepHook::PreCommandEnd)
                continue; // a step's begin commits no command level
            SCOPED_TRACE(std::string(how) + ", " + when);
            HookedExtrude* const command = startPreviewing<HookedExtrude>(L"Hooked");
            ASSERT_NE(command, nullptr);
            const Kv::Lifetime* life = command;
            Kr::Document* closing = document;
            command->at = hook;
            command->times = 20;
            int told = 0;
            command->onHook = [command, closing, &told] {
                ++told;
                command->beginStep(false, false);
                EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(closing));
            };
            int restarts = 0;
            command->commitAndRestartNotification()->subscribe(&restarts, [&restarts](bool) { ++restarts; });

            switch (close) {
            case Close::CommitCommand: EXPECT_TRUE(run(L"CommitCommand").isOk()); break;
            case Close::BeginStep: command->beginStep(false, false); break;
            case Close::CommitAndRestart: command->commitCommandAndRestart(); break;
            }

            EXPECT_EQ(told, 1);
            EXPECT_EQ(restarts, 0) << "an ended command announced a restart";
            EXPECT_FALSE(Kr::DocumentMgr::get().isValid(closing));
            runTasks();
            EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(life));
            openTheDesign();
        }
    }
}

// A listener told as a step closes may also commit it, complete the command, or commit the command
// and restart, from inside that closing: the step under way is not closed again, its end is told
// once, and what it did is kept, the command ending as completed or running on with one step.
TEST_F(InteractiveCommandTest, AStepThatAListenerCommitsCompletesOrRestartsAsItClosesIsToldItsEndOnce)
{
    enum class Then { Complete, Restart, CommitStep };
    struct Case {
        const char* story;
        StepHook hook;
        Then then;
    };
    const Case cases[] = {
        {"as the step ends, a listener completes the command", StepHook::PreStepEnd, Then::Complete},
        {"as the step applies, a listener completes the command", StepHook::ApplyStep, Then::Complete},
        {"as the step ends, a listener commits and restarts", StepHook::PreStepEnd, Then::Restart},
        {"as the step applies, a listener commits and restarts", StepHook::ApplyStep, Then::Restart},
        {"as the step ends, a listener commits it", StepHook::PreStepEnd, Then::CommitStep},
        {"as the step applies, a listener commits it", StepHook::ApplyStep, Then::CommitStep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        const auto listen = [this, then = c.then](HookedExtrude& command) {
            switch (then) {
            case Then::Complete: EXPECT_TRUE(run(L"CommitCommand").isOk()); break;
            case Then::Restart: command.commitCommandAndRestart(); break;
            case Then::CommitStep: command.commitTransaction(false, false); break;
            }
        };
        const auto close = [this](HookedExtrude& command) {
            command.beginStep(false, false);
            runTasks();
        };
        const Closed closed = c.then == Then::Complete ? Closed::Completed
                            : c.then == Then::Restart  ? Closed::Restarted
                                                       : Closed::RunsOn;
        ASSERT_NO_FATAL_FAILURE(expectToldOnceThoughAListenerClosesAgain(c.hook, listen, close, closed));
    }
}

namespace {

/// An extrusion whose distance can be typed into before the command begins.
class EarlyExtrude final : public Extrude {
public:
    EarlyExtrude(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Extrude(definition, context)
    {
        distance->enable();
    }
};

} // namespace

// An extrusion suspended under a nested command before it began has its open distance disabled by
// that suspension; its begin opens it again. The suspension leaves nothing for a later resumption to
// give back: a distance the extrusion closed itself stays closed after the next nested command, as
// for an extrusion begun at once.
TEST_F(InteractiveCommandTest, AnInputClosedAfterABeginThatAResumptionMadeStaysClosedAfterANestedCommand)
{
    EarlyExtrude* const* made = defineInteractive<EarlyExtrude>(L"ExtrudeCommand");
    defineProbe(L"GraphicsDiagnosticsCommand");
    for (const bool suspendedBeforeItBegan : {false, true}) {
        SCOPED_TRACE(suspendedBeforeItBegan ? "suspended before it began" : "begun at once");
        if (suspendedBeforeItBegan) {
            manager->suspend();
            run(L"ExtrudeCommand");
            run(L"GraphicsDiagnosticsCommand");
            ASSERT_FALSE((*made)->distance->enabled());
            manager->resume();
            run(L"CancelCommand");
        } else {
            run(L"ExtrudeCommand");
        }
        EarlyExtrude* extrude = *made;
        ASSERT_EQ(manager->activeCommand(), extrude);
        ASSERT_TRUE(extrude->distance->enabled());

        extrude->distance->disable();
        run(L"GraphicsDiagnosticsCommand");
        run(L"CancelCommand");
        ASSERT_EQ(manager->activeCommand(), extrude);
        EXPECT_FALSE(extrude->distance->enabled());
        run(L"CancelCommand");
        runTasks();
    }
}

namespace {

/// An extrusion under which a nested command works in the extrusion's own transaction.
class SharingExtrude final : public Extrude {
public:
    SharingExtrude(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Extrude(definition, context)
    {
        midCmdStepCommitBehavior(0);
    }
    using Extrude::beginStep;

    Kv::CommandContext::ECommandExecutionBehavior
    getNestingCommandExecutionBehavior(const Kv::CommandBase*) const override
    {
        return static_cast<Kv::CommandContext::ECommandExecutionBehavior>(Kv::CommandContext::eBehaviorNesting
                                                                          | Kv::CommandContext::eBehaviorFlag128);
    }
};

/// Keeps nothing; its caches only mark what a step holds.
class MarkingCacher final : public Kr::ITransactionStepCacher {
protected:
    std::shared_ptr<Kr::TransactionStepUserCache> onCacheTransactionStep(CacheContext) override { return {}; }
    void onRestoreCache(const std::shared_ptr<Kr::TransactionStepUserCache>&) override {}
};

} // namespace

// A nested command that works in the extrusion's transaction has the extrusion's current step record
// the inputs afresh as the extrusion is resumed; one that did nothing leaves the step holding what
// it held, also when the extrusion has committed steps before it.
TEST_F(InteractiveCommandTest, ANestedCommandThatDidNothingLeavesTheStepItsCaches)
{
    SharingExtrude* const* made = defineInteractive<SharingExtrude>(L"ExtrudeCommand");
    defineInteractive<Extrude>(L"GraphicsDiagnosticsCommand");
    const MarkingCacher cacher;
    const struct {
        bool committedStep;
        bool nestedWorks;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& one : cases) {
        SCOPED_TRACE(std::string(one.committedStep ? "after a committed step" : "in the first step")
                     + (one.nestedWorks ? ", the nested command works" : ", the nested command does nothing"));
        ASSERT_TRUE(run(L"ExtrudeCommand").isOk());
        SharingExtrude* extrude = *made;
        extrude->distance->value(2.0);
        if (one.committedStep) {
            extrude->beginStep(false, false);
            extrude->distance->value(3.0);
        }
        Kr::Transaction* step = extrude->transaction();
        ASSERT_NE(step, nullptr);
        const auto mark = std::make_shared<Kr::TransactionStepUserCache>(const_cast<MarkingCacher*>(&cacher));
        step->addStepCache(Kr::ITransactionStepCacher::eStepBegin, mark);

        run(L"GraphicsDiagnosticsCommand");
        if (one.nestedWorks)
            static_cast<Extrude*>(manager->activeCommand())->distance->value(1.0);
        run(one.nestedWorks ? L"CommitCommand" : L"CancelCommand");
        ASSERT_EQ(manager->activeCommand(), extrude);
        ASSERT_EQ(extrude->transaction(), step);
        const auto caches = step->stepCaches();
        EXPECT_EQ(std::find(caches.begin(), caches.end(), mark) != caches.end(), !one.nestedWorks);
        run(L"CancelCommand");
        runTasks();
    }
}

namespace {

/// Runs a command once, from the announcement of the first suspension of COMMAND that it hears.
class StacksFromTheSuspension final : public Kv::CommandEventSite {
public:
    StacksFromTheSuspension(const Kv::CommandBase* command, std::function<void()> stack)
        : m_command(command)
        , m_stack(std::move(stack))
    {
        Kv::CommandEventSource::get().subscribe(this, true);
    }
    ~StacksFromTheSuspension() override { Kv::CommandEventSource::get().unsubscribe(this); }

private:
    void commandSuspend(Kv::CommandSuspendEvent* event) override
    {
        if (event->command() == m_command && m_stack)
            std::exchange(m_stack, nullptr)();
    }

    const Kv::CommandBase* m_command;
    std::function<void()> m_stack;
};

} // namespace

namespace {

/// How an extrusion settles its transaction as it is suspended.
enum class Settling : std::int32_t {
    TakesItsStepBack = 2, // the transaction behaviour on suspension that aborts the step
    ClosesItsStep = 4,    // the one that commits the step and begins the next
};

/// A sharing extrusion that settles its step as a nested command suspends it.
class SettlingExtrude : public Extrude {
public:
    SettlingExtrude(Kv::CommandDefinition* definition, const Kv::CommandContext* context, Settling how)
        : Extrude(definition, context)
        , m_how(how)
    {
        midCmdStepCommitBehavior(0);
    }
    using Extrude::beginStep;
    using Extrude::getCommandTransaction;

    Kv::CommandContext::ECommandExecutionBehavior
    getNestingCommandExecutionBehavior(const Kv::CommandBase*) const override
    {
        return static_cast<Kv::CommandContext::ECommandExecutionBehavior>(Kv::CommandContext::eBehaviorNesting
                                                                          | Kv::CommandContext::eBehaviorFlag128);
    }

protected:
    ECmdTxnBehaviorOnSuspend onUpdateCommandTxnBehaviorForSuspend(bool affectsParent) override
    {
        return static_cast<ECmdTxnBehaviorOnSuspend>(Extrude::onUpdateCommandTxnBehaviorForSuspend(affectsParent)
                                                     | static_cast<std::int32_t>(m_how));
    }

private:
    const Settling m_how;
};

template <Settling How>
class SettlingExtrudeBy final : public SettlingExtrude {
public:
    SettlingExtrudeBy(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : SettlingExtrude(definition, context, How)
    {
    }
};

} // namespace

namespace {

enum class Nesting : std::int32_t {
    AtOnce,                    // run on top of it
    FromTheManagersSuspension, // run from the announcement of the suspension that the manager makes
    OnASuspendedManager,       // run while the manager has the extrusion suspended already
};

} // namespace

void InteractiveCommandTest::nest(Nesting nesting, const Kv::CommandBase* below)
{
    switch (nesting) {
    case Nesting::AtOnce: run(L"GraphicsDiagnosticsCommand"); break;
    case Nesting::FromTheManagersSuspension: {
        const StacksFromTheSuspension stacker(below, [this] { run(L"GraphicsDiagnosticsCommand"); });
        manager->suspend();
        break;
    }
    case Nesting::OnASuspendedManager:
        manager->suspend();
        run(L"GraphicsDiagnosticsCommand");
        break;
    }
}

void InteractiveCommandTest::expectCachesCarriedAcross(Nesting nesting, bool nestedBefore)
{
    if (!std::exchange(m_settlingDefined, true)) {
        defineInteractive<SettlingExtrudeBy<Settling::TakesItsStepBack>>(L"TakingBack");
        defineInteractive<SettlingExtrudeBy<Settling::ClosesItsStep>>(L"Closing");
        defineInteractive<Extrude>(L"GraphicsDiagnosticsCommand");
    }
    const MarkingCacher cacher;
    for (const std::wstring_view id : {L"TakingBack", L"Closing"})
        for (const bool committedStep : {false, true})
            for (const bool nestedWorks : {false, true}) {
                SCOPED_TRACE(Kr::toUtf8(std::wstring(id))
                             + (committedStep ? ", after a committed step" : ", in the first step")
                             + (nestedWorks ? ", the nested command works" : ", the nested command does nothing"));
                ASSERT_TRUE(run(std::wstring(id)).isOk());
                auto* extrude = static_cast<SettlingExtrude*>(manager->activeCommand());
                extrude->distance->value(2.0);
                if (committedStep) {
                    extrude->beginStep(false, false);
                    extrude->distance->value(3.0);
                }
                if (nestedBefore) {
                    nest(nesting, extrude);
                    if (nesting != Nesting::AtOnce)
                        manager->resume();
                    run(L"CancelCommand");
                    ASSERT_EQ(manager->activeCommand(), extrude);
                    extrude->distance->value(4.0);
                }
                Kr::Transaction* suspendedIn = extrude->transaction();

                nest(nesting, extrude);
                ASSERT_NE(manager->activeCommand(), extrude);
                Kr::Transaction* left = extrude->transaction();
                ASSERT_NE(left, nullptr);
                ASSERT_NE(left, suspendedIn);
                const auto mark = std::make_shared<Kr::TransactionStepUserCache>(const_cast<MarkingCacher*>(&cacher));
                left->addStepCache(Kr::ITransactionStepCacher::eStepBegin, mark);
                if (nesting != Nesting::AtOnce)
                    manager->resume();
                if (nestedWorks)
                    static_cast<Extrude*>(manager->activeCommand())->distance->value(1.0);
                run(nestedWorks ? L"CommitCommand" : L"CancelCommand");
                ASSERT_EQ(manager->activeCommand(), extrude);
                // Back in its command level, an extrusion that took its step back begins the next one
                // as it is activated again.
                ASSERT_EQ(id == L"TakingBack" ? extrude->getCommandTransaction() : extrude->transaction(), left);
                const auto caches = left->stepCaches();
                EXPECT_EQ(std::find(caches.begin(), caches.end(), mark) != caches.end(), !nestedWorks);
                run(L"CancelCommand");
                runTasks();
            }
}

// A suspension that takes the extrusion's step back, or closes it and begins the next, leaves the
// extrusion in another transaction than the step it was suspended in: its command level, or the new
// step. A nested command that works there has it record the inputs afresh as the extrusion comes
// back; one that did nothing leaves it the caches it holds, also after committed steps.
TEST_F(InteractiveCommandTest, ANestedCommandThatDidNothingLeavesItsCachesToTheTransactionThatTheSuspensionLeft)
{
    expectCachesCarriedAcross(Nesting::AtOnce);
}

// A command that works in the extrusion's transaction, stacked from the announcement of the
// suspension that the manager makes, comes after the extrusion's suspension has run: the extrusion
// still carries its caches across it, as under a command stacked on it at once.
TEST_F(InteractiveCommandTest, ACommandStackedFromTheManagersSuspensionCarriesTheCachesAcrossIt)
{
    expectCachesCarriedAcross(Nesting::FromTheManagersSuspension);
}

// A command that works in the extrusion's transaction, pushed while the manager has the extrusion
// suspended already, finds nothing to suspend: the extrusion still records, as the command comes,
// what the resumption compares with.
TEST_F(InteractiveCommandTest, ACommandPushedOnASuspendedManagerCarriesTheCachesAcrossIt)
{
    expectCachesCarriedAcross(Nesting::OnASuspendedManager);
}

// Nested again once a nested command has gone and it has previewed again, the extrusion compares
// with what its new suspension found, not with what the one before recorded, however the nested
// commands come.
TEST_F(InteractiveCommandTest, ASecondNestedCommandIsComparedWithWhatItsOwnSuspensionFound)
{
    for (const Nesting nesting : {Nesting::AtOnce, Nesting::FromTheManagersSuspension, Nesting::OnASuspendedManager}) {
        SCOPED_TRACE(nesting == Nesting::AtOnce                      ? "stacked at once"
                     : nesting == Nesting::FromTheManagersSuspension ? "stacked from the manager's suspension"
                                                                     : "pushed on a suspended manager");
        expectCachesCarriedAcross(nesting, true);
    }
}

// However a nested command comes, the extrusion's open inputs are closed under it and open again
// once it has gone: also when it comes after the suspension, from its announcement or while the
// manager has the extrusion suspended already, whose suspension left them open. For an extrusion
// that nests by the default rule, and for one that shares its transaction.
TEST_F(InteractiveCommandTest, TheInputsAreClosedUnderANestedCommandHoweverItComes)
{
    defineInteractive<Extrude>(L"ExtrudeCommand");
    defineInteractive<SharingExtrude>(L"SharingExtrude");
    defineInteractive<Extrude>(L"GraphicsDiagnosticsCommand");
    for (const Nesting nesting : {Nesting::AtOnce, Nesting::FromTheManagersSuspension, Nesting::OnASuspendedManager})
        for (const std::wstring id : {L"ExtrudeCommand", L"SharingExtrude"}) {
            SCOPED_TRACE(Kr::toUtf8(id)
                         + (nesting == Nesting::AtOnce                      ? ", stacked at once"
                            : nesting == Nesting::FromTheManagersSuspension ? ", stacked from the manager's suspension"
                                                                            : ", pushed on a suspended manager"));
            ASSERT_TRUE(run(id).isOk());
            auto* extrude = static_cast<Extrude*>(manager->activeCommand());
            ASSERT_TRUE(extrude->distance->enabled());
            nest(nesting, extrude);
            EXPECT_FALSE(extrude->distance->enabled());
            if (nesting != Nesting::AtOnce)
                manager->resume();
            ASSERT_TRUE(extrude->isSuspended());
            EXPECT_FALSE(extrude->distance->enabled()) << "open under the nested command";
            run(L"CancelCommand");
            ASSERT_EQ(manager->activeCommand(), extrude);
            EXPECT_TRUE(extrude->distance->enabled());
            run(L"CancelCommand");
            runTasks();
        }
}

// A commit-and-restart commits the step and the command level. A listener of the step's end that
// begins a step there puts it inside the command level, which takes it in as it commits; one of the
// command level's closing that begins a step leaves the level to the restart, whose fresh levels
// follow. Either way the command's work stays committed, the restart counts, the restarted command
// has one command level, and cancelling it takes back nothing of the work.
TEST_F(InteractiveCommandTest, ACommitAndRestartWhoseStepsOrLevelsClosingBeginsAStepKeepsTheCommittedWork)
{
    const std::pair<const char*, StepHook> hooks[] = {
        {"once the step ended", StepHook::StepEnd},
        {"as the command level commits", StepHook::PreCommandEnd},
    };
    for (const auto& [when, hook] : hooks) {
        SCOPED_TRACE(when);
        const std::size_t before = entities();
        HookedExtrude* const command = startPreviewing<HookedExtrude>(L"Hooked");
        ASSERT_NE(command, nullptr);
        command->at = hook;
        command->onHook = [command] { command->beginStep(false, false); };

        command->commitCommandAndRestart();

        ASSERT_EQ(manager->activeCommand(), command);
        EXPECT_TRUE(command->atleastOneCommitAndRestartDone());
        ASSERT_NO_FATAL_FAILURE(expectOneStepInTheCommandLevel(command));
        EXPECT_TRUE(run(L"CancelCommand").isOk());
        runTasks();
        EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction());
        EXPECT_EQ(entities(), before + 1) << "the committed work stays";
    }
}

// A listener of the command level's commit in a commit-and-restart may take the level back and open
// a command level of its own in its place, with work of its own. Committed by the listener, that
// level counts as the restart's commit; left open, the restart closes it, keeping its work, as the
// command's end would. Either way the fresh levels open on their own, not inside the listener's,
// the restart is announced once, and cancelling the restarted command keeps the listener's work.
TEST_F(InteractiveCommandTest, ACommitAndRestartWhoseCommandLevelAListenerReplacesRestartsOnItsOwn)
{
    for (const bool listenerCommits : {true, false}) {
        SCOPED_TRACE(listenerCommits ? "the listener commits its level" : "the listener leaves its level open");
        const std::size_t before = entities();
        HookedExtrude* const command = startPreviewing<HookedExtrude>(L"Hooked");
        ASSERT_NE(command, nullptr);
        command->at = StepHook::PreCommandEnd;
        command->onHook = [this, command, listenerCommits] {
            command->abortTransaction();
            ASSERT_NE(command->beginTransaction(false), nullptr);
            ASSERT_NE(document->assets().front()->createEntity(Kr::EntityMetaType::find("Sketch")), nullptr);
            if (listenerCommits) {
                EXPECT_TRUE(command->commitTransaction(false, false));
            }
        };
        int restarts = 0;
        command->commitAndRestartNotification()->subscribe(&restarts, [&restarts](bool) { ++restarts; });

        command->commitCommandAndRestart();

        ASSERT_EQ(manager->activeCommand(), command);
        EXPECT_EQ(restarts, 1);
        EXPECT_TRUE(command->atleastOneCommitAndRestartDone()) << "the listener's level was kept in its place";
        ASSERT_NO_FATAL_FAILURE(expectOneStepInTheCommandLevel(command));
        EXPECT_TRUE(run(L"CancelCommand").isOk());
        runTasks();
        EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction()) << "left open";
        EXPECT_EQ(entities(), before + 1) << "the listener's work stays, the command's preview went";
        while (transactions()->canUndo())
            transactions()->undo();
    }
}

// The restart closes a level that a listener of the command level's commit left open in its place,
// with what was opened above it; a transaction there that fails to commit is taken back, and an
// entity observer of that abort may take the level back, commit it or end the command. What took
// the level's place stays: nothing lands on the session's transaction, the restart opens its fresh
// levels on their own, and a level the observer committed is kept and counted as the restart's.
TEST_F(InteractiveCommandTest, AnObserverOfTheRestartsUntoldCloseThatTakesTheLevelOverStopsTheCloseThere)
{
    enum class Observer { AbortsTheLevel, CommitsTheLevel, CancelsTheCommand };
    struct Case {
        const char* story;
        Observer observer;
        bool kept;
    };
    const Case cases[] = {
        {"the observer aborts the level", Observer::AbortsTheLevel, false},
        {"the observer commits the level", Observer::CommitsTheLevel, true},
        {"the observer cancels the command", Observer::CancelsTheCommand, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        Kr::StrongRef<Kr::Entity> sketch = document->assets().front()->createEntity(Kr::EntityMetaType::find("Sketch"));
        ASSERT_NE(sketch, nullptr);
        const std::size_t before = entities();
        HookedExtrude* const command = startPreviewing<HookedExtrude>(L"Hooked");
        ASSERT_NE(command, nullptr);
        AbortingObserver observer;
        int aborts = 0;
        observer.onAbort = [this, command, &aborts, how = c.observer] {
            ++aborts;
            switch (how) {
            case Observer::AbortsTheLevel: command->abortTransaction(); break;
            case Observer::CommitsTheLevel: EXPECT_TRUE(command->commitTransaction(false, false)); break;
            case Observer::CancelsTheCommand: run(L"CancelCommand"); break;
            }
        };
        sketch->subscribe(&observer);
        command->at = StepHook::PreCommandEnd;
        command->onHook = [this, command, &sketch] {
            command->abortTransaction();
            ASSERT_NE(command->beginTransaction(false), nullptr);
            ASSERT_NE(document->assets().front()->createEntity(Kr::EntityMetaType::find("Sketch")), nullptr);
            transactions()->start(L"Raw", "raw");
            sketch->setValue("width", 3.0);
            Kr::FaultInjection::failNth(1);
        };
        int restarts = 0;
        command->commitAndRestartNotification()->subscribe(&restarts, [&restarts](bool) { ++restarts; });

        command->commitCommandAndRestart();
        Kr::FaultInjection::disarm();
        sketch->unsubscribe(&observer);

        EXPECT_EQ(aborts, 1);
        if (c.observer == Observer::CancelsTheCommand) {
            EXPECT_EQ(manager->activeCommand(), nullptr);
            EXPECT_EQ(restarts, 0) << "an ended command announces no restart";
        } else {
            ASSERT_EQ(manager->activeCommand(), command);
            EXPECT_EQ(restarts, 1);
            EXPECT_EQ(command->atleastOneCommitAndRestartDone(), c.kept);
            ASSERT_NO_FATAL_FAILURE(expectOneStepInTheCommandLevel(command));
            EXPECT_TRUE(run(L"CancelCommand").isOk());
        }
        runTasks();
        EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction()) << "left open";
        EXPECT_EQ(entities(), before + (c.kept ? 1 : 0)) << "the observer's choice stands, the preview went";
        while (transactions()->canUndo())
            transactions()->undo();
    }
}

namespace {

/// A sharing extrusion with a drop-down that records itself at every step, before it begins too.
class CachingExtrude final : public Extrude {
public:
    CachingExtrude(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Extrude(definition, context, [](Kv::CommandInputSet* set) {
            auto* info = new Kv::Info(L"Side", L"Side", static_cast<Kr::ImageSetResource*>(nullptr));
            info->markAsNeedingDeletion(true);
            Kv::DropDownValueCommandInput::make(set, 1, info)->cacheInputAtStepEnd(true);
        })
    {
        midCmdStepCommitBehavior(0);
    }

    Kv::CommandContext::ECommandExecutionBehavior
    getNestingCommandExecutionBehavior(const Kv::CommandBase*) const override
    {
        return static_cast<Kv::CommandContext::ECommandExecutionBehavior>(Kv::CommandContext::eBehaviorNesting
                                                                          | Kv::CommandContext::eBehaviorFlag128);
    }
};

} // namespace

// What a nested command's suspension before the extrusion began recorded is not given to the step of
// a later resumption: after a nested command that works, the step holds as many caches as that of an
// extrusion begun at once.
TEST_F(InteractiveCommandTest, ASuspensionBeforeTheBeginLeavesNoCachesToALaterResumption)
{
    CachingExtrude* const* made = defineInteractive<CachingExtrude>(L"ExtrudeCommand");
    defineInteractive<Extrude>(L"GraphicsDiagnosticsCommand");
    std::vector<std::size_t> held;
    for (const bool suspendedBeforeItBegan : {false, true}) {
        SCOPED_TRACE(suspendedBeforeItBegan ? "suspended before it began" : "begun at once");
        if (suspendedBeforeItBegan) {
            manager->suspend();
            run(L"ExtrudeCommand");
            run(L"GraphicsDiagnosticsCommand");
            manager->resume();
            run(L"CancelCommand");
        } else {
            run(L"ExtrudeCommand");
        }
        CachingExtrude* extrude = *made;
        ASSERT_EQ(manager->activeCommand(), extrude);
        extrude->distance->value(2.0);
        Kr::Transaction* step = extrude->transaction();
        ASSERT_NE(step, nullptr);

        run(L"GraphicsDiagnosticsCommand");
        static_cast<Extrude*>(manager->activeCommand())->distance->value(1.0);
        run(L"CommitCommand");
        ASSERT_EQ(manager->activeCommand(), extrude);
        ASSERT_EQ(extrude->transaction(), step);
        held.push_back(step->stepCaches().size());
        run(L"CancelCommand");
        runTasks();
    }
    EXPECT_EQ(held.front(), held.back());
}

namespace {

/// Opens its command level and a step in its own begin, then aborts the step or commits it empty;
/// the first end of a step it hears destroys it, before its begin has returned.
template <bool AbortsTheStep>
class EarlyStepsExtrude final : public Extrude {
public:
    using Extrude::Extrude;
    static inline int s_destroyed = 0;

protected:
    void onBegin() override
    {
        Extrude::onBegin();
        beginTransaction(false);
        beginTransaction(true);
        if (AbortsTheStep)
            abortStep();
        else
            commitTransaction(false, false); // the step changed nothing: it is not kept
    }
    void onStepEnd(ETerminationReason reason) override
    {
        Extrude::onStepEnd(reason);
        if (!std::exchange(m_destroying, true)) {
            ++s_destroyed;
            destroy(Reason::eCancelled);
        }
    }

private:
    bool m_destroying = false;
};

} // namespace

// The step is out of its place while its end is told, so the command holds no open step as it is
// destroyed: the levels it opened are closed all the same, and later work is not made inside them.
TEST_F(InteractiveCommandTest, ACommandDestroyedInItsBeginFromItsStepsEndClosesTheLevelsItOpened)
{
    // The counts outlive one run of the program.
    EarlyStepsExtrude<true>::s_destroyed = 0;
    EarlyStepsExtrude<false>::s_destroyed = 0;
    for (const bool abortsTheStep : {true, false}) {
        SCOPED_TRACE(abortsTheStep ? "aborted step" : "empty step committed");
        if (abortsTheStep) {
            defineInteractive<EarlyStepsExtrude<true>>(L"AbortingEarly");
            run(L"AbortingEarly");
            EXPECT_EQ(EarlyStepsExtrude<true>::s_destroyed, 1);
        } else {
            defineInteractive<EarlyStepsExtrude<false>>(L"CommittingEarly");
            run(L"CommittingEarly");
            EXPECT_EQ(EarlyStepsExtrude<false>::s_destroyed, 1);
        }
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction())
            << "a level of the destroyed command is left open";
        while (transactions()->currentTransaction() != transactions()->sessionTransaction())
            transactions()->abort(false);
        runTasks();
    }
}

namespace {

/// Destroys the command with REASON, once, when it hears an entity change that ON names: taken back
/// by an abort, by an undo, or brought again by a redo.
class EndsOn final : public Kr::EntityEventSite {
public:
    explicit EndsOn(Kv::CommandBase* command, Kr::DataChange::ETransact on = Kr::DataChange::eAbort,
                    Reason reason = Reason::eCancelled)
        : m_command(command)
        , m_on(on)
        , m_reason(reason)
    {
        Kr::EntityEventSource::get().subscribe(this);
    }
    ~EndsOn() override { Kr::EntityEventSource::get().unsubscribe(this); }
    bool told = false;

private:
    void entityAdded(Kr::EntityEvent* event) override { heard(event); }
    void entityRemoved(Kr::EntityEvent* event) override { heard(event); }
    void entityChanged(Kr::EntityChangeEvent* event) override { heard(event); }
    void heard(Kr::EntityEvent* event)
    {
        if (told || event->transact() != m_on)
            return;
        told = true;
        m_command->destroy(m_reason);
    }
    Kv::CommandBase* m_command;
    Kr::DataChange::ETransact m_on;
    Reason m_reason;
};

} // namespace

// A second preview restarts the step, taking the first back; a listener of the entities that the
// abort takes back ends the command. Its levels are closed, and so is the step the restart opened.
TEST_F(InteractiveCommandTest, APreviewsRestartWhoseAbortEndsTheCommandLeavesNothingOpen)
{
    const std::size_t before = entities();
    Extrude* const* made = defineInteractive(L"Restarted");
    ASSERT_TRUE(run(L"Restarted").isOk());
    Extrude* command = *made;
    command->distance->value(1.0);
    ASSERT_EQ(entities(), before + 1);
    std::optional<EndsOn> ender(std::in_place, command);
    command->distance->value(2.0);
    EXPECT_TRUE(ender->told);
    ender.reset();
    EXPECT_EQ(manager->activeCommand(), nullptr);
    EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction());
    EXPECT_EQ(entities(), before) << "the design is as before the command";
    runTasks();
}

namespace {

/// Counts its step hooks told once it was destroyed; tells `onBegin`, once, as a step begins.
class StepsExtrude final : public Extrude {
public:
    using Extrude::Extrude;
    using Kv::CommandBase::abortStepAndRestart;
    using Kv::CommandBase::beginStep;
    using Kv::CommandBase::commitCommandAndRestart;
    using Kv::CommandBase::midCmdStepCommitBehavior;

    std::function<void()> onBegin;
    int hooksAfterEnd = 0;

protected:
    void onStepBegin() override
    {
        Extrude::onStepBegin();
        countAfterEnd();
        if (std::function<void()> tell = std::exchange(onBegin, nullptr))
            tell();
    }
    void onStepUndo() override { countAfterEnd(); }
    void onStepRedo() override { countAfterEnd(); }

private:
    void countAfterEnd() { hooksAfterEnd += destroyed(); }
};

} // namespace

// An observer of the entities that a step's abort, restart or undo takes back, or that a redo
// brings again, ends the command, cancelled or completed. The command's levels are closed under
// the replay, which stops there; nothing freed is read, nothing is left open, a cancel leaves the
// design as it was, and the command hears no hook of its step after its end.
TEST_F(InteractiveCommandTest, AStepsAbortUndoOrRedoWhoseObserverEndsTheCommandLeavesNothingOpen)
{
    struct Road {
        const char* name;
        Kr::DataChange::ETransact heard;
        void (*setUp)(StepsExtrude&);
        void (*go)(StepsExtrude&);
    };
    const Road roads[] = {
        {"abort of the step", Kr::DataChange::eAbort, [](StepsExtrude&) {},
         [](StepsExtrude& command) { command.abortStep(); }},
        {"restart of the step", Kr::DataChange::eAbort, [](StepsExtrude&) {},
         [](StepsExtrude& command) { command.abortStepAndRestart(); }},
        {"undo of the pending step", Kr::DataChange::eAbort, [](StepsExtrude&) {},
         [](StepsExtrude& command) { command.undoStep(); }},
        {"undo of a committed step", Kr::DataChange::eUndo,
         [](StepsExtrude& command) { command.beginStep(false, false); },
         [](StepsExtrude& command) { command.undoStep(); }},
        {"redo of a step", Kr::DataChange::eRedo,
         [](StepsExtrude& command) {
             command.beginStep(false, false);
             command.undoStep();
         },
         [](StepsExtrude& command) { command.redoStep(); }},
    };
    for (const Road& road : roads) {
        for (const Reason reason : {Reason::eCancelled, Reason::eCompleted}) {
            SCOPED_TRACE(std::string(road.name) + (reason == Reason::eCancelled ? ", cancelled" : ", completed"));
            const std::size_t before = entities();
            StepsExtrude* const command = startPreviewing<StepsExtrude>(L"Steps");
            ASSERT_NE(command, nullptr);
            command->midCmdStepCommitBehavior(0);
            road.setUp(*command);
            std::optional<EndsOn> ender(std::in_place, command, road.heard, reason);
            const Kv::Lifetime* life = command;

            road.go(*command);

            EXPECT_TRUE(ender->told);
            ender.reset();
            EXPECT_EQ(manager->activeCommand(), nullptr);
            EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction())
                << "nothing left open";
            if (reason == Reason::eCancelled) {
                EXPECT_EQ(entities(), before) << "the design is as before the command";
            }
            if (Kv::Lifetime::waitsToBeFreed(life)) {
                EXPECT_EQ(command->hooksAfterEnd, 0);
            }
            runTasks();
        }
    }
}

namespace {

/// A request that adds a sketch to TARGET and counts its runs.
Kr::StrongRef<Kr::Request> sketchRequest(Kr::Asset* target, int& ran)
{
    return Kr::StrongRef<Kr::Request>(Kr::FunctionRequest::make([target, &ran](bool, Kr::Status&) {
        ++ran;
        return target->createEntity(Kr::EntityMetaType::find("Sketch")) != nullptr;
    }));
}

/// A road by which a run of requests opens a step: the command's first, made as the options say, or
/// a new inner one while a step is open.
struct StepRoad {
    const char* name;
    bool stepOpen;
    Kv::ExecutionOptions options;
};
const StepRoad stepRoads[] = {
    {"the first step, restarting", false, Kv::eRestartTransaction},
    {"the first step, joining", false, Kv::eJoinTransaction},
    {"the first step, in a new inner step", false, Kv::eNewInnerStep},
    {"a new inner step", true, Kv::eNewInnerStep},
};

} // namespace

void InteractiveCommandTest::expectNotRunOnceTheirStepEndsTheCommand(const StepRoad& road,
                                                                     const std::function<void(StepsExtrude&)>& end)
{
    const std::size_t before = entities();
    StepsExtrude* const* made = defineInteractive<StepsExtrude>(L"Steps");
    ASSERT_TRUE(run(L"Steps").isOk());
    StepsExtrude* command = *made;
    if (road.stepOpen)
        command->beginStep(false, false);
    bool told = false;
    command->onBegin = [command, &end, &told] {
        told = true;
        end(*command);
    };
    int ran = 0;
    auto request = sketchRequest(document->activeAsset(), ran);
    std::vector<Kr::Request*> requests{request.get()};
    Kr::Status status;

    command->executeRequests(requests, true, road.options, status);

    ASSERT_TRUE(told) << "the step's listener was told";
    EXPECT_EQ(manager->activeCommand(), nullptr);
    EXPECT_EQ(ran, 0) << "a request ran outside the command";
    EXPECT_TRUE(status.isError());
    EXPECT_EQ(entities(), before);
    EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction()) << "nothing left open";
    runTasks();
}

// A listener of the step that the requests open (the command's first, or a new inner one) ends the
// command, which closes its levels: the requests are not run outside it, and the run says that it
// was interrupted.
TEST_F(InteractiveCommandTest, RequestsWhoseStepsBeginEndsTheCommandAreNotRun)
{
    for (const StepRoad& road : stepRoads) {
        SCOPED_TRACE(road.name);
        ASSERT_NO_FATAL_FAILURE(expectNotRunOnceTheirStepEndsTheCommand(
            road, [this](StepsExtrude&) { EXPECT_TRUE(run(L"CancelCommand").isOk()); }));
    }
}

namespace {

/// Opens its command level and a step in its own begin, then tells `s_inBegin` of its class SELF,
/// once.
template <class Self>
class OpensItsLevelsInBegin : public Extrude {
public:
    using Extrude::Extrude;
    static inline std::function<void()> s_inBegin;

protected:
    void onBegin() override
    {
        Extrude::onBegin();
        beginTransaction(false);
        beginTransaction(true);
        if (std::function<void()> tell = std::exchange(s_inBegin, nullptr))
            tell();
    }
};

class LevelsInBeginExtrude final : public OpensItsLevelsInBegin<LevelsInBeginExtrude> {
public:
    using OpensItsLevelsInBegin::OpensItsLevelsInBegin;
};

} // namespace

// A command that its begin starts clears the stack: the manager ends the command whose begin is
// under way, which closes the levels it opened, and the new command's work is not made inside them.
TEST_F(InteractiveCommandTest, ACommandThatItsManagerEndsInItsBeginClosesTheLevelsItOpened)
{
    defineInteractive<LevelsInBeginExtrude>(L"LevelsInBegin");
    Extrude* const* other = defineInteractive(L"ExtrudeCommand");
    LevelsInBeginExtrude::s_inBegin = [this] { EXPECT_TRUE(run(L"ExtrudeCommand").isOk()); };

    run(L"LevelsInBegin");

    ASSERT_NE(*other, nullptr);
    EXPECT_EQ(manager->activeCommand(), *other);
    EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction())
        << "a level of the ended command is left open";
    (*other)->distance->value(1.0);
    EXPECT_EQ(transactions()->currentTransaction()->parent()->parent(), transactions()->sessionTransaction())
        << "the new command's step sits in its own level";
    EXPECT_TRUE(run(L"CancelCommand").isOk());
    runTasks();
}

namespace {

/// Previews a step in its own begin and completes there; notes whether its step was applied while
/// its selection state stood.
class CompletedInBeginExtrude final : public Extrude {
public:
    using Extrude::Extrude;
    int applied = 0;
    int appliedWithItsSelectionState = 0;

protected:
    void onBegin() override
    {
        Extrude::onBegin();
        beginTransaction(false);
        beginTransaction(true);
        distance->value(1.0);
        destroy(Reason::eCompleted);
    }
    bool applyStep() override
    {
        ++applied;
        appliedWithItsSelectionState += selectionState() != nullptr;
        return Extrude::applyStep();
    }
};

} // namespace

// A command completed in its own begin closes its levels as a begun command does, first: the step
// it applies runs while its selection state is still in place, and its work is kept.
TEST_F(InteractiveCommandTest, ACommandCompletedInItsBeginAppliesItsStepBeforeItsSelectionStateGoes)
{
    const std::size_t before = entities();
    CompletedInBeginExtrude* const* made = defineInteractive<CompletedInBeginExtrude>(L"CompletedInBegin");

    run(L"CompletedInBegin");

    EXPECT_EQ(manager->activeCommand(), nullptr);
    ASSERT_TRUE(Kv::Lifetime::waitsToBeFreed(*made)) << "collected with the task list";
    EXPECT_EQ((*made)->applied, 1);
    EXPECT_EQ((*made)->appliedWithItsSelectionState, 1) << "applied after its selection state went";
    EXPECT_EQ(entities(), before + 1) << "the work is kept";
    EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction()) << "nothing left open";
    runTasks();
}

// A begin that a resumption makes, once a nested command that suspended the extrusion before it
// began has gone, is a begin as any other: the extrusion starts without the behaviour that the
// nesting gave its context, that of the default rule or one that shares the extrusion's
// transaction, and stays repeatable.
TEST_F(InteractiveCommandTest, AnExtrusionThatItsResumptionBeginsRunsAsOneBegunAtOnce)
{
    defineInteractive<Extrude>(L"ExtrudeCommand");
    defineInteractive<CachingExtrude>(L"SharingExtrude");
    defineInteractive<Extrude>(L"GraphicsDiagnosticsCommand");
    const std::pair<std::uint32_t, bool> asBegunAtOnce{Kv::CommandContext::eNoExecutionBehavior, true};
    for (const std::wstring id : {L"ExtrudeCommand", L"SharingExtrude"})
        for (const bool suspendedBeforeItBegan : {false, true}) {
            SCOPED_TRACE(Kr::toUtf8(id) + (suspendedBeforeItBegan ? ", suspended before it began" : ", begun at once"));
            if (suspendedBeforeItBegan) {
                manager->suspend();
                run(id);
                run(L"GraphicsDiagnosticsCommand");
                manager->resume();
                run(L"CancelCommand");
            } else {
                run(id);
            }
            Kv::CommandBase* extrude = manager->activeCommand();
            ASSERT_NE(extrude, nullptr);
            ASSERT_EQ(extrude->commandDefinition()->id(), id);
            ASSERT_TRUE(extrude->isBegun());
            EXPECT_EQ(std::make_pair(static_cast<std::uint32_t>(extrude->commandContext()->executionBehavior()),
                                     extrude->repeatable()),
                      asBegunAtOnce);
            run(L"CancelCommand");
            runTasks();
        }
}

// A command that its caller runs as nesting (a mode's exit command) keeps that behaviour through a
// begin that its resumption makes, once a command stacked on it before it began has gone: a chained
// command, which gives the context below it nothing, or one nested by the default rule, whose
// nesting goes. It begins as when begun at once.
TEST_F(InteractiveCommandTest, ACallersNestingSurvivesABeginThatAResumptionMakes)
{
    defineInteractive<Extrude>(L"LeaveModeCommand");
    defineInteractive<CachingExtrude>(L"SharingLeaveMode");
    defineInteractive<Extrude>(L"Chained");
    defineInteractive<Extrude>(L"GraphicsDiagnosticsCommand");
    const auto execute = [this](const std::wstring& id, Kv::CommandContext::ECommandExecutionBehavior behavior) {
        Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
        context.assetSession(session);
        context.executionBehavior(behavior);
        return manager->executeCommand(id, context);
    };
    const std::pair<std::uint32_t, bool> asBegunAtOnce{Kv::CommandContext::eBehaviorNesting, false};
    // Nested commands stacked in turn on the command before it began, each gone before the next.
    const std::vector<std::vector<std::wstring>> roads{{},
                                                       {L"Chained"},
                                                       {L"GraphicsDiagnosticsCommand"},
                                                       {L"GraphicsDiagnosticsCommand", L"GraphicsDiagnosticsCommand"}};
    for (const std::wstring leaveId : {L"LeaveModeCommand", L"SharingLeaveMode"})
        for (const auto& stacked : roads) {
            SCOPED_TRACE(Kr::toUtf8(leaveId)
                         + (stacked.empty() ? std::string(", begun at once")
                                            : ", suspended before it began by " + std::to_string(stacked.size()) + " "
                                                  + Kr::toUtf8(stacked.front())));
            if (stacked.empty()) {
                execute(leaveId, Kv::CommandContext::eBehaviorNesting);
            } else {
                manager->suspend();
                execute(leaveId, Kv::CommandContext::eBehaviorNesting);
                for (std::size_t i = 0; i < stacked.size(); ++i) {
                    const std::wstring& id = stacked[i];
                    execute(id, id == L"Chained" ? Kv::CommandContext::eBehaviorChained
                                                 : Kv::CommandContext::eNoExecutionBehavior);
                    ASSERT_EQ(manager->activeCommand()->commandDefinition()->id(), id);
                    // The manager ends no command while it is suspended: the earlier ones are
                    // destroyed directly.
                    if (i + 1 < stacked.size()) {
                        manager->activeCommand()->destroy(Kv::CommandBase::eCancelled);
                        continue;
                    }
                    manager->resume();
                    run(L"CancelCommand");
                }
            }
            Kv::CommandBase* leave = manager->activeCommand();
            ASSERT_NE(leave, nullptr);
            ASSERT_EQ(leave->commandDefinition()->id(), leaveId);
            ASSERT_TRUE(leave->isBegun());
            EXPECT_EQ(std::make_pair(static_cast<std::uint32_t>(leave->commandContext()->executionBehavior()),
                                     leave->repeatable()),
                      asBegunAtOnce);
            run(L"CancelCommand");
            runTasks();
        }
}

namespace {

/// Stacks a nested command from the pre-begin notice of the first caching extrusion that begins,
/// and counts, from then on, that extrusion's suspensions, resumptions and the changes of its
/// suspended state. `forget`, or go, before the extrusion ends.
class StacksFromThePreBegin final : public Kv::CommandEventSite {
public:
    explicit StacksFromThePreBegin(std::function<void()> stack)
        : m_stack(std::move(stack))
    {
        Kv::CommandEventSource::get().subscribe(this, true);
    }
    ~StacksFromThePreBegin() override
    {
        forget();
        Kv::CommandEventSource::get().unsubscribe(this);
    }

    void forget()
    {
        if (std::exchange(m_listening, false))
            beginning->suspendedNotification()->unsubscribe(this);
    }

    Kv::CommandBase* beginning = nullptr;
    int suspensions = 0;
    int resumptions = 0;
    std::vector<bool> changes;

private:
    void commandPreBegin(Kv::CommandPreBeginEvent* event) override
    {
        if (beginning || !dynamic_cast<CachingExtrude*>(event->command()))
            return;
        beginning = event->command();
        beginning->suspendedNotification()->subscribe(this, [this](bool value) { changes.push_back(value); });
        m_listening = true;
        m_stack();
    }
    void commandSuspend(Kv::CommandSuspendEvent* event) override { suspensions += event->command() == beginning; }
    void commandResume(Kv::CommandResumeEvent* event) override { resumptions += event->command() == beginning; }

    std::function<void()> m_stack;
    bool m_listening = false;
};

} // namespace

// A command stacked from the pre-begin notice of the extrusion suspends it once, however that begin
// was made: the extrusion is begun, suspended and inactive under it, with its inputs suspended and
// closed, as under a command nested after the begin, and the nested command's end brings it back
// once, its inputs open. Before its begin, the extrusion may have been
// suspended by a nested command that went (its resumption begins it), or pushed under a suspended
// manager (the manager's resumption begins it).
TEST_F(InteractiveCommandTest, ACommandStackedFromThePreBeginNoticeSuspendsTheBeginningCommandOnce)
{
    CachingExtrude* const* made = defineInteractive<CachingExtrude>(L"ExtrudeCommand");
    defineInteractive<Extrude>(L"GraphicsDiagnosticsCommand");
    enum class Begin { AtOnce, AfterANestedCommand, WithTheManager };
    for (const Begin road : {Begin::AtOnce, Begin::AfterANestedCommand, Begin::WithTheManager}) {
        SCOPED_TRACE(road == Begin::AtOnce                ? "begun at once"
                     : road == Begin::AfterANestedCommand ? "begun by its resumption after a nested command"
                                                          : "begun by the manager's resumption");
        Kv::CommandBase* nested = nullptr;
        std::optional<StacksFromThePreBegin> stacker;
        const auto stacking = [&] {
            stacker.emplace([&] {
                run(L"GraphicsDiagnosticsCommand");
                nested = manager->activeCommand();
            });
        };
        switch (road) {
        case Begin::AtOnce:
            stacking();
            run(L"ExtrudeCommand");
            break;
        case Begin::AfterANestedCommand:
            manager->suspend();
            run(L"ExtrudeCommand");
            run(L"GraphicsDiagnosticsCommand");
            manager->resume();
            ASSERT_FALSE((*made)->isBegun());
            stacking();
            run(L"CancelCommand");
            break;
        case Begin::WithTheManager:
            manager->suspend();
            run(L"ExtrudeCommand");
            ASSERT_FALSE((*made)->isBegun());
            stacking();
            manager->resume();
            break;
        }
        CachingExtrude* extrude = *made;
        ASSERT_EQ(stacker->beginning, extrude);
        ASSERT_NE(nested, nullptr);
        ASSERT_NE(nested, extrude);
        EXPECT_EQ(manager->activeCommand(), nested);
        EXPECT_TRUE(nested->isActive());
        EXPECT_TRUE(extrude->isBegun());
        EXPECT_TRUE(extrude->isSuspended());
        EXPECT_FALSE(extrude->isActive());
        EXPECT_TRUE(extrude->distance->suspended()) << "the inputs are live under the nested command";
        EXPECT_FALSE(extrude->distance->enabled()) << "the inputs are open under the nested command";
        EXPECT_EQ(stacker->suspensions, 1);

        run(L"CancelCommand");
        EXPECT_EQ(manager->activeCommand(), extrude);
        EXPECT_FALSE(extrude->isSuspended());
        EXPECT_TRUE(extrude->isActive());
        EXPECT_FALSE(extrude->distance->suspended());
        EXPECT_TRUE(extrude->distance->enabled());
        EXPECT_EQ(stacker->resumptions, 1);
        EXPECT_EQ(stacker->changes, (std::vector<bool>{true, false}));
        stacker.reset();
        run(L"CancelCommand");
        runTasks();
        EXPECT_EQ(manager->activeCommand(), nullptr);
    }
}

namespace {

/// Runs WORK once, from the first pre-begin notice that it hears, with the command beginning.
class OnFirstPreBegin final : public Kv::CommandEventSite {
public:
    explicit OnFirstPreBegin(std::function<void(Kv::CommandBase*)> work)
        : m_work(std::move(work))
    {
        Kv::CommandEventSource::get().subscribe(this, true);
    }
    ~OnFirstPreBegin() override { Kv::CommandEventSource::get().unsubscribe(this); }

private:
    void commandPreBegin(Kv::CommandPreBeginEvent* event) override
    {
        if (auto work = std::exchange(m_work, nullptr))
            work(event->command());
    }

    std::function<void(Kv::CommandBase*)> m_work;
};

} // namespace

// A listener of the extrusion's suspension ends the nested command whose push makes it, after the
// nesting rule has given the extrusion the behaviour of a command that nests. The push fails, and
// the extrusion comes back with the behaviour it had, begun or in the middle of its begin (pushed
// from its pre-begin notice): it begins repeatable, and a later suspension by its manager leaves
// its inputs open, as for an extrusion that nothing was pushed on.
TEST_F(InteractiveCommandTest, APushThatFailsAfterTheNestingRuleLeavesTheBehaviourBelowAsItWas)
{
    Extrude* const* made = defineInteractive<Extrude>(L"ExtrudeCommand");
    Extrude* const* nested = defineInteractive<Extrude>(L"GraphicsDiagnosticsCommand");
    const std::pair<std::uint32_t, bool> asBegunAlone{Kv::CommandContext::eNoExecutionBehavior, true};
    // Once; twice in a row; or with a second push, stacked and ended, inside the listener that
    // ends the first push's command.
    enum class Failing { Once, Twice, AroundAnInnerPush };
    for (const Failing failing : {Failing::Once, Failing::Twice, Failing::AroundAnInnerPush})
        for (const bool fromThePreBegin : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(failing))
                         + (fromThePreBegin ? ", pushed from its pre-begin notice" : ", pushed once it has begun"));
            std::optional<StacksFromTheSuspension> ender;
            const auto pushFailing = [&](Kv::CommandBase* below) {
                ender.emplace(below, [&] {
                    Extrude* outer = *nested;
                    if (failing == Failing::AroundAnInnerPush) {
                        run(L"GraphicsDiagnosticsCommand");
                        if (*nested != outer)
                            (*nested)->destroy(Kv::CommandBase::eCancelled);
                    }
                    outer->destroy(Kv::CommandBase::eCancelled);
                });
                run(L"GraphicsDiagnosticsCommand");
            };
            std::optional<OnFirstPreBegin> pusher;
            if (fromThePreBegin)
                pusher.emplace(pushFailing);
            run(L"ExtrudeCommand");
            Extrude* extrude = *made;
            if (!fromThePreBegin || failing == Failing::Twice)
                pushFailing(extrude);
            if (failing == Failing::Twice && !fromThePreBegin)
                pushFailing(extrude);
            pusher.reset();
            ender.reset();
            ASSERT_EQ(manager->activeCommand(), extrude);
            ASSERT_TRUE(extrude->isBegun());
            ASSERT_FALSE(extrude->isSuspended());
            EXPECT_EQ(std::make_pair(static_cast<std::uint32_t>(extrude->commandContext()->executionBehavior()),
                                     extrude->repeatable()),
                      asBegunAlone);
            ASSERT_TRUE(extrude->distance->enabled());
            manager->suspend();
            EXPECT_TRUE(extrude->distance->enabled()) << "closed as under a nested command";
            manager->resume();
            run(L"CancelCommand");
            runTasks();
            EXPECT_EQ(manager->activeCommand(), nullptr);
        }
}

// Something ends while a nested command is being stacked on the extrusion, from the announcement
// of the manager's suspension, after a push on a suspended manager, from the extrusion's pre-begin
// notice, or after a push on the extrusion before it began: the nested command is cancelled, the
// extrusion destroyed, the document closed, or a second command nested in the first. Nothing freed
// is used, and an extrusion that is left comes back begun and active, with its inputs open and live
// and no behaviour left of the nesting.
TEST_F(InteractiveCommandTest, WhatEndsAsANestedCommandIsStackedLeavesTheExtrusionWhole)
{
    defineInteractive<SettlingExtrudeBy<Settling::TakesItsStepBack>>(L"TakingBack");
    defineInteractive<SettlingExtrudeBy<Settling::ClosesItsStep>>(L"Closing");
    defineInteractive<CachingExtrude>(L"Caching");
    defineInteractive<Extrude>(L"GraphicsDiagnosticsCommand");
    enum class Where { ManagersSuspension, SuspendedManager, PreBegin, BeforeItBegan };
    enum class Act { CancelNested, DestroyExtrusion, CloseDocument, NestAgain };
    for (const Where where :
         {Where::ManagersSuspension, Where::SuspendedManager, Where::PreBegin, Where::BeforeItBegan})
        for (const Act act : {Act::CancelNested, Act::DestroyExtrusion, Act::CloseDocument, Act::NestAgain})
            for (const std::wstring id : {L"TakingBack", L"Closing", L"Caching"}) {
                SCOPED_TRACE(Kr::toUtf8(id) + ", where " + std::to_string(static_cast<int>(where)) + ", act "
                             + std::to_string(static_cast<int>(act)));
                Kr::Document* closing = open(L"Closable");
                Kv::AssetSession* own = activate(closing);
                Kv::CommandMgr* ownManager = own->commandManager();
                const Kr::KeptDocument kept(closing);
                const auto runHere = [own, ownManager](const std::wstring& what) {
                    Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
                    context.assetSession(own);
                    ownManager->executeCommand(what, context);
                };
                Kv::CommandBase* extrude = nullptr;
                const auto nestAndAct = [&] {
                    runHere(L"GraphicsDiagnosticsCommand");
                    switch (act) {
                    case Act::CancelNested: ownManager->activeCommand()->destroy(Kv::CommandBase::eCancelled); break;
                    case Act::DestroyExtrusion: extrude->destroy(Kv::CommandBase::eCancelled); break;
                    case Act::CloseDocument: Kr::DocumentMgr::get().closeDocument(closing); break;
                    case Act::NestAgain: runHere(L"GraphicsDiagnosticsCommand"); break;
                    }
                };
                switch (where) {
                case Where::ManagersSuspension: {
                    runHere(id);
                    extrude = ownManager->activeCommand();
                    static_cast<Extrude*>(extrude)->distance->value(2.0);
                    const StacksFromTheSuspension stacker(extrude, nestAndAct);
                    ownManager->suspend();
                    break;
                }
                case Where::SuspendedManager:
                    runHere(id);
                    extrude = ownManager->activeCommand();
                    static_cast<Extrude*>(extrude)->distance->value(2.0);
                    ownManager->suspend();
                    nestAndAct();
                    break;
                case Where::PreBegin: {
                    const OnFirstPreBegin stacker([&](Kv::CommandBase* beginning) {
                        extrude = beginning;
                        nestAndAct();
                    });
                    runHere(id);
                    break;
                }
                case Where::BeforeItBegan:
                    ownManager->suspend();
                    runHere(id);
                    extrude = ownManager->activeCommand();
                    nestAndAct();
                    break;
                }
                if (!kept.open()) {
                    runTasks();
                    continue;
                }
                if (!ownManager->isActive())
                    ownManager->resume();
                // The nested commands, then the extrusion, are cancelled from the top.
                const auto ours = [&id](const Kv::CommandBase* top) {
                    const Kv::CommandDefinition* definition = top ? top->commandDefinition() : nullptr;
                    return definition && (definition->id() == id || definition->id() == L"GraphicsDiagnosticsCommand");
                };
                while (ours(ownManager->activeCommand())) {
                    Kv::CommandBase* top = ownManager->activeCommand();
                    if (top->commandDefinition()->id() == id) {
                        auto* left = static_cast<Extrude*>(top);
                        EXPECT_TRUE(left->isBegun() && left->isActive() && !left->isSuspended());
                        EXPECT_EQ(static_cast<std::uint32_t>(left->commandContext()->executionBehavior()), 0u);
                        EXPECT_TRUE(left->distance->enabled());
                        EXPECT_FALSE(left->distance->suspended());
                    }
                    top->destroy(Kv::CommandBase::eCancelled);
                }
                Kr::DocumentMgr::get().closeDocument(closing);
                runTasks();
            }
}

namespace {

/// As `LevelsInBeginExtrude`, and refuses to be destroyed while `s_refuses` holds.
class RefusingInBeginExtrude final : public OpensItsLevelsInBegin<RefusingInBeginExtrude> {
public:
    using OpensItsLevelsInBegin::OpensItsLevelsInBegin;
    static inline bool s_refuses = true;
    int begun = 0;

protected:
    void onPostBegin() override
    {
        ++begun;
        Extrude::onPostBegin();
    }
    bool onIsReadyToDestroy(ETerminationReason) override { return !s_refuses; }
};

} // namespace

// A command that its manager ends in its begin, and that refuses to be destroyed there, has ended:
// its begin goes no further, it is not begun nor on the stack, and the new command runs alone.
TEST_F(InteractiveCommandTest, ACommandEndedInItsBeginThatRefusesItsDestroyDoesNotBeginAfterwards)
{
    RefusingInBeginExtrude* const* refusing = defineInteractive<RefusingInBeginExtrude>(L"RefusingInBegin");
    Extrude* const* other = defineInteractive(L"ExtrudeCommand");
    RefusingInBeginExtrude::s_inBegin = [this] { EXPECT_TRUE(run(L"ExtrudeCommand").isOk()); };
    struct Restore {
        ~Restore() { RefusingInBeginExtrude::s_refuses = true; }
    } const restore;

    run(L"RefusingInBegin");

    ASSERT_NE(*refusing, nullptr);
    ASSERT_NE(*other, nullptr);
    EXPECT_EQ((*refusing)->begun, 0) << "the ended command went on with its begin";
    EXPECT_FALSE((*refusing)->isBegun());
    EXPECT_FALSE((*refusing)->isActive());
    EXPECT_EQ(manager->activeCommand(), *other);
    EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction())
        << "a level of the ended command is left open";
    EXPECT_TRUE(run(L"CancelCommand").isOk());
    EXPECT_EQ(manager->activeCommand(), nullptr);
    RefusingInBeginExtrude::s_refuses = false;
    (*refusing)->destroy(Kv::CommandBase::eCancelled);
    runTasks();
}

// As above, on every road by which the requests open a step, with a listener that ends the command
// by cancelling it or destroys it outright: the requests are not run outside the command.
TEST_F(InteractiveCommandTest, RequestsWhoseStepAListenerEndsOrDestroysTheCommandWithAreNotRun)
{
    for (const bool destroys : {false, true}) {
        for (const StepRoad& road : stepRoads) {
            SCOPED_TRACE(std::string(destroys ? "destroys, " : "cancels, ") + road.name);
            ASSERT_NO_FATAL_FAILURE(expectNotRunOnceTheirStepEndsTheCommand(
                road, [this, destroys](StepsExtrude& command) { destroyOrCancel(&command, destroys); }));
        }
    }
}

namespace {

/// Ends itself in `onPreExecuteRequest`, once, when `endsBeforeRequests` holds.
class EndsBeforeRequestsExtrude final : public Extrude {
public:
    using Extrude::Extrude;
    std::function<void()> endsBeforeRequests;

protected:
    void onPreExecuteRequest(std::vector<Kr::Request*>& requests, bool preview) override
    {
        Extrude::onPreExecuteRequest(requests, preview);
        if (std::function<void()> end = std::exchange(endsBeforeRequests, nullptr))
            end();
    }
};

} // namespace

// The first of two requests makes an entity whose observer ends the command, which takes its
// step back: the second request is not run outside the command.
TEST_F(InteractiveCommandTest, ARequestAfterOneWhoseChangeEndsTheCommandIsNotRun)
{
    const std::size_t before = entities();
    StepsExtrude* const* made = defineInteractive<StepsExtrude>(L"Steps");
    ASSERT_TRUE(run(L"Steps").isOk());
    StepsExtrude* command = *made;
    Kr::Asset* target = document->activeAsset();
    int ran = 0;
    auto first = sketchRequest(target, ran);
    auto second = sketchRequest(target, ran);
    std::vector<Kr::Request*> requests{first.get(), second.get()};
    Kr::Status status;
    std::optional<EndsOn> ender(std::in_place, command, Kr::DataChange::eDo);

    command->executeRequests(requests, true, Kv::eJoinTransaction, status);

    EXPECT_TRUE(ender->told);
    ender.reset();
    EXPECT_EQ(manager->activeCommand(), nullptr);
    EXPECT_EQ(ran, 1) << "a request ran outside the command";
    EXPECT_TRUE(status.isError()) << "the run says it was interrupted";
    EXPECT_EQ(entities(), before);
    EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction());
    runTasks();
}

// The command ends itself as it is told that the requests are about to run: they are not run.
TEST_F(InteractiveCommandTest, RequestsWhoseCommandEndsAsItIsToldOfThemAreNotRun)
{
    for (const bool destroys : {false, true}) {
        SCOPED_TRACE(destroys ? "destroys" : "cancels");
        const std::size_t before = entities();
        EndsBeforeRequestsExtrude* const* made = defineInteractive<EndsBeforeRequestsExtrude>(L"EndsBefore");
        ASSERT_TRUE(run(L"EndsBefore").isOk());
        EndsBeforeRequestsExtrude* command = *made;
        command->endsBeforeRequests = [this, command, destroys] { destroyOrCancel(command, destroys); };
        int ran = 0;
        auto request = sketchRequest(document->activeAsset(), ran);
        std::vector<Kr::Request*> requests{request.get()};
        Kr::Status status;

        command->executeRequests(requests, true, Kv::eRestartTransaction, status);

        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(ran, 0) << "a request ran outside the command";
        EXPECT_TRUE(status.isError());
        EXPECT_EQ(entities(), before);
        EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction());
        runTasks();
    }
}

namespace {

/// Runs its work once, from the first entity change it hears being made.
class OnFirstChange final : public Kr::EntityEventSite {
public:
    explicit OnFirstChange(std::function<void()> work)
        : m_work(std::move(work))
    {
        Kr::EntityEventSource::get().subscribe(this);
    }
    ~OnFirstChange() override { Kr::EntityEventSource::get().unsubscribe(this); }

private:
    void entityAdded(Kr::EntityEvent* event) override { heard(event); }
    void entityRemoved(Kr::EntityEvent* event) override { heard(event); }
    void entityChanged(Kr::EntityChangeEvent* event) override { heard(event); }
    void heard(Kr::EntityEvent* event)
    {
        if (event->transact() != Kr::DataChange::eDo)
            return;
        if (std::function<void()> work = std::exchange(m_work, nullptr))
            work();
    }
    std::function<void()> m_work;
};

/// What ends the command, closes its document or stacks it, from a listener told during a run of
/// requests.
enum class Ending { Completes, CommitsThroughTheManager, StacksIt, Cancels, ClosesTheDocument };

struct EndingRoad {
    const char* name;
    Ending ending;
    /// Whether what the run's request changed stands once the listener is done.
    bool stands;
};

} // namespace

// The first request's change ends the command, or starts a command that stacks it and opens its own
// levels above the command's step. What is left to run is not run, so nothing is made outside the
// command's step, and the run says it was interrupted. A run whose only request's work stands,
// kept by the command's end or in the step of the stacked command, did all it was asked and says
// so. Either way its status is the command's last one, also for a caller that keeps the command
// across the run, as a command's own request hook is kept.
TEST_F(InteractiveCommandTest, ARunWhoseRequestEndsOrStacksTheCommandSaysWhetherItDidAllItWasAsked)
{
    defineInteractive<LevelsInBeginExtrude>(L"Stacking");
    const EndingRoad roads[] = {
        {"completes", Ending::Completes, true},
        {"commits through the manager", Ending::CommitsThroughTheManager, true},
        {"stacks it under a command with levels of its own", Ending::StacksIt, true},
        {"cancels", Ending::Cancels, false},
        {"closes the document", Ending::ClosesTheDocument, false},
    };
    for (const EndingRoad& road : roads) {
        for (const std::size_t asked : {std::size_t{1}, std::size_t{2}}) {
            SCOPED_TRACE(std::string(road.name) + (asked == 1 ? ", the only request" : ", a request left"));
            ASSERT_TRUE(Kr::DocumentMgr::get().isValid(document));
            const std::size_t before = entities();
            ProbeCommand* const* made = defineProbe(L"Probe");
            ASSERT_TRUE(run(L"Probe").isOk());
            ProbeCommand* const command = *made;
            int ran = 0;
            std::vector<Kr::StrongRef<Kr::Request>> kept;
            std::vector<Kr::Request*> requests;
            for (std::size_t i = 0; i < asked; ++i) {
                kept.push_back(sketchRequest(document->activeAsset(), ran));
                requests.push_back(kept.back().get());
            }
            std::optional<OnFirstChange> ender(std::in_place, [this, command, &road] {
                switch (road.ending) {
                case Ending::Completes: command->destroy(Reason::eCompleted); break;
                case Ending::CommitsThroughTheManager: EXPECT_TRUE(run(L"CommitCommand").isOk()); break;
                case Ending::StacksIt: EXPECT_TRUE(run(L"Stacking").isOk()); break;
                case Ending::Cancels: command->destroy(Reason::eCancelled); break;
                case Ending::ClosesTheDocument: EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document)); break;
                }
            });
            Kr::Status status;
            {
                const Kv::Lifetime::Call keep(*command);
                command->executeRequests(requests, false, Kv::eJoinTransaction, status);
                EXPECT_EQ(command->lastExecutionStatus().isError(), status.isError()) << "the last status is the run's";
            }
            ender.reset();

            EXPECT_EQ(ran, 1) << "a request ran outside the command's step";
            EXPECT_EQ(status.isError(), !(road.stands && asked == 1)) << "the run says whether it did all it was asked";
            if (road.ending == Ending::ClosesTheDocument) {
                EXPECT_FALSE(Kr::DocumentMgr::get().isValid(document));
                runTasks();
                openTheDesign();
                continue;
            }
            EXPECT_EQ(entities(), before + (road.stands ? 1 : 0));
            if (road.ending == Ending::StacksIt) {
                ASSERT_TRUE(command->isSuspended());
                EXPECT_TRUE(run(L"CancelCommand").isOk());
                ASSERT_EQ(manager->activeCommand(), command);
                EXPECT_EQ(entities(), before + 1) << "the stacking command took nothing of the run with it";
                EXPECT_TRUE(run(L"CancelCommand").isOk());
            }
            EXPECT_EQ(manager->activeCommand(), nullptr);
            EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction())
                << "nothing left open";
            while (transactions()->canUndo())
                transactions()->undo();
            runTasks();
        }
    }
}

// The run clears the session's alerts once its requests succeeded; a listener of an alert's end
// ends the command or closes its document. The run goes no further on the command or its session,
// and says it was interrupted unless the command's end kept its work.
TEST_F(InteractiveCommandTest, ARunWhoseClearedAlertsEndTheCommandStopsThere)
{
    const EndingRoad roads[] = {
        {"completes", Ending::Completes, true},
        {"cancels", Ending::Cancels, false},
        {"closes the document", Ending::ClosesTheDocument, false},
    };
    for (const EndingRoad& road : roads) {
        SCOPED_TRACE(road.name);
        const std::size_t before = entities();
        ProbeCommand* const* made = defineProbe(L"Probe");
        ASSERT_TRUE(run(L"Probe").isOk());
        ProbeCommand* const command = *made;
        Kr::Status earlier;
        earlier.addError(L"The profile was open.");
        Kv::AlertMessage::pushAlert(session, earlier, Kv::Message::Sensitivity::Default);
        ASSERT_EQ(Kv::AlertMessage::numberOfAlerts(session), 1u);
        bool told = false;
        Kv::MessageManager::get().messageRemovedNotification->subscribe(
            &told, [this, command, &road, &told](Kv::Message*) {
                if (std::exchange(told, true))
                    return;
                if (road.ending == Ending::ClosesTheDocument)
                    EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
                else
                    command->destroy(road.ending == Ending::Completes ? Reason::eCompleted : Reason::eCancelled);
            });
        int ran = 0;
        auto request = sketchRequest(document->activeAsset(), ran);
        std::vector<Kr::Request*> requests{request.get()};
        Kr::Status status;

        command->executeRequests(requests, false, Kv::eJoinTransaction, status);

        Kv::MessageManager::get().messageRemovedNotification->unsubscribe(&told);
        EXPECT_TRUE(told);
        EXPECT_EQ(ran, 1);
        EXPECT_EQ(status.isError(), !road.stands);
        if (road.ending == Ending::ClosesTheDocument) {
            EXPECT_FALSE(Kr::DocumentMgr::get().isValid(document));
            break;
        }
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction());
        EXPECT_EQ(entities(), before + (road.stands ? 1 : 0));
        while (transactions()->canUndo())
            transactions()->undo();
        runTasks();
    }
}

// A request's change has the command run again, with a fresh list in the vector the run was given
// (as a command that keeps its list and previews anew), and may let the old requests go with the
// old list. The outer run goes on with its own list: each request runs once, and nothing freed is
// read.
TEST_F(InteractiveCommandTest, ARunAskedFromInsideARequestLeavesTheOuterRunItsOwnList)
{
    for (const bool dropsTheOldRequests : {false, true}) {
        SCOPED_TRACE(dropsTheOldRequests ? "the old requests are let go" : "the old requests are kept");
        const std::size_t before = entities();
        StepsExtrude* const* made = defineInteractive<StepsExtrude>(L"Steps");
        ASSERT_TRUE(run(L"Steps").isOk());
        StepsExtrude* command = *made;
        Kr::Asset* target = document->activeAsset();
        int outer = 0;
        int inner = 0;
        std::vector<Kr::StrongRef<Kr::Request>> kept{sketchRequest(target, outer), sketchRequest(target, outer)};
        std::vector<Kr::Request*> requests{kept[0].get(), kept[1].get()};
        requests.shrink_to_fit();
        Kr::Status innerStatus;
        std::optional<OnFirstChange> again(std::in_place, [&] {
            if (dropsTheOldRequests)
                kept.clear();
            requests.clear();
            for (int i = 0; i < 3; ++i) {
                kept.push_back(sketchRequest(target, inner));
                requests.push_back(kept.back().get());
            }
            command->executeRequests(requests, false, Kv::eJoinTransaction, innerStatus);
        });
        Kr::Status status;

        command->executeRequests(requests, false, Kv::eJoinTransaction, status);

        again.reset();
        EXPECT_TRUE(innerStatus.isOk());
        EXPECT_TRUE(status.isOk());
        EXPECT_EQ(outer, 2);
        EXPECT_EQ(inner, 3);
        EXPECT_EQ(entities(), before + 5);
        EXPECT_EQ(manager->activeCommand(), command);
        EXPECT_TRUE(run(L"CommitCommand").isOk());
        while (transactions()->canUndo())
            transactions()->undo();
        runTasks();
    }
}

// A request's change closes the command's step and opens another one of the same command (a new
// step, a commit and restart of the command, a restart of the step). The command did not lose its
// step: the run goes on in the one now open, and says that it did all it was asked.
TEST_F(InteractiveCommandTest, ARunWhoseRequestGivesTheCommandANewStepGoesOnInIt)
{
    struct StepRoad {
        const char* name;
        std::function<void(StepsExtrude&)> change;
        /// Entities that the two requests leave: a restart takes the first one's back.
        std::size_t made;
    };
    const StepRoad roads[] = {
        {"begins a step", [](StepsExtrude& command) { command.beginStep(false, false); }, 2},
        {"commits the command and restarts", [](StepsExtrude& command) { command.commitCommandAndRestart(); }, 2},
        {"restarts the step", [](StepsExtrude& command) { command.abortStepAndRestart(); }, 1},
    };
    for (const StepRoad& road : roads) {
        SCOPED_TRACE(road.name);
        const std::size_t before = entities();
        StepsExtrude* const* made = defineInteractive<StepsExtrude>(L"Steps");
        ASSERT_TRUE(run(L"Steps").isOk());
        StepsExtrude* command = *made;
        int ran = 0;
        auto first = sketchRequest(document->activeAsset(), ran);
        auto second = sketchRequest(document->activeAsset(), ran);
        std::vector<Kr::Request*> requests{first.get(), second.get()};
        std::optional<OnFirstChange> changer(std::in_place, [command, &road] { road.change(*command); });
        Kr::Status status;

        command->executeRequests(requests, false, Kv::eJoinTransaction, status);

        changer.reset();
        EXPECT_EQ(ran, 2);
        EXPECT_TRUE(status.isOk()) << "the command kept a step of its own";
        EXPECT_EQ(manager->activeCommand(), command);
        EXPECT_EQ(transactions()->currentTransaction(), command->transaction());
        EXPECT_EQ(entities(), before + road.made);
        EXPECT_TRUE(run(L"CancelCommand").isOk());
        EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction());
        while (transactions()->canUndo())
            transactions()->undo();
        runTasks();
    }
}

namespace {

/// An extrusion whose end throws once as it is asked whether to keep its work.
class ThrowingEndExtrude final : public Extrude {
public:
    using Extrude::Extrude;
    bool throws = true;

protected:
    bool onCommitTransactionOnDestroy(ETerminationReason reason) override
    {
        if (std::exchange(throws, false))
            throw std::runtime_error("the end failed");
        return Extrude::onCommitTransactionOnDestroy(reason);
    }
};

} // namespace

// A request's change completes or cancels the command, whose end throws before it closed its
// levels; the listener that asked for the end catches the throw. The run does not go on in the
// levels of the command that went, and says it was interrupted, also for its only request: the end
// that threw decided nothing about its work. Its levels are taken back, as for an end that failed,
// so that the next command opens a step of its own.
TEST_F(InteractiveCommandTest, ARunWhoseCommandsEndThrowsUnderARequestStopsThere)
{
    ThrowingEndExtrude* const* made = defineInteractive<ThrowingEndExtrude>(L"ThrowingEnd");
    Extrude* const* next = defineInteractive(L"ExtrudeCommand");
    for (const Reason reason : {Reason::eCompleted, Reason::eCancelled}) {
        SCOPED_TRACE(reason == Reason::eCompleted ? "completed" : "cancelled");
        const std::size_t before = entities();
        ASSERT_TRUE(run(L"ThrowingEnd").isOk());
        ThrowingEndExtrude* command = *made;
        int ran = 0;
        auto first = sketchRequest(document->activeAsset(), ran);
        auto second = sketchRequest(document->activeAsset(), ran);
        std::vector<Kr::Request*> requests{first.get(), second.get()};
        bool caught = false;
        std::optional<OnFirstChange> ender(std::in_place, [command, reason, &caught] {
            try {
                command->destroy(reason);
            } catch (const std::runtime_error&) {
                caught = true;
            }
        });
        Kr::Status status;

        command->executeRequests(requests, false, Kv::eJoinTransaction, status);

        ender.reset();
        EXPECT_TRUE(caught);
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(ran, 1) << "a request ran outside a living command";
        EXPECT_TRUE(status.isError());
        EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction())
            << "the levels of the command that went are closed";
        EXPECT_EQ(entities(), before) << "its work is taken back";
        runTasks();

        ASSERT_TRUE(run(L"ExtrudeCommand").isOk());
        ASSERT_EQ(manager->activeCommand(), *next);
        EXPECT_TRUE(run(L"CancelCommand").isOk());
        runTasks();
        EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction())
            << "the next command worked in a level of its own";
        while (transactions()->currentTransaction() != transactions()->sessionTransaction())
            transactions()->abort(false);
        EXPECT_EQ(entities(), before);
    }
}

// A command runs nested on a suspended extrusion and undoes a step of its own; an observer of that
// replay asks the suspended extrusion to undo its step, or to redo one; or the extrusion is asked to
// undo outside any replay. The nested command's levels are not the extrusion's to take back: they
// stay, with the nested command's work and what it can redo, and the nested command runs on in its
// own step. Resumed, the extrusion undoes its own step again.
TEST_F(InteractiveCommandTest, ASuspendedCommandsUndoLeavesTheActiveCommandsLevelsAlone)
{
    enum class Asked { UndoFromTheReplay, RedoFromTheReplay, UndoOutsideAReplay };
    for (const Asked asked : {Asked::UndoFromTheReplay, Asked::RedoFromTheReplay, Asked::UndoOutsideAReplay}) {
        const bool redo = asked == Asked::RedoFromTheReplay;
        const bool fromTheReplay = asked != Asked::UndoOutsideAReplay;
        SCOPED_TRACE(asked == Asked::UndoFromTheReplay   ? "undo from the replay"
                     : asked == Asked::RedoFromTheReplay ? "redo from the replay"
                                                         : "undo outside a replay");
        const std::size_t before = entities();
        StepsExtrude* const lower = startPreviewing<StepsExtrude>(L"Steps");
        ASSERT_NE(lower, nullptr);
        lower->midCmdStepCommitBehavior(0);
        lower->beginStep(false, false);
        const std::size_t lowerMade = entities();
        if (redo)
            lower->undoStep();
        const std::size_t lowerLeft = entities();
        StepsExtrude* const upper = startPreviewing<StepsExtrude>(L"GraphicsDiagnosticsCommand");
        ASSERT_NE(upper, nullptr);
        ASSERT_TRUE(lower->isSuspended());
        ASSERT_EQ(manager->activeCommand(), upper);
        upper->midCmdStepCommitBehavior(0);
        upper->beginStep(false, false);
        const std::size_t firstStepMade = entities();
        upper->distance->value(2.0);
        upper->beginStep(false, false);
        const std::size_t upperMade = entities();
        ASSERT_GT(upperMade, firstStepMade);
        bool told = false;
        struct Undone final : Kr::EntityEventSite {
            std::function<void()> work;
            Undone() { Kr::EntityEventSource::get().subscribe(this); }
            ~Undone() override { Kr::EntityEventSource::get().unsubscribe(this); }
            void entityAdded(Kr::EntityEvent* event) override { heard(event); }
            void entityRemoved(Kr::EntityEvent* event) override { heard(event); }
            void heard(Kr::EntityEvent* event)
            {
                if (event->transact() == Kr::DataChange::eUndo)
                    if (std::function<void()> go = std::exchange(work, nullptr))
                        go();
            }
        };
        auto askTheLower = [lower, redo, &told] {
            told = true;
            if (redo)
                lower->redoStep();
            else
                lower->undoStep();
        };
        EXPECT_FALSE(redo ? lower->canRedoStep() : lower->canUndoStep())
            << "under the nested command's levels, the extrusion has nothing it may take back";
        if (fromTheReplay) {
            Undone undone;
            undone.work = askTheLower;

            upper->undoStep();
        } else {
            askTheLower();
        }

        EXPECT_TRUE(told);
        ASSERT_EQ(manager->activeCommand(), upper);
        EXPECT_FALSE(upper->destroyed());
        EXPECT_EQ(transactions()->currentTransaction(), upper->transaction()) << "the nested command keeps its step";
        if (fromTheReplay) {
            EXPECT_EQ(entities(), firstStepMade) << "only the nested command's last step was undone";
            EXPECT_TRUE(upper->canRedoStep()) << "the undone step is still there to redo";
        } else {
            EXPECT_EQ(entities(), upperMade) << "the nested command's work stays";
        }
        EXPECT_TRUE(run(L"CancelCommand").isOk());
        runTasks();
        ASSERT_EQ(manager->activeCommand(), lower);
        EXPECT_EQ(transactions()->currentTransaction(), lower->transaction());
        EXPECT_EQ(entities(), lowerLeft) << "the extrusion's work is as the nested command found it";
        if (!redo) {
            EXPECT_TRUE(lower->canUndoStep());
            lower->undoStep();
            EXPECT_LT(entities(), lowerMade) << "resumed, the extrusion undoes its step";
        }
        EXPECT_TRUE(run(L"CancelCommand").isOk());
        runTasks();
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction());
        EXPECT_EQ(entities(), before);
    }
}

// The extrusion closes its inputs as the manager suspends it (execution bit 16); a listener of that
// suspension destroys one closed input and nests a command, which closes the rest. Once the nested
// command is cancelled, the inputs that are left open again, and nothing freed is read.
namespace {

/// An extrusion with a second distance, the latest of which it names.
class TwoDistancesExtrude final : public Extrude {
public:
    TwoDistancesExtrude(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Extrude(definition, context, [](Kv::CommandInputSet* set) { latestSecond = Distance::make(set); })
    {
    }
    static inline Distance* latestSecond = nullptr;
};

} // namespace

TEST_F(InteractiveCommandTest, AnInputDestroyedBetweenTheTwoClosingsOfASuspensionIsForgotten)
{
    TwoDistancesExtrude* const* made = defineInteractive<TwoDistancesExtrude>(L"ExtrudeCommand");
    defineInteractive<Extrude>(L"GraphicsDiagnosticsCommand");
    ASSERT_TRUE(run(L"ExtrudeCommand").isOk());
    Extrude* extrude = *made;
    Distance* second = std::exchange(TwoDistancesExtrude::latestSecond, nullptr);
    ASSERT_NE(second, nullptr);
    extrude->commandContext()->executionBehavior(Kv::CommandContext::eBehaviorFlag16);
    std::optional<StacksFromTheSuspension> nester(std::in_place, extrude, [&] {
        EXPECT_FALSE(extrude->distance->enabled()) << "closed by the suspension";
        extrude->distance->destroy();
        run(L"GraphicsDiagnosticsCommand");
    });
    manager->suspend();
    nester.reset();
    manager->resume();
    ASSERT_NE(manager->activeCommand(), extrude);
    EXPECT_FALSE(second->enabled()) << "closed under the nested command";
    run(L"CancelCommand");
    runTasks();
    ASSERT_EQ(manager->activeCommand(), extrude);
    EXPECT_FALSE(extrude->isSuspended());
    EXPECT_TRUE(second->enabled());
    run(L"CancelCommand");
    runTasks();
}

namespace {

/// A number input that is always made in the one place, as an allocator that hands a freed block
/// straight back makes it, so that a newcomer has the address of the one before. One lives at a
/// time.
class SamePlaceInput final : public Kv::CommandInput<double> {
public:
    static SamePlaceInput* make(Kv::CommandInputSet* set, bool open)
    {
        auto* info = new Kv::Info(L"Offset", L"Offset", static_cast<Kr::ImageSetResource*>(nullptr));
        info->markAsNeedingDeletion(true);
        auto* input = new SamePlaceInput(set, info);
        input->postCreation();
        input->enabled(open);
        return input;
    }
    static void* operator new(std::size_t size)
    {
        if (size > sizeof(s_place) || std::exchange(s_taken, true))
            throw std::bad_alloc();
        return s_place;
    }
    static void operator delete(void*) { s_taken = false; }

private:
    SamePlaceInput(Kv::CommandInputSet* set, Kv::Info* info)
        : Kv::CommandInput<double>(set, 0, info)
    {
    }
    void onValidate() override { valid(true); }
    void onCreateTranscriptEntry(std::wstring&) override {}

    alignas(std::max_align_t) static inline std::byte s_place[4096];
    static inline bool s_taken = false;
};

/// An extrusion with an offset made in the one place.
class SamePlaceExtrude final : public Extrude {
public:
    SamePlaceExtrude(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Extrude(definition, context, [](Kv::CommandInputSet* set) { s_made = SamePlaceInput::make(set, true); })
        , offset(std::exchange(s_made, nullptr))
    {
    }
    /// Destroys the offset and makes a newcomer in its place, while the command runs.
    void replaceOffset(bool open)
    {
        const void* const before = offset;
        offset->destroyAdHoc();
        offset = SamePlaceInput::make(commandInputSet(), open);
        offset->createdAdHoc();
        ASSERT_EQ(static_cast<const void*>(offset), before);
    }
    SamePlaceInput* offset;

private:
    /// The offset the base's making of the inputs made, for the constructor to take.
    static inline SamePlaceInput* s_made = nullptr;
};

} // namespace

// A nested command closes the extrusion's offset, which is destroyed under it, and a closed
// newcomer is made at its address: the resumption opens what the suspension closed and nothing
// else. The manager's suspension closes the offset (execution bit 16), and an open newcomer is made
// at its address: a command nested then closes it, and the resumption opens it again.
TEST_F(InteractiveCommandTest, AnInputMadeAtTheAddressOfAClosedOneIsNotTakenForIt)
{
    SamePlaceExtrude* const* made = defineWithANestedCommand<SamePlaceExtrude>();

    SamePlaceExtrude* const extrude = runUnderTheNestedCommand(made);
    ASSERT_NE(extrude, nullptr);
    ASSERT_FALSE(extrude->offset->enabled()) << "closed under the nested command";
    extrude->replaceOffset(false);
    run(L"CancelCommand");
    ASSERT_EQ(manager->activeCommand(), extrude);
    EXPECT_FALSE(extrude->offset->enabled()) << "opened by a resumption that never closed it";

    extrude->offset->enable();
    extrude->commandContext()->executionBehavior(Kv::CommandContext::eBehaviorFlag16);
    manager->suspend();
    ASSERT_FALSE(extrude->offset->enabled()) << "closed by the manager's suspension";
    extrude->replaceOffset(true);
    run(L"GraphicsDiagnosticsCommand");
    manager->resume();
    ASSERT_NE(manager->activeCommand(), extrude);
    EXPECT_FALSE(extrude->offset->enabled()) << "open under the nested command";
    run(L"CancelCommand");
    runTasks();
    ASSERT_EQ(manager->activeCommand(), extrude);
    EXPECT_TRUE(extrude->offset->enabled());
    run(L"CancelCommand");
    runTasks();
    EXPECT_EQ(manager->activeCommand(), nullptr);
}

// Under a nested command the closed distance moves into a group made meanwhile, out of it and into
// it again: it never leaves the set for good, so the resumption opens it.
TEST_F(InteractiveCommandTest, AClosedInputThatOnlyMovesIsOpenedByTheResumption)
{
    Extrude* const extrude = runUnderTheNestedCommand(defineWithANestedCommand<Extrude>());
    ASSERT_NE(extrude, nullptr);
    Distance* distance = extrude->distance;
    ASSERT_FALSE(distance->enabled()) << "closed under the nested command";

    auto* info = new Kv::Info(L"Group", L"Group", static_cast<Kr::ImageSetResource*>(nullptr));
    info->markAsNeedingDeletion(true);
    Kv::CommandInputGroup* group = Kv::CommandInputGroup::makeGroup(extrude->commandInputSet(), 0, info,
                                                                    Kv::CommandInputGroup::eGroupItemsEnabled);
    ASSERT_NE(group, nullptr);
    group->createdAdHoc();
    ASSERT_TRUE(group->addGroupItem(distance, false, -1));
    ASSERT_TRUE(group->removeGroupItem(distance, false, true));
    ASSERT_TRUE(group->addGroupItem(distance, false, -1));
    run(L"CancelCommand");
    runTasks();
    ASSERT_EQ(manager->activeCommand(), extrude);
    EXPECT_TRUE(distance->enabled()) << "left closed by the resumption";
    run(L"CancelCommand");
    runTasks();
}

// A listener of every set, told before the command, cancels the suspended extrusion as it hears
// that the closed offset left; the command's record of what it closed is not read freed. Another
// extrusion is cancelled while suspended, its set going after it, without telling it.
TEST_F(InteractiveCommandTest, ASuspendedCommandEndedAsAClosedInputLeavesIsToldNothingOnceFreed)
{
    struct Ender final : Kv::CommandInputSetEventSite {
        Ender() { Kv::CommandInputSetEventSource::get().subscribe(this); }
        ~Ender() override { Kv::CommandInputSetEventSource::get().unsubscribe(this); }
        void onCommandInputSetEvent(Kv::CommandInputSetEvent* event) override
        {
            if (command && event->type == Kv::CommandInputSetEvent::eInputRemoved && event->commandInput == leaving)
                std::exchange(command, nullptr)->destroy(Reason::eCancelled);
        }
        const Kv::CommandInputBase* leaving = nullptr;
        Kv::CommandBase* command = nullptr;
    } ender;
    SamePlaceExtrude* const* made = defineWithANestedCommand<SamePlaceExtrude>();

    SamePlaceExtrude* extrude = runUnderTheNestedCommand(made);
    ASSERT_NE(extrude, nullptr);
    ender.leaving = extrude->offset;
    ender.command = extrude;
    extrude->offset->destroyAdHoc();
    EXPECT_EQ(ender.command, nullptr) << "the listener heard the offset leave";
    runTasks();
    EXPECT_NE(manager->activeCommand(), nullptr) << "the nested command runs on";
    run(L"CancelCommand");
    runTasks();
    EXPECT_EQ(manager->activeCommand(), nullptr);

    extrude = runUnderTheNestedCommand(made);
    ASSERT_NE(extrude, nullptr);
    extrude->destroy(Reason::eCancelled);
    runTasks();
    run(L"CancelCommand");
    runTasks();
    EXPECT_EQ(manager->activeCommand(), nullptr);
}

namespace {

/// An extrusion that opens its levels in its begin and then destroys itself there, its end
/// throwing once as it is asked whether to keep its work; the begin catches the throw.
class ThrowingEndInBeginExtrude final : public Extrude {
public:
    using Extrude::Extrude;
    bool caught = false;

protected:
    void onBegin() override
    {
        Extrude::onBegin();
        beginTransaction(false);
        beginTransaction(true);
        try {
            destroy(Reason::eCompleted);
        } catch (const std::runtime_error&) {
            caught = true;
        }
    }
    bool onCommitTransactionOnDestroy(ETerminationReason reason) override
    {
        if (std::exchange(m_throws, false))
            throw std::runtime_error("the end failed");
        return Extrude::onCommitTransactionOnDestroy(reason);
    }

private:
    bool m_throws = true;
};

} // namespace

// The command destroys itself inside its own begin, and its end throws as its levels close: the
// levels are taken back, and what the begin switched on is switched off all the same.
TEST_F(InteractiveCommandTest, AnEndThatThrowsUnderTheCommandsOwnBeginGivesBackWhatTheBeginTook)
{
    ThrowingEndInBeginExtrude* const* made = defineInteractive<ThrowingEndInBeginExtrude>(L"ThrowingInBegin");
    const int holds = Kr::AutoSaveController::get().disableCount(document);
    Kv::SelectionState* const stateBefore = session->selectionManager()->selectionState();
    const std::size_t before = entities();

    run(L"ThrowingInBegin");

    ASSERT_NE(*made, nullptr);
    EXPECT_TRUE((*made)->caught) << "the end's throw reached the destroy";
    EXPECT_EQ(manager->activeCommand(), nullptr);
    EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction());
    EXPECT_EQ(session->selectionManager()->selectionState(), stateBefore) << "its selection state is left pushed";
    EXPECT_EQ(Kr::AutoSaveController::get().disableCount(document), holds) << "auto-save is left off";
    runTasks();
    EXPECT_EQ(entities(), before);
}

// A command suspended below the top is destroyed, and its end throws: it leaves the manager as it
// would with an end that does not throw, told finished once, and the throw goes on to the caller.
// The commands above run on.
TEST_F(InteractiveCommandTest, AStackedCommandWhoseEndThrowsAsItIsDestroyedLeavesTheManagerEven)
{
    ThrowingEndExtrude* const* made = defineInteractive<ThrowingEndExtrude>(L"ThrowingEnd");
    ASSERT_TRUE(run(L"ThrowingEnd").isOk());
    ThrowingEndExtrude* lower = *made;
    const std::size_t before = entities();
    lower->distance->value(1.0);
    ASSERT_EQ(entities(), before + 1);
    Extrude* const* upperMade = defineInteractive(L"GraphicsDiagnosticsCommand");
    ASSERT_TRUE(run(L"GraphicsDiagnosticsCommand").isOk());
    Extrude* upper = *upperMade;
    ASSERT_TRUE(lower->isSuspended());
    ASSERT_EQ(manager->activeCommand(), upper);
    int tag = 0;
    std::vector<Kv::CommandBase*> finished;
    manager->commandFinishedNotification()->subscribe(&tag, [&](Kv::CommandBase* c, bool) { finished.push_back(c); });

    EXPECT_THROW(lower->destroy(Reason::eCancelled), std::runtime_error);

    manager->commandFinishedNotification()->unsubscribe(&tag);
    EXPECT_EQ(finished, std::vector<Kv::CommandBase*>{lower}) << "told finished once";
    EXPECT_EQ(manager->commandStack().size(), 1u);
    ASSERT_EQ(manager->activeCommand(), upper);
    EXPECT_FALSE(manager->isCommandBeingDestroyed(lower));
    EXPECT_TRUE(run(L"CancelCommand").isOk());
    runTasks();
    EXPECT_EQ(manager->activeCommand(), nullptr);
    EXPECT_EQ(transactions()->currentTransaction(), transactions()->sessionTransaction());
    EXPECT_EQ(entities(), before);
}

// A begun command whose end throws as its levels close, cancelled or destroyed: its end runs out
// as one that failed, told once, and gives back what its begin took before the throw goes on.
TEST_F(InteractiveCommandTest, ABegunCommandWhoseEndThrowsStillGivesBackWhatItsBeginTook)
{
    ThrowingEndExtrude* const* made = defineInteractive<ThrowingEndExtrude>(L"ThrowingEnd");
    for (const bool byTheCancelCommand : {false, true}) {
        SCOPED_TRACE(byTheCancelCommand ? "cancel command" : "destroyed");
        journal().clear();
        const TakenByTheBegin before = beforeTheBegin();
        ASSERT_TRUE(run(L"ThrowingEnd").isOk());
        ThrowingEndExtrude* command = *made;
        command->distance->value(1.0);
        ASSERT_EQ(entities(), before.entities + 1);
        ASSERT_NE(session->selectionManager()->selectionState(), before.selectionState);

        const bool threw = endThrows(command, byTheCancelCommand);

        EXPECT_TRUE(threw);
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_THAT(journalOf("ThrowingEnd."), testing::Contains(testing::StartsWith("end event")).Times(1));
        expectGivenBack(before);
        runTasks();
    }
}

namespace {

/// Where the end of a begun command throws, after its levels have closed.
enum class EndThrowsIn { OnEnd, OnPostEnd, AListenerOfTheEndEvent };

/// An extrusion whose end hook or post-end hook throws once, when armed.
class ThrowingHookExtrude final : public Extrude {
public:
    using Extrude::Extrude;
    std::optional<EndThrowsIn> throwsIn;

protected:
    void onEnd(ETerminationReason reason) override
    {
        Extrude::onEnd(reason);
        if (throwsIn == EndThrowsIn::OnEnd) {
            throwsIn.reset();
            throw std::runtime_error("the end hook failed");
        }
    }
    void onPostEnd() override
    {
        Extrude::onPostEnd();
        if (throwsIn == EndThrowsIn::OnPostEnd) {
            throwsIn.reset();
            throw std::runtime_error("the post-end hook failed");
        }
    }
};

/// Throws from the end event, or the post-end event, of the command it is given, when that is the
/// first such event it hears; it is disarmed after it.
class ThrowsAtAnEndEvent final : public Kv::CommandEventSite {
public:
    enum class Event { End, PostEnd };

    ThrowsAtAnEndEvent(const Kv::CommandBase* command, Event event)
        : m_command(command)
        , m_event(event)
    {
        Kv::CommandEventSource::get().subscribe(this, true);
    }
    ~ThrowsAtAnEndEvent() override { Kv::CommandEventSource::get().unsubscribe(this); }
    void commandEnd(Kv::CommandEndEvent* event) override { heard(Event::End, event->command()); }
    void commandPostEnd(Kv::CommandPostEndEvent* event) override { heard(Event::PostEnd, event->command()); }

private:
    void heard(Event event, const Kv::CommandBase* command)
    {
        if (event == m_event && command == std::exchange(m_command, nullptr) && command)
            throw std::runtime_error("a listener failed");
    }

    const Kv::CommandBase* m_command;
    const Event m_event;
};

} // namespace

// The end of a begun command throws from its end hook, its post-end hook or a listener of its end
// event, as it is destroyed or cancelled: the end runs out all the same, told once, and gives back
// what the begin took; the manager tells that it finished and is left without it; the throw goes
// on to the caller.
TEST_F(InteractiveCommandTest, ABegunEndThatThrowsAfterItsLevelsClosedRunsOutAllTheSame)
{
    ThrowingHookExtrude* const* made = defineInteractive<ThrowingHookExtrude>(L"ThrowingHook");
    for (const EndThrowsIn where : {EndThrowsIn::OnEnd, EndThrowsIn::OnPostEnd, EndThrowsIn::AListenerOfTheEndEvent})
        for (const bool byTheCancelCommand : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(where)) + (byTheCancelCommand ? " cancelled" : " destroyed"));
            journal().clear();
            const TakenByTheBegin before = beforeTheBegin();
            ASSERT_TRUE(run(L"ThrowingHook").isOk());
            ThrowingHookExtrude* command = *made;
            command->distance->value(1.0);
            ASSERT_EQ(entities(), before.entities + 1);
            std::optional<ThrowsAtAnEndEvent> listener;
            if (where == EndThrowsIn::AListenerOfTheEndEvent)
                listener.emplace(command, ThrowsAtAnEndEvent::Event::End);
            else
                command->throwsIn = where;
            int tag = 0;
            int finished = 0;
            manager->commandFinishedNotification()->subscribe(
                &tag, [&](Kv::CommandBase* c, bool) { finished += c == command; });

            const bool threw = endThrows(command, byTheCancelCommand);

            manager->commandFinishedNotification()->unsubscribe(&tag);
            listener.reset();
            EXPECT_TRUE(threw);
            EXPECT_EQ(finished, 1);
            EXPECT_EQ(manager->activeCommand(), nullptr);
            EXPECT_TRUE(manager->commandStack().empty());
            EXPECT_THAT(journalOf("ThrowingHook."), testing::Contains(testing::StartsWith("end event")).Times(1));
            expectGivenBack(before);
            runTasks();
            EXPECT_TRUE(run(L"ThrowingHook").isOk()) << "the next run begins";
            EXPECT_TRUE(run(L"CancelCommand").isOk());
            runTasks();
        }
}

// A client closes the whole dialog of a command, destroying the set it owns, once while the command
// is suspended under a nested one and once while it runs. The command goes on without its inputs:
// it resumes, ends and goes without reading the freed set.
TEST_F(InteractiveCommandTest, ACommandWhoseSetAClientDestroysGoesOnWithoutItsInputs)
{
    Extrude* const* made = defineInteractive(L"ExtrudeCommand");
    defineInteractive<Extrude>(L"GraphicsDiagnosticsCommand");
    for (const bool suspended : {true, false}) {
        SCOPED_TRACE(suspended ? "suspended" : "running");
        ASSERT_TRUE(run(L"ExtrudeCommand").isOk());
        Extrude* extrude = *made;
        if (suspended)
            run(L"GraphicsDiagnosticsCommand");
        ASSERT_EQ(extrude->isSuspended(), suspended);
        extrude->commandInputSet()->destroy();
        extrude->distance = nullptr;
        if (suspended) {
            run(L"CancelCommand");
            runTasks();
            ASSERT_EQ(manager->activeCommand(), extrude);
        }
        run(L"CancelCommand");
        runTasks();
        EXPECT_EQ(manager->activeCommand(), nullptr);
    }
}

namespace {

/// An extrusion that says when it is destroyed.
class WatchedExtrude final : public Extrude {
public:
    using Extrude::Extrude;
    std::function<void()> onDestroyed;

protected:
    void onDestroy(ETerminationReason reason) override
    {
        if (onDestroyed)
            onDestroyed();
        Extrude::onDestroy(reason);
    }
};

} // namespace

// A listener of the manager's finished notice, or of the post-end event, throws as the manager ends
// the command on top, cancelled or preempted by another command: the command leaves the stack and is
// destroyed once all the same, its work kept or taken back by its end, and the throw goes on to the
// caller.
TEST_F(InteractiveCommandTest, AListenerThatThrowsAsTheManagerFinishesAnEndLeavesTheCommandDestroyed)
{
    WatchedExtrude* const* made = defineInteractive<WatchedExtrude>(L"Watched");
    defineInteractive(L"ExtrudeCommand");
    enum class Throws { FinishedNotice, PostEndEvent };
    struct Road {
        const char* name;
        Throws throws;
        const wchar_t* ends;
        bool keepsItsWork;
    };
    const Road roads[] = {
        {"finished notice, cancelled", Throws::FinishedNotice, L"CancelCommand", false},
        {"finished notice, preempted", Throws::FinishedNotice, L"ExtrudeCommand", true},
        {"post-end event, preempted", Throws::PostEndEvent, L"ExtrudeCommand", true},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const std::size_t before = entities();
        ASSERT_TRUE(run(L"Watched").isOk());
        WatchedExtrude* command = *made;
        int destroys = 0;
        command->onDestroyed = [&destroys] { ++destroys; };
        command->distance->value(1.0);
        ASSERT_EQ(entities(), before + 1);
        std::optional<ThrowsAtAnEndEvent> postEnd;
        if (road.throws == Throws::PostEndEvent)
            postEnd.emplace(command, ThrowsAtAnEndEvent::Event::PostEnd);
        int tag = 0;
        bool armed = road.throws == Throws::FinishedNotice;
        manager->commandFinishedNotification()->subscribe(&tag, [&](Kv::CommandBase* c, bool) {
            if (c == command && std::exchange(armed, false))
                throw std::runtime_error("a listener failed");
        });

        EXPECT_THROW(run(road.ends), std::runtime_error);

        manager->commandFinishedNotification()->unsubscribe(&tag);
        postEnd.reset();
        EXPECT_EQ(destroys, 1) << "the command is left ended and alive";
        EXPECT_TRUE(std::find(manager->commandStack().begin(), manager->commandStack().end(), command)
                    == manager->commandStack().end());
        EXPECT_FALSE(manager->isCommandBeingDestroyed(command));
        EXPECT_EQ(entities(), before + (road.keepsItsWork ? 1 : 0));
        runTasks();
        while (Kv::CommandBase* top = manager->activeCommand()) {
            top->destroy(Reason::eCancelled);
            runTasks();
        }
        EXPECT_TRUE(run(L"Watched").isOk()) << "the next run begins";
        EXPECT_TRUE(run(L"CancelCommand").isOk());
        runTasks();
    }
}

// Several steps of one end throw: the hook's, a listener's of the end event, a listener's of the
// finished notice or of the post-end event. The first throw goes on to the caller, the others are
// dropped; the command is told its end once and finished once, and leaves the stack destroyed.
TEST_F(InteractiveCommandTest, AnEndWhoseStepsThrowOneAfterAnotherPassesOnTheFirst)
{
    ThrowingHookExtrude* const* made = defineInteractive<ThrowingHookExtrude>(L"ThrowingHook");
    for (const EndThrowsIn hook : {EndThrowsIn::OnEnd, EndThrowsIn::OnPostEnd}) {
        SCOPED_TRACE(hook == EndThrowsIn::OnEnd ? "end hook" : "post-end hook");
        journal().clear();
        const std::size_t before = entities();
        ASSERT_TRUE(run(L"ThrowingHook").isOk());
        ThrowingHookExtrude* command = *made;
        command->distance->value(1.0);
        command->throwsIn = hook;
        const ThrowsAtAnEndEvent endListener(command, ThrowsAtAnEndEvent::Event::End);
        const ThrowsAtAnEndEvent postEndListener(command, ThrowsAtAnEndEvent::Event::PostEnd);
        int tag = 0;
        int finished = 0;
        manager->commandFinishedNotification()->subscribe(&tag, [&](Kv::CommandBase* c, bool) {
            if (c == command && ++finished == 1)
                throw std::runtime_error("a listener of the finished notice failed");
        });

        std::string what;
        try {
            run(L"CancelCommand");
        } catch (const std::runtime_error& thrown) {
            what = thrown.what();
        }

        manager->commandFinishedNotification()->unsubscribe(&tag);
        EXPECT_EQ(what, hook == EndThrowsIn::OnEnd ? "the end hook failed" : "the post-end hook failed");
        EXPECT_EQ(finished, 1);
        EXPECT_THAT(journalOf("ThrowingHook."), testing::Contains(testing::StartsWith("end event")).Times(1));
        EXPECT_TRUE(manager->commandStack().empty());
        EXPECT_EQ(entities(), before);
        runTasks();
        EXPECT_TRUE(run(L"ThrowingHook").isOk()) << "the next run begins";
        EXPECT_TRUE(run(L"CancelCommand").isOk());
        runTasks();
    }
}

namespace {

/// An extrusion whose end hook, once armed, does some work and then throws.
class WorksThenThrowsExtrude final : public Extrude {
public:
    using Extrude::Extrude;
    std::function<void(WorksThenThrowsExtrude&)> beforeThrowing;

protected:
    void onEnd(ETerminationReason reason) override
    {
        Extrude::onEnd(reason);
        if (const auto work = std::exchange(beforeThrowing, nullptr)) {
            work(*this);
            throw std::runtime_error("the end hook failed");
        }
    }
};

} // namespace

// The end hook destroys its own command, or closes its document with the manager, and then throws,
// as the command is cancelled: the throw goes on to the caller over a manager left without the
// command, or over the closed document, and nothing is used after it went.
TEST_F(InteractiveCommandTest, AnEndHookThatThrowsAfterEndingItsCommandOrItsManagerLeavesNothingBehind)
{
    WorksThenThrowsExtrude* const* made = defineInteractive<WorksThenThrowsExtrude>(L"WorksThenThrows");
    for (const bool closesTheDocument : {false, true}) {
        SCOPED_TRACE(closesTheDocument ? "closes the document" : "destroys the command");
        const std::size_t before = entities();
        ASSERT_TRUE(run(L"WorksThenThrows").isOk());
        WorksThenThrowsExtrude* command = *made;
        command->distance->value(1.0);
        int tag = 0;
        int finished = 0;
        manager->commandFinishedNotification()->subscribe(&tag,
                                                          [&](Kv::CommandBase* c, bool) { finished += c == command; });
        command->beforeThrowing = [this, closesTheDocument](WorksThenThrowsExtrude& self) {
            if (closesTheDocument)
                EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
            else
                self.destroy(Reason::eCancelled);
        };

        EXPECT_THROW(run(L"CancelCommand"), std::runtime_error);

        if (closesTheDocument) {
            EXPECT_FALSE(Kr::DocumentMgr::get().isValid(document));
            runTasks();
            openTheDesign();
            continue;
        }
        manager->commandFinishedNotification()->unsubscribe(&tag);
        EXPECT_EQ(finished, 1);
        EXPECT_TRUE(manager->commandStack().empty());
        EXPECT_FALSE(manager->isCommandBeingDestroyed(command));
        EXPECT_EQ(entities(), before);
        runTasks();
    }
    EXPECT_TRUE(run(L"WorksThenThrows").isOk()) << "the next run begins";
    EXPECT_TRUE(run(L"CancelCommand").isOk());
    runTasks();
}

// A client closes the dialog of a running command. The command still names the set, whose memory it
// keeps: the set answers that it went and holds nothing. Validated, previewed, described, given its
// own set again and committed, the command reads nothing freed.
TEST_F(InteractiveCommandTest, ACommandWhoseSetAClientDestroyedValidatesPreviewsAndCommitsWithoutIt)
{
    Extrude* const* made = defineInteractive(L"ExtrudeCommand");
    ASSERT_TRUE(run(L"ExtrudeCommand").isOk());
    Extrude* extrude = *made;
    Kv::CommandInputSet* set = extrude->commandInputSet();
    set->destroy();
    extrude->distance = nullptr;
    ASSERT_EQ(extrude->commandInputSet(), set);
    EXPECT_TRUE(set->destroyed());
    EXPECT_EQ(set->getInputCount(), 0);

    extrude->updateCommitState();
    extrude->manualPreview();
    EXPECT_EQ(extrude->toDetailedString(true).find(L"(1)"), std::wstring::npos) << "no input is described";
    extrude->commandInputSet(set);
    EXPECT_EQ(extrude->commandInputSet(), set);
    run(L"CommitCommand");
    runTasks();
    EXPECT_EQ(manager->activeCommand(), nullptr);
}

// A client closes the dialog from a listener of an input's change: the command, told of the change
// after it, handles the event of an input and a set that went and commits without them.
TEST_F(InteractiveCommandTest, ACommandWhoseSetGoesFromAnInputsChangeHandlesTheChangeWithoutIt)
{
    Extrude* const* made = defineInteractive(L"ExtrudeCommand");
    ASSERT_TRUE(run(L"ExtrudeCommand").isOk());
    Extrude* extrude = *made;
    struct ClosesTheDialog final : Kv::CommandInputEventSite {
        explicit ClosesTheDialog(Kv::CommandInputBase* input)
        {
            Kv::CommandInputEventSource::get().subscribe(this, input);
        }
        ~ClosesTheDialog() override { Kv::CommandInputEventSource::get().unsubscribeAll(this); }
        void onCommandInputEvent(Kv::CommandInputEvent* event) override
        {
            Kv::CommandInputSet* set = event->commandInput()->commandInputSet();
            if (set && !set->destroyed() && Kv::isValueChange(event, Kv::ValueChangeContext::Changed))
                set->destroy();
        }
    } closes(extrude->distance);
    Distance* distance = std::exchange(extrude->distance, nullptr);
    distance->value(4.0);
    ASSERT_TRUE(extrude->commandInputSet()->destroyed());
    run(L"CommitCommand");
    runTasks();
    EXPECT_EQ(manager->activeCommand(), nullptr);
}

namespace {

/// An interactive command made on the base alone, as a client's command may be.
class BareInteractive final : public Kv::InteractiveCommandBase {
public:
    BareInteractive(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::InteractiveCommandBase(definition, context)
    {
    }
};

} // namespace

// A companion of an interactive command's level (the base's, or the interactive command's) that reads
// the command as it goes with it, as the command is cancelled, finds it whole, still of the kind it
// was made of, and one that then destroys it again frees it once.
KV_TEST_F_IN_AN_INSTANCE(InteractiveCommandTest,
                         ACompanionThatReadsAndDestroysItsInteractiveCommandAsItGoesFindsItWholeAndFreesItOnce)
{
    const auto readsAndDestroys = [this]<class Level, class Command>(const wchar_t* id) {
        SCOPED_TRACE(Level::interfaceId()->name());
        using GoingWithItsCommand = KvTest::GoingWithItsNotifier<Level>;
        GoingWithItsCommand::addForThisTest();
        Command* const* made = defineInteractive<Command>(id);
        ASSERT_TRUE(run(id).isOk());
        ASSERT_NE(*made, nullptr);
        // Named as its companion names it: the command's own part has gone by then.
        Level* going = *made;
        const Kr::UniqueString* answered = nullptr;
        bool told = false;
        bool destroyed = false;
        GoingWithItsCommand::asItGoes = [going, &answered, &told, &destroyed] {
            answered = going->getInterfaceId();
            told = going->destructionAnnounced();
            going->destroy(Kv::CommandBase::eCancelled);
            destroyed = true;
        };
        ASSERT_TRUE(run(L"CancelCommand").isOk());
        runTasks();
        EXPECT_TRUE(destroyed) << "the road was reached";
        EXPECT_EQ(answered, Level::interfaceId());
        EXPECT_TRUE(told);
    };
    // The base's first: an interactive command's companion keeps those of the base from being made.
    readsAndDestroys.template operator()<Kv::InteractiveCommandBase, BareInteractive>(L"Bare");
    readsAndDestroys.template operator()<Kv::InteractiveCommand, Extrude>(L"Extrude");
}
