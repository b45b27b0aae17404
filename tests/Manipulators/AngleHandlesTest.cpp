#include "ManipulatorFixture.h"

#include "Foundation/Data/JSON.h"
#include "Inputs/InputTestSupport.h"
#include "Inputs/JSON/JSONToInputFactory.h"
#include "Inputs/Values/AngleValueCommandInput.h"
#include "Inputs/Values/CircularValueCommandInputs.h"
#include "Manipulators/Angle/AngleManipulator.h"
#include "Manipulators/Angle/CircularAngleManipulator.h"

#include <cmath>
#include <numbers>

using namespace KvTest;

namespace {

/// Counts the angle events of one input.
class AngleEventRecorder : public Kv::CommandInputEventSite {
public:
    std::vector<int> states;
    void onCommandInputEvent(Kv::CommandInputEvent* event) override
    {
        if (const auto* angle = Kr::queryInterface<Kv::AngleCommandInputEvent>(event))
            states.push_back(angle->state());
    }
};

class AngleHandlesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        holder.set->begin();
        handle->commandInput(input);
        // The input hears its handle as it does once enabled.
        Kv::ManipulatorEventSource::get().subscribe(input, handle.get());
        Kv::CommandInputEventSource::get().subscribe(&recorder, input);
    }
    void TearDown() override
    {
        Kv::CommandInputEventSource::get().unsubscribe(&recorder);
        Kv::ManipulatorEventSource::get().unsubscribe(input);
    }

    SetHolder holder;
    Kv::AngleValueCommandInput* input = Kv::AngleValueCommandInput::make(holder.set, 0, makeInfo(L"Angle"));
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

    EXPECT_EQ(recorder.states,
              (std::vector<int>{Kv::AngleCommandInputEvent::eBegin, Kv::AngleCommandInputEvent::eEnd}));
    EXPECT_DOUBLE_EQ(handle->angle().value(), Kv::fullTurnRadians);
    EXPECT_DOUBLE_EQ(input->value(), Kv::fullTurnRadians);
}

TEST_F(AngleHandlesTest, ATypedValueMovesTheHandleAndTellsOnePairOfAngleEvents)
{
    input->value(0.5);
    EXPECT_DOUBLE_EQ(handle->angle().value(), 0.5);
    EXPECT_EQ(recorder.states,
              (std::vector<int>{Kv::AngleCommandInputEvent::eBegin, Kv::AngleCommandInputEvent::eEnd}));
    EXPECT_FALSE(handle->produceNegativeValue());
}

TEST_F(AngleHandlesTest, SetAngleTakesTheExpressionOnlyWhenTheNumberNeedsNoClamp)
{
    handle->setAngle(Kr::Parameters::ParameterValue<double>(1.0, L"1 rad", L""), false);
    EXPECT_EQ(handle->angle().expression(), L"1 rad");
    handle->setAngle(Kr::Parameters::ParameterValue<double>(1.0, L"other", L""), false);
    EXPECT_EQ(handle->angle().expression(), L"1 rad") << "an unchanged number changes nothing";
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
        SetHolder other;
        auto* input = Kv::AngleValueCommandInput::make(other.set, 0, makeInfo(L"Gone"));
        handle->commandInput(input);
    }
    EXPECT_EQ(handle->commandInput(), nullptr);
    handle->setRotationInRadian(1.0);

    auto* input = Kv::AngleValueCommandInput::make(holder.set, 1, makeInfo(L"Stays"));
    handle->commandInput(input);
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
    for (const Case c : {Case{2 * pi / 7, false, 7}, Case{-2 * pi / 5, false, 5}, Case{1e-300, true, 24},
                         Case{2 * pi / 40, true, 24}}) {
        ManipulatorPtr<Kv::CircularCountManipulator> handle{
            Kv::CircularCountManipulator::make(static_cast<Kv::InteractiveCommandBase*>(nullptr))};
        handle->setRotationInRadian(2 * pi / 4);
        ASSERT_EQ(handle->countParam().value(), 4);
        handle->onManipulatorDragBegin();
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
    for (const Case c :
         {Case{R"({"type": "circularCount"})", 1.0, true}, Case{R"({"type": "circularCount", "value": 3})", 3.0, true},
          Case{R"({"type": "circularCount", "value": "x"})", 0.0, false}}) {
        Kr::JSONNode description = Kr::JSONNode(std::string_view(c.json));
        auto* input = static_cast<Kv::CircularCountCommandInput*>(Kv::JSONToInputFactoryMgr::get().makeCommandInput(
            description, holder.set, id++, makeInfo(L"Count"), nullptr));
        ASSERT_NE(input, nullptr);
        EXPECT_DOUBLE_EQ(input->value(), c.value) << c.json;
        EXPECT_EQ(input->valid(), c.valid) << c.json;
    }
}

TEST(AngleRecordsTest, CountRecordsRoundTripAndADegenerateCircleIsSeparated)
{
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
    degenerate.setCircularAxisDirection({0.0, 0.0, 1.0});
    EXPECT_TRUE(degenerate.fromJSON(Kr::JSONNode(std::string_view("{}"))));
    EXPECT_TRUE(degenerate.circularStartPoint().isEqualTo({0.0, 1.0, 0.0}));
}
