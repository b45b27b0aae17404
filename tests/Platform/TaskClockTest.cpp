/*
 * Checks task waiting and the stopwatch against a clock that moves only as the test or a wait
 * moves it. A ScopedClock puts a ManualClock in force, and the code under test finds it through
 * Clock::current().
 */
#include "Foundation/Tasks/Clock.h"
#include "Foundation/Tasks/Task.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

/// Finishes once the clock in force has reached its deadline.
class WaitTask : public Kr::Task {
public:
    explicit WaitTask(Kr::Utility::Clock::TimePoint deadline)
        : m_deadline(deadline)
    {
    }
    int steps = 0;
    bool onExecute() override
    {
        ++steps;
        return Kr::Utility::Clock::current().now() >= m_deadline;
    }

private:
    Kr::Utility::Clock::TimePoint m_deadline;
};

} // namespace

TEST(TaskClockTest, ExecuteUntilCompletedWaitsBetweenStepsOnTheClockInForce)
{
    Kr::Utility::ManualClock clock;
    // Declared after the clock, so that it is destroyed first and the clock before is back in
    // force while this one still exists.
    Kr::Utility::ScopedClock inForce(clock);
    const auto start = clock.now();
    WaitTask task(start + 1s);

    // The test never advances the clock itself, so this returns only if the waits between steps
    // move the manual clock on.
    task.executeUntilCompleted();

    EXPECT_GE(clock.now(), start + 1s);
    EXPECT_GT(task.steps, 1);
    EXPECT_LT(clock.now(), start + 1s + 100ms) << "it waits a short step, not a long one";
}

TEST(TaskClockTest, TheTimerCountsSecondsOnlyWhileRunning)
{
    Kr::Utility::ManualClock clock;
    Kr::Utility::ScopedClock inForce(clock);
    Kr::Utility::timer stopwatch(true);
    clock.advance(1500ms);
    EXPECT_DOUBLE_EQ(stopwatch.elapsed(), 1.5);

    // The stop keeps 1.5 s; the 10 s that pass while stopped do not count, so 500 ms after the
    // next start make 2.0 s.
    stopwatch.stop();
    clock.advance(10s);
    EXPECT_DOUBLE_EQ(stopwatch.elapsed(), 1.5);

    stopwatch.start();
    clock.advance(500ms);
    EXPECT_DOUBLE_EQ(stopwatch.elapsed(), 2.0);

    stopwatch.restart();
    EXPECT_DOUBLE_EQ(stopwatch.elapsed(), 0.0);
    EXPECT_FALSE(Kr::Utility::timer().isRunning());
}

TEST(TaskClockTest, AScopedClockRestoresTheOneBefore)
{
    Kr::Utility::Clock* system = &Kr::Utility::Clock::current();
    {
        Kr::Utility::ManualClock clock;
        Kr::Utility::ScopedClock inForce(clock);
        EXPECT_EQ(&Kr::Utility::Clock::current(), &clock);
    }
    EXPECT_EQ(&Kr::Utility::Clock::current(), system);
}
