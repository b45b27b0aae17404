#include "Common/CompanionClassFactoryImpl.h"
#include "Common/SelfChecks/NotifierSelfCheckClasses.h"
#include "Common/StateChangeNotifyUtil.h"
#include "Foundation/AddIns/AppMgr.h"
#include "Foundation/AppLog.h"
#include "Support/InstanceBodies.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> g_events;

/// A two-level notifier, each level with a factory of its own.
class Housing : public Kv::ScNotifier {
public:
    static Housing* make()
    {
        auto* part = new Housing;
        part->postCreation();
        return part;
    }
    ~Housing() override { notifyDestruction(); }

protected:
    Housing() { queueCompanionCreation<Housing>(); }
};

class Bolt : public Housing {
public:
    static Bolt* make()
    {
        auto* bolt = new Bolt;
        bolt->postCreation();
        return bolt;
    }

protected:
    Bolt() { queueCompanionCreation<Bolt>(); }
};

/// Levels below the bolt, each with a factory of its own: a chain longer than most.
class Nut : public Bolt {
protected:
    Nut() { queueCompanionCreation<Nut>(); }
};

class Washer : public Nut {
protected:
    Washer() { queueCompanionCreation<Washer>(); }
};

class Pin : public Washer {
protected:
    Pin() { queueCompanionCreation<Pin>(); }
};

class Cap final : public Pin {
public:
    static Cap* make()
    {
        auto* cap = new Cap;
        cap->postCreation();
        return cap;
    }

private:
    Cap() { queueCompanionCreation<Cap>(); }
};

} // namespace

KV_COMPANION_CLASS_FACTORY_INSTANCE(Housing);
KV_COMPANION_CLASS_FACTORY_INSTANCE(Bolt);
KV_COMPANION_CLASS_FACTORY_INSTANCE(Nut);
KV_COMPANION_CLASS_FACTORY_INSTANCE(Washer);
KV_COMPANION_CLASS_FACTORY_INSTANCE(Pin);
KV_COMPANION_CLASS_FACTORY_INSTANCE(Cap);

namespace {

class HousingCompanion : public Kv::ScCompanion<Housing> {
public:
    explicit HousingCompanion(Housing* part)
        : ScCompanion(part)
    {
    }
    int createdHooks = 0;
    int destroyedHooks = 0;

protected:
    void onNotifierCreated() override
    {
        ++createdHooks;
        g_events.push_back("created");
    }
    void onNotifierDestroyed() override { ++destroyedHooks; }
};

class BoltCompanion : public HousingCompanion {
public:
    explicit BoltCompanion(Bolt* bolt)
        : HousingCompanion(bolt)
    {
    }
};

class TrackedCompanion : public Kv::FACompanion<Housing> {
public:
    explicit TrackedCompanion(Housing* part)
        : FACompanion(part)
    {
    }
};

/// A creator that records its call and makes a companion of class C when `makes` is set.
template <class C, class X>
typename Kv::CompanionClassFactoryFor<X>::Creator recordingCreator(std::string name, bool makes = true)
{
    return [name, makes](X* notifier) -> Kr::StrongRefCreator<Kv::ScCompanionBase> {
        g_events.push_back(name);
        return makes ? Kv::createCompanionOnce<C>(notifier) : nullptr;
    };
}

template <class C>
int companionsOf(const Kv::ScNotifier& notifier)
{
    int count = 0;
    for (const auto& companion : notifier.companions())
        count += dynamic_cast<C*>(companion.get()) != nullptr;
    return count;
}

} // namespace

// A creator stays with its factory for the rest of the process: each test that adds creators, or
// counts on there being none, runs in an instance of its own.
KV_TEST_IN_AN_INSTANCE(StateChangeNotifierTest, WithoutCreatorsANotifierHasNoCompanionsAndPassesTheCheck)
{
    std::unique_ptr<Bolt> bolt(Bolt::make());
    EXPECT_TRUE(bolt->companions().empty());
    EXPECT_EQ(bolt->expectedCompanionCount(), 0u);
    bolt->assertCompanion();
}

KV_TEST_IN_AN_INSTANCE(StateChangeNotifierTest, DerivedLevelCompanionsKeepTheBaseLevelCreatorsFromRunning)
{
    auto& bolts = Kv::CompanionClassFactoryFor<Bolt>::get();
    bolts.addCreator(recordingCreator<BoltCompanion, Bolt>("bolt 1"));
    bolts.addCreator(recordingCreator<TrackedCompanion, Bolt>("bolt 2"));
    auto& housings = Kv::CompanionClassFactoryFor<Housing>::get();
    housings.addCreator(recordingCreator<HousingCompanion, Housing>("housing 1"));
    housings.addCreator(recordingCreator<HousingCompanion, Housing>("housing 2"));

    std::unique_ptr<Bolt> bolt(Bolt::make());
    EXPECT_EQ(g_events, (std::vector<std::string>{"bolt 1", "bolt 2", "created"}));
    EXPECT_EQ(bolt->companions().size(), 2u);
    EXPECT_EQ(bolt->expectedCompanionCount(), 2u);
    bolt->assertCompanion();

    // A second pass makes nothing, and each companion hears of the creation only once.
    g_events.clear();
    bolt->postCreation();
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(bolt->companions().size(), 2u);
}

KV_TEST_IN_AN_INSTANCE(StateChangeNotifierTest, ABaseLevelWithMoreCreatorsRunsThemAllAndTheCheckReportsWhatIsMissing)
{
    Kv::CompanionClassFactoryFor<Bolt>::get().addCreator(recordingCreator<BoltCompanion, Bolt>("bolt"));
    auto& housings = Kv::CompanionClassFactoryFor<Housing>::get();
    housings.addCreator(recordingCreator<HousingCompanion, Housing>("housing 1"));
    housings.addCreator(recordingCreator<HousingCompanion, Housing>("housing 2", false));

    std::unique_ptr<Bolt> bolt(Bolt::make());
    EXPECT_EQ(g_events, (std::vector<std::string>{"bolt", "housing 1", "housing 2", "created"}));
    // The part creator found the bolt companion (a part companion) and made nothing.
    EXPECT_EQ(bolt->companions().size(), 1u);
    EXPECT_EQ(bolt->expectedCompanionCount(), 2u);

    Kr::AppMgr::setRunningHeadlessApp(true);
    bolt->assertCompanion();
    EXPECT_TRUE(Kr::bugAlerts().empty());

    Kr::AppMgr::setRunningHeadlessApp(false);
    KvTest::expectBugAlerts();
    bolt->assertCompanion();
    const auto alerts = Kr::bugAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].condition, "m_scCompanions.size() == m_expectedNoOfCompanions");
    EXPECT_EQ(alerts[0].function, "Kv::ScNotifier::assertCompanion");
    EXPECT_EQ(alerts[0].file, "src/Common/StateChangeNotifyUtil.cpp");
    EXPECT_GT(alerts[0].line, 0);
}

KV_TEST_IN_AN_INSTANCE(StateChangeNotifierTest, EveryLevelOfALongChainRunsItsCreatorsMostDerivedFirst)
{
    // Creators that make nothing leave every level above them its turn.
    Kv::CompanionClassFactoryFor<Housing>::get().addCreator(recordingCreator<HousingCompanion, Housing>("housing"));
    Kv::CompanionClassFactoryFor<Bolt>::get().addCreator(recordingCreator<BoltCompanion, Bolt>("bolt", false));
    Kv::CompanionClassFactoryFor<Nut>::get().addCreator(recordingCreator<BoltCompanion, Nut>("nut", false));
    Kv::CompanionClassFactoryFor<Washer>::get().addCreator(recordingCreator<BoltCompanion, Washer>("washer", false));
    Kv::CompanionClassFactoryFor<Pin>::get().addCreator(recordingCreator<BoltCompanion, Pin>("pin", false));
    Kv::CompanionClassFactoryFor<Cap>::get().addCreator(recordingCreator<BoltCompanion, Cap>("cap", false));

    std::unique_ptr<Cap> cap(Cap::make());
    EXPECT_EQ(g_events, (std::vector<std::string>{"cap", "pin", "washer", "nut", "bolt", "housing", "created"}));
    EXPECT_EQ(cap->companions().size(), 1u);
}

KV_TEST_IN_AN_INSTANCE(StateChangeNotifierTest, DestructionIsAnnouncedOnceAndCompanionsGoWithTheNotifier)
{
    Kv::CompanionClassFactoryFor<Housing>::get().addCreator(&Kv::createCompanionOnce<HousingCompanion, Housing>);
    auto* part = Housing::make();
    Kr::StrongRef<HousingCompanion> kept(static_cast<HousingCompanion*>(part->companions().at(0).get()));

    part->notifyDestruction();
    part->notifyDestruction();
    EXPECT_EQ(kept->destroyedHooks, 1);
    delete part; // announces again through its destructor: still once
    EXPECT_EQ(kept->destroyedHooks, 1);
    EXPECT_EQ(kept->refCount(), 1);
}

KV_TEST_IN_AN_INSTANCE(StateChangeNotifierTest, ACopySharesNotificationsButIsNotRegistered)
{
    Kv::CompanionClassFactoryFor<Housing>::get().addCreator(&Kv::createCompanionOnce<HousingCompanion, Housing>);
    std::unique_ptr<Housing> part(Housing::make());
    auto* companion = static_cast<HousingCompanion*>(part->companions().at(0).get());
    auto& registry = Kv::ActiveNotifiers::get();
    const auto registered = registry.size();
    {
        Kv::ScNotifier copy(*part);
        EXPECT_FALSE(registry.contains(&copy));
        EXPECT_EQ(copy.destroyingNotification(), part->destroyingNotification());
        // The copy fires the shared destroying notification: the companion hears it twice.
        copy.notifyDestruction();
        part->notifyDestruction();
        EXPECT_EQ(companion->destroyedHooks, 2);
    }
    EXPECT_EQ(Kv::ActiveNotifiers::get().size(), registered);
    EXPECT_TRUE(Kv::ActiveNotifiers::get().contains(part.get()));
}

KV_TEST_IN_AN_INSTANCE(StateChangeNotifierTest, ADestroyedCompanionHearsNothingFromNotificationsThatOutliveIt)
{
    Kv::CompanionClassFactoryFor<Housing>::get().addCreator(&Kv::createCompanionOnce<HousingCompanion, Housing>);
    auto* part = Housing::make();
    auto created = part->createdNotification();
    auto destroying = part->destroyingNotification();
    delete part; // releases the only reference to the companion
    g_events.clear();
    created->notify();
    destroying->notify();
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(created->subscriberCount(), 0u);
}

KV_TEST_IN_AN_INSTANCE(StateChangeNotifierTest, TheRegistryGoesWithItsLastNotifierAndLateCreatorsReachLiveNotifiers)
{
    std::unique_ptr<Housing> first(Housing::make());
    std::unique_ptr<Housing> second(Housing::make());
    EXPECT_EQ(Kv::ActiveNotifiers::get().size(), 2u);

    // A library that loads late adds its creators and gives existing notifiers their companions;
    // a companion whose creation hook destroys the other notifier leaves the walk valid.
    Kv::CompanionClassFactoryFor<Housing>::get().addCreator(&Kv::createCompanionOnce<HousingCompanion, Housing>);
    Housing* survivor = nullptr;
    auto destroyOther = Kv::Notification<>::make();
    for (auto* part : {first.get(), second.get()})
        part->createdNotification()->subscribe(destroyOther.get(), [&, part] {
            if (survivor)
                return;
            survivor = part;
            (part == first.get() ? second : first).reset();
        });
    Kv::ActiveNotifiers::get().createCompanion();
    ASSERT_NE(survivor, nullptr);
    EXPECT_EQ(Kv::ActiveNotifiers::get().size(), 1u);
    EXPECT_EQ(companionsOf<HousingCompanion>(*survivor), 1);

    first.reset();
    second.reset();
    auto& fresh = Kv::ActiveNotifiers::get();
    EXPECT_EQ(fresh.size(), 0u);
    fresh.createCompanion();
    EXPECT_EQ(Kv::ActiveNotifiers::get().size(), 0u);
}

TEST(CompanionTest, ACompanionWithoutNotifierSubscribesToNothing)
{
    Kr::StrongRef<HousingCompanion> companion(new HousingCompanion(nullptr));
    EXPECT_TRUE(companion->subscriptions().empty());
    EXPECT_EQ(companion->getNotifier(), nullptr);
    EXPECT_EQ(companion->createdHooks, 0);
}

TEST(CompanionTest, TheTrackerListsTrackedCompanionsWhileTheyLive)
{
    auto& tracked = Kv::QTCompanionTracker::getQTCompanionSet();
    int elsewhere;
    Kv::QTCompanionTracker::DeRegisterCompanion(reinterpret_cast<Kv::ScCompanionBase*>(&elsewhere));
    EXPECT_TRUE(tracked.empty());
    {
        Kr::StrongRef<TrackedCompanion> companion(new TrackedCompanion(nullptr));
        EXPECT_TRUE(tracked.contains(companion.get()));
    }
    EXPECT_TRUE(tracked.empty());
}

KV_TEST_IN_AN_INSTANCE(CompanionClassFactoryTest, OneInstancePerClassAcrossLibrariesAndCopiesOfItsList)
{
    auto& factory = ::Test::CompanionClassFactoryForNtfrUpper::get();
    EXPECT_EQ(&factory, &::Test::CompanionClassFactoryForNtfrUpper::get());
    const auto loaded = factory.creatorCount();
    auto copy = factory.getCreators();
    copy.push_back({});
    EXPECT_EQ(factory.creatorCount(), loaded);

    // A creator added here reaches the step that the library's notifier runs.
    int calls = 0;
    factory.addCreator([&](::Test::NtfrUpper*) -> Kr::StrongRefCreator<Kv::ScCompanionBase> {
        ++calls;
        return nullptr;
    });
    std::unique_ptr<::Test::NtfrUpper> upper(::Test::NtfrUpper::make());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(upper->expectedCompanionCount(), loaded + 1);
    ::Test::NtfrUpper::getLog().clear();
}

namespace {

/// A housing made by hand, whose companions a test tells when it likes.
class Gasket final : public Housing {
public:
    Gasket() = default;
};

template <int N>
class NumberedCompanion final : public HousingCompanion {
public:
    explicit NumberedCompanion(Housing* part)
        : HousingCompanion(part)
    {
    }
};

} // namespace

// A pass that a creator's throw broke off goes on at the next one, which also runs a creator added
// to that level meanwhile: the check then finds as many companions as it expects.
KV_TEST_IN_AN_INSTANCE(StateChangeNotifierTest, ACreatorAddedAfterAThrowIsExpectedByThePassThatGoesOn)
{
    auto& housings = Kv::CompanionClassFactoryFor<Housing>::get();
    housings.addCreator(recordingCreator<NumberedCompanion<1>, Housing>("first"));
    static bool thrown = false;
    housings.addCreator([](Housing* part) -> Kr::StrongRefCreator<Kv::ScCompanionBase> {
        if (!std::exchange(thrown, true))
            throw std::runtime_error("the creator failed");
        return Kv::createCompanionOnce<NumberedCompanion<2>>(part);
    });
    Gasket part;
    EXPECT_THROW(part.postCreation(), std::runtime_error);
    housings.addCreator(recordingCreator<NumberedCompanion<3>, Housing>("third"));

    part.postCreation();
    EXPECT_EQ(part.companions().size(), 3u);
    EXPECT_EQ(part.expectedCompanionCount(), 3u);
    const bool headless = Kr::AppMgr::isRunningHeadlessApp();
    Kr::AppMgr::setRunningHeadlessApp(false);
    part.assertCompanion();
    Kr::AppMgr::setRunningHeadlessApp(headless);
    EXPECT_TRUE(Kr::bugAlerts().empty());
}

// A companion told that its notifier was made may destroy it and then throw: the throw passes on,
// and nothing is noted for a next pass in the freed notifier.
KV_TEST_IN_AN_INSTANCE(StateChangeNotifierTest, ACompanionThatDestroysItsNotifierAndThrowsPassesTheThrowOn)
{
    class DestroyingCompanion final : public Kv::ScCompanion<Housing> {
    public:
        explicit DestroyingCompanion(Housing* part)
            : ScCompanion(part)
        {
        }

    private:
        void onNotifierCreated() override
        {
            const Kr::StrongRef<Kv::ScCompanionBase> self(this);
            delete getNotifier();
            throw std::runtime_error("the companion failed");
        }
    };
    Kv::CompanionClassFactoryFor<Housing>::get().addCreator(&Kv::createCompanionOnce<DestroyingCompanion, Housing>);
    auto* part = new Gasket;
    EXPECT_THROW(part->postCreation(), std::runtime_error);
    EXPECT_EQ(Kv::ActiveNotifiers::get().size(), 0u);
}

// A creator, not only a companion told, may destroy the object it makes a companion for: the pass
// stops there, adopting nothing into the freed object and running no creator after it, at that
// level or a lower one.
KV_TEST_IN_AN_INSTANCE(StateChangeNotifierTest, ACreatorThatDestroysItsNotifierEndsThePass)
{
    static int laterCreators = 0;
    auto& bolts = Kv::CompanionClassFactoryFor<Bolt>::get();
    bolts.addCreator([](Bolt* bolt) -> Kr::StrongRefCreator<Kv::ScCompanionBase> {
        auto made = Kv::createCompanionOnce<BoltCompanion>(bolt);
        delete bolt;
        return made;
    });
    bolts.addCreator([](Bolt*) -> Kr::StrongRefCreator<Kv::ScCompanionBase> {
        ++laterCreators;
        return nullptr;
    });
    Kv::CompanionClassFactoryFor<Housing>::get().addCreator([](Housing*) -> Kr::StrongRefCreator<Kv::ScCompanionBase> {
        ++laterCreators;
        return nullptr;
    });

    Bolt::make();
    EXPECT_EQ(laterCreators, 0);
    EXPECT_EQ(Kv::ActiveNotifiers::get().size(), 0u);
}
