/*
 * Checks how a distance handle and a real value input keep each other in step. Each test starts
 * with the handle bound to an input limited to -5 through 10; a drag writes into the input, and a
 * typed value travels back to the handle through the input's events. The remaining tests cover
 * what ends or replaces that link, the display notifications, and a child handle made from a
 * placement record.
 */
#include "ManipulatorFixture.h"

#include "Inputs/InputTestSupport.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Manipulators/Linear/DistanceManipulator.h"

using namespace KvTest;

namespace {

class DistanceManipulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        input->maximumValue(true, 10.0, true);
        input->minimumValue(true, -5.0, true);
        holder.set->begin();
        handle->commandInput(input);
    }

    Kv::RealValueCommandInput* makeInput(const std::wstring& key)
    {
        return Kv::RealValueCommandInput::make(holder.set, 0, makeInfo(key));
    }

    // The order of these members matters: the inputs are made in the holder's set, so it comes
    // first, and the handle comes last so that it is destroyed before the inputs it listens to.
    SetHolder holder;
    Kv::RealValueCommandInput* input = makeInput(L"Distance");
    Kv::RealValueCommandInput* other = makeInput(L"Other");
    ManipulatorPtr<Kv::DistanceManipulator> handle{
        Kv::DistanceManipulator::make(static_cast<Kv::InteractiveCommandBase*>(nullptr))};
};

} // namespace

TEST_F(DistanceManipulatorTest, ADragStopsAtTheInputsLimitsAndWritesTheValueIntoTheInput)
{
    struct Case {
        double dragged;
        double expected;
    };
    // Past a limit the drag lands on it, 12 on 10 and -8 on -5, while 10 itself is allowed because
    // the limits are inclusive.
    for (const Case c : {Case{12.0, 10.0}, Case{10.0, 10.0}, Case{3.5, 3.5}, Case{-8.0, -5.0}}) {
        handle->beginChanges();
        handle->distance(c.dragged);
        handle->endChanges();
        EXPECT_DOUBLE_EQ(handle->distance(), c.expected) << c.dragged;
        EXPECT_DOUBLE_EQ(input->value(), c.expected) << c.dragged;
    }
}

TEST_F(DistanceManipulatorTest, ATypedValueMovesTheHandleOnlyWhenValidAndEveryEventIsRelayed)
{
    int relayed = 0;
    int key = 0;
    handle->m_inputEventNotification->subscribe(&key, [&](Kv::CommandInputEvent*) { ++relayed; });

    input->value(4.0);
    EXPECT_DOUBLE_EQ(handle->distance(), 4.0);
    const int afterValid = relayed;
    EXPECT_GT(afterValid, 0);

    input->value(15.0); // beyond the inclusive maximum: invalid
    EXPECT_FALSE(input->valid());
    EXPECT_DOUBLE_EQ(handle->distance(), 4.0);
    // The refused 15 leaves the handle at 4, yet its events are still passed on, so the count must
    // grow.
    EXPECT_GT(relayed, afterValid);
}

TEST_F(DistanceManipulatorTest, RebindingEndsTheSubscriptionToTheFirstInput)
{
    handle->commandInput(other);
    input->value(2.0);
    EXPECT_DOUBLE_EQ(handle->distance(), 0.0);
    other->value(3.0);
    EXPECT_DOUBLE_EQ(handle->distance(), 3.0);
}

TEST_F(DistanceManipulatorTest, AHandleForgetsABoundInputThatIsDestroyedUnderIt)
{
    input->destroy();
    EXPECT_EQ(handle->commandInput(), nullptr);
    handle->distance(7.0); // must not reach the destroyed input
    handle->onInferedValueChange();
    EXPECT_DOUBLE_EQ(handle->distance(), 7.0);
}

TEST_F(DistanceManipulatorTest, DisplaySettersNotifyEveryTime)
{
    int told = 0;
    int key = 0;
    handle->m_imageTypeNotification->subscribe(&key, [&] { ++told; });
    handle->m_normalDirectionNotification->subscribe(&key, [&] { ++told; });
    handle->setImageType(Kv::ManipulatorImageType::ImageType(3));
    handle->setImageType(Kv::ManipulatorImageType::ImageType(3));
    handle->setNormalDirection(handle->normalDirection());
    // Two settings of the same image type and one of the unchanged normal make three: a setter
    // does not compare with the old value.
    EXPECT_EQ(told, 3);
    EXPECT_EQ(handle->normalDirection(), OvGeVector3d(0, 0, 1));
}

TEST_F(DistanceManipulatorTest, MakingFromARecordNeedsAParentAndTruncatesTheTextureOffset)
{
    Kv::LinearManipulatorPlacementData record;
    EXPECT_EQ(Kv::DistanceManipulator::make(&record), nullptr) << "no parent, no command";
    EXPECT_EQ(Kv::DistanceManipulator::make(static_cast<Kv::LinearManipulatorPlacementData*>(nullptr)), nullptr);

    record.parentManipulator = handle.get();
    // Truncation goes towards zero, so -2.7 becomes -2; rounding down would give -3.
    record.texturePixelOffset = OvGePoint2d(2.7, -2.7);
    record.commandInput = input;
    ManipulatorPtr<Kv::DistanceManipulator> child(Kv::DistanceManipulator::make(&record));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent(), handle.get());
    EXPECT_EQ(child->texturePixelOffset(), OvGePoint2d(2, -2));
    EXPECT_EQ(child->commandInput(), nullptr) << "the record's input is heard, not bound";
    // The child follows this input although its commandInput() is null, so null there does not
    // mean that the handle hears no input.
    input->value(1.5);
    EXPECT_DOUBLE_EQ(child->distance(), 1.5);
}
