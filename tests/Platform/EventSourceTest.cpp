#include "EventTestFamily.h"

#include "Foundation/Events/Deliver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace KvTest;

namespace {

/// Writes its name into a shared log when pinged, and runs whatever the test asks of it.
class Listener : public PingSite {
public:
    Listener(std::string name, std::vector<std::string>& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }

    std::function<void(PingEvent*)> onPing;

    void pinged(PingEvent* event) override
    {
        m_log.push_back(m_name);
        if (onPing)
            onPing(event);
    }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

class EventSourceTest : public ::testing::Test {
protected:
    std::vector<std::string> log;
    PingSource source;

    std::unique_ptr<Listener> listener(const std::string& name) { return std::make_unique<Listener>(name, log); }
};

} // namespace

TEST_F(EventSourceTest, FilteredSubscriptionsHearTheirOwnObjectAndUnfilteredOnesHearEverything)
{
    Thing first, second;
    auto all = listener("all"), one = listener("first"), other = listener("second");
    source.subscribe(all.get());
    source.subscribe(one.get(), Kr::ObjectEventFilter::make(&first));
    source.subscribe(other.get(), Kr::ObjectEventFilter::make(&second));

    PingEvent aboutFirst(&first), aboutNothing;
    source.firePinged(&aboutFirst);
    source.firePinged(&aboutNothing);
    source.firePinged(nullptr);

    EXPECT_EQ(log, (std::vector<std::string>{"all", "first", "all", "all"}));
}

TEST_F(EventSourceTest, FiltersAreEqualByWhatTheyName)
{
    Thing thing, another;
    EXPECT_EQ(Kr::ObjectEventFilter::make(&thing), Kr::ObjectEventFilter::make(&thing));
    EXPECT_NE(Kr::ObjectEventFilter::make(&thing), Kr::ObjectEventFilter::make(&another));
    EXPECT_EQ(Kr::WorkspaceIndexFilter::make(2), Kr::WorkspaceIndexFilter::make(2));
    EXPECT_NE(Kr::WorkspaceIndexFilter::make(2), Kr::WorkspaceIndexFilter::make(-1));
    EXPECT_EQ(Kr::WorkspaceIndexFilter::make(-1).workspaceIndex(), -1);
    EXPECT_FALSE(Kr::ObjectEventFilter::make(nullptr));
}

TEST_F(EventSourceTest, SubscribingTheSameSiteAndFilterTwiceLeavesOneSubscription)
{
    Thing thing;
    auto site = listener("site");
    EXPECT_TRUE(source.subscribe(site.get(), Kr::ObjectEventFilter::make(&thing)));
    EXPECT_FALSE(source.subscribe(site.get(), Kr::ObjectEventFilter::make(&thing)));
    EXPECT_TRUE(source.subscribe(site.get()));
    EXPECT_EQ(source.siteSubscriptions(site.get()), 2);

    PingEvent event(&thing);
    source.firePinged(&event);
    EXPECT_EQ(log, std::vector<std::string>{"site"}) << "listed once although it matches twice";

    EXPECT_TRUE(source.unsubscribe(site.get(), Kr::ObjectEventFilter::make(&thing)));
    EXPECT_FALSE(source.unsubscribe(site.get(), Kr::ObjectEventFilter::make(&thing)));
    EXPECT_EQ(source.siteSubscriptions(site.get()), 1);
}

TEST_F(EventSourceTest, SitesAreCalledByEventOrderThenBySubscriptionOrder)
{
    Thing thing;
    auto first = listener("first"), second = listener("second"), both = listener("both"), early = listener("early");
    const auto filter = Kr::ObjectEventFilter::make(&thing);
    source.subscribe(both.get(), filter);
    source.subscribe(first.get());
    source.subscribe(second.get(), filter);
    source.subscribe(both.get());
    early->eventOrder(-1);
    source.subscribe(early.get());

    PingEvent event(&thing);
    source.firePinged(&event);

    EXPECT_EQ(log, (std::vector<std::string>{"early", "both", "first", "second"}));
}

TEST_F(EventSourceTest, AnOrderChangedAfterSubscribingCountsAtTheNextDelivery)
{
    // The orders of sites already subscribed, on one list alone: the unfiltered one, or the
    // subscriptions of one object's filter when nothing else listens.
    Thing thing;
    const auto filter = Kr::ObjectEventFilter::make(&thing);
    for (const bool filtered : {false, true}) {
        SCOPED_TRACE(filtered ? "one filter's subscriptions" : "the unfiltered subscriptions");
        log.clear();
        auto first = listener("first"), second = listener("second"), third = listener("third");
        for (auto* site : {first.get(), second.get(), third.get()})
            source.subscribe(site, filtered ? filter : Kr::EventFilter());
        PingEvent event(&thing);
        source.firePinged(&event);
        third->eventOrder(-1);
        first->eventOrder(2);
        source.firePinged(&event);
        first->eventOrder(0);
        third->eventOrder(0);
        source.firePinged(&event);
        EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "third", "third", "second", "first", "first",
                                                 "second", "third"}));
    }
}

TEST_F(EventSourceTest, ASiteThatLeavesDuringADeliveryIsNotCalledInIt)
{
    auto first = listener("first"), second = listener("second"), third = listener("third");
    auto fourth = listener("fourth");
    for (auto* site : {first.get(), second.get(), third.get(), fourth.get()})
        source.subscribe(site);
    first->onPing = [&](PingEvent*) {
        second.reset();
        source.unsubscribe(third.get());
        source.unsubscribe(fourth.get());
        source.subscribe(fourth.get());
    };

    PingEvent event;
    source.firePinged(&event);

    EXPECT_EQ(log, (std::vector<std::string>{"first", "fourth"}))
        << "destroyed and unsubscribed sites are skipped; one that came back before its turn is called";
    EXPECT_FALSE(source.subscriptionRemoved());
}

// A site made during a delivery in the place of one that left, as a client's member made again is,
// is another site: it hears nothing of that delivery, only of those begun once it came, a delivery
// inside this one among them, whether it listens for every event or for the event's object, where
// the sites are sorted by their orders, and also where it is a copy of a site older than the
// delivery.
TEST_F(EventSourceTest, ASiteMadeDuringADeliveryInThePlaceOfOneThatLeftHearsOnlyTheDeliveriesBegunSince)
{
    struct Road {
        const char* name;
        bool filtered;
        bool copied;
        /// The first to hear subscribes last, with a lower order: the sites are sorted to be told.
        bool sorted = false;
    };
    Thing thing;
    for (const Road road :
         {Road{"subscribed for every event", false, false}, Road{"subscribed for the event's object", true, false},
          Road{"sorted by their orders", false, false, true},
          Road{"made again as a copy of a site made before the delivery", false, true}}) {
        SCOPED_TRACE(road.name);
        const Kr::EventFilter filter = road.filtered ? Kr::ObjectEventFilter::make(&thing) : Kr::EventFilter();
        log.clear();
        const Listener madeBefore("newcomer", log);
        auto first = listener("first"), after = listener("after");
        std::optional<Listener> inItsPlace;
        inItsPlace.emplace("leaving", log);
        const Listener* const leaving = &*inItsPlace;
        if (road.sorted)
            first->eventOrder(-1);
        else
            source.subscribe(first.get(), filter);
        source.subscribe(&*inItsPlace, filter);
        source.subscribe(after.get(), filter);
        if (road.sorted)
            source.subscribe(first.get(), filter);
        bool replaced = false;
        first->onPing = [&](PingEvent*) {
            if (std::exchange(replaced, true))
                return;
            inItsPlace.reset();
            if (road.copied)
                inItsPlace.emplace(madeBefore);
            else
                inItsPlace.emplace("newcomer", log);
            source.subscribe(&*inItsPlace, filter);
            PingEvent inner(&thing);
            source.firePinged(&inner);
        };

        PingEvent event(&thing);
        source.firePinged(&event);
        ASSERT_EQ(&*inItsPlace, leaving) << "made again in the place of the one that left";
        EXPECT_EQ(log, (std::vector<std::string>{"first", "first", "after", "newcomer", "after"}))
            << "the delivery inside reaches the newcomer, the one it came during does not";

        log.clear();
        source.firePinged(&event);
        EXPECT_EQ(log, (std::vector<std::string>{"first", "after", "newcomer"}));
    }
}

TEST_F(EventSourceTest, ASiteWhoseMatchingSubscriptionEndsIsSkippedThoughItKeepsOthers)
{
    auto doomed = std::make_unique<Thing>();
    Thing other;
    auto killer = listener("killer"), watcher = listener("watcher");
    killer->eventOrder(-1);
    source.subscribe(killer.get(), Kr::ObjectEventFilter::make(doomed.get()));
    source.subscribe(watcher.get(), Kr::ObjectEventFilter::make(doomed.get()));
    source.subscribe(watcher.get(), Kr::ObjectEventFilter::make(&other));
    killer->onPing = [&](PingEvent*) { doomed.reset(); };

    PingEvent aboutDoomed(doomed.get());
    source.firePinged(&aboutDoomed);
    EXPECT_EQ(log, std::vector<std::string>{"killer"}) << "the event's object died before the watcher's turn";

    log.clear();
    PingEvent aboutOther(&other);
    source.firePinged(&aboutOther);
    EXPECT_EQ(log, std::vector<std::string>{"watcher"});
}

TEST_F(EventSourceTest, ASiteThatLetsGoOfTheEventsLiveObjectButKeepsOthersIsStillCalled)
{
    Thing first, second;
    auto leaver = listener("leaver"), follower = listener("follower");
    leaver->eventOrder(-1);
    source.subscribe(leaver.get(), Kr::ObjectEventFilter::make(&first));
    source.subscribe(follower.get(), Kr::ObjectEventFilter::make(&first));
    source.subscribe(follower.get(), Kr::ObjectEventFilter::make(&second));
    leaver->onPing = [&](PingEvent*) { source.unsubscribe(follower.get(), Kr::ObjectEventFilter::make(&first)); };

    PingEvent aboutFirst(&first);
    source.firePinged(&aboutFirst);
    EXPECT_EQ(log, (std::vector<std::string>{"leaver", "follower"}))
        << "only a site with no subscription left is skipped";

    log.clear();
    source.firePinged(&aboutFirst);
    EXPECT_EQ(log, std::vector<std::string>{"leaver"});
}

TEST_F(EventSourceTest, SubscriptionRemovedHoldsUntilTheOutermostDeliveryEnds)
{
    auto outer = listener("outer"), leaving = listener("leaving"), late = listener("late");
    leaving->eventOrder(-1);
    source.subscribe(outer.get());
    source.subscribe(late.get());
    std::vector<bool> seen;
    int depth = 0;
    outer->onPing = [&](PingEvent*) {
        if (++depth > 1)
            return;
        source.subscribe(leaving.get());
        PingEvent inner;
        source.firePinged(&inner);
        seen.push_back(source.subscriptionRemoved());
    };
    leaving->onPing = [&](PingEvent*) { source.unsubscribe(leaving.get()); };
    late->onPing = [&](PingEvent*) { seen.push_back(source.subscriptionRemoved()); };

    PingEvent event;
    source.firePinged(&event);

    EXPECT_EQ(seen, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(source.subscriptionRemoved());
    EXPECT_FALSE(source.isNotifying());
}

TEST_F(EventSourceTest, WhatAnotherThreadRemovesOrEndsDuringADeliveryCountsUntilTheDeliveryEnds)
{
    auto delivering = listener("delivering");
    PingSite leaving, watching;
    auto doomed = std::make_unique<Thing>();
    const Kr::EventFilter filter = Kr::ObjectEventFilter::make(doomed.get());
    source.subscribe(delivering.get());
    source.subscribe(&leaving);
    source.subscribe(&watching, filter);
    std::vector<bool> during;
    delivering->onPing = [&](PingEvent*) {
        std::thread([&] {
            source.unsubscribe(&leaving);
            doomed.reset();
        }).join();
        during = {source.subscriptionRemoved(), source.objectEnded(filter)};
    };

    PingEvent event;
    source.firePinged(&event);
    EXPECT_EQ(during, (std::vector<bool>{true, true}));
    EXPECT_FALSE(source.subscriptionRemoved());
    EXPECT_FALSE(source.objectEnded(filter));
    EXPECT_FALSE(source.isNotifying());
}

TEST_F(EventSourceTest, NothingStaysRecordedAfterADeliveryThatEndedWhileAnotherThreadRemovedSubscriptions)
{
    // Between the deliveries of this thread none is under way, so nothing may stay recorded: what
    // the other thread removed meanwhile was recorded, if at all, for a delivery that has ended.
    PingSource shared(true);
    PingSite always;
    shared.subscribe(&always);
    std::atomic<bool> done{false};
    std::vector<std::thread> churns;
    for (int i = 0; i < 3; ++i)
        churns.emplace_back([&] {
            PingSite coming;
            while (!done.load(std::memory_order_relaxed)) {
                shared.subscribe(&coming);
                shared.unsubscribe(&coming);
                Thing thing;
                shared.subscribe(&coming, Kr::ObjectEventFilter::make(&thing));
            }
        });
    // Bounded by a count and by time alike, whichever comes first.
    constexpr int kDeliveries = 100000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int delivered = 0;
    bool unsettled = false;
    while (!unsettled && delivered < kDeliveries && std::chrono::steady_clock::now() < deadline) {
        PingEvent event;
        shared.firePinged(&event);
        ++delivered;
        // Asking under the lock waits for a removal that is being recorded to finish.
        EXPECT_EQ(shared.siteSubscriptions(&always), 1);
        unsettled = shared.subscriptionRemoved() || shared.isNotifying();
    }
    done.store(true, std::memory_order_relaxed);
    for (std::thread& churn : churns)
        churn.join();
    EXPECT_FALSE(unsettled) << "a removal stayed recorded after delivery " << delivered;
}

TEST_F(EventSourceTest, ARemovalOnAnotherThreadOnceTheSitesAreListedIsHonouredByThatDelivery)
{
    // Each round this thread delivers to `first` and `second` while another thread removes
    // `second`; `first` waits for that removal to return, so `second` is taken after it. Whenever
    // the removal lands, `second` is either not listed or skipped: a removal that falls between the
    // listing of the sites and the start of the delivery must count for that delivery too. Once with
    // the sites listed as subscribed, once with a site out of order that makes the list be sorted.
    struct Counted : PingSite {
        std::function<void()> onPing;
        int calls = 0;
        void pinged(PingEvent*) override
        {
            ++calls;
            if (onPing)
                onPing();
        }
    };
    for (const bool sorted : {false, true}) {
        SCOPED_TRACE(sorted ? "sorted" : "as subscribed");
        PingSource shared(true);
        Counted outOfOrder, first, second;
        outOfOrder.eventOrder(1);
        if (sorted)
            shared.subscribe(&outOfOrder);
        shared.subscribe(&first);

        // Both threads stay awake, yielding, so that the removal falls anywhere around the listing.
        std::atomic<int> round{0}, removedIn{0};
        const auto awaitRemoval = [&](int wanted) {
            while (removedIn.load(std::memory_order_acquire) != wanted)
                std::this_thread::yield();
        };
        first.onPing = [&] { awaitRemoval(round.load(std::memory_order_relaxed)); };
        std::thread remover([&] {
            for (int seen = 0;;) {
                int next;
                while ((next = round.load(std::memory_order_acquire)) == seen)
                    std::this_thread::yield();
                if (next < 0)
                    return;
                // A few yields more or less each round move the removal across the listing.
                for (int i = next % 4; i > 0; --i)
                    std::this_thread::yield();
                shared.unsubscribe(&second);
                removedIn.store(seen = next, std::memory_order_release);
            }
        });

        // Bounded by a count and by time alike, whichever comes first.
        constexpr int kRounds = 100000;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        int failedIn = 0, rounds = 0;
        while (rounds < kRounds && !failedIn && std::chrono::steady_clock::now() < deadline) {
            const int next = ++rounds;
            shared.subscribe(&second);
            round.store(next, std::memory_order_release);
            PingEvent event;
            shared.firePinged(&event);
            awaitRemoval(next);
            if (second.calls)
                failedIn = next;
        }
        round.store(-1, std::memory_order_release);
        remover.join();
        EXPECT_EQ(first.calls, rounds);
        EXPECT_EQ(failedIn, 0) << "a site removed before its turn was called in round " << failedIn << " of " << rounds;
    }
}

TEST_F(EventSourceTest, AHandlerThatThrowsLeavesTheSourceOutOfItsDelivery)
{
    auto site = listener("site");
    source.subscribe(site.get());
    site->onPing = [](PingEvent*) { throw std::runtime_error("handler failed"); };
    PingEvent event;
    EXPECT_THROW(source.firePinged(&event), std::runtime_error);
    EXPECT_FALSE(source.isNotifying());
}

TEST_F(EventSourceTest, SourceAndSiteMayDieInEitherOrder)
{
    auto site = listener("site");
    {
        PingSource shortLived;
        shortLived.subscribe(site.get());
        source.subscribe(site.get());
    }
    PingEvent event;
    source.firePinged(&event);
    EXPECT_EQ(log, std::vector<std::string>{"site"});

    auto longLived = std::make_unique<PingSource>();
    longLived->subscribe(site.get());
    site.reset();
    longLived->firePinged(&event);
    EXPECT_EQ(source.siteSubscriptions(nullptr), 0);
    EXPECT_EQ(log, std::vector<std::string>{"site"});
}

TEST_F(EventSourceTest, ASubscriptionOnADeadObjectNeverMatchesANewObjectAtItsAddress)
{
    alignas(Thing) unsigned char storage[sizeof(Thing)];
    auto* old = new (storage) Thing;
    auto site = listener("site");
    source.subscribe(site.get(), Kr::ObjectEventFilter::make(old));
    old->~Thing();
    EXPECT_EQ(source.siteSubscriptions(site.get()), 0) << "the object's death ends the subscription";

    auto* fresh = new (storage) Thing;
    ASSERT_EQ(static_cast<void*>(fresh), static_cast<void*>(old));
    PingEvent event(fresh);
    source.firePinged(&event);
    EXPECT_TRUE(log.empty());
    fresh->~Thing();
}

TEST_F(EventSourceTest, ACopiedSiteIsSubscribedWhereTheOriginalIs)
{
    Thing thing;
    auto original = listener("site");
    original->eventOrder(3);
    source.subscribe(original.get(), Kr::ObjectEventFilter::make(&thing));
    Listener copy(*original);
    EXPECT_EQ(copy.eventOrder(), 3);
    EXPECT_EQ(source.siteSubscriptions(&copy, Kr::ObjectEventFilter::make(&thing)), 1);

    PingEvent event(&thing);
    source.firePinged(&event);
    EXPECT_EQ(log, (std::vector<std::string>{"site", "site"}));
}

TEST_F(EventSourceTest, ALiteralNullEventReachesTheUnfilteredSitesAsNull)
{
    Thing thing;
    auto all = listener("all"), filtered = listener("filtered");
    source.subscribe(all.get());
    source.subscribe(filtered.get(), Kr::ObjectEventFilter::make(&thing));
    PingEvent* received = reinterpret_cast<PingEvent*>(1);
    all->onPing = [&](PingEvent* event) { received = event; };
    Kr::deliver(source, &PingSite::pinged, nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"all"});
    EXPECT_EQ(received, nullptr);
}

// A source that is not a singleton may go with what one of its sites destroys. Its delivery stops
// there, whether it stops at a throw or tells every site, touching nothing of the source: no later
// site hears the event.
TEST_F(EventSourceTest, ASourceDestroyedByOneOfItsSitesWhileItDeliversTellsNoLaterSite)
{
    struct Row {
        const char* name;
        void (PingSource::*fire)(PingEvent*);
    };
    for (const Row row :
         {Row{"to the first throw", &PingSource::firePinged}, Row{"to each site", &PingSource::firePingedToEach}}) {
        SCOPED_TRACE(row.name);
        log.clear();
        auto owned = std::make_unique<PingSource>();
        auto first = listener("first"), second = listener("second");
        owned->subscribe(first.get());
        owned->subscribe(second.get());
        first->onPing = [&](PingEvent*) { owned.reset(); };

        PingEvent event;
        ((*owned).*row.fire)(&event);
        EXPECT_EQ(owned, nullptr);
        EXPECT_EQ(log, std::vector<std::string>{"first"});
    }
}

// An object kept while one of its calls runs, destroyed meanwhile, ends its source's deliveries:
// the delivery under way tells no later site, and an event fired since, at once or queued, tells
// nobody. The source stays out of the delivery as it ends.
TEST_F(EventSourceTest, ASourceWhoseDeliveriesEndedTellsNoLaterSiteAndNothingSince)
{
    auto first = listener("first"), second = listener("second");
    source.subscribe(first.get());
    source.subscribe(second.get());
    first->onPing = [&](PingEvent*) {
        first->onPing = nullptr;
        source.endDeliveries();
        PingEvent again;
        source.firePinged(&again);
        Kr::DelayedEvent<PingSite, PingEvent> queued(source, &PingSite::pinged, std::make_unique<PingEvent>());
        queued.fire();
    };

    PingEvent event;
    source.firePinged(&event);
    EXPECT_EQ(log, std::vector<std::string>{"first"});
    EXPECT_FALSE(source.isNotifying());
}
