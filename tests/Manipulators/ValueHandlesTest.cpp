/*
 * Pairs each value handle with the input kind it serves and checks both directions between them. A
 * change of the handle reaches the input once the input is subscribed to the handle's events; a
 * value of the input reaches the handle once the two are bound, through commandInput or a
 * placement answer. Handles and inputs have separate owners, a ManipulatorPtr and the input set,
 * so one can outlive the other, and the last test covers that case.
 */
#include "InputHandlePairs.h"

#include "Inputs/InputTestSupport.h"
#include "Inputs/Values/AngleValueCommandInput.h"
#include "Inputs/Values/FlipCommandInput.h"
#include "Inputs/Values/HandleValueCommandInputs.h"
#include "Manipulators/Angle/AngleManipulator.h"
#include "Manipulators/Linear/FilletManipulator.h"
#include "Manipulators/Linear/HoleDepthManipulator.h"
#include "Manipulators/Linear/LinearCountManipulator.h"
#include "Manipulators/Linear/SingleDistanceChamferManipulator.h"
#include "Manipulators/Planar/CircleSizeManipulators.h"
#include "Manipulators/Point/FlipManipulator.h"

#include <cmath>
#include <limits>
#include <numbers>

using namespace KvTest;

namespace {

// Typed as a command pointer because FlipManipulator::make also has an overload that takes a
// record pointer first; a bare nullptr would fit both.
Kv::InteractiveCommandBase* const noCommand = nullptr;
constexpr double pi = std::numbers::pi;

/// Keeps what one input fired.
class InputEventLog : public Kv::CommandInputEventSite {
public:
    // Subscribed for as long as the log lives, so a log is declared after the SetHolder and is
    // destroyed before the input's set.
    explicit InputEventLog(Kv::CommandInputBase* input) { Kv::CommandInputEventSource::get().subscribe(this, input); }
    ~InputEventLog() override { Kv::CommandInputEventSource::get().unsubscribe(this); }

    std::vector<int> filletContexts;
    int changed = 0;
    void onCommandInputEvent(Kv::CommandInputEvent* event) override
    {
        if (const auto* fillet = Kr::queryInterface<Kv::FilletValueCommandInputEvent>(event))
            filletContexts.push_back(fillet->getContext());
        if (Kv::isValueChange(event, Kv::ValueChangeContext::Changed))
            ++changed;
    }
};

} // namespace

TEST(AngleHandleExpressionTest, OnlyANumberSetOnItsOwnDropsTheExpressionSoADragIsNotUndone)
{
    SetHolder holder;
    auto* input = Kv::AngleValueCommandInput::make(holder.set, 0, makeInfo(L"Angle"));
    ManipulatorPtr<Kv::AngleManipulator> handle{Kv::AngleManipulator::make(noCommand)};
    handle->commandInput(input);
    Kv::ManipulatorEventSource::get().subscribe(input, handle.get());
    holder.set->begin();

    const Kr::Parameters::ParameterValue<double> typed(1.0, L"1 rad", L"");
    handle->setAngle(typed, false);
    ASSERT_EQ(handle->angle().expression(), L"1 rad");
    // 9.0 is above a full turn of about 6.283 and is clamped to it. The text 9 rad no longer
    // describes the stored value, so it has to go.
    handle->setAngle(Kr::Parameters::ParameterValue<double>(9.0, L"9 rad", L""), false);
    EXPECT_DOUBLE_EQ(handle->angle().value(), Kv::fullTurnRadians);
    EXPECT_TRUE(handle->angle().expression().empty()) << "a clamped angle";

    handle->setAngle(typed, false);
    handle->beginChanges();
    // Had 1 rad survived the drag, evaluating it again would bring back 1.0 in place of 2.0.
    handle->setRotationInRadian(2.0);
    handle->endChanges();
    EXPECT_TRUE(handle->angle().expression().empty()) << "a dragged angle";
    EXPECT_DOUBLE_EQ(input->value(), 2.0) << "the input keeps the drag";
    EXPECT_DOUBLE_EQ(input->parameterValue().value(), 2.0);
}

TEST(FilletHandleTest, TheRatioFollowsTheAngleAndTheRadiusNeverGoesBelowZero)
{
    ManipulatorPtr<Kv::FilletManipulator> handle{Kv::FilletManipulator::make(noCommand)};
    // The inner two values fit cos(a/2) / (1 - cos(a/2)): at pi/2 that is 0.7071 / 0.2929 =
    // 2.4142, at 2 pi/3 it is 0.5 / 0.5 = 1. At 0 the divisor would be 0 and at pi the result
    // would be 0, and for both ends a ratio of 1 is expected.
    for (const auto& [angle, ratio] :
         {std::pair{0.0, 1.0}, std::pair{pi / 2, 2.414213562373096}, std::pair{2 * pi / 3, 1.0}, std::pair{pi, 1.0}}) {
        handle->angle(angle);
        EXPECT_NEAR(handle->ratio(), ratio, 1e-12) << angle;
    }
    // An angle of 0 gives a ratio of 1, so radius and distance are the same number: 3.0 gives 3.0,
    // while -2.0 is held at 0.
    handle->angle(0.0);
    handle->distance(3.0);
    EXPECT_DOUBLE_EQ(handle->radius(), 3.0);
    handle->distance(-2.0);
    EXPECT_DOUBLE_EQ(handle->radius(), 0.0);
}

TEST(FilletHandleTest, PicksAndReleasesReachTheInputAsItsOwnEvents)
{
    SetHolder holder;
    auto* input = Kv::FilletValueCommandInput::make(holder.set, 0, makeInfo(L"Radius"));
    ManipulatorPtr<Kv::FilletManipulator> handle{Kv::FilletManipulator::make(noCommand)};
    Kv::ManipulatorEventSource::get().subscribe(input, handle.get());
    holder.set->begin();
    InputEventLog log(input);

    handle->states(Kv::Manipulator::activeStateBit | 16); // both at once: one pick
    handle->states(0);
    // Four calls leave three contexts: one 0 for the pick and two 1s. Bit 16 on its own, coming
    // after the release, adds no second 0.
    handle->states(16);
    input->onManipulatorDeactivated();
    EXPECT_EQ(log.filletContexts, (std::vector<int>{0, 1, 1}));
    EXPECT_TRUE(Kr::queryInterface<Kv::RealValueCommandInput>(input));
}

TEST(ChamferHandleTest, ARatioOfZeroLeavesTheHandleAndEveryPhaseOfATypedValueMovesIt)
{
    SetHolder holder;
    auto* input = Kv::ChamferDistanceValueCommandInput::make(holder.set, 0, makeInfo(L"Chamfer"));
    ManipulatorPtr<Kv::SingleDistanceChamferManipulator> handle{Kv::SingleDistanceChamferManipulator::make(noCommand)};
    double ratio = 0.0;
    PlacementAnswer answer(handle.get(), input, [&ratio](Kv::ManipulatorPlacementData& record) {
        record.query<Kv::ChamferDistanceManipulatorPlacementData>()->ratio = ratio;
    });
    handle->distance(1.0);
    handle->requeryPlacementData();
    EXPECT_DOUBLE_EQ(handle->distance(), 1.0) << "a fetched ratio does not move the handle";
    holder.set->begin();

    input->value(3.0);
    // With a ratio of 0 there is no distance to work out from 8.0 by division, so the handle stays
    // where it was.
    handle->chamferDistance(8.0);
    EXPECT_DOUBLE_EQ(handle->distance(), 1.0);

    ratio = 2.0;
    // The new ratio counts only from this query on. A typed 5.0 then puts the handle at 5.0 / 2.0
    // = 2.5.
    handle->requeryPlacementData();
    input->value(5.0);
    EXPECT_DOUBLE_EQ(handle->distance(), 2.5);
    // Unlike the other kinds, a begin or an end of a value change moves the handle too.
    input->initialize(7.0);
    // Fired by hand with the input already at 7.0: the begin alone must give 7.0 / 2.0 = 3.5.
    Kv::CommandInputValueChangeEvent begin(input, Kv::ValueChangeContext::Begin);
    Kv::CommandInputEventSource::get().fireCommandInputEvent(&begin);
    EXPECT_DOUBLE_EQ(handle->distance(), 3.5);
    EXPECT_EQ(input->getInterfaceId(), Kv::RealValueCommandInput::interfaceId());
    EXPECT_EQ(input->queryInterface(Kr::UniqueString::find("Kv::ChamferDistanceValueCommandInput")), nullptr)
        << "the input answers as a real-value input only";
}

TEST(HoleDepthHandleTest, AFetchedDepthMovesTheHandleAndReachesTheInputWithoutAskingSubscribers)
{
    SetHolder holder;
    auto* input = Kv::HoleDepthCommandInput::make(holder.set, 0, makeInfo(L"Depth"));
    ManipulatorPtr<Kv::HoleDepthManipulator> handle{Kv::HoleDepthManipulator::make(noCommand)};
    Kv::ManipulatorEventSource::get().subscribe(input, handle.get());
    holder.set->begin();
    int offered = 0;
    // Subscribed only to prove that it stays silent: the record is filled in by PlacementAnswer,
    // and offered must still be 0.
    handle->m_placementQueryNotification->subscribe(this,
                                                    [&offered](Kv::ManipulatorPlacementQueryEvent&) { ++offered; });
    double depth = 12.5;
    PlacementAnswer answer(handle.get(), input, [&depth](Kv::ManipulatorPlacementData& record) {
        record.query<Kv::HoleDepthManipulatorPlacementData>()->depth = depth;
    });

    handle->requeryPlacementData();
    EXPECT_EQ(offered, 0);
    EXPECT_DOUBLE_EQ(handle->depth(), 12.5);
    EXPECT_DOUBLE_EQ(input->value(), 12.5);

    // A negative depth is clamped to 0, and the input receives the clamped number, not -3.0.
    depth = -3.0;
    handle->requeryPlacementData();
    EXPECT_DOUBLE_EQ(handle->depth(), 0.0);
    EXPECT_DOUBLE_EQ(input->value(), 0.0);
}

TEST(LinearCountHandleTest, ACountReportsAChangeOnlyWhileDraggingAndTypedValuesAreTruncatedAndSaturated)
{
    SetHolder holder;
    auto* input = Kv::LinearCountCommandInput::make(holder.set, 0, makeInfo(L"Count"));
    ManipulatorPtr<Kv::LinearCountManipulator> handle{Kv::LinearCountManipulator::make(noCommand)};
    EXPECT_EQ(handle->count(), 1);
    EventRecorder events;
    Kv::ManipulatorEventSource::get().subscribe(&events, handle.get());
    // Outside a drag the count changes silently; the same kind of call with isDragging set reports
    // one eChanged.
    handle->count(5);
    EXPECT_TRUE(events.changeContexts().empty());
    handle->isDragging(true);
    handle->count(6);
    EXPECT_EQ(events.changeContexts(), (std::vector<int>{Kv::ManipulatorChangeEvent::eChanged}));
    Kv::ManipulatorEventSource::get().unsubscribe(&events);
    handle->isDragging(false);

    handle->commandInput(input);
    // Truncation goes towards zero, so -2.7 becomes -2 and not -3. 1e300 does not fit a 32-bit
    // count and ends at 2147483647. That pair must remain last, because the check of the End event
    // below relies on the count it leaves.
    for (const auto& [typed, count] :
         {std::pair{4.9, 4}, std::pair{-2.7, -2}, std::pair{1e300, std::numeric_limits<std::int32_t>::max()}}) {
        // Whole positive numbers only: set the value past the validation, as a replayed change does.
        input->initialize(typed);
        input->valid(true, true);
        Kv::CommandInputValueChangeEvent changed(input, Kv::ValueChangeContext::Changed);
        Kv::CommandInputEventSource::get().fireCommandInputEvent(&changed);
        EXPECT_EQ(handle->count(), count) << typed;
    }
    Kv::CommandInputValueChangeEvent end(input, Kv::ValueChangeContext::End);
    input->initialize(9.0);
    Kv::CommandInputEventSource::get().fireCommandInputEvent(&end);
    EXPECT_EQ(handle->count(), std::numeric_limits<std::int32_t>::max()) << "an end leaves the count";
}

TEST(DiameterHandleTest, ARecordLaysThePlaneAndAnInferredRadiusDropsTheInputsExpression)
{
    SetHolder holder;
    auto* input = Kv::DiameterCommandInput::make(holder.set, 0, makeInfo(L"Diameter"));
    ManipulatorPtr<Kv::DiameterManipulator> handle{Kv::DiameterManipulator::make(noCommand)};
    std::vector<double> told;
    handle->valueChanged->subscribe(&told, [&told](double value) { told.push_back(value); });
    PlacementAnswer answer(handle.get(), input, [](Kv::ManipulatorPlacementData& record) {
        auto& circle = *record.query<Kv::DiameterManipulatorPlacementData>();
        circle.center = OvGePoint3d(1, 2, 3);
        circle.normal = OvGeVector3d(0, 0, 1);
        circle.diameter = 10;
    });
    handle->requeryPlacementData();
    EXPECT_TRUE(handle->origin().isEqualTo(OvGePoint3d(1, 2, 3)));
    EXPECT_NEAR(handle->uAxis().dotProduct(OvGeVector3d(0, 0, 1)), 0.0, 1e-12);
    EXPECT_TRUE(handle->wAxis().isParallelTo(OvGeVector3d(0, 0, 1)));
    EXPECT_EQ(told, (std::vector<double>{10}));

    holder.set->begin();
    input->textChanged(L"2 * 3");
    ASSERT_FALSE(input->valueString().empty());
    // The inferred value is a radius, so 4.0 becomes a diameter of 8.0. The expression 2 * 3
    // stands for 6 and would contradict it.
    handle->onInferedValueChange(4.0);
    EXPECT_DOUBLE_EQ(handle->diameter(), 8.0);
    EXPECT_TRUE(input->valueString().empty());
    handle->diameter(8.0);
    // The typed 6 reached the bound handle too; an unchanged diameter is told again.
    EXPECT_EQ(told, (std::vector<double>{10, 6, 8, 8}));
}

TEST(FlipHandleTest, EveryFlipTurnsTheValueOverAndIsRecordedAsACheckBoxLine)
{
    SetHolder holder;
    auto* input = Kv::FlipCommandInput::make(holder.set, 0, makeInfo(L"Flip"), true);
    ManipulatorPtr<Kv::FlipManipulator> handle{Kv::FlipManipulator::make(noCommand, input)};
    EXPECT_EQ(handle->commandInput(), input);
    Kv::ManipulatorEventSource::get().subscribe(input, handle.get());
    holder.set->begin();
    InputEventLog log(input);

    // Passing false asks for no flip, so no change is fired. Passing true is a request to turn
    // over, not a state to assign: twice in a row takes the value to true and back to false.
    handle->flipped(false);
    EXPECT_EQ(log.changed, 0);
    handle->flipped(true);
    EXPECT_TRUE(input->value());
    handle->flipped(true);
    EXPECT_FALSE(input->value());
    EXPECT_EQ(log.changed, 2);
    input->value(true);
    EXPECT_EQ(handle->commandInput(), input) << "a value change leaves the handle as it was";

    Kv::CommandPresetValueList presets;
    input->storeWithPresets(true);
    input->savePresetValues(presets);
    // A second save must not add another entry for the same input.
    input->savePresetValues(presets);
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(std::get<bool>(presets.front().second), true);
}

TEST(FlipHandleTest, AHandleMadeFromAnUnfetchedRecordHearsTheRecordsInputAndForgetsItWhenItGoes)
{
    ManipulatorPtr<Kv::FlipManipulator> parent{Kv::FlipManipulator::make(noCommand, nullptr)};
    // Declared outside the block so that it outlives the input, and after parent so that it is
    // destroyed before it.
    ManipulatorPtr<Kv::FlipManipulator> child;
    {
        SetHolder holder;
        auto* input = Kv::FlipCommandInput::make(holder.set, 0, makeInfo(L"Flip"), false);
        Kv::FlipManipulatorPlacementData record;
        record.parentManipulator = parent.get();
        record.commandInput = input;
        // The cast selects the overload that takes a record; without a record no handle is made.
        EXPECT_EQ(Kv::FlipManipulator::make(static_cast<Kv::FlipManipulatorPlacementData*>(nullptr), input), nullptr);
        child.reset(Kv::FlipManipulator::make(&record, input));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->parent(), parent.get());
    }
    EXPECT_EQ(child->commandInput(), nullptr);
    // The input went with its set at the end of the block, so there is nothing left to turn over
    // and the call just has to return.
    child->flipped(true);
}
