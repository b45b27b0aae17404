#include "EventTestFamily.h"

#include "Foundation/Events/Deliver.h"
#include "Foundation/OS/OS.h"
#include "Foundation/Tasks/Tasks.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace KvTest;

namespace {

/// Records what reached it and on which thread, and answers every event it sees.
class Recorder : public PingSite {
public:
    struct Seen {
        std::string kind;
        int value;
        bool onUIThread;
    };
    std::vector<Seen> seen;

    void pinged(PingEvent* event) override
    {
        seen.push_back({event->kind(), event->value(), Kr::OS::platformIsUIThread()});
        event->answer(42);
    }
};

void onWorker(const std::function<void()>& work)
{
    std::thread worker(work);
    worker.join();
}

/// A take for a `Kr::ThrowsOfEarlierTasks` that writes down what each throw it is handed says.
std::function<void()> takingInto(std::vector<std::string>& taken)
{
    return [&taken] {
        try {
            throw;
        } catch (const std::runtime_error& thrown) {
            taken.emplace_back(thrown.what());
        }
    };
}

/// What a delivery of the queued events throws, or "nothing".
std::string thrownByADelivery()
{
    try {
        Kr::DelayedEventMgr::get().fireQueuedEvents();
    } catch (const std::runtime_error& thrown) {
        return thrown.what();
    }
    return "nothing";
}

class EventDelayedTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Kr::OS::platformIsUIThread()); }

    PingSource source;
    Recorder recorder;
};

} // namespace

TEST_F(EventDelayedTest, AnEventFiredOffTheUIThreadArrivesLaterAsACopyOfItsOwnClass)
{
    source.subscribe(&recorder);
    onWorker([&] {
        LoudPingEvent event(nullptr, 7);
        source.firePinged(&event);
        EXPECT_EQ(event.answer(), 0) << "answers given to the copy never reach the firer";
        EXPECT_EQ(Kr::DelayedEventMgr::get().fireQueuedEvents(), 0u) << "only the UI thread drains";
    });
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_EQ(Kr::DelayedEventMgr::get().pendingCount(), 1u);

    EXPECT_EQ(Kr::DelayedEventMgr::get().fireQueuedEvents(), 1u);
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].kind, "loud");
    EXPECT_EQ(recorder.seen[0].value, 7);
    EXPECT_TRUE(recorder.seen[0].onUIThread);
    EXPECT_EQ(Kr::DelayedEventMgr::get().fireQueuedEvents(), 0u) << "each event is delivered once";
}

TEST_F(EventDelayedTest, QueuedEventsOfADeadSourceOrAnInvalidCopyAreDropped)
{
    auto mortal = std::make_unique<PingSource>();
    mortal->subscribe(&recorder);
    source.subscribe(&recorder);
    onWorker([&] {
        PingEvent fromMortal(nullptr, 1), invalid(nullptr, 2), kept(nullptr, 3);
        invalid.invalidate();
        mortal->firePinged(&fromMortal);
        source.firePinged(&invalid);
        source.firePinged(&kept);
    });
    mortal.reset();

    EXPECT_EQ(Kr::DelayedEventMgr::get().fireQueuedEvents(), 1u);
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].value, 3);
}

TEST_F(EventDelayedTest, AQueuedEventAboutAnObjectReachesThatObjectsSubscribersOnly)
{
    Thing thing, other;
    Recorder otherRecorder;
    source.subscribe(&recorder, Kr::ObjectEventFilter::make(&thing));
    source.subscribe(&otherRecorder, Kr::ObjectEventFilter::make(&other));
    onWorker([&] {
        PingEvent event(&thing, 5);
        source.firePinged(&event);
    });
    Kr::DelayedEventMgr::get().fireQueuedEvents();
    EXPECT_EQ(recorder.seen.size(), 1u);
    EXPECT_TRUE(otherRecorder.seen.empty());
}

TEST_F(EventDelayedTest, ImmediateFiringSkipsTheQueue)
{
    PingSource immediateSource(true);
    immediateSource.subscribe(&recorder);
    onWorker([&] {
        PingEvent fromImmediateSource(nullptr, 1);
        immediateSource.firePinged(&fromImmediateSource);
        EXPECT_EQ(fromImmediateSource.answer(), 42);
    });
    EXPECT_EQ(Kr::DelayedEventMgr::get().pendingCount(), 0u);
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_FALSE(recorder.seen[0].onUIThread);
}

// A site throws out of an event: a plain delivery stops there, and one to each site calls the sites
// after it all the same, then throws the first throw on; a queued copy is delivered as its firer
// asked.
TEST_F(EventDelayedTest, ADeliveryToEachSiteGoesOnPastASiteThatThrowsAndThrowsTheFirstThrowAfter)
{
    struct Thrower final : PingSite {
        std::string what;
        explicit Thrower(std::string thrown)
            : what(std::move(thrown))
        {
        }
        void pinged(PingEvent*) override { throw std::runtime_error(what); }
    } first("first"), second("second");
    Recorder after;
    source.subscribe(&first);
    source.subscribe(&second);
    source.subscribe(&after);
    for (const bool queued : {false, true})
        for (const bool toEach : {false, true}) {
            SCOPED_TRACE(std::string(queued ? "queued" : "at once") + (toEach ? ", to each" : ", plain"));
            after.seen.clear();
            const auto fire = [this, toEach] {
                PingEvent event(nullptr, 1);
                if (toEach)
                    source.firePingedToEach(&event);
                else
                    source.firePinged(&event);
            };
            try {
                if (queued) {
                    onWorker(fire);
                    Kr::DelayedEventMgr::get().fireQueuedEvents();
                } else {
                    fire();
                }
                ADD_FAILURE() << "nothing was thrown";
            } catch (const std::runtime_error& thrown) {
                EXPECT_STREQ(thrown.what(), "first");
            }
            EXPECT_EQ(after.seen.size(), toEach ? 1U : 0U);
        }
    source.unsubscribe(&first);
    source.unsubscribe(&second);
    source.unsubscribe(&after);
}

// A site throws out of a queued event: the throw goes on at once, and the events queued after it
// in the same batch wait for the next call, ahead of those queued since, by the batch's own
// deliveries or after the throw, so that each throw is told and every event still reaches its sites
// in the order it was queued.
TEST_F(EventDelayedTest, AQueuedEventThatASiteThrowsOutOfLeavesTheRestOfItsBatchToTheNextCall)
{
    struct ThrowsOnOdd final : PingSite {
        std::function<void(int)> delivered;
        void pinged(PingEvent* event) override
        {
            if (delivered)
                delivered(event->value());
            if (event->value() % 2 != 0)
                throw std::runtime_error("ping " + std::to_string(event->value()));
        }
    } thrower;
    source.subscribe(&thrower);
    source.subscribe(&recorder);
    const auto fireOnWorker = [this](std::initializer_list<int> values) {
        onWorker([&] {
            for (int value : values) {
                PingEvent event(nullptr, value);
                source.firePinged(&event);
            }
        });
    };
    // Queued as the second batch delivers it, before a later event of that batch throws.
    thrower.delivered = [&fireOnWorker](int value) {
        if (value == 2)
            fireOnWorker({8});
    };
    fireOnWorker({1, 2, 3, 4});
    ASSERT_EQ(Kr::DelayedEventMgr::get().pendingCount(), 4u);
    std::vector<std::string> thrown;
    for (int call = 0; call < 4; ++call)
        try {
            Kr::DelayedEventMgr::get().fireQueuedEvents();
            break;
        } catch (const std::runtime_error& each) {
            thrown.emplace_back(each.what());
            // Queued after the throw, behind what the batch left.
            if (call == 0)
                fireOnWorker({6});
        }
    EXPECT_EQ(thrown, (std::vector<std::string>{"ping 1", "ping 3"}));
    std::vector<int> values;
    for (const auto& seen : recorder.seen)
        values.push_back(seen.value);
    EXPECT_EQ(values, (std::vector<int>{2, 4, 6, 8}));
    EXPECT_EQ(Kr::DelayedEventMgr::get().pendingCount(), 0u);
    source.unsubscribe(&thrower);
    source.unsubscribe(&recorder);
}

// An event queued before a taker of earlier work's throws, made on the user-interface thread,
// throws to it, and the batch goes on; one queued once the taker was made throws on, and so does
// any once the taker went.
TEST_F(EventDelayedTest, AQueuedEventQueuedBeforeATakerOfEarlierThrowsThrowsToIt)
{
    struct Thrower final : PingSite {
        void pinged(PingEvent* event) override { throw std::runtime_error("ping " + std::to_string(event->value())); }
    } thrower;
    source.subscribe(&thrower);
    const auto fireOnWorker = [this](int value) {
        onWorker([&] {
            PingEvent event(nullptr, value);
            source.firePinged(&event);
        });
    };
    std::vector<std::string> taken;
    fireOnWorker(1);
    fireOnWorker(2);
    {
        const Kr::ThrowsOfEarlierTasks taker(takingInto(taken));
        fireOnWorker(3);
        EXPECT_EQ(thrownByADelivery(), "ping 3") << "the later event's throw was taken";
        EXPECT_EQ(taken, (std::vector<std::string>{"ping 1", "ping 2"}));
        EXPECT_EQ(Kr::DelayedEventMgr::get().pendingCount(), 0u);
    }
    fireOnWorker(4);
    EXPECT_THROW(Kr::DelayedEventMgr::get().fireQueuedEvents(), std::runtime_error);
    EXPECT_EQ(taken.size(), 2u);
    source.unsubscribe(&thrower);
}

// A queued event's check of whether its copy is still valid is its own code, as its delivery is:
// what the check throws goes on as a site's throw does, and leaves the rest of the batch for the
// next call; from an event queued before a taker of earlier work's throws, it goes to that taker.
TEST_F(EventDelayedTest, AQueuedEventWhoseCheckThrowsLeavesTheRestOfItsBatchToTheNextCall)
{
    struct CheckThrows final : Kr::DelayedEventBase {
        explicit CheckThrows(Kr::EventSource& source)
            : Kr::DelayedEventBase(source)
        {
        }
        void fire() override { ADD_FAILURE() << "an event whose check threw was delivered"; }
        bool isValid() const override { throw std::runtime_error("its check"); }
    };
    source.subscribe(&recorder);
    const auto queueBoth = [this](int value) {
        Kr::DelayedEventMgr::get().add(std::make_shared<CheckThrows>(source));
        onWorker([&] {
            PingEvent event(nullptr, value);
            source.firePinged(&event);
        });
    };
    queueBoth(1);
    EXPECT_EQ(thrownByADelivery(), "its check");
    EXPECT_EQ(Kr::DelayedEventMgr::get().pendingCount(), 1u) << "the event after it was dropped";
    EXPECT_EQ(Kr::DelayedEventMgr::get().fireQueuedEvents(), 1u);

    queueBoth(2);
    std::vector<std::string> taken;
    {
        const Kr::ThrowsOfEarlierTasks taker(takingInto(taken));
        EXPECT_NO_THROW(Kr::DelayedEventMgr::get().fireQueuedEvents());
    }
    EXPECT_EQ(taken, std::vector<std::string>{"its check"});
    std::vector<int> values;
    for (const auto& seen : recorder.seen)
        values.push_back(seen.value);
    EXPECT_EQ(values, (std::vector<int>{1, 2}));
    EXPECT_EQ(Kr::DelayedEventMgr::get().pendingCount(), 0u);
    source.unsubscribe(&recorder);
}
