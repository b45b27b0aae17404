#include "Common/Notification.h"

#include "Support/Watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Counts the allocations made while a test watches, to show that firing allocates nothing.
namespace {
std::atomic<bool> g_counting{false};
std::atomic<int> g_allocations{0};

struct AllocationCounter {
    AllocationCounter()
    {
        g_allocations = 0;
        g_counting = true;
    }
    ~AllocationCounter() { g_counting = false; }
    int count() const { return g_allocations; }
};
} // namespace

void* operator new(std::size_t size)
{
    if (g_counting)
        ++g_allocations;
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

using IntNotification = Kv::Notification<int>;

/// Ends the process, saying what the test was doing, when a test of threads stops making progress:
/// a wait that never ends would otherwise hang the whole program. Each stage the test enters has
/// the whole limit, so that a loaded machine that runs the test slowly does not stop it.
class Watchdog {
public:
    static constexpr auto limit = std::chrono::seconds(20);

    void doing(std::string what)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_doing = std::move(what);
        m_deadline = std::chrono::steady_clock::now() + limit;
    }

private:
    std::string overrun()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (std::chrono::steady_clock::now() < m_deadline)
            return {};
        return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ": still " + m_doing
             + " after " + std::to_string(limit.count()) + " s";
    }

    std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::now() + limit;
    std::mutex m_mutex;
    std::string m_doing = "starting";
    KvTest::Watchdog m_dog{std::chrono::milliseconds(100), [this] { return overrun(); }};
};

int a, b, c; // subscriber keys

/// Makes a notification by MAKE and fires it once, which must take ALLOCATIONS in all; then fires
/// it ten times to two subscribers, one of which leaves as it is told, which must take none.
template <class Make>
void expectMadeWithAndFiredWithoutAllocating(Make make, int allocations, const char* what)
{
    std::shared_ptr<IntNotification> notification;
    int madeWith = 0;
    {
        AllocationCounter counter;
        notification = make();
        notification->notify(1);
        madeWith = counter.count();
    }
    EXPECT_EQ(madeWith, allocations) << what;
    int sum = 0;
    notification->subscribe(&a, [&](int value) { sum += value; });
    notification->subscribe(&b, [&](int value) {
        sum += value;
        notification->unsubscribe(&b);
    });
    int firedWith = 0;
    {
        AllocationCounter counter;
        for (int i = 0; i < 10; ++i)
            notification->notify(1);
        firedWith = counter.count();
    }
    EXPECT_EQ(firedWith, 0);
    EXPECT_EQ(sum, 11);
}

} // namespace

TEST(NotificationTest, AKeyKeepsItsFirstCallbackAndEmptyOrNullSubscriptionsAreIgnored)
{
    auto notification = IntNotification::make();
    int first = 0, second = 0;
    notification->subscribe(&a, [&](int) { ++first; });
    notification->subscribe(&a, [&](int) { ++second; });
    notification->subscribe(nullptr, [&](int) { ++second; });
    notification->subscribe(&b, {});

    notification->notify(1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(notification->subscriberCount(), 1u);
}

TEST(NotificationTest, UnsubscribingAnUnknownOrNullKeyLeavesTheOthers)
{
    auto notification = IntNotification::make();
    int calls = 0;
    notification->subscribe(&a, [&](int) { ++calls; });
    notification->unsubscribe(&b);
    notification->unsubscribe(nullptr);
    notification->notify(1);
    EXPECT_EQ(calls, 1);

    notification->unsubscribe(&a);
    notification->notify(1);
    EXPECT_EQ(calls, 1);
}

TEST(NotificationTest, FiringStaysValidWhileCallbacksUnsubscribe)
{
    auto notification = IntNotification::make();
    int selfCalls = 0, otherCalls = 0, mutualCalls = 0;
    // Unsubscribes itself: called once, and the others still hear the firing.
    notification->subscribe(&a, [&](int) {
        ++selfCalls;
        notification->unsubscribe(&a);
    });
    // Each of these removes the other; whichever runs first stops the other's call.
    notification->subscribe(&b, [&](int) {
        ++mutualCalls;
        notification->unsubscribe(&c);
    });
    notification->subscribe(&c, [&](int) {
        ++mutualCalls;
        notification->unsubscribe(&b);
    });
    int key;
    notification->subscribe(&key, [&](int) { ++otherCalls; });

    notification->notify(1);
    notification->notify(2);
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(mutualCalls, 2); // one in each firing, by the survivor
    EXPECT_EQ(otherCalls, 2);
    EXPECT_EQ(notification->subscriberCount(), 2u);
}

TEST(NotificationTest, FiringStaysValidWhenACallbackFiresAgainSubscribesOrDropsTheOwner)
{
    auto owner = IntNotification::make();
    std::weak_ptr<IntNotification> watch = owner;
    std::vector<int> heard;
    int joinerCalls = 0;
    owner->subscribe(&a, [&](int value) {
        heard.push_back(value);
        if (value == 1)
            owner->notify(2);
    });
    owner->subscribe(&b, [&](int value) {
        heard.push_back(10 * value);
        if (value != 1)
            return;
        owner->subscribe(&c, [&](int) { ++joinerCalls; });
        owner.reset(); // the last reference besides the firing's own
    });

    watch.lock()->notify(1);
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 20, 10}));
    EXPECT_EQ(joinerCalls, 0);
    EXPECT_TRUE(watch.expired());
}

namespace {
// Tells, when destroyed with the callback that holds it, that its notification let it go.
struct DestructionWitness {
    bool* destroyed;
    ~DestructionWitness() { *destroyed = true; }
};

/// A callback that counts, when the notification destroys it, how often it was destroyed.
auto countingFrees(std::atomic<int>& frees)
{
    return [witness = std::shared_ptr<void>(nullptr, [&frees](void*) { ++frees; })](int) {};
}

/// Fires the notification of OWNER, the only owner, to two subscribers: whichever runs first drops
/// the owner; the other still reaches the notification through a plain pointer, as a companion does
/// that leaves it, and leaves, subscribing another in its place when SUBSCRIBES says so. The
/// notification must stay whole until the firing ends, and be freed once then.
void expectWholeUntilTheFiringEnds(std::shared_ptr<IntNotification> owner, bool subscribes)
{
    IntNotification* notification = owner.get();
    std::atomic<int> frees{0};
    int laterCalls = 0;
    const auto dropOrLeave = [&](const void* key) {
        if (owner) {
            owner.reset();
            return;
        }
        ++laterCalls;
        EXPECT_EQ(frees, 0);
        notification->unsubscribe(key);
        EXPECT_EQ(notification->subscriberCount(), 2u);
        if (subscribes)
            notification->subscribe(&laterCalls, [](int) {});
    };
    owner->subscribe(&a, [&](int) { dropOrLeave(&a); });
    owner->subscribe(&b, [&](int) { dropOrLeave(&b); });
    owner->subscribe(&c, countingFrees(frees));

    notification->notify(1);
    EXPECT_EQ(laterCalls, 1);
    EXPECT_EQ(frees, 1) << "freed once, when the firing ended";
}

} // namespace

TEST(NotificationTest, ANotificationWhoseOwnerGoesDuringAFiringStaysUsableUntilTheFiringEnds)
{
    expectWholeUntilTheFiringEnds(IntNotification::make(), false);
}

TEST(NotificationTest, FiredOnAThreadOfItsOwnTheNotificationLastsUntilTheFiringEnds)
{
    // A callback drops the last reference on the firing thread.
    auto owner = IntNotification::make();
    IntNotification* notification = owner.get();
    bool freed = false;
    bool freedWhileFiring = true;
    owner->subscribe(&a, [&](int) { owner.reset(); });
    owner->subscribe(&b,
                     [&, witness = std::make_shared<DestructionWitness>(&freed)](int) { freedWhileFiring = freed; });
    std::thread([notification] { notification->notify(1); }).join();
    EXPECT_FALSE(freedWhileFiring);
    EXPECT_TRUE(freed);
}

TEST(NotificationTest, ALastReleaseOnAnotherThreadDuringAFiringLeavesTheFreeingToTheFiringThread)
{
    // The callback waits for the thread to which it gave the last reference, as one that joins a
    // worker or waits for what the worker signals once it let go: that release must not wait for
    // the firing in turn.
    Watchdog watchdog;
    auto owner = IntNotification::make();
    IntNotification* notification = owner.get();
    std::atomic<bool> freed{false};
    std::thread::id freedOn;
    std::shared_ptr<void> witness(nullptr, [&](void*) {
        freedOn = std::this_thread::get_id();
        freed = true;
    });
    std::thread releasing;
    bool releaseReturned = false;
    bool freedWhileFiring = true;
    owner->subscribe(&a, [&](int) {
        std::promise<void> letGo;
        std::future<void> gone = letGo.get_future();
        watchdog.doing("waiting inside the firing for the other thread to let the last reference go");
        releasing = std::thread([last = std::move(owner), letGo = std::move(letGo)]() mutable {
            last.reset();
            letGo.set_value();
        });
        releaseReturned = gone.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        freedWhileFiring = freed;
        notification->unsubscribe(&a);
        EXPECT_EQ(notification->subscriberCount(), 1u);
    });
    owner->subscribe(&b, [witness = std::move(witness)](int) {});

    notification->notify(1);
    EXPECT_TRUE(freed) << "freed when the firing ended";
    watchdog.doing("joining the thread that let the last reference go");
    releasing.join();
    EXPECT_TRUE(releaseReturned) << "the release on the other thread waited for the firing";
    EXPECT_FALSE(freedWhileFiring);
    EXPECT_EQ(freedOn, std::this_thread::get_id());
}

TEST(NotificationTest, ANotificationHandedOverIsFreedByTheEndOfItsOwnOutermostFiring)
{
    // While the first fires, its last reference goes on another thread, and then the same thread
    // fires a second notification to its end: that end frees nothing of the first.
    Watchdog watchdog;
    auto first = IntNotification::make();
    IntNotification* notification = first.get();
    const auto second = IntNotification::make();
    std::atomic<bool> freed{false};
    bool freedBySecond = true;
    first->subscribe(&a, [&](int) {
        watchdog.doing("joining the thread that let the last reference go");
        std::thread([last = std::move(first)]() mutable { last.reset(); }).join();
        second->notify(2);
        freedBySecond = freed;
    });
    first->subscribe(&b, [witness = std::shared_ptr<void>(nullptr, [&freed](void*) { freed = true; })](int) {});
    second->subscribe(&a, [](int) {});

    notification->notify(1);
    EXPECT_FALSE(freedBySecond);
    EXPECT_TRUE(freed);
}

TEST(NotificationTest, ALastReleaseOnAnotherThreadAsTheFiringEndsFreesTheNotificationOnce)
{
    // The firing gives its own reference up, lets the other thread go and ends a little later in
    // each round, so that the last release meets the end of the firing at every distance: before
    // it, across it and after it. The other thread polls for its start, yielding, so that it
    // starts at once on an idle machine and leaves the firing thread its turn on a busy one.
    constexpr int rounds = 2000;
    Watchdog watchdog;
    for (int round = 0; round < rounds; ++round) {
        auto owner = IntNotification::make();
        IntNotification* notification = owner.get();
        enum Stage { Starting, Waiting, Going };
        std::atomic<Stage> stage{Starting};
        std::atomic<int> frees{0};
        std::thread releasing([&stage, last = owner]() mutable {
            stage = Waiting;
            stage.notify_one();
            while (stage.load(std::memory_order_relaxed) != Going)
                std::this_thread::yield();
            last.reset();
        });
        notification->subscribe(&a, [&](int) {
            owner.reset();
            stage.store(Going, std::memory_order_relaxed);
            std::atomic<int> spun{0};
            while (spun.fetch_add(1, std::memory_order_relaxed) < round % 400) {}
        });
        notification->subscribe(&b, [witness = std::shared_ptr<void>(nullptr, [&frees](void*) { ++frees; })](int) {});
        watchdog.doing("waiting for the releasing thread of round " + std::to_string(round));
        stage.wait(Starting);
        watchdog.doing("firing round " + std::to_string(round));
        notification->notify(1);
        watchdog.doing("joining the releasing thread of round " + std::to_string(round));
        releasing.join();
        ASSERT_EQ(frees.load(), 1) << "round " << round << " of " << rounds;
    }
}

TEST(NotificationTest, AReleaseOnAnotherThreadAfterAFiringSeesWhatTheFiringLeft)
{
    // The owner goes during the firing, whose end then settles the list; the last reference goes
    // afterwards on a thread told only by a relaxed flag, so that nothing but the release itself
    // orders the settling before the free (a race that ThreadSanitizer sees).
    for (int round = 0; round < 8; ++round) {
        auto owner = IntNotification::make();
        IntNotification* notification = owner.get();
        std::atomic<bool> fired{false};
        bool freed = false;
        std::thread releasing([&fired, last = owner]() mutable {
            while (!fired.load(std::memory_order_relaxed))
                std::this_thread::yield();
            last.reset();
        });
        notification->subscribe(&a, [&owner, notification](int) {
            owner.reset();
            notification->unsubscribe(&a);
        });
        notification->subscribe(&b, [witness = std::make_shared<DestructionWitness>(&freed)](int) {});
        notification->notify(1);
        fired.store(true, std::memory_order_relaxed);
        releasing.join();
        EXPECT_TRUE(freed);
    }
}

TEST(NotificationTest, LeavingOutsideAFiringKeepsTheNotificationUntilItsListIsSettled)
{
    // The leaving callback holds the last reference, as a companion's own subscription may: its
    // destruction ends the notification, which must not happen while the list is being settled.
    auto owner = IntNotification::make();
    IntNotification* notification = owner.get();
    bool othersReleased = false;
    auto witness = std::shared_ptr<DestructionWitness>(new DestructionWitness{&othersReleased});
    notification->subscribe(&a, [last = std::move(owner)](int) {});
    notification->subscribe(&b, [witness = std::move(witness)](int) {});

    notification->unsubscribe(&a);
    EXPECT_TRUE(othersReleased) << "the notification ended once it had settled";
}

TEST(NotificationTest, CallbacksOfEveryKindAndSizeSurviveTheListChangingAroundThem)
{
    auto notification = IntNotification::make();
    // Too large to be kept in place, and owning memory of its own.
    struct Large {
        std::vector<int>* heard;
        std::string name = std::string(40, 'x');
        char padding[64] = {};
        void operator()(int value) const { heard->push_back(value + static_cast<int>(name.size())); }
    };
    std::vector<int> large;
    int small = 0, wrapped = 0;
    int keys[40];
    for (int i = 0; i < 40; i += 4) {
        notification->subscribe(&keys[i], [&small](int value) { small += value; });
        notification->subscribe(&keys[i + 1], Large{&large});
        notification->subscribe(&keys[i + 2], IntNotification::Callback([&wrapped](int value) { wrapped += value; }));
        notification->subscribe(&keys[i + 3], std::function<void(const int&)>());
    }
    EXPECT_EQ(notification->subscriberCount(), 30u);

    // Half of each kind leaves while a firing is under way; the others move up once it ends.
    notification->subscribe(&a, [&](int) {
        for (int i = 0; i < 40; i += 8)
            for (int j = 0; j < 3; ++j)
                notification->unsubscribe(&keys[i + j]);
        notification->unsubscribe(&a);
    });
    notification->notify(1);
    EXPECT_EQ(notification->subscriberCount(), 15u);

    small = wrapped = 0;
    large.clear();
    notification->notify(3);
    EXPECT_EQ(small, 15);
    EXPECT_EQ(wrapped, 15);
    EXPECT_EQ(large, std::vector<int>(5, 43));
}

TEST(NotificationTest, ASubscriberAddedWhileFiringJoinsTheNextFiring)
{
    auto notification = IntNotification::make();
    int joinerCalls = 0;
    notification->subscribe(&a, [&](int) { notification->subscribe(&b, [&](int) { ++joinerCalls; }); });
    notification->notify(1);
    EXPECT_EQ(joinerCalls, 0);
    notification->notify(2);
    EXPECT_EQ(joinerCalls, 1);
}

TEST(NotificationTest, ByValuePayloadsAreCopiedPerSubscriberAndReferencesAreShared)
{
    auto text = Kv::Notification<std::wstring>::make();
    std::vector<std::wstring> seen;
    text->subscribe(&a, [&](std::wstring value) {
        seen.push_back(value);
        value = L"changed";
    });
    text->subscribe(&b, [&](std::wstring value) {
        seen.push_back(value);
        value = L"changed";
    });
    text->notify(L"original");
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"original", L"original"}));

    auto question = Kv::Notification<bool&>::make();
    EXPECT_TRUE(Kv::ask(question, true));
    question->subscribe(&a, [](bool& answer) { answer = false; });
    question->subscribe(&b, [](bool& answer) { answer = false; });
    EXPECT_FALSE(Kv::ask(question, true));
    EXPECT_EQ(Kv::ask(std::shared_ptr<Kv::Notification<int&>>(), 7), 7);
}

TEST(NotificationTest, AnEmptyNotificationHoldsNothingAndFiringAllocatesNothing)
{
    expectMadeWithAndFiredWithoutAllocating([] { return IntNotification::make(); }, 2,
                                            "the notification and its count");
}

TEST(NotifiedValueTest, SetAlwaysNotifiesChangeOnlyOnADifferentValue)
{
    auto notification = Kv::Notification<int>::make();
    std::vector<int> heard;
    notification->subscribe(&a, [&](int value) { heard.push_back(value); });
    Kv::NotifiedValue<int> value(3, notification, nullptr);

    value.set(3);
    EXPECT_FALSE(value.change(3));
    EXPECT_TRUE(value.change(4));
    EXPECT_EQ(heard, (std::vector<int>{3, 4}));
    EXPECT_EQ(value.get(), 4);

    Kv::NotifiedValue<int> silent(0, nullptr, nullptr);
    silent.set(5);
    EXPECT_TRUE(silent.change(6));
    EXPECT_EQ(silent.get(), 6);
}

TEST(NotificationFieldTest, AFieldMakesItsNotificationWhenFirstNeededAndACopySharesIt)
{
    struct Model {
        Kv::NotificationField<int> changed;
        Kv::NotificationField<bool> flagChanged;
        Kv::NotifiedValue<bool> flag{false, flagChanged, nullptr};
        Kv::NotifiedValue<bool> own{false, nullptr};
    };
    Model original;
    {
        AllocationCounter counter;
        original.changed->notify(1);
        original.flag.set(true);
        EXPECT_TRUE(original.own.change(true));
        EXPECT_EQ(Kv::ask(Kv::NotificationField<int&>(), 7), 7);
        EXPECT_EQ(counter.count(), 0) << "firing what nobody needed makes nothing";
    }
    EXPECT_EQ(original.changed.ifMade(), nullptr);
    EXPECT_EQ(original.changed->subscriberCount(), 0u);

    std::vector<bool> heard;
    original.flag.notification()->subscribe(&a, [&](bool value) { heard.push_back(value); });
    EXPECT_EQ(original.flag.notification(), original.flagChanged.get()) << "the value announces through the member";
    const std::shared_ptr<Kv::Notification<int>> taken = original.changed;
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(original.changed.get(), taken) << "made once, then the same";
    EXPECT_NE(Model().changed.get(), taken);

    const Model copy = original;
    EXPECT_EQ(copy.changed.get(), taken);
    EXPECT_EQ(copy.flag.notification(), original.flag.notification());
    EXPECT_EQ(copy.own.notification(), original.own.notification()) << "made for the copy, and shared";

    original.flag.set(false);
    EXPECT_TRUE(original.flag.change(true));
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
}

namespace {
// Callable types that can be empty without being a pointer or a `std::function` themselves.
struct DerivedCallback : std::function<void(int)> {
    using std::function<void(int)>::function;
};
struct PointerCallback {
    void (*function)(int);
    operator decltype(function)() const { return function; }
};
int g_pointerCalls = 0;
void countPointerCall(int)
{
    ++g_pointerCalls;
}
} // namespace

TEST(NotificationTest, AnEmptyCallbackIsIgnoredWhateverItsType)
{
    auto notification = IntNotification::make();
    int keys[6];
    int derivedCalls = 0;
    g_pointerCalls = 0;
    notification->subscribe(&keys[0], static_cast<void (*)(int)>(nullptr));
    notification->subscribe(&keys[1], DerivedCallback());
    notification->subscribe(&keys[2], PointerCallback{nullptr});
    EXPECT_EQ(notification->subscriberCount(), 0u);
    EXPECT_FALSE(notification->isSubscribed(&keys[1]));

    // The same types with a target are kept, and an empty one does not take the key first.
    notification->subscribe(&keys[1], DerivedCallback([&](int) { ++derivedCalls; }));
    notification->subscribe(&keys[2], PointerCallback{&countPointerCall});
    notification->subscribe(&keys[3], &countPointerCall);
    EXPECT_EQ(notification->subscriberCount(), 3u);
    EXPECT_NO_THROW(notification->notify(1));
    EXPECT_EQ(derivedCalls, 1);
    EXPECT_EQ(g_pointerCalls, 2);
}

namespace {
// Owned by a callback's function object: when that is destroyed it leaves the notification under
// another key and subscribes two new callbacks, as something going away with the callback might.
struct ReachBack {
    IntNotification* notification;
    const void* leave;
    const void* join[2];
    std::vector<const void*>* heard;
    ~ReachBack()
    {
        notification->unsubscribe(leave);
        for (const void* key : join)
            notification->subscribe(key, [heard = heard, key](int) { heard->push_back(key); });
    }
};
} // namespace

TEST(NotificationTest, ACallbackWhoseDestructionLeavesOrJoinsTheNotificationMeetsAWholeList)
{
    enum class Removal { Unsubscribed, UnsubscribedWhileFiring, NotificationDestroyed };
    for (const Removal removal :
         {Removal::Unsubscribed, Removal::UnsubscribedWhileFiring, Removal::NotificationDestroyed}) {
        SCOPED_TRACE(static_cast<int>(removal));
        int owner, left, kept, remover, joined[2];
        std::vector<const void*> heard;
        auto notification = IntNotification::make();
        auto reachBack =
            std::shared_ptr<ReachBack>(new ReachBack{notification.get(), &left, {&joined[0], &joined[1]}, &heard});
        // Four subscribers fill the list, so that joining makes it move.
        notification->subscribe(&owner, [reachBack = std::move(reachBack)](int) {});
        notification->subscribe(&left, [&](int) { heard.push_back(&left); });
        notification->subscribe(&kept, [&](int) { heard.push_back(&kept); });
        notification->subscribe(&remover, [&](int value) {
            if (value == 1)
                notification->unsubscribe(&owner);
        });

        switch (removal) {
        case Removal::Unsubscribed: notification->unsubscribe(&owner); break;
        case Removal::UnsubscribedWhileFiring: notification->notify(1); break;
        case Removal::NotificationDestroyed: notification.reset(); continue;
        }
        EXPECT_EQ(notification->subscriberCount(), 4u);
        EXPECT_FALSE(notification->isSubscribed(&owner));
        EXPECT_FALSE(notification->isSubscribed(&left));
        heard.clear();
        notification->notify(2);
        std::sort(heard.begin(), heard.end());
        std::vector<const void*> expected{&kept, &joined[0], &joined[1]};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(heard, expected);
    }
}

namespace {
template <std::size_t Size>
struct ThrowsWhenCopied {
    int* calls;
    char padding[Size] = {};
    explicit ThrowsWhenCopied(int* c)
        : calls(c)
    {
    }
    ThrowsWhenCopied(const ThrowsWhenCopied&) { throw std::runtime_error("copy"); }
    ThrowsWhenCopied(ThrowsWhenCopied&&) noexcept = default;
    void operator()(int) const { ++*calls; }
};

struct alignas(64) OverAligned {
    int* calls;
    void operator()(int) const
    {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(this) % 64, 0u);
        ++*calls;
    }
};
} // namespace

TEST(NotificationTest, AFailedSubscriptionLeavesNothingBehindAndAnyFunctionObjectIsKeptAligned)
{
    auto notification = IntNotification::make();
    int calls = 0;
    const ThrowsWhenCopied<8> small(&calls);
    const ThrowsWhenCopied<100> large(&calls);
    EXPECT_THROW(notification->subscribe(&a, small), std::runtime_error);
    EXPECT_THROW(notification->subscribe(&a, large), std::runtime_error);
    EXPECT_FALSE(notification->isSubscribed(&a));

    notification->subscribe(&a, ThrowsWhenCopied<8>(&calls));
    notification->subscribe(&b, ThrowsWhenCopied<100>(&calls));
    notification->subscribe(&c, OverAligned{&calls});
    int keys[8];
    for (int& key : keys) // the list moves its subscribers as it grows
        notification->subscribe(&key, OverAligned{&calls});
    notification->notify(1);
    EXPECT_EQ(calls, 11);
}

// A notification made as a client may make it, by `std::make_shared` or held from `new`, is
// destroyed by its last release at once, where one made by `make` waits for the firing: each way
// must keep a notification that its firing or its settling still needs.
namespace {
struct Maker {
    const char* name;
    std::shared_ptr<IntNotification> (*make)();
    int allocations; // made by this way, nothing subscribed
};

const Maker makers[] = {
    {"MakeShared", [] { return std::make_shared<IntNotification>(); }, 1},
    {"SharedFromNew", [] { return std::shared_ptr<IntNotification>(new IntNotification()); }, 2},
    {"Make", [] { return IntNotification::make(); }, 2},
};

class NotificationMadeEachWayTest : public ::testing::TestWithParam<Maker> {
protected:
    std::shared_ptr<IntNotification> made() const { return GetParam().make(); }
};
} // namespace

INSTANTIATE_TEST_SUITE_P(, NotificationMadeEachWayTest, ::testing::ValuesIn(makers),
                         [](const ::testing::TestParamInfo<Maker>& info) { return std::string(info.param.name); });

TEST_P(NotificationMadeEachWayTest, AnOwnerThatDropsItDuringAFiringLeavesItWholeUntilTheFiringEnds)
{
    expectWholeUntilTheFiringEnds(made(), true);
}

TEST_P(NotificationMadeEachWayTest, FiredAgainByASubscriberItLastsUntilTheOutermostFiringEnds)
{
    auto owner = made();
    IntNotification* notification = owner.get();
    std::atomic<int> frees{0};
    std::vector<int> heard;
    bool freedByTheInnerFiring = true;
    // The first to hear the outer firing fires again; the inner firing drops the owner.
    owner->subscribe(&a, [&](int value) {
        heard.push_back(value);
        if (value != 1 || heard.size() != 1)
            return;
        notification->notify(2);
        freedByTheInnerFiring = frees != 0;
        notification->unsubscribe(&a);
    });
    owner->subscribe(&b, [&](int value) {
        heard.push_back(value);
        if (value == 2)
            owner.reset();
    });
    owner->subscribe(&c, countingFrees(frees));

    notification->notify(1);
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<int>{1, 1, 2, 2}));
    EXPECT_FALSE(freedByTheInnerFiring);
    EXPECT_EQ(frees, 1);
}

TEST_P(NotificationMadeEachWayTest, LeavingOutsideAFiringKeepsItUntilItsListIsSettled)
{
    // The leaving callback holds the last reference, as a companion's own subscription may.
    auto owner = made();
    IntNotification* notification = owner.get();
    std::atomic<int> frees{0};
    notification->subscribe(&a, [last = std::move(owner)](int) {});
    notification->subscribe(&b, countingFrees(frees));

    notification->unsubscribe(&a);
    EXPECT_EQ(frees, 1) << "the notification ended once it had settled";
}

TEST_P(NotificationMadeEachWayTest, ALastReleaseOnAnotherThreadDuringAFiringLeavesTheFreeingToTheFiringThread)
{
    // The callback waits for the thread to which it gave the last reference: that release must
    // neither wait for the firing nor free what the firing still walks.
    Watchdog watchdog;
    auto owner = made();
    IntNotification* notification = owner.get();
    std::atomic<bool> freed{false};
    std::thread::id freedOn;
    std::thread releasing;
    bool freedWhileFiring = true;
    owner->subscribe(&a, [&](int) {
        watchdog.doing("joining the thread that let the last reference go");
        std::thread([last = std::move(owner)]() mutable { last.reset(); }).join();
        freedWhileFiring = freed;
        notification->unsubscribe(&a);
    });
    owner->subscribe(&b, [witness = std::shared_ptr<void>(nullptr, [&](void*) {
                              freedOn = std::this_thread::get_id();
                              freed = true;
                          })](int) {});

    notification->notify(1);
    EXPECT_FALSE(freedWhileFiring);
    EXPECT_TRUE(freed);
    EXPECT_EQ(freedOn, std::this_thread::get_id());
}

TEST_P(NotificationMadeEachWayTest, MakingItAllocatesOnlyItselfAndFiringAllocatesNothing)
{
    expectMadeWithAndFiredWithoutAllocating([this] { return made(); }, GetParam().allocations, "");
}

TEST(NotificationTest, OneHeldByNoSharedPointerFiresAgainAndSettlesWithoutAReferenceToTake)
{
    // Made on the stack or as a member, a notification has no reference for its firings or its
    // settling to take: they go on without one rather than fail.
    struct Owner {
        IntNotification member;
    } owner;
    IntNotification local;
    for (IntNotification* notification : {&owner.member, &local}) {
        std::vector<int> heard;
        notification->subscribe(&a, [&](int value) {
            heard.push_back(value);
            if (value == 1)
                notification->notify(2);
        });
        notification->subscribe(&b, [&](int value) { heard.push_back(-value); });
        EXPECT_NO_THROW(notification->notify(1));
        std::sort(heard.begin(), heard.end());
        EXPECT_EQ(heard, (std::vector<int>{-2, -1, 1, 2}));
        EXPECT_NO_THROW(notification->unsubscribe(&a));
        EXPECT_EQ(notification->subscriberCount(), 1u);
        EXPECT_FALSE(notification->isSubscribed(&a));
    }
}

// Two callbacks throw, the second also unsubscribing a later one: every callback still subscribed is
// called, the first throw goes on once each was, and the list has settled for the next firing.
TEST_P(NotificationMadeEachWayTest, ACallbackThatThrowsKeepsNoOtherFromBeingCalledAndTheFirstThrowGoesOn)
{
    const auto notification = made();
    std::vector<const void*> called;
    int removed, last;
    notification->subscribe(&a, [&called](int) {
        called.push_back(&a);
        throw std::runtime_error("first");
    });
    notification->subscribe(&b, [&](int) {
        called.push_back(&b);
        notification->unsubscribe(&removed);
        throw std::runtime_error("second");
    });
    notification->subscribe(&removed, [&called, &removed](int) { called.push_back(&removed); });
    notification->subscribe(&last, [&called, &last](int) { called.push_back(&last); });
    try {
        notification->notify(1);
        ADD_FAILURE() << "nothing was thrown";
    } catch (const std::runtime_error& thrown) {
        EXPECT_STREQ(thrown.what(), "first");
    }
    EXPECT_EQ(called, (std::vector<const void*>{&a, &b, &last}));
    EXPECT_EQ(notification->subscriberCount(), 3u);
    called.clear();
    EXPECT_THROW(notification->notify(2), std::runtime_error);
    EXPECT_EQ(called, (std::vector<const void*>{&a, &b, &last}));
}
