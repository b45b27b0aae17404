// The angle inputs inside a running interactive command, where they make their own handles and
// where the angle event line replays.

#include "CommandFramework/InteractiveFixture.h"
#include "Inputs/InputTestSupport.h"
#include "ManipulatorFixture.h"

#include "Foundation/Text/TextCommandMgr.h"
#include "Inputs/Values/AngleValueCommandInput.h"
#include "Inputs/Values/CircularValueCommandInputs.h"
#include "Inputs/Values/CoupledAngleValueCommandInput.h"
#include "Manipulators/Angle/CircularAngleManipulator.h"
#include "Manipulators/Angle/CoupledAngleManipulator.h"

#include <numbers>

using namespace InteractiveFixture;

namespace {

/// An extrusion with a tilt, a coupled roll made without a record, and a circular count.
class Angled : public Extrude {
public:
    // The three angle inputs go into the command's own input set under ids 4, 5 and 6. The roll
    // gets null for both of its last arguments, which is what makes it a coupled input without a
    // record.
    Angled(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Extrude(definition, context)
    {
        tilt = Kv::AngleValueCommandInput::make(commandInputSet(), 4, KvTest::makeInfo(L"Tilt"));
        roll =
            Kv::CoupledAngleValueCommandInput::make(commandInputSet(), 5, KvTest::makeInfo(L"Roll"), nullptr, nullptr);
        count = Kv::CircularCountCommandInput::make(commandInputSet(), 6, KvTest::makeInfo(L"Count"));
    }

    using Kv::CommandBase::beginStep;
    using Kv::InteractiveCommandBase::onPostStepEndNotification;

    // Plain pointers to inputs made in the command's set; nothing here frees them. They dangle
    // once an input is destroyed or the command goes, so they must not be read after either.
    Kv::AngleValueCommandInput* tilt = nullptr;
    Kv::CoupledAngleValueCommandInput* roll = nullptr;
    Kv::CircularCountCommandInput* count = nullptr;
};

/// The angle events of every input, with the input that fired each.
class AngleEvents : public Kv::CommandInputEventSite {
public:
    // Listens for as long as the object lives. The destructor has to take it off again, since the
    // source outlives this local object and would go on calling it.
    AngleEvents() { Kv::CommandInputEventSource::get().subscribe(this); }
    ~AngleEvents() override { Kv::CommandInputEventSource::get().unsubscribe(this); }

    std::vector<std::pair<const Kv::CommandInputBase*, int>> seen;
    void onCommandInputEvent(Kv::CommandInputEvent* event) override
    {
        // Events of other kinds give null here and are passed over, so the length of the list
        // counts angle events alone.
        if (const auto* angle = Kr::queryInterface<Kv::AngleCommandInputEvent>(event))
            seen.emplace_back(angle->commandInput(), angle->state());
    }
};

class AngleInputsInCommandTest : public InteractiveTest {
protected:
    // Running the command fills the slot that `made` points at, so the slot is read only after the
    // run. ASSERT macros need a function returning void, so a failed run is merely recorded here
    // and each test checks the pointer for null itself.
    Angled* start()
    {
        Angled* const* made = defineInteractive<Angled>(L"AngledCommand");
        EXPECT_TRUE(run(L"AngledCommand").isOk());
        return *made;
    }
};

} // namespace

TEST_F(AngleInputsInCommandTest, ACoupledInputMadeWithoutARecordTypesAndDragsAsAPlainAngleInput)
{
    Angled* command = start();
    ASSERT_NE(command, nullptr);
    const auto& handles = command->roll->getManipulators();
    ASSERT_EQ(handles.size(), 1u);
    auto* handle = dynamic_cast<Kv::AngleManipulator*>(handles.front());
    ASSERT_NE(handle, nullptr);
    // The first cast accepts an angle handle of whatever kind; this one rules out the coupled
    // kind, so the roll must have made a plain handle.
    EXPECT_EQ(dynamic_cast<Kv::CoupledAngleManipulator*>(handle), nullptr);
    // Signs the roll up for the handle's events before the drag below, which must end with 1.5 in
    // the roll.
    Kv::ManipulatorEventSource::get().subscribe(command->roll, handle);

    command->roll->value(0.5);
    EXPECT_DOUBLE_EQ(handle->angle().value(), 0.5) << "the bound handle follows; no frame is turned";

    handle->beginChanges();
    handle->setRotationInRadian(1.5);
    handle->endChanges();
    EXPECT_DOUBLE_EQ(command->roll->value(), 1.5);
    EXPECT_TRUE(run(L"CancelCommand").isOk());
}

TEST_F(AngleInputsInCommandTest, ARestoredCountStepTakesTheHandlesCountNotItsAngle)
{
    Angled* command = start();
    ASSERT_NE(command, nullptr);
    auto* handle = dynamic_cast<Kv::CircularCountManipulator*>(command->count->getManipulators().front());
    ASSERT_NE(handle, nullptr);
    command->count->cacheInputAtStepEnd(true);
    const auto caches = command->count->cacheStep(Kr::ITransactionStepCacher::eStepEnd);
    ASSERT_EQ(caches.size(), 1u);

    // The graphics side puts the handle back at five occurrences.
    handle->m_restoreCacheNotification->subscribe(
        this, [handle](Kv::AngleValueCommandStepCache*) { handle->setRotationInRadian(2 * std::numbers::pi / 5); });
    // Restoring tells the handle's listeners, and the one above turns the handle to 2π/5, about
    // 1.257 radians. The input must then take the handle's count, 2π / (2π/5) = 5; taking the
    // angle would leave about 1.257 in it.
    command->count->restoreCache(caches.front());
    handle->m_restoreCacheNotification->unsubscribe(this);
    EXPECT_EQ(handle->countParam().value(), 5);
    EXPECT_DOUBLE_EQ(command->count->value(), 5.0);
    EXPECT_TRUE(run(L"CancelCommand").isOk());
}

TEST_F(AngleInputsInCommandTest, AReplayedAngleEventFindsItsInputInAnyCaseAndRefusesOtherKinds)
{
    Angled* command = start();
    ASSERT_NE(command, nullptr);
    AngleEvents events;
    auto& commands = Kr::TextCommandMgr::get();

    // The label is typed in lower case although the input is named Tilt, and the trailing 1 must
    // come back as the state eEnd.
    const Kr::TextCommandResult found = commands.executeCommand(L"Commands.AngleManipulatorEvent tilt 1");
    EXPECT_EQ(found.code(), 0) << Kr::toUtf8(found.message());
    ASSERT_EQ(events.seen.size(), 1u);
    EXPECT_EQ(events.seen.front().first, command->tilt);
    EXPECT_EQ(events.seen.front().second, Kv::AngleCommandInputEvent::eEnd);

    const Kr::TextCommandResult count = commands.executeCommand(L"Commands.AngleManipulatorEvent Count 0");
    EXPECT_EQ(count.code(), 0) << "a count input is an angle input";
    ASSERT_EQ(events.seen.size(), 2u);
    EXPECT_EQ(events.seen.back().first, command->count);

    const Kr::TextCommandResult other = commands.executeCommand(L"Commands.AngleManipulatorEvent Distance 0");
    EXPECT_NE(other.code(), 0);
    // Searching from position 0, rfind can match only at the very start, so a result of 0 means
    // that the message begins with this text. What follows the prefix is left open.
    EXPECT_EQ(other.message().rfind(L"Target label 'Distance' is expected to be 'Kv::AngleValueCommandInput' but it "
                                    L"is '",
                                    0),
              0u)
        << Kr::toUtf8(other.message());

    const Kr::TextCommandResult missing = commands.executeCommand(L"Commands.AngleManipulatorEvent Nowhere 0");
    EXPECT_NE(missing.code(), 0);
    EXPECT_EQ(missing.message().rfind(L"Target label 'Nowhere' does not match any command input: (", 0), 0u)
        << Kr::toUtf8(missing.message());
    EXPECT_EQ(events.seen.size(), 2u) << "a failure fires nothing";
    EXPECT_TRUE(run(L"CancelCommand").isOk());
}

TEST_F(AngleInputsInCommandTest, TheCachesOfAStepEndSkipAnAngleThatAListenerDestroyedAndStopWithTheCommand)
{
    // A listener of the tilt's handle, told as the tilt caches the step's end, destroys the count
    // that caches after it, or ends the command.
    for (const bool ends : {false, true}) {
        SCOPED_TRACE(ends ? "ends the command" : "destroys the count");
        Angled* command = start();
        ASSERT_NE(command, nullptr);
        // Opens a step so that the command has a transaction for the caches to join.
        command->beginStep(false, false);
        Kr::Transaction* step = command->transaction();
        ASSERT_NE(step, nullptr);
        auto* tilt = dynamic_cast<Kv::AngleManipulator*>(command->tilt->getManipulators().front());
        ASSERT_NE(tilt, nullptr);
        ASSERT_FALSE(command->count->getManipulators().empty());
        command->tilt->cacheInputAtStepEnd(true);
        // Both inputs are marked, and the tilt must cache first: its listener then acts while the
        // count's turn is still to come.
        command->count->cacheInputAtStepEnd(true);
        Kv::CircularCountCommandInput* count = command->count;
        // The count is gone by the time of the checks, so its goodbye is read from this log and
        // not from the input.
        KvTest::EventLog goodbyes(count);
        int told = 0;
        tilt->m_stepCacheNotification->subscribe(this, [&, count](std::shared_ptr<Kv::AngleValueCommandStepCache>&) {
            // A second telling is counted but does nothing, so a repeat shows as a wrong `told`
            // and does not destroy the count twice.
            if (++told > 1)
                return;
            if (ends)
                EXPECT_TRUE(run(L"CancelCommand").isOk());
            else
                count->destroy();
        });

        // Plays the end of the step by hand; the using declaration in Angled makes the call
        // reachable from here.
        command->onPostStepEndNotification(Kr::ITransactionStepCacher::eStepEnd);

        EXPECT_EQ(told, 1);
        // Holds on both passes: the count goes either by its own destroy or with the cancelled
        // command, and says goodbye once.
        EXPECT_EQ(std::count(goodbyes.events.begin(), goodbyes.events.end(), "preDelete"), 1);
        if (ends) {
            // Queued tasks run before the active command is asked for. `command` may be freed by
            // then, so only its address is compared, and the listener is not taken off because the
            // tilt's handle may have gone too.
            runTasks();
            EXPECT_NE(manager->activeCommand(), command) << "the command ended";
            continue;
        }
        EXPECT_EQ(step->stepCaches().size(), 1u) << "the tilt's cache alone";
        tilt->m_stepCacheNotification->unsubscribe(this);
        EXPECT_TRUE(run(L"CancelCommand").isOk());
        runTasks();
    }
}

TEST_F(AngleInputsInCommandTest, TheCachesOfAStepEndJoinNoStepWhenAListenerOfTheCachingAbortsIt)
{
    // A listener of the tilt's handle, told as the tilt caches the step's end, aborts the step and
    // so opens a fresh one. The tilt's cache and the count's after it were of the step that went.
    Angled* command = start();
    ASSERT_NE(command, nullptr);
    command->beginStep(false, false);
    ASSERT_NE(command->transaction(), nullptr);
    auto* tilt = dynamic_cast<Kv::AngleManipulator*>(command->tilt->getManipulators().front());
    ASSERT_NE(tilt, nullptr);
    command->tilt->cacheInputAtStepEnd(true);
    command->count->cacheInputAtStepEnd(true);
    int told = 0;
    tilt->m_stepCacheNotification->subscribe(this, [&](std::shared_ptr<Kv::AngleValueCommandStepCache>&) {
        // Only the first telling aborts. Were the inputs cached again for the fresh step, `told`
        // would pass 1 and fail the check below.
        if (++told == 1)
            command->abortStep();
    });

    command->onPostStepEndNotification(Kr::ITransactionStepCacher::eStepEnd);

    tilt->m_stepCacheNotification->unsubscribe(this);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(manager->activeCommand(), command) << "the command goes on";
    ASSERT_NE(command->transaction(), nullptr) << "in a fresh step";
    // The transaction is fetched anew because the abort replaced it. An empty list shows that
    // neither the cache being made during the abort nor the later one was carried over.
    EXPECT_TRUE(command->transaction()->stepCaches().empty());
    EXPECT_TRUE(run(L"CancelCommand").isOk());
    runTasks();
}
