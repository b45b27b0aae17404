#include "Common/Animation/AnimatedTask.h"

#include "Foundation/Tasks/Clock.h"
#include "Foundation/Test/TestMgr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

/// Writes every hook call into a log that outlives the task.
class RecordingAnimation : public Kv::AnimatedTask {
public:
    struct Log {
        int begins = 0;
        int ends = 0;
        std::vector<double> values;
    };

    RecordingAnimation(Log& log, unsigned period = kDefaultPeriod, EParameterization shape = EaseInOut,
                       ELifeSpan lifeSpan = Once)
        : AnimatedTask(period, shape, lifeSpan)
        , m_log(log)
    {
    }

protected:
    void onAnimationBegin() override { ++m_log.begins; }
    void onAnimate(double value) override { m_log.values.push_back(value); }
    void onAnimationEnd() override { ++m_log.ends; }

private:
    Log& m_log;
};

class AnimatedTaskTest : public testing::Test {
protected:
    Kr::Utility::ManualClock clock;
    Kr::Utility::ScopedClock scope{clock};
    RecordingAnimation::Log log;
};

} // namespace

TEST_F(AnimatedTaskTest, ADefaultTaskEasesInOverHalfASecondAndFinishesPastIt)
{
    auto* task = new RecordingAnimation(log);
    EXPECT_FALSE(task->onExecute());
    EXPECT_EQ(log.begins, 1);

    clock.advance(200ms);
    EXPECT_FALSE(task->onExecute());
    EXPECT_NEAR(log.values.back(), (std::sin(0.4 * std::numbers::pi - std::numbers::pi / 2) + 1) * 0.5, 1e-12);

    clock.advance(400ms);
    EXPECT_TRUE(task->onExecute());
    EXPECT_DOUBLE_EQ(log.values.back(), 1.0);
    EXPECT_EQ(log.begins, 1);

    task->destroy();
    EXPECT_EQ(log.ends, 1);
}

TEST_F(AnimatedTaskTest, RunsWithinOneFrameCallNoHook)
{
    auto* task = new RecordingAnimation(log, 1000, Kv::AnimatedTask::Linear);
    task->onExecute();
    clock.advance(10ms);
    EXPECT_FALSE(task->onExecute());
    EXPECT_EQ(log.values.size(), 1u);
    clock.advance(40ms);
    task->onExecute();
    EXPECT_EQ(log.values.size(), 2u);
    task->destroy();
}

TEST_F(AnimatedTaskTest, ARepeatingTaskStartsAgainEveryPeriodAndNeverFinishes)
{
    auto* task = new RecordingAnimation(log, 1000, Kv::AnimatedTask::Linear, Kv::AnimatedTask::Repeat);
    task->onExecute();
    clock.advance(2250ms);
    EXPECT_FALSE(task->onExecute());
    EXPECT_DOUBLE_EQ(log.values.back(), 0.25);
    task->destroy();
}

TEST_F(AnimatedTaskTest, APeriodOfZeroCountsAsOneMillisecond)
{
    auto* once = new RecordingAnimation(log, 0, Kv::AnimatedTask::Linear);
    auto* repeat = new RecordingAnimation(log, 0, Kv::AnimatedTask::Linear, Kv::AnimatedTask::Repeat);
    EXPECT_FALSE(once->onExecute());
    EXPECT_FALSE(repeat->onExecute());
    clock.advance(100ms);
    EXPECT_TRUE(once->onExecute());
    EXPECT_FALSE(repeat->onExecute());
    for (double value : log.values)
        EXPECT_TRUE(std::isfinite(value));
    once->destroy();
    repeat->destroy();
}

TEST_F(AnimatedTaskTest, WhileTestsRunThePeriodIsOneMillisecond)
{
    Kr::Test::TestMgr::setTesting(true);
    auto* task = new RecordingAnimation(log, 5000);
    EXPECT_EQ(task->period(), 1u);
    EXPECT_FALSE(task->onExecute());
    clock.advance(42ms);
    EXPECT_TRUE(task->onExecute());
    task->destroy();
    Kr::Test::TestMgr::setTesting(false);
}

TEST_F(AnimatedTaskTest, ATaskDeletedBeforeItsFirstRunStillEndsItsAnimationOnce)
{
    (new RecordingAnimation(log))->destroy();
    EXPECT_EQ(log.begins, 0);
    EXPECT_EQ(log.ends, 1);
}

TEST_F(AnimatedTaskTest, ACopyKeepsTheStartOfItsSource)
{
    auto* task = new RecordingAnimation(log, 1000, Kv::AnimatedTask::Linear);
    task->onExecute();
    clock.advance(500ms);
    auto* copy = new RecordingAnimation(*task);
    copy->onExecute();
    EXPECT_DOUBLE_EQ(log.values.back(), 0.5);
    copy->destroy();
    task->destroy();
}

TEST(AnimatedTaskShapeTest, EachParameterizationShapesTheRawParameter)
{
    using A = Kv::AnimatedTask;
    struct Case {
        A::EParameterization shape;
        double p;
        double expected;
    };
    const Case cases[] = {
        {A::Step, 0.49, 0.0},     {A::Step, 0.5, 1.0},
        {A::Linear, 0.3, 0.3},    {A::Triangle, 0.25, 0.5},
        {A::Triangle, 0.75, 0.5}, {A::EaseInOut, 0.5, 0.5},
        {A::Pulse, 0.5, 1.0},     {A::Pulse, 1.0, 0.0},
        {A::Sine, 0.25, 1.0},     {static_cast<A::EParameterization>(42), 0.7, 0.7},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(A::shape(c.shape, c.p), c.expected, 1e-12) << c.shape << " at " << c.p;
}
