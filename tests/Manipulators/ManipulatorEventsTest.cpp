/*
 * Checks how handle events reach subscribed sites through one shared event source. The fixture
 * makes two handles, and the tests fire events with changed(true) or by handing an event object
 * straight to the source. EventRecorder copies what arrives, so the expectations can be read once
 * the event itself is gone. Deliveries on the UI thread happen at once, while those from another
 * thread wait until the delayed-event queue is run.
 */
#include "ManipulatorFixture.h"

#include "Foundation/Events/DelayedEvent.h"
#include "Foundation/OS/OS.h"
#include "Manipulators/ManipulatorPlacementData.h"

#include <thread>

using namespace KvTest;

namespace {

class ManipulatorEventsTest : public ::testing::Test {
protected:
    // Off the UI thread events are queued, so the tests that read the recorder right after
    // changed(true) would find it empty.
    void SetUp() override { ASSERT_TRUE(Kr::OS::platformIsUIThread()); }

    Kv::ManipulatorEventSource& source = Kv::ManipulatorEventSource::get();
    ManipulatorPtr<TestLinearManipulator> a{TestLinearManipulator::make()};
    ManipulatorPtr<TestLinearManipulator> b{TestLinearManipulator::make()};
};

} // namespace

TEST_F(ManipulatorEventsTest, ASiteSubscribedForAHandleHearsOnlyThatHandleAndOnlyOnce)
{
    EventRecorder recorder;
    source.subscribe(&recorder, a.get());
    // Repeats the same pair of site and handle, which must not add a second entry: the count stays
    // 1 and one change is heard once.
    source.subscribe(&recorder, a.get());
    EXPECT_EQ(source.siteSubscriptions(&recorder), 1);

    a->changed(true);
    b->changed(true);
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].manipulator, a.get());

    source.unsubscribe(&recorder, a.get());
    a->changed(true);
    EXPECT_EQ(recorder.seen.size(), 1u) << "one unsubscribe ends the single subscription";
}

TEST_F(ManipulatorEventsTest, ASiteUnsubscribedDuringADeliveryIsNotCalledLaterInIt)
{
    EventRecorder first;
    EventRecorder second;
    source.subscribe(&first, a.get());
    source.subscribe(&second, a.get());
    // Runs inside the delivery to the first site, before the second has had its turn, so the
    // source must notice a removal while it is still going through its sites.
    first.reaction = [&](Kv::ManipulatorEvent*) { source.unsubscribe(&second, a.get()); };

    a->changed(true);
    EXPECT_EQ(first.seen.size(), 1u);
    EXPECT_TRUE(second.seen.empty());
}

TEST_F(ManipulatorEventsTest, OffTheUIThreadAChangeArrivesLaterWithItsContextAndAQueryArrivesWithoutItsRecord)
{
    EventRecorder recorder;
    source.subscribe(&recorder, a.get());

    std::thread worker([&] {
        // Both events and the record are locals of the worker and are gone after join(), before
        // the queue is run.
        Kv::ManipulatorChangeEvent change(a.get(), Kv::ManipulatorChangeEvent::eChangesEnd);
        source.fireManipulatorEvent(&change);
        Kv::LinearManipulatorPlacementData record;
        Kv::ManipulatorPlacementQueryEvent query(a.get(), &record);
        source.fireManipulatorEvent(&query);
    });
    worker.join();
    EXPECT_TRUE(recorder.seen.empty());

    // Running the queue by hand delivers the change first and the query second, in the order they
    // were fired.
    EXPECT_EQ(Kr::DelayedEventMgr::get().fireQueuedEvents(), 2u);
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[0].changeContext, Kv::ManipulatorChangeEvent::eChangesEnd);
    EXPECT_EQ(recorder.seen[1].manipulator, a.get());
    EXPECT_FALSE(recorder.seen[1].placementQuery) << "the record died with the firer's call";
}

TEST_F(ManipulatorEventsTest, DerivedEventsAnswerTheirOwnIdAndTheBaseOne)
{
    Kv::ManipulatorChangeEvent change(a.get(), Kv::ManipulatorChangeEvent::eChanged);
    EXPECT_TRUE(change.isSameOrDerivedFrom(Kv::ManipulatorEvent::interfaceId()));
    EXPECT_EQ(change.query<Kv::ManipulatorEvent>(), &change);

    Kv::ManipulatorEvent plain(a.get());
    EXPECT_EQ(plain.query<Kv::ManipulatorChangeEvent>(), nullptr);
    Kr::InterfaceList ids;
    change.getInterfaces(ids);
    // Ids are listed from the most derived class to the base, and the comparison depends on that
    // order.
    EXPECT_EQ(ids, (Kr::InterfaceList{Kv::ManipulatorChangeEvent::interfaceId(), Kv::ManipulatorEvent::interfaceId()}));
}
