/*
 * Exercises the stationary, planar, position and multi-input handles without a running command.
 * The tests set values on a handle or on the input bound to it and compare the other side, or
 * count the notices and events that result. Several destroy an input, a set or a handle halfway,
 * because handles hold plain pointers to inputs owned elsewhere and must drop them in time.
 * Placement records reach a handle either through `make` or through a subscriber that answers its
 * placement query.
 */
#include "ManipulatorFixture.h"

#include "Inputs/CommandInputSet.h"
#include "Inputs/CommandInputUIData.h"
#include "Inputs/InputTestSupport.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Manipulators/Linear/StationaryManipulator.h"
#include "Manipulators/MultiInputManipulator.h"
#include "Manipulators/Planar/OffsetOnPlaneManipulator.h"
#include "Manipulators/Planar/PlanarMoveManipulator.h"
#include "Manipulators/Point/PositionManipulator.h"

#include "Support/CompanionCreatorForATest.h"
#include "Support/GoingWithItsNotifier.h"
#include "Support/InstanceBodies.h"

#include <cmath>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

using namespace KvTest;

namespace {

// A typed null: `make` is also called with a parent handle or a record, and the pointer type picks
// the command overload.
Kv::InteractiveCommandBase* const noCommand = nullptr;

/// A multi-input handle with one real-value input.
class OneInputHandle : public Kv::MultiInputManipulator {
public:
    // Creation has two steps, since overrides of this class can be reached from `postCreation` but
    // not from the base constructor. The result is null when `postCreation` fails.
    static OneInputHandle* make()
    {
        auto* handle = new OneInputHandle;
        return handle->postCreation() ? handle : nullptr;
    }
    // Belongs to the set passed to `createCommandInputs`, which assigns it at each begin. Nothing
    // here clears it, so read it only between begin and end.
    Kv::RealValueCommandInput* input = nullptr;
    // Counts both end hooks together, so one `end` adds 2.
    int hooks = 0;

protected:
    OneInputHandle()
        : Kv::MultiInputManipulator(noCommand)
    {
    }
    void createCommandInputs(Kv::CommandInputSet* set) override
    {
        input = Kv::RealValueCommandInput::make(set, 1, makeInfo(L"Value"));
    }
    void onCommandInputEvent(Kv::CommandInputEvent* event) override { notifyCommandInputEvent(event); }
    void onPreEnd() override { ++hooks; }
    void onEnd() override { ++hooks; }
};

} // namespace

TEST(StationaryManipulatorTest, DistanceAndParameterMapOntoEachSideOfTheRange)
{
    // The three numbers are the lower end, the start and the upper end. Distance 0 is the start,
    // and each side has its own scale, so -1 and 1 are the two ends.
    ManipulatorPtr<Kv::StationaryManipulator> handle{Kv::StationaryManipulator::make(noCommand, {0, 10, 30})};
    struct Case {
        double distance, parameter;
    };
    // Above the start a unit is 20 wide: 10 + 0.5 * 20 = 20. Below it a unit is 10 wide: 10 - 0.5
    // * 10 = 5. Distance 2 gives 50, past the upper end, so this mapping does not clamp.
    for (const Case c : {Case{0.5, 20}, Case{-0.5, 5}, Case{2, 50}})
        EXPECT_DOUBLE_EQ(handle->distanceToParameter(c.distance), c.parameter) << c.distance;
    // The inverse: (25 - 10) / 20 = 0.75 and (4 - 10) / 10 = -0.6.
    for (const Case c : {Case{0.75, 25}, Case{-0.6, 4}, Case{0, 10}})
        EXPECT_DOUBLE_EQ(handle->parameterToDistance(c.parameter), c.distance) << c.parameter;

    // With start and lower end equal, that side has width 0. A parameter on it must give distance
    // 0 instead of a division by zero; the upper side is checked the same way below.
    ManipulatorPtr<Kv::StationaryManipulator> lowerEmpty{Kv::StationaryManipulator::make(noCommand, {10, 10, 30})};
    EXPECT_EQ(lowerEmpty->parameterToDistance(5), 0.0);
    ManipulatorPtr<Kv::StationaryManipulator> upperEmpty{Kv::StationaryManipulator::make(noCommand, {0, 10, 10})};
    EXPECT_EQ(upperEmpty->parameterToDistance(12), 0.0);
}

TEST(StationaryManipulatorTest, ATypedValueMovesTheHandleAndADestroyedInputIsForgotten)
{
    SetHolder holder;
    auto* input = Kv::RealValueCommandInput::make(holder.set, 0, makeInfo(L"Param"));
    holder.set->begin();
    ManipulatorPtr<Kv::StationaryManipulator> handle{Kv::StationaryManipulator::make(noCommand, {0, 10, 30})};
    Kv::StationaryManipulatorPlacementData record;
    record.commandInput = input;
    record.isPlacementDataFetched = true;
    EventRecorder answer;
    answer.reaction = [&](Kv::ManipulatorEvent* event) {
        // Overwrites the whole record carried by the query. The cast relies on this subscriber
        // hearing one stationary handle, whose query carries a stationary record.
        if (auto* query = Kr::queryInterface<Kv::ManipulatorPlacementQueryEvent>(event))
            *static_cast<Kv::StationaryManipulatorPlacementData*>(query->getPlacementData()) = record;
    };
    Kv::ManipulatorEventSource::get().subscribe(&answer, handle.get());
    // The handle learns of its input from the answer to this query, so the subscription has to be
    // in place first.
    handle->requeryPlacementData();

    input->value(25.0);
    EXPECT_DOUBLE_EQ(handle->distance(), 0.75);

    // Distance -1 is parameter 0, yet the input still has to read 25.
    handle->distance(-1.0);
    EXPECT_DOUBLE_EQ(input->value(), 25.0) << "a drag writes into no input";

    // The input is taken out of the set before it is destroyed, so the set no longer refers to it.
    holder.set->remove(input);
    input->destroy();
    handle->distance(0.5); // the handle outlives its input cleanly
    EXPECT_DOUBLE_EQ(handle->parameterValue(), 20.0);
}

TEST(StationaryManipulatorTest, AHandleMadeFromAStationaryRecordHearsItsInput)
{
    SetHolder holder;
    auto* input = Kv::RealValueCommandInput::make(holder.set, 0, makeInfo(L"Param"));
    holder.set->begin();
    ManipulatorPtr<Kv::StationaryManipulator> parent{Kv::StationaryManipulator::make(noCommand, {0, 10, 30})};
    Kv::StationaryManipulatorPlacementData record;
    record.parentManipulator = parent.get();
    record.commandInput = input;
    // The record comes in through `make` with no query answered. The parent handle has no input,
    // so the move to 0.75 below can only come from the record's `commandInput`.
    ManipulatorPtr<Kv::StationaryManipulator> child{Kv::StationaryManipulator::make(&record, {0, 10, 30})};
    ASSERT_NE(child, nullptr);

    input->value(25.0);
    EXPECT_DOUBLE_EQ(child->distance(), 0.75) << "the record kept its kind, and its input";
}

TEST(PlanarMotionManipulatorTest, PlaneCoordinatesFollowTheFrame)
{
    ManipulatorPtr<Kv::PlanarMoveManipulator> handle{Kv::PlanarMoveManipulator::make(noCommand)};
    int planeNotices = 0;
    // The counter's address also serves as the subscription key.
    handle->planeChanged->subscribe(&planeNotices, [&](OvGePoint3d) { ++planeNotices; });
    handle->setManipulatorPlane({1, 2, 3}, OvGeVector3d::kXAxis, OvGeVector3d::kYAxis);
    handle->setManipulatorPlane({1, 2, 3}, OvGeVector3d::kXAxis, OvGeVector3d::kYAxis);
    EXPECT_EQ(planeNotices, 2) << "an unchanged plane notifies again";
    // The third axis is u cross v: X cross Y is Z. Swapping the two axes further down turns it to
    // -Z.
    EXPECT_EQ(handle->wAxis(), OvGeVector3d::kZAxis);

    handle->relPosition({1, 2, 3});
    EXPECT_EQ(handle->relativePosition().x, 0.0) << "on the origin";
    // Coordinates are measured from the plane's origin along its axes: (4, 6, 3) - (1, 2, 3) = (3,
    // 4, 0).
    handle->relPosition({4, 6, 3});
    EXPECT_DOUBLE_EQ(handle->relativePosition().x, 3.0);
    EXPECT_DOUBLE_EQ(handle->relativePosition().y, 4.0);

    handle->setManipulatorPlane({0, 0, 0}, OvGeVector3d::kYAxis, OvGeVector3d::kXAxis);
    EXPECT_EQ(handle->wAxis(), -OvGeVector3d::kZAxis);

    // The parent's plane now has u = Y and v = X, in which (5, 7, 9) would read as 7, 5. Reading
    // 5, 7 shows that the child did not take over that plane.
    ManipulatorPtr<Kv::PlanarMoveManipulator> child{Kv::PlanarMoveManipulator::make(handle.get())};
    child->relPosition({5, 7, 9});
    EXPECT_DOUBLE_EQ(child->relativePosition().x, 5.0) << "zero axes give the world coordinates";
    EXPECT_DOUBLE_EQ(child->relativePosition().y, 7.0);
}

// Becoming active shows the controls of the handle's x and y inputs, one after the other. The user
// interface that hears the x input's controls shown may destroy the y input: the handle tells only
// the inputs still there.
TEST(PlanarMotionManipulatorTest, ShowingItsControlsGoesOnOverAnInputThatTheDialogDestroyedOnTheWay)
{
    SetHolder holder;
    auto* x = Kv::RealValueCommandInput::make(holder.set, 1, makeInfo(L"X"));
    auto* y = Kv::RealValueCommandInput::make(holder.set, 2, makeInfo(L"Y"));
    ManipulatorPtr<Kv::PlanarMoveManipulator> handle{Kv::PlanarMoveManipulator::make(noCommand)};
    handle->xInput(x);
    handle->yInput(y);
    // The creator lambda captures nothing, so what it shares with the test is static. Both statics
    // are set afresh here so that a repeated run starts clean of the last one.
    static std::vector<Kv::CommandInputBase*> told;
    told.clear();
    static Kv::CommandInputBase* destroyedOnTheWay;
    destroyedOnTheWay = y;
    addCompanionCreatorForThisTest<Kv::CommandInputUIData>(
        [](Kv::CommandInputUIData* data) -> Kr::StrongRefCreator<Kv::ScCompanionBase> {
            told.push_back(data->getCommandInput());
            // The pointer is cleared before the call, so the y input is destroyed once even if the
            // creator runs again.
            if (Kv::CommandInputBase* going = std::exchange(destroyedOnTheWay, nullptr))
                going->destroy();
            return {};
        });

    // Becoming active shows the x controls first; that creates their UI data, which runs the
    // creator above and destroys y in the middle of the handle's walk over its inputs.
    handle->states(Kv::Manipulator::activeStateBit);

    EXPECT_EQ(told, std::vector<Kv::CommandInputBase*>{x}) << "the y input went before its turn";
    EXPECT_EQ(handle->yInput(), nullptr);
    EXPECT_EQ(handle->xInput(), x);
}

TEST(PlanarMotionManipulatorTest, AFetchedOffsetRecordSetsThePlaneFromItsNormalOrItsAxes)
{
    ManipulatorPtr<Kv::PlanarMoveManipulator> parent{Kv::PlanarMoveManipulator::make(noCommand)};
    Kv::OffsetOnPlaneManipulatorPlacementData record;
    record.parentManipulator = parent.get();
    record.center = OvGePoint3d(0, 0, 5);
    // The normal is X while the two axes span a plane with normal Z. The two sources disagree on
    // purpose, so the resulting third axis tells which one was used.
    record.normal = OvGeVector3d(1, 0, 0);
    record.uAxis = OvGeVector3d::kXAxis;
    record.vAxis = OvGeVector3d::kYAxis;

    ManipulatorPtr<Kv::OffsetOnPlaneManipulator> unfetched{Kv::OffsetOnPlaneManipulator::make(&record)};
    EXPECT_EQ(unfetched->uAxis(), OvGeVector3d(0, 0, 0)) << "a record not fetched moves no plane";

    record.isPlacementDataFetched = true;
    ManipulatorPtr<Kv::OffsetOnPlaneManipulator> fromNormal{Kv::OffsetOnPlaneManipulator::make(&record)};
    EXPECT_TRUE(fromNormal->wAxis().isParallelTo(OvGeVector3d::kXAxis));
    record.useNormalForPlaneCalculation = false;
    ManipulatorPtr<Kv::OffsetOnPlaneManipulator> fromAxes{Kv::OffsetOnPlaneManipulator::make(&record)};
    EXPECT_EQ(fromAxes->wAxis(), OvGeVector3d::kZAxis);
    EXPECT_EQ(fromAxes->origin(), OvGePoint3d(0, 0, 5));
}

TEST(PlanarMotionManipulatorTest, TheCoordinateInputsAreForgottenWhenTheyGoAndOnlyTheLiveOneIsShown)
{
    SetHolder holder;
    auto* x = Kv::RealValueCommandInput::make(holder.set, 1, makeInfo(L"X"));
    auto* y = Kv::RealValueCommandInput::make(holder.set, 2, makeInfo(L"Y"));
    ManipulatorPtr<Kv::PlanarMoveManipulator> planar{Kv::PlanarMoveManipulator::make(noCommand)};
    ManipulatorPtr<Kv::PositionManipulator> position{Kv::PositionManipulator::make(noCommand)};
    planar->xInput(x);
    planar->yInput(y);
    // One input fills two slots of the same handle, so its destruction has to clear both.
    position->xInput(x);
    position->zInput(x);

    x->destroy();
    EXPECT_EQ(planar->xInput(), nullptr);
    EXPECT_EQ(planar->yInput(), y);
    EXPECT_EQ(position->xInput(), nullptr);
    EXPECT_EQ(position->zInput(), nullptr);
    // Becoming active and ceasing to be shows and hides the controls of the input that is left.
    planar->states(Kv::Manipulator::activeStateBit);
    planar->states(0);

    // Once the slot is emptied by hand, the later destruction of y must leave it null.
    planar->yInput(nullptr);
    y->destroy();
    EXPECT_EQ(planar->yInput(), nullptr);
}

TEST(PositionManipulatorTest, ATransformReportsOnceAndNotFromInsideItsOwnReport)
{
    ManipulatorPtr<Kv::PositionManipulator> handle{Kv::PositionManipulator::make(noCommand)};
    EventRecorder events;
    Kv::ManipulatorEventSource::get().subscribe(&events, handle.get());
    int nested = 0;
    handle->m_changedNotification->subscribe(&nested, [&](bool) {
        // The counter stops the recursion after one nested call. That call runs inside the
        // handle's own report, so it changes the matrix but sends no second event.
        if (nested++ == 0)
            handle->transform(OvGeMatrix3d::translation({0, 0, 2}));
    });
    handle->transform(OvGeMatrix3d::translation({0, 0, 1}));
    EXPECT_EQ(events.seen.size(), 1u);
    // The nested matrix replaces the first one: the result is 2, not 1 + 2 = 3.
    EXPECT_EQ(handle->transform().translation(), OvGeVector3d(0, 0, 2));
}

TEST(MultiInputManipulatorTest, EndingDestroysTheSetAndADestroyedHandleEndsASetItStillHolds)
{
    ManipulatorPtr<OneInputHandle> handle{OneInputHandle::make()};
    EXPECT_FALSE(handle->allowActivation());
    handle->end();
    EXPECT_EQ(handle->hooks, 2) << "end without begin still runs both hooks";

    handle->begin();
    ASSERT_NE(handle->getCommandInputSet(), nullptr);
    std::vector<Kv::CommandInputBase*> inputs;
    handle->getCommandInputs(inputs);
    EXPECT_EQ(inputs.size(), 1u);
    handle->enable();
    EXPECT_TRUE(handle->input->enabled());
    handle->disable();
    EXPECT_FALSE(handle->input->enabled());
    handle->end();
    EXPECT_EQ(handle->getCommandInputSet(), nullptr);

    handle->begin();
    handle->enable();
    handle.reset(); // still begun: the sanitizers see no input left behind
}

// A companion of a multi-input handle that reads it as it goes with it, once it said goodbye, finds
// it whole, of its kind, also a kind that says no goodbye of its own and has no level of its own.
KV_TEST_IN_AN_INSTANCE(MultiInputManipulatorTest, ACompanionFindsTheHandleWholeAsItGoes)
{
    using GoingWithItsHandle = GoingWithItsNotifier<Kv::MultiInputManipulator>;
    GoingWithItsHandle::addForThisTest();
    OneInputHandle* handle = OneInputHandle::make();
    ASSERT_NE(handle, nullptr);
    // `typeid` through a base pointer gives the dynamic type, which falls back to the base once
    // the derived destructor has finished. Finding `OneInputHandle` shows that the companion ran
    // before that point.
    Kv::MultiInputManipulator* going = handle;
    std::string found;
    GoingWithItsHandle::asItGoes = [going, &found] { found = typeid(*going).name(); };
    // Destroyed directly and not held in a `ManipulatorPtr`, since the destruction is what the
    // test observes.
    handle->destroy();
    EXPECT_EQ(found, typeid(OneInputHandle).name());
}
