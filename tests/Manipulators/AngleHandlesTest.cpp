/*
 * Drives angle inputs and their handles from either side and checks that the other side follows:
 * plain, circular-count and coupled angles. An input lives in the set of a SetHolder; a handle
 * reaches it through commandInput() or is made from a placement record, and the input hears the
 * handle through ManipulatorEventSource. Angle events come back through CommandInputEventSource,
 * so a recorder has to be subscribed before the change it is to see. The later tests cover step
 * caches and listeners that destroy an input or a handle in the middle of a call, after which the
 * raw pointers held by the test must not be followed.
 */
#include "ManipulatorFixture.h"

#include "CommandFramework/Events/CommandInputSetEvents.h"
#include "Foundation/Data/JSON.h"
#include "Inputs/InputTestSupport.h"
#include "Inputs/JSON/JSONToInputFactory.h"
#include "Inputs/Values/AngleValueCommandInput.h"
#include "Inputs/Values/CircularValueCommandInputs.h"
#include "Inputs/Values/CoupledAngleValueCommandInput.h"
#include "Manipulators/Angle/AngleManipulator.h"
#include "Manipulators/Angle/CircularAngleManipulator.h"
#include "Manipulators/Angle/CoupledAngleManipulator.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <utility>

using namespace KvTest;

namespace {

/// Counts the angle events of one input.
class AngleEventRecorder : public Kv::CommandInputEventSite {
public:
    // Kept in order of arrival, so a comparison with {eBegin, eEnd} checks the order as well as
    // the number of events.
    std::vector<int> states;
    void onCommandInputEvent(Kv::CommandInputEvent* event) override
    {
        // Another kind of event gives null here and leaves no entry, so value changes do not
        // disturb the expected lists.
        if (const auto* angle = Kr::queryInterface<Kv::AngleCommandInputEvent>(event))
            states.push_back(angle->state());
    }
};

/// Three coupled inputs of one set, for the X, Y and Z axes, each owning the coupled handle made
/// from its record; their angle events are recorded together.
struct CoupledTriple {
    // The members below are initialised before this body runs, so frame and events can already be
    // handed out here. The ids 0, 1 and 2 follow the order of axes, which makes inputs[1] the Y
    // input.
    explicit CoupledTriple(Kv::CommandInputSet* set, const OvGeMatrix3d& initialFrame = OvGeMatrix3d::kIdentity)
    {
        const OvGeVector3d axes[] = {OvGeVector3d::kXAxis, OvGeVector3d::kYAxis, OvGeVector3d::kZAxis};
        for (int axis = 0; axis < 3; ++axis) {
            Kv::AngleManipulatorPlacementData record;
            record.parentManipulator = frame.get();
            record.isPlacementDataFetched = true;
            record.m_initialPlaneNormal = axes[axis];
            record.setInitialPivotMatrix(initialFrame);
            inputs[axis] = Kv::CoupledAngleValueCommandInput::make(set, static_cast<std::uint8_t>(axis),
                                                                   makeInfo(L"Axis"), nullptr, &record);
            Kv::CommandInputEventSource::get().subscribe(&events, inputs[axis]);
        }
        // The X input alone is subscribed to a handle. A test's drag therefore has to go through
        // handle(), and changes of Y and Z are reached from there.
        Kv::ManipulatorEventSource::get().subscribe(inputs[0], handle());
    }
    // The recorder is a member and still exists while this body runs, so the source lets go of it
    // before it is destroyed. No input pointer is followed here, which lets a test destroy an
    // input earlier.
    ~CoupledTriple() { Kv::CommandInputEventSource::get().unsubscribe(&events); }

    /// The X input's handle.
    Kv::CoupledAngleManipulator* handle() const
    {
        // front() needs the X input to exist and to have a handle. A handle of another type gives
        // null, hence the ASSERT_NE in the tests that use it.
        return dynamic_cast<Kv::CoupledAngleManipulator*>(inputs[0]->getExistingManipulators().front());
    }

    ManipulatorPtr<TestLinearManipulator> frame{TestLinearManipulator::make()};
    Kv::CoupledAngleValueCommandInput* inputs[3] = {};
    AngleEventRecorder events;
};

class AngleHandlesTest : public ::testing::Test {
protected:
    // Ties the two in both directions: commandInput() tells the handle its input, and the
    // subscription lets the input hear the handle. The recorder comes last, so that nothing told
    // during the set-up is counted.
    void SetUp() override
    {
        holder.set->begin();
        handle->commandInput(input);
        // The input hears its handle as it does once enabled.
        Kv::ManipulatorEventSource::get().subscribe(input, handle.get());
        Kv::CommandInputEventSource::get().subscribe(&recorder, input);
    }
    // Runs while the input, the handle and the recorder still exist; the fixture's members are
    // destroyed after it.
    void TearDown() override
    {
        Kv::CommandInputEventSource::get().unsubscribe(&recorder);
        Kv::ManipulatorEventSource::get().unsubscribe(input);
    }

    // Declared first because the initialiser of input needs its set. Destruction runs in reverse,
    // so the handle goes before the set.
    SetHolder holder;
    Kv::AngleValueCommandInput* input = Kv::AngleValueCommandInput::make(holder.set, 0, makeInfo(L"Angle"));
    // The cast gives the null argument a type: the handle is made without a command.
    ManipulatorPtr<Kv::AngleManipulator> handle{
        Kv::AngleManipulator::make(static_cast<Kv::InteractiveCommandBase*>(nullptr))};
    AngleEventRecorder recorder;
};

} // namespace

TEST_F(AngleHandlesTest, ADragGivesOneBeginAndOneEndAndTheValueFollowsWithoutEcho)
{
    handle->beginChanges();
    handle->setRotationInRadian(1.0);
    handle->setRotationInRadian(1.5);
    handle->setRotationInRadian(9.0); // beyond 2π: clamped to the input's maximum
    handle->endChanges();

    // Three rotations were made between beginChanges() and endChanges(), yet two entries are
    // expected: the moves in between tell no angle event.
    EXPECT_EQ(recorder.states,
              (std::vector<int>{Kv::AngleCommandInputEvent::eBegin, Kv::AngleCommandInputEvent::eEnd}));
    // 9.0 exceeds the full turn of about 6.283, and the handle must show the clamped number too,
    // or it would stand apart from its input.
    EXPECT_DOUBLE_EQ(handle->angle().value(), Kv::fullTurnRadians);
    EXPECT_DOUBLE_EQ(input->value(), Kv::fullTurnRadians);
}

TEST_F(AngleHandlesTest, ATypedValueMovesTheHandleAndTellsOnePairOfAngleEvents)
{
    // No beginChanges() surrounds this, so the pair of events has to come from the typed change
    // itself.
    input->value(0.5);
    EXPECT_DOUBLE_EQ(handle->angle().value(), 0.5);
    EXPECT_EQ(recorder.states,
              (std::vector<int>{Kv::AngleCommandInputEvent::eBegin, Kv::AngleCommandInputEvent::eEnd}));
    EXPECT_FALSE(handle->produceNegativeValue());
}

TEST_F(AngleHandlesTest, SetAngleTakesTheExpressionOnlyWhenTheNumberNeedsNoClamp)
{
    // 1.0 lies within the range, so number and text are taken together.
    handle->setAngle(Kr::Parameters::ParameterValue<double>(1.0, L"1 rad", L""), false);
    EXPECT_EQ(handle->angle().expression(), L"1 rad");
    // The comparison is made on the number: 1.0 equals 1.0, so the new text is ignored.
    handle->setAngle(Kr::Parameters::ParameterValue<double>(1.0, L"other", L""), false);
    EXPECT_EQ(handle->angle().expression(), L"1 rad") << "an unchanged number changes nothing";
    // -1.0 is clamped to 0.0. Neither "-1 rad" nor the earlier "1 rad" describes 0.0, so the
    // expression ends up empty.
    handle->setAngle(Kr::Parameters::ParameterValue<double>(-1.0, L"-1 rad", L""), false);
    EXPECT_DOUBLE_EQ(handle->angle().value(), 0.0);
    EXPECT_TRUE(handle->angle().expression().empty()) << "a clamped number drops the earlier expression";
}

TEST(AngleHandleLifetimeTest, AHandleOutlivesItsInputAndTheReverseIsClean)
{
    SetHolder holder;
    ManipulatorPtr<Kv::AngleManipulator> handle{
        Kv::AngleManipulator::make(static_cast<Kv::InteractiveCommandBase*>(nullptr))};
    {
        // This set ends with the inner block and takes its input along while the handle still
        // refers to it.
        SetHolder other;
        auto* input = Kv::AngleValueCommandInput::make(other.set, 0, makeInfo(L"Gone"));
        handle->commandInput(input);
    }
    EXPECT_EQ(handle->commandInput(), nullptr);
    // Turning a handle without an input has to be harmless; there is no value to check, the call
    // just has to return.
    handle->setRotationInRadian(1.0);

    auto* input = Kv::AngleValueCommandInput::make(holder.set, 1, makeInfo(L"Stays"));
    handle->commandInput(input);
    // Now the handle goes first. The value typed next must land in the input without reaching for
    // the handle.
    handle.reset();
    input->value(0.25);
    EXPECT_DOUBLE_EQ(input->value(), 0.25);
}

TEST(CircularCountHandleTest, TheCountFollowsTheAngleWithinTheDragCapEvenForATinyAngle)
{
    struct Case {
        double angle;
        bool dragging;
        int expected;
    };
    const double pi = std::numbers::pi;
    // The count is a full turn divided by the size of the angle: 2π/7 gives 7, and -2π/5 gives 5
    // because the sign is dropped. In a drag it stops at 24, so 2π/40 gives 24 and not 40. For
    // 1e-300 the quotient is about 6e300, far beyond an int, so the cap has to act before the
    // conversion.
    for (const Case c : {Case{2 * pi / 7, false, 7}, Case{-2 * pi / 5, false, 5}, Case{1e-300, true, 24},
                         Case{2 * pi / 40, true, 24}}) {
        ManipulatorPtr<Kv::CircularCountManipulator> handle{
            Kv::CircularCountManipulator::make(static_cast<Kv::InteractiveCommandBase*>(nullptr))};
        // Starts at a count of 4, which no case expects, so a handle that ignored the tested angle
        // would fail.
        handle->setRotationInRadian(2 * pi / 4);
        ASSERT_EQ(handle->countParam().value(), 4);
        handle->onManipulatorDragBegin();
        // Set after the drag has begun, so that the flag of the case is the last one written
        // before the angle changes.
        handle->isDragging(c.dragging);
        handle->setRotationInRadian(c.angle);
        EXPECT_EQ(handle->countParam().value(), c.expected) << c.angle;
    }
}

TEST(CircularCountInputTest, JSONDescriptionsGiveTheCountAndItsValidity)
{
    SetHolder holder;
    struct Case {
        const char* json;
        double value;
        bool valid;
    };
    std::uint32_t id = 0;
    // A missing value falls back to a valid 1, whereas a value of the wrong type gives 0 and an
    // invalid input.
    for (const Case c :
         {Case{R"({"type": "circularCount"})", 1.0, true}, Case{R"({"type": "circularCount", "value": 3})", 3.0, true},
          Case{R"({"type": "circularCount", "value": "x"})", 0.0, false}}) {
        Kr::JSONNode description = Kr::JSONNode(std::string_view(c.json));
        // The cast is unchecked and relies on the type named in the description. A null result
        // stays null through it, so the assertion below still catches a failed creation. The ids
        // differ because the three inputs share one set.
        auto* input = static_cast<Kv::CircularCountCommandInput*>(Kv::JSONToInputFactoryMgr::get().makeCommandInput(
            description, holder.set, id++, makeInfo(L"Count"), nullptr));
        ASSERT_NE(input, nullptr);
        EXPECT_DOUBLE_EQ(input->value(), c.value) << c.json;
        EXPECT_EQ(input->valid(), c.valid) << c.json;
    }
}

TEST(AngleRecordsTest, CountRecordsRoundTripAndADegenerateCircleIsSeparated)
{
    // The values written are meant to differ from those of a fresh record, so that reading them
    // back shows they travelled through the JSON.
    Kv::CircularCountManipulatorPlacementData written;
    written.accessCountParam().setValue(6);
    written.accessTotalAngleParam().setValue(3.0);
    written.setWantVisualCircle(true);
    written.setCircularAxisPoint({1.0, 2.0, 3.0});
    Kr::JSONNode json;
    written.toJSON(json);

    Kv::CircularCountManipulatorPlacementData read;
    EXPECT_TRUE(read.fromJSON(json));
    EXPECT_EQ(read.countParam().value(), 6);
    EXPECT_DOUBLE_EQ(read.totalAngleParam().value(), 3.0);
    EXPECT_TRUE(read.wantVisualCircle());
    EXPECT_TRUE(read.circularAxisPoint().isEqualTo({1.0, 2.0, 3.0}));

    Kv::CircularCountManipulatorPlacementData degenerate;
    // The direction is set before reading, and the empty object does not name one. The start point
    // is then moved one unit at a right angle to it, to (0, 1, 0), since a circle needs a radius.
    degenerate.setCircularAxisDirection({0.0, 0.0, 1.0});
    EXPECT_TRUE(degenerate.fromJSON(Kr::JSONNode(std::string_view("{}"))));
    EXPECT_TRUE(degenerate.circularStartPoint().isEqualTo({0.0, 1.0, 0.0}));

    // A direction shorter than the tolerance separates the points by a whole unit too, so that the
    // record written reads back to itself.
    Kv::CircularCountManipulatorPlacementData tiny;
    EXPECT_TRUE(tiny.fromJSON(Kr::JSONNode(std::string_view(R"({"axisDir":[0.0,0.0,1.3e-15],"startPoint":[0,0,0]})"))));
    // The gap must be a whole unit and not scale with the direction's length of 1.3e-15, which
    // would leave the points practically together.
    EXPECT_NEAR(tiny.circularAxisPoint().distanceTo(tiny.circularStartPoint()), 1.0, 1e-9);
    Kr::JSONNode once;
    tiny.toJSON(once);
    Kv::CircularCountManipulatorPlacementData again;
    // Goes through the text form, so the formatting of numbers is part of the check: writing what
    // was read must give the same string.
    EXPECT_TRUE(again.fromJSON(Kr::JSONNode(once.stringify())));
    Kr::JSONNode twice;
    again.toJSON(twice);
    EXPECT_EQ(twice.stringify(), once.stringify());
}

// --- Coupled angle inputs ----------------------------------------------------------------------

TEST(CoupledAngleInputsTest, TypingTurnsTheSharedFrameAndADragSetsAllThreeInsideOnePairOfEvents)
{
    const double pi = std::numbers::pi;
    SetHolder holder;
    // Has both a translation and a rotation, so that the check below can tell which of the two is
    // kept.
    const OvGeMatrix3d initialFrame =
        OvGeMatrix3d::translation({1.0, 2.0, 3.0}) * OvGeMatrix3d::rotation(0.3, OvGeVector3d::kZAxis);
    CoupledTriple coupled(holder.set, initialFrame);
    holder.set->begin();
    Kv::CoupledAngleManipulator* handle = coupled.handle();
    ASSERT_NE(handle, nullptr);
    // Drops whatever was told while the set began.
    coupled.events.states.clear();

    coupled.inputs[0]->value(pi / 2);
    // The expected matrix has no (1, 2, 3): the initial frame contributes its rotation alone. That
    // rotation stands on the left, so the typed angles turn about the already rotated axes.
    EXPECT_TRUE(handle->getCurrentPivotOrigin().isEqualTo(OvGeMatrix3d::rotation(0.3, OvGeVector3d::kZAxis)
                                                          * OvGeMatrix3d::rotation(pi / 2, OvGeVector3d::kXAxis)))
        << "translation to the current origin, the initial rotation, then the three angles";
    coupled.events.states.clear();

    handle->beginChanges();
    // The matrix is split into three angles that replace the current ones: X falls from π/2 to 0
    // and Y becomes π/6.
    handle->setPivotMatrix(OvGeMatrix3d::rotation(pi / 6, OvGeVector3d::kYAxis));
    handle->endChanges();
    EXPECT_NEAR(coupled.inputs[0]->value(), 0.0, 1e-6);
    EXPECT_NEAR(coupled.inputs[1]->value(), pi / 6, 1e-6);
    EXPECT_NEAR(coupled.inputs[2]->value(), 0.0, 1e-6);
    // The recorder listens to all three inputs, and both X and Y changed, yet one pair is
    // expected.
    EXPECT_EQ(coupled.events.states,
              (std::vector<int>{Kv::AngleCommandInputEvent::eBegin, Kv::AngleCommandInputEvent::eEnd}))
        << "the siblings' own changes tell no angle events";

    OvGeMatrix3d nearlyVertical = OvGeMatrix3d::kIdentity;
    // This entry holds the sine of the Y angle. Rounding can push it slightly past 1, where
    // std::asin gives NaN; limited to 1 first, it gives π/2.
    nearlyVertical.entry[0][2] = 1.0000000002;
    handle->setPivotMatrix(nearlyVertical);
    EXPECT_DOUBLE_EQ(coupled.inputs[1]->value(), pi / 2) << "a sine a hair above 1 still has an arcsine";
}

TEST(CoupledAngleInputsTest, ADestroyedInputEmptiesItsSlotSoTheNextCommandsInputDoesNotReachIt)
{
    {
        // The triple and then its set end with this block, before the next X input is made. A slot
        // still pointing to one of these inputs would be followed by the typing and the drag
        // below.
        SetHolder earlier;
        CoupledTriple gone(earlier.set);
        earlier.set->begin();
    }
    SetHolder holder;
    Kv::AngleManipulatorPlacementData record;
    ManipulatorPtr<TestLinearManipulator> frame{TestLinearManipulator::make()};
    record.parentManipulator = frame.get();
    record.isPlacementDataFetched = true;
    record.m_initialPlaneNormal = OvGeVector3d::kXAxis;
    auto* alone = Kv::CoupledAngleValueCommandInput::make(holder.set, 0, makeInfo(L"Roll"), nullptr, &record);
    holder.set->begin();
    auto* handle = dynamic_cast<Kv::CoupledAngleManipulator*>(alone->getExistingManipulators().front());
    ASSERT_NE(handle, nullptr);
    Kv::ManipulatorEventSource::get().subscribe(alone, handle);

    // With the Y and Z slots empty, typing turns the frame as if all angles were 0 ...
    alone->value(1.0);
    // The typed 1.0 does not turn the frame while its siblings are absent; the input still keeps
    // the number.
    EXPECT_TRUE(handle->getCurrentPivotOrigin().isEqualTo(OvGeMatrix3d::kIdentity));
    // ... and a drag changes no input.
    handle->beginChanges();
    // The dragged 0.5 differs from the typed 1.0, so a drag that did reach the input would show in
    // the last check.
    handle->setPivotMatrix(OvGeMatrix3d::rotation(0.5, OvGeVector3d::kXAxis));
    handle->endChanges();
    EXPECT_DOUBLE_EQ(alone->value(), 1.0);
}

TEST(CoupledAngleInputsTest, APlainAngleHandleDrivesACoupledInputAsItDrivesAnyAngleInput)
{
    SetHolder holder;
    CoupledTriple coupled(holder.set);
    // Made without a record, and therefore not tied to the frame of the triple, although it has
    // the same type and shares the set.
    auto* plain = Kv::CoupledAngleValueCommandInput::make(holder.set, 3, makeInfo(L"Tilt"), nullptr, nullptr);
    // Starts at a wrong number, so the check passes only if the call fills it in.
    double limit = 0.0;
    bool inclusive = false;
    ASSERT_TRUE(plain->hasMaximumValue(limit, inclusive));
    EXPECT_EQ(limit, Kv::fullTurnRadians) << "an ordinary angle input, limited to a full turn";
    ManipulatorPtr<Kv::AngleManipulator> handle{
        Kv::AngleManipulator::make(static_cast<Kv::InteractiveCommandBase*>(nullptr))};
    handle->commandInput(plain);
    Kv::ManipulatorEventSource::get().subscribe(plain, handle.get());
    holder.set->begin();

    handle->beginChanges();
    handle->setRotationInRadian(1.25);
    handle->endChanges();
    EXPECT_DOUBLE_EQ(plain->value(), 1.25);
    // The triple exists at the same time to show that the value of 1.25 does not spill over into
    // the shared frame.
    for (auto* sibling : coupled.inputs)
        EXPECT_DOUBLE_EQ(sibling->value(), 0.0) << "a plain handle's drag is no rotation of the frame";
}

// --- Step caching ------------------------------------------------------------------------------

namespace {

/// An angle input of a set of its own, whose handle is placed on a frame handle of its own. The
/// input is null when it could not be made, and the handle then too.
struct AngleOnAFrame {
    // The record must know its parent before the input is made from it. The handle is looked up in
    // the input and not owned here, so it is gone once the input is destroyed. A test can assert
    // the handle alone, as it stays null when the input does.
    AngleOnAFrame()
    {
        record.parentManipulator = frame.get();
        input = Kv::AngleValueCommandInput::make(holder.set, 0, makeInfo(L"Angle"), &record);
        if (input)
            handle = dynamic_cast<Kv::AngleManipulator*>(input->getExistingManipulators().front());
    }

    // Members are destroyed in reverse, so the record and the frame go before the set and its
    // input.
    SetHolder holder;
    ManipulatorPtr<TestLinearManipulator> frame{TestLinearManipulator::make()};
    Kv::AngleManipulatorPlacementData record;
    Kv::AngleValueCommandInput* input = nullptr;
    Kv::AngleManipulator* handle = nullptr;
};

} // namespace

TEST(AngleStepCacheTest, ASnapshotStandsInForOneStepBeginAndARestoreTakesTheHandlesAngle)
{
    AngleOnAFrame angle;
    ASSERT_NE(angle.handle, nullptr);
    Kv::AngleValueCommandInput* const input = angle.input;
    Kv::AngleManipulator* const handle = angle.handle;

    // The graphics side numbers the caches it fills: begin caches from 1, the others from 100.
    int beginCaches = 0;
    int otherCaches = 99;
    // Hides the number in the matrix entry [0][3], where it travels with the cache and can be read
    // back later.
    auto mark = [](Kv::AngleValueCommandStepCache& cache, int number) {
        OvGeMatrix3d marked = OvGeMatrix3d::kIdentity;
        marked.entry[0][3] = number;
        cache.currentTransformCache(marked);
    };
    // The address of the counter serves as the subscriber's identity; the same address has to be
    // passed to unsubscribe().
    handle->m_stepBeginCacheNotification->subscribe(&beginCaches, [&](auto& cache) { mark(*cache, ++beginCaches); });
    handle->m_stepCacheNotification->subscribe(&otherCaches, [&](auto& cache) { mark(*cache, ++otherCaches); });
    // Plays the part of the graphics side on a restore: a cache marked 100 turns the handle to 100
    // / 100 = 1.0 rad.
    handle->m_restoreCacheNotification->subscribe(&angle.record, [&](Kv::AngleValueCommandStepCache* cache) {
        handle->setRotationInRadian(cache->currentTransformCache().entry[0][3] / 100);
    });
    auto number = [](const std::shared_ptr<Kr::TransactionStepUserCache>& cache) {
        return static_cast<Kv::AngleValueCommandStepCache*>(cache.get())->currentTransformCache().entry[0][3];
    };

    // With caching off this must not ask the handle for a cache. If it did, beginCaches would
    // already be 1 and the snapshot below would carry 2.
    input->backupStepBeginCache();
    EXPECT_TRUE(input->cacheStep(Kr::ITransactionStepCacher::eStepBegin).empty()) << "caching is off";
    input->cacheInputAtStepEnd(true);
    // Takes the snapshot that is marked 1. The first step begin hands it out and uses it up, so
    // the second has to ask for a fresh cache, marked 2. The step end goes through the other
    // notification and gets 100.
    input->backupStepBeginCache();
    const auto snapshot = input->cacheStep(Kr::ITransactionStepCacher::eStepBegin);
    const auto fresh = input->cacheStep(Kr::ITransactionStepCacher::eStepBegin);
    const auto ended = input->cacheStep(Kr::ITransactionStepCacher::eStepEnd);
    ASSERT_EQ(snapshot.size(), 1u);
    ASSERT_EQ(fresh.size(), 1u);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(number(snapshot.front()), 1.0);
    EXPECT_EQ(number(fresh.front()), 2.0);
    EXPECT_EQ(number(ended.front()), 100.0);

    // Disabled first, so that the enabling done by the restore can be seen.
    input->disable();
    input->restoreCache(ended.front());
    EXPECT_DOUBLE_EQ(input->value(), 1.0) << "the handle's restored angle";
    EXPECT_TRUE(input->enabled());
    // The listeners refer to locals declared after angle, which are destroyed before the handle,
    // so they are removed here.
    handle->m_stepBeginCacheNotification->unsubscribe(&beginCaches);
    handle->m_stepCacheNotification->unsubscribe(&otherCaches);
    handle->m_restoreCacheNotification->unsubscribe(&angle.record);
}

TEST(AngleStepCacheTest, AnAngleThatAListenerOfItsShownTextDestroysAsItRestoresAStepStopsThere)
{
    AngleOnAFrame angle;
    ASSERT_NE(angle.handle, nullptr);
    Kv::AngleValueCommandInput* const input = angle.input;
    Kv::AngleManipulator* const handle = angle.handle;
    // The handle goes with the input: its notification with it.
    handle->m_restoreCacheNotification->subscribe(
        &angle.record, [handle](Kv::AngleValueCommandStepCache*) { handle->setRotationInRadian(0.5); });
    input->cacheInputAtStepEnd(true);
    const auto ended = input->cacheStep(Kr::ITransactionStepCacher::eStepEnd);
    ASSERT_EQ(ended.size(), 1u);
    input->disable();
    int enablings = 0;
    // The counter is a local of the test and can still be read once the input has gone.
    input->enabledNotification()->subscribe(&enablings, [&](bool) { ++enablings; });
    input->textRealValueNotification()->subscribe(&angle.holder, [input](const std::wstring&) { input->destroy(); });

    // The input and its handle are destroyed inside this call. Neither pointer may be followed
    // afterwards, so the checks use the counter and the set.
    input->restoreCache(ended.front());

    EXPECT_EQ(enablings, 0) << "an angle that went is not enabled again";
    EXPECT_EQ(angle.holder.set->getInputCount(), 0);
}

TEST(CoupledAngleLifeTest, ACoupledAngleThatAListenerOfItsShownTextDestroysAsItsLimitMovesLeavesItsFrameAlone)
{
    SetHolder holder;
    CoupledTriple coupled(holder.set);
    Kv::CoupledAngleValueCommandInput* x = coupled.inputs[0];
    x->textRealValueNotification()->subscribe(&holder, [x](const std::wstring&) { x->destroy(); });

    // The value of 0 already fits the limit of 1.0, but setting a limit tells the shown text all
    // the same, and that destroys x inside the call. Had the text not been told, three inputs
    // would remain.
    x->maximumValue(true, 1.0, true);

    EXPECT_EQ(holder.set->getInputCount(), 2) << "the other two stay";
}

TEST(AngleLifeTest, AnAngleThatAListenerDestroysAsItsMakerLimitsItToAFullTurnComesBackNull)
{
    // A listener of the set hears of each new angle and destroys it once its validity is told,
    // which the limits of a full turn do before the maker hands the angle back.
    struct DestroysOnItsValidity : Kv::CommandInputSetEventSite {
        void onCommandInputSetEvent(Kv::CommandInputSetEvent* event) override
        {
            Kv::CommandInputBase* input = event->commandInput;
            // Destruction waits for the validity notification, so it strikes while the maker is
            // still setting limits and not while the creation is being announced.
            if (event->type == Kv::CommandInputSetEvent::eInputCreated && input)
                input->validNotification()->subscribe(this, [input](bool) { input->destroy(); });
        }
    };
    Kv::AngleManipulatorPlacementData record;
    // Wraps the three makers in one signature, so that the same listener and checks run against
    // each.
    const std::pair<const char*, std::function<Kv::CommandInputBase*(Kv::CommandInputSet*)>> makers[] = {
        {"angle",
         [&record](Kv::CommandInputSet* set) {
             return Kv::AngleValueCommandInput::make(set, 1, makeInfo(L"Angle"), &record);
         }},
        {"circular angle",
         [](Kv::CommandInputSet* set) { return Kv::CircularAngleCommandInput::make(set, 2, makeInfo(L"Circular")); }},
        {"coupled angle",
         [&record](Kv::CommandInputSet* set) {
             return Kv::CoupledAngleValueCommandInput::make(set, 3, makeInfo(L"Coupled"), nullptr, &record);
         }},
    };
    for (const auto& [name, make] : makers) {
        SCOPED_TRACE(name);
        // A new set for each maker, so the final count of 0 speaks for that maker alone.
        SetHolder holder;
        DestroysOnItsValidity listener;
        Kv::CommandInputSetEventSource::get().subscribe(&listener, holder.set);
        // The maker has to notice that its input went while the limits were set; otherwise it
        // would return a pointer to a destroyed object.
        EXPECT_EQ(make(holder.set), nullptr);
        Kv::CommandInputSetEventSource::get().unsubscribe(&listener);
        EXPECT_EQ(holder.set->getInputCount(), 0);
    }
}

TEST(AngleStepCacheTest, AListenerOfTheHandleThatDestroysTheAngleOrTheHandleAsAStepIsCachedOrRestoredStopsIt)
{
    // Neither the snapshot nor the handle's angle is taken from an input or a handle that went
    // while the handle's companions were told: the handle goes with the input, or alone.
    enum class Road { SnapshotDestroyingTheAngle, RestoreDestroyingTheAngle, RestoreDestroyingTheHandle };
    for (const Road road :
         {Road::SnapshotDestroyingTheAngle, Road::RestoreDestroyingTheAngle, Road::RestoreDestroyingTheHandle}) {
        SCOPED_TRACE(static_cast<int>(road));
        AngleOnAFrame angle;
        ASSERT_NE(angle.input, nullptr);
        ASSERT_NE(angle.handle, nullptr);
        Kv::AngleValueCommandInput* const input = angle.input;
        Kv::AngleManipulator* const handle = angle.handle;
        input->cacheInputAtStepEnd(true);
        // Cached before a destroying listener is subscribed, so both restoring roads start from a
        // complete cache.
        const auto ended = input->cacheStep(Kr::ITransactionStepCacher::eStepEnd);
        ASSERT_EQ(ended.size(), 1u);
        // A number to recognise: on the road where the input survives, it must still be 0.25 after
        // the restore.
        input->value(0.25);
        input->disable();
        int enablings = 0;
        input->enabledNotification()->subscribe(&enablings, [&](bool) { ++enablings; });

        switch (road) {
        case Road::SnapshotDestroyingTheAngle:
            handle->m_stepBeginCacheNotification->subscribe(
                &angle.record, [input](std::shared_ptr<Kv::AngleValueCommandStepCache>&) { input->destroy(); });
            input->backupStepBeginCache();
            break;
        case Road::RestoreDestroyingTheAngle:
            handle->m_restoreCacheNotification->subscribe(
                &angle.record, [input](Kv::AngleValueCommandStepCache*) { input->destroy(); });
            input->restoreCache(ended.front());
            break;
        // The input outlives its handle here, so it can still be questioned. It stays disabled,
        // because the restore stops once the handle has gone.
        case Road::RestoreDestroyingTheHandle:
            handle->m_restoreCacheNotification->subscribe(
                &angle.record, [handle](Kv::AngleValueCommandStepCache*) { handle->destroy(); });
            input->restoreCache(ended.front());
            EXPECT_TRUE(input->getExistingManipulators().empty()) << "the angle forgot its handle";
            EXPECT_DOUBLE_EQ(input->value(), 0.25) << "nothing was taken from a handle that went";
            EXPECT_EQ(enablings, 0);
            EXPECT_EQ(angle.holder.set->getInputCount(), 1);
            // Skips the checks after the switch, which expect an empty set; on this road the input
            // is still in it.
            continue;
        }
        EXPECT_EQ(enablings, 0) << "an angle that went is not enabled again";
        EXPECT_EQ(angle.holder.set->getInputCount(), 0);
    }
}
