/*
 * Checks that a value input and its drag handle stay in step in both directions, and that either
 * one can outlive the other. Rows registered at static initialization each hold a factory and four
 * numbers. The factory makes an input and a handle, ties them together by a binding or an answered
 * placement record, and passes them to the rig helper, which subscribes the input and wraps the
 * handle's typed calls. The parameterized tests then begin the set, drag or type through those
 * wrappers, and compare values and event counts with the row.
 */
#include "InputHandlePairs.h"

#include "Common/SaturatingCast.h"
#include "Inputs/InputTestSupport.h"
#include "Inputs/Values/AngleValueCommandInput.h"
#include "Inputs/Values/CircularValueCommandInputs.h"
#include "Inputs/Values/CoupledAngleValueCommandInput.h"
#include "Inputs/Values/HandleValueCommandInputs.h"
#include "Manipulators/Angle/AngleManipulator.h"
#include "Manipulators/Angle/CircularAngleManipulator.h"
#include "Manipulators/Angle/CoupledAngleManipulator.h"
#include "Manipulators/Linear/DistanceManipulator.h"
#include "Manipulators/Linear/FilletManipulator.h"
#include "Manipulators/Linear/HoleDepthManipulator.h"
#include "Manipulators/Linear/LinearCountManipulator.h"
#include "Manipulators/Linear/SingleDistanceChamferManipulator.h"
#include "Manipulators/Planar/CircleSizeManipulators.h"

#include <cmath>
#include <numbers>

using namespace KvTest;

namespace {

/// The rig of one input and handle; the input hears the handle as it does once enabled. The handle
/// belongs to the set's command, when the set has one.
template <class Handle>
HandlePairRig rig(Kv::RealValueCommandInput* input, Handle* handle, std::function<void(Handle&, double)> move,
                  std::function<double(const Handle&)> quantity)
{
    // The subscription comes after the factory has bound or placed the handle, so nothing the
    // handle raised during that setup reaches the input through it.
    Kv::ManipulatorEventSource::get().subscribe(input, handle);
    HandlePairRig made;
    made.input = input;
    made.handle.reset(handle);
    // The raw pointer is captured, not the owning one, so this closure stays usable after
    // ownership of the handle moves elsewhere, but only while the handle itself lives.
    made.move = [handle, move](double value) { move(*handle, value); };
    made.moveHandle = [move](Kv::Manipulator& other, double value) {
        // The cast yields null for another kind of handle; the fatal assertion then returns from
        // the lambda before the pointer is dereferenced.
        auto* kind = dynamic_cast<Handle*>(&other);
        ASSERT_NE(kind, nullptr) << "a handle of the pair's kind";
        move(*kind, value);
    };
    made.quantity = [handle, quantity] { return quantity(*handle); };
    return made;
}

// Taking the linear base lets the distance, chamfer, fillet and hole depth rows share this reader
// and the mover below.
double distanceOf(const Kv::LinearManipulator& handle)
{
    return handle.distance();
}

void moveTo(Kv::LinearManipulator& handle, double value)
{
    handle.distance(value);
}

/// Coupled inputs for the three axes; the X input is returned. Their records name no parent handle,
/// so each takes its axis's slot and owns no handle of its own.
Kv::CoupledAngleValueCommandInput* coupledInputs(Kv::CommandInputSet* set)
{
    Kv::CoupledAngleValueCommandInput* x = nullptr;
    for (const OvGeVector3d& axis : {OvGeVector3d::kXAxis, OvGeVector3d::kYAxis, OvGeVector3d::kZAxis}) {
        Kv::AngleManipulatorPlacementData record;
        record.m_initialPlaneNormal = axis;
        // All three axes are made, although only X is returned, because the handle works on a
        // frame that the coupled inputs share.
        auto* input = Kv::CoupledAngleValueCommandInput::make(set, 0, makeInfo(L"Rotation"), nullptr, &record);
        if (!x)
            x = input;
    }
    return x;
}

/// The rotation about X of a coupled handle's dragged pivot.
double draggedRotationAboutX(const Kv::CoupledAngleManipulator& handle)
{
    const OvGeMatrix3d& m = handle.pivotMatrix();
    // A rotation by a about X has -sin a at [1][2] and cos a at [2][2], so a drag of 0.5 reads
    // back as atan2(sin 0.5, cos 0.5) = 0.5.
    return std::atan2(-m[1][2], m[2][2]);
}

// The last four numbers of a row are the handle's move, the input's value after it, the typed
// value, and the handle's quantity after typing. The middle two are in the input's terms, the
// outer two in the handle's.
const HandlePairRegistration valueHandlePairs{{
    {"Distance",
     [](Kv::CommandInputSet* set) {
         auto* input = Kv::RealValueCommandInput::make(set, 0, makeInfo(L"Distance"), nullptr, true);
         auto* handle = Kv::DistanceManipulator::make(set->command());
         handle->commandInput(input);
         return rig<Kv::DistanceManipulator>(input, handle, moveTo, distanceOf);
     },
     3.0, 3.0, 5.0, 5.0},
    {"Angle",
     [](Kv::CommandInputSet* set) {
         auto* input = Kv::AngleValueCommandInput::make(set, 0, makeInfo(L"Angle"));
         auto* handle = Kv::AngleManipulator::make(set->command());
         handle->commandInput(input);
         // Naming the handle type explicitly switches off deduction, which lets the generic
         // lambdas convert to the std::function parameters.
         return rig<Kv::AngleManipulator>(
             input, handle, [](auto& h, double v) { h.setRotationInRadian(v); },
             [](const auto& h) { return h.angle().value(); });
     },
     1.0, 1.0, 0.5, 0.5},
    {"CircularAngle",
     [](Kv::CommandInputSet* set) {
         auto* input = Kv::CircularAngleCommandInput::make(set, 0, makeInfo(L"Step"));
         auto* handle = Kv::CircularAngleManipulator::make(set->command());
         handle->commandInput(input);
         return rig<Kv::CircularAngleManipulator>(
             input, handle, [](auto& h, double v) { h.setRotationInRadian(v); },
             [](const auto& h) { return h.angle().value(); });
     },
     1.25, 1.25, 0.75, 0.75},
    // Unbound: the answered record names the input. A move turns the step angle to give the count.
    {"CircularCount",
     [](Kv::CommandInputSet* set) {
         auto* input = Kv::CircularCountCommandInput::make(set, 0, makeInfo(L"Count"));
         auto* handle = Kv::CircularCountManipulator::make(set->command());
         // The answer unsubscribes when the factory returns, so the requery has to run while it is
         // in scope; later queries get no answer from it.
         PlacementAnswer answer(handle, input);
         handle->requeryPlacementData();
         // The handle is turned by a step, not a count: for a total of 2π, a move to 5 sets a
         // rotation of 2π/5, about 1.257, and the count is read back from that.
         return rig<Kv::CircularCountManipulator>(
             input, handle, [](auto& h, double count) { h.setRotationInRadian(h.totalAngle().value() / count); },
             [](const auto& h) { return static_cast<double>(h.countParam().value()); });
     },
     5.0, 5.0, 7.0, 7.0},
    // A drag is a rotation of the frame about X; typing turns the shared frame and leaves the
    // dragged rotation where it is.
    {"CoupledAngle",
     [](Kv::CommandInputSet* set) {
         Kv::CoupledAngleValueCommandInput* input = coupledInputs(set);
         auto* handle = Kv::CoupledAngleManipulator::make(set->command());
         handle->commandInput(input);
         return rig<Kv::CoupledAngleManipulator>(
             input, handle,
             [](auto& h, double angle) { h.setPivotMatrix(OvGeMatrix3d::rotation(angle, OvGeVector3d::kXAxis)); },
             draggedRotationAboutX);
     },
     0.5, 0.5, 1.0, 0.5},
    // Unbound: the answered record names the input and gives the ratio.
    {"ChamferDistance",
     [](Kv::CommandInputSet* set) {
         auto* input = Kv::ChamferDistanceValueCommandInput::make(set, 0, makeInfo(L"Chamfer"));
         auto* handle = Kv::SingleDistanceChamferManipulator::make(set->command());
         PlacementAnswer answer(handle, input, [](Kv::ManipulatorPlacementData& record) {
             // The input is the handle's distance times this ratio: a move to 4 gives 4 × 0.5 = 2,
             // and typing 3 puts the handle at 3 / 0.5 = 6.
             record.query<Kv::ChamferDistanceManipulatorPlacementData>()->ratio = 0.5;
         });
         handle->requeryPlacementData();
         return rig<Kv::SingleDistanceChamferManipulator>(input, handle, moveTo, distanceOf);
     },
     4.0, 2.0, 3.0, 6.0},
    {"Fillet",
     [](Kv::CommandInputSet* set) {
         auto* input = Kv::FilletValueCommandInput::make(set, 0, makeInfo(L"Radius"));
         auto* handle = Kv::FilletManipulator::make(set->command());
         handle->commandInput(input);
         // The row's numbers hold for a right angle only. There the distance is the radius times
         // √2 − 1, so a move to 2 gives 2 / 0.41421 = 4.8284, and typing 5 gives 5 × 0.41421 =
         // 2.0711.
         handle->angle(std::numbers::pi / 2);
         return rig<Kv::FilletManipulator>(input, handle, moveTo, distanceOf);
     },
     2.0, 4.828427124746192, 5.0, 2.0710678118654746},
    {"HoleDepth",
     [](Kv::CommandInputSet* set) {
         auto* input = Kv::HoleDepthCommandInput::make(set, 0, makeInfo(L"Depth"));
         auto* handle = Kv::HoleDepthManipulator::make(set->command());
         PlacementAnswer answer(handle, input);
         handle->requeryPlacementData();
         return rig<Kv::HoleDepthManipulator>(input, handle, moveTo, distanceOf);
     },
     7.0, 7.0, 12.5, 12.5},
    {"LinearCount",
     [](Kv::CommandInputSet* set) {
         auto* input = Kv::LinearCountCommandInput::make(set, 0, makeInfo(L"Count"));
         auto* handle = Kv::LinearCountManipulator::make(set->command());
         handle->commandInput(input);
         return rig<Kv::LinearCountManipulator>(
             input, handle,
             [](auto& h, double v) {
                 // The handle is put in its dragging state before the count is set, so that the
                 // new count arrives as part of a drag.
                 h.isDragging(true);
                 h.count(Kv::saturatingInt32(v));
             },
             [](const auto& h) { return static_cast<double>(h.count()); });
     },
     7.0, 7.0, 4.0, 4.0},
    {"Diameter",
     [](Kv::CommandInputSet* set) {
         auto* input = Kv::DiameterCommandInput::make(set, 0, makeInfo(L"Diameter"));
         auto* handle = Kv::DiameterManipulator::make(set->command());
         PlacementAnswer answer(handle, input, [](Kv::ManipulatorPlacementData& record) {
             record.query<Kv::DiameterManipulatorPlacementData>()->normal = OvGeVector3d(0, 0, 1);
         });
         handle->requeryPlacementData();
         return rig<Kv::DiameterManipulator>(
             input, handle,
             [](auto& h, double v) {
                 h.diameter(v);
                 // A repeated move calls this again with an equal diameter, and the drag test
                 // still expects a single value change from the input.
                 h.changed();
             },
             [](const auto& h) { return h.diameter(); });
     },
     12.0, 12.0, 7.5, 7.5},
}};

class InputHandlePairsTest : public ::testing::TestWithParam<HandlePair> {
protected:
    /// Beginning the set lets its inputs report their value changes.
    HandlePairRig begun(SetHolder& owner)
    {
        // The pair is made before the set begins, so the input is already in the set and hears its
        // handle at that moment.
        HandlePairRig made = GetParam().make(owner.set);
        owner.set->begin();
        return made;
    }
    // As a fixture member it is destroyed after the test body's locals, so a rig's handle goes
    // before the set that holds its input.
    SetHolder holder;
};

} // namespace

TEST_P(InputHandlePairsTest, ADragIsOneValueChangeAndATypedValueMovesTheHandleWithoutEcho)
{
    const HandlePair& pair = GetParam();
    HandlePairRig rig = begun(holder);

    // Counting starts after the set has begun, which keeps events from setup out of the totals.
    ValueChangeCounter dragged(rig.input);
    rig.handle->beginChanges();
    rig.move(pair.moveTo);
    rig.move(pair.moveTo); // the same value again changes nothing
    rig.handle->endChanges();
    EXPECT_DOUBLE_EQ(rig.input->value(), pair.inputAfterMove);
    EXPECT_EQ(dragged.begun, 1) << "one bracket around the drag";
    EXPECT_EQ(dragged.changed, 1);
    // A handle that followed the input's value literally would fail here on the fillet row,
    // reading 4.83 instead of 2.
    EXPECT_DOUBLE_EQ(rig.quantity(), pair.moveTo) << "the input's own events left the handle alone";

    // A fresh counter starts at zero; the earlier one still listens, but its totals have already
    // been checked.
    ValueChangeCounter typed(rig.input);
    rig.input->value(pair.typed);
    EXPECT_DOUBLE_EQ(rig.quantity(), pair.quantityAfterTyping);
    EXPECT_DOUBLE_EQ(rig.input->value(), pair.typed) << "the handle's move did not come back";
    // If the handle's follow-up move were reported back as a drag, a second change could be
    // counted here.
    EXPECT_EQ(typed.changed, 1);
}

TEST_P(InputHandlePairsTest, AHandleOutlivesItsInputAndAnInputOutlivesItsHandle)
{
    const HandlePair& pair = GetParam();
    ManipulatorPtr<Kv::Manipulator> survivor;
    std::function<void(double)> move;
    {
        SetHolder other;
        HandlePairRig rig = begun(other);
        // Only ownership moves; the handle stays at the same address, which the copied move
        // closure depends on. At the end of the block the set and its input are destroyed while
        // the handle lives on.
        survivor = std::move(rig.handle);
        move = rig.move;
    }
    // No expectation follows, since there is no input left to ask: the drag only has to complete
    // without reaching the destroyed one.
    survivor->beginChanges();
    move(pair.moveTo);
    survivor->endChanges();

    HandlePairRig rig = begun(holder);
    // The opposite order: the handle goes first, and typing must still store the value with
    // nothing left to follow it.
    rig.handle.reset();
    rig.input->value(pair.typed);
    EXPECT_DOUBLE_EQ(rig.input->value(), pair.typed);
}

// GoogleTest evaluates the generator when it registers the tests, after static initialization, so
// rows registered by other source files are included too. Row names become test names, so they
// must be unique and contain only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(EveryPair, InputHandlePairsTest, ::testing::ValuesIn(allHandlePairs()),
                         [](const auto& info) { return std::string(info.param.name); });
