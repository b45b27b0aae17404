/*
 * Checks that the timer passes its ticks to a handler, also when there is none, and that only
 * stop() ends them. Ticks come either from a hand-made timer event, which needs no waiting, or
 * from a real pass of the event loop.
 */
#include "Common/QTTimer.h"

#include <QCoreApplication>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <functional>

namespace {

class TimerTest : public testing::Test {
protected:
    /// Delivers one tick the way the event loop does.
    static void tick(QTimer& timer)
    {
        // The id belongs to a running timer, so start() must come before a tick.
        QTimerEvent event(timer.timerId());
        QCoreApplication::sendEvent(&timer, &event);
    }

    // QCoreApplication keeps using argc and argv for its whole life, so they are declared before
    // it and thus destroyed after it.
    int argc = 1;
    char name[8] = "test";
    char* argv[1] = {name};
    QCoreApplication app{argc, argv};
};

class CountingHandler : public Kv::TimerHandler {
public:
    int ticks = 0;
    std::function<void()> onTick;
    void onTimer() override
    {
        ++ticks;
        if (onTick)
            onTick();
    }
};

} // namespace

TEST_F(TimerTest, ConstructionSetsIntervalAndSingleShotWithoutStarting)
{
    CountingHandler handler;
    Kv::QTTimer timer(&handler, 250, true);
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(timer.interval(), 250);
    EXPECT_TRUE(timer.isSingleShot());
    EXPECT_EQ(timer.handler(), &handler);
}

// A plain single-shot QTimer would stop at its first tick and emit timeout; here both ticks reach
// the handler and the timer stays active. The long interval keeps real ticks out of the count.
TEST_F(TimerTest, ASingleShotTimerKeepsTickingAndNeverEmitsTimeout)
{
    CountingHandler handler;
    Kv::QTTimer timer(&handler, 60000, true);
    int timeouts = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++timeouts; });
    timer.start();

    tick(timer);
    tick(timer);
    EXPECT_EQ(handler.ticks, 2);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timeouts, 0);
}

TEST_F(TimerTest, ATimerWithoutHandlerTicksWithoutEffect)
{
    Kv::QTTimer timer(nullptr, 60000, false);
    timer.start();
    tick(timer);
    EXPECT_TRUE(timer.isActive());
}

TEST_F(TimerTest, AHandlerThatStopsItsTimerHearsNoMoreUntilItStartsAgain)
{
    CountingHandler handler;
    Kv::QTTimer timer(&handler, 0, true);
    handler.onTick = [&] { timer.stop(); };
    timer.start();
    // A zero interval is due on every pass of the event loop.
    for (int pass = 0; pass < 20 && handler.ticks == 0; ++pass)
        QCoreApplication::processEvents();
    ASSERT_EQ(handler.ticks, 1);
    // A timer still running at zero interval would tick again in these passes.
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::processEvents();
    EXPECT_EQ(handler.ticks, 1);
    EXPECT_FALSE(timer.isActive());

    timer.start();
    for (int pass = 0; pass < 20 && handler.ticks == 1; ++pass)
        QCoreApplication::processEvents();
    EXPECT_EQ(handler.ticks, 2);
}
