/*
 * Tests what handles have in common, mostly on the minimal linear handle and, for destruction and
 * for making from records, on the real kinds too. A handle speaks to two audiences: companions and
 * other subscribers of its own notifications, and sites on the shared event source. Many
 * expectations are about which of the two was told, and how often. The fixture's recorder plays
 * the outside site for all handles of a test. Tests that add a companion creator for good run in
 * an instance of their own, because such a creator would affect every handle made later in the
 * process.
 */
#include "ManipulatorFixture.h"

#include "Common/Info/Info.h"
#include "Foundation/Data/JSON.h"
#include "Manipulators/Angle/AngleManipulator.h"
#include "Manipulators/Angle/CircularAngleManipulator.h"
#include "Manipulators/Angle/CoupledAngleManipulator.h"
#include "Manipulators/Angle/RotationManipulator.h"
#include "Manipulators/Linear/DistanceManipulator.h"
#include "Manipulators/Linear/FilletManipulator.h"
#include "Manipulators/Linear/HoleDepthManipulator.h"
#include "Manipulators/Linear/LinearCountManipulator.h"
#include "Manipulators/Linear/PointOnLineManipulator.h"
#include "Manipulators/Linear/SingleDistanceChamferManipulator.h"
#include "Manipulators/Linear/StationaryManipulator.h"
#include "Manipulators/ManipulatorPlacementData.h"
#include "Manipulators/Patterns/CircularGridManipulator.h"
#include "Manipulators/Patterns/OneDGridManipulator.h"
#include "Manipulators/Patterns/RectangularGridManipulator.h"
#include "Manipulators/Planar/CircleSizeManipulators.h"
#include "Manipulators/Planar/OffsetOnPlaneManipulator.h"
#include "Manipulators/Planar/PlanarMotionManipulator.h"
#include "Manipulators/Planar/PlanarMoveManipulator.h"
#include "Manipulators/Point/FlipManipulator.h"
#include "Manipulators/Point/PositionManipulator.h"
#include "Manipulators/Scale/NonUniformScalingManipulator.h"
#include "Manipulators/Scale/ScaleLinearManipulator.h"
#include "Manipulators/Scale/ScaleRatioManipulators.h"
#include "Support/GoingWithItsNotifier.h"
#include "Support/InstanceBodies.h"
#include "Support/TestEnvironment.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <typeinfo>

using namespace KvTest;

namespace {

class ManipulatorTest : public ::testing::Test {
protected:
    // Subscribed without naming a handle, so the recorder hears every handle made in the test.
    // Handles owned by a test body are destroyed before TearDown(), while the recorder is still
    // subscribed.
    void SetUp() override { Kv::ManipulatorEventSource::get().subscribe(&recorder); }
    void TearDown() override { Kv::ManipulatorEventSource::get().unsubscribe(&recorder); }

    EventRecorder recorder;
};

} // namespace

TEST_F(ManipulatorTest, EachNewStateWordFiresOneEventThatReportsTheLastChangedOfBitsOneTwoAndFour)
{
    // The word in before is only the starting point; the expected state and on belong to the event
    // fired by the step to after.
    struct Case {
        std::uint64_t before;
        std::uint64_t after;
        int state;
        bool on;
    };
    // Bits 1, 2 and 4 are reported as states 1, 2 and 3, and other bits as state 0, off. From 0 to
    // 6 bits 2 and 4 both come on and bit 2 is the one reported: state 2, on. From 1 to 2 bit 2
    // comes on and bit 1 goes off, and the event tells of bit 1: state 1, off.
    const Case cases[] = {
        {0, 8, 0, false},                                                       // only the active bit: state none
        {0, 1, 1, true},  {0, 4, 3, true},   {0, 6, 2, true}, {1, 2, 1, false}, // the removed bit is judged last
        {4, 0, 3, false}, {0, 16, 0, false},
    };
    for (const auto& c : cases) {
        ManipulatorPtr<TestLinearManipulator> handle(TestLinearManipulator::make());
        handle->states(c.before);
        // Drops the event of the starting word, so that seen[0] is the one fired by the step under
        // test.
        recorder.seen.clear();
        handle->states(c.after);
        handle->states(0); // leave no active handle behind
        // Going back to 0 may have added another event behind the first, hence at least one and
        // not exactly one.
        ASSERT_GE(recorder.seen.size(), 1u);
        EXPECT_EQ(recorder.seen[0].state, c.state) << c.before << " -> " << c.after;
        EXPECT_EQ(recorder.seen[0].on, c.on) << c.before << " -> " << c.after;
    }
}

TEST_F(ManipulatorTest, TheActiveHandleIsTheOneWithTheActiveBitAndOnlyItClearsItWhenDestroyed)
{
    ManipulatorPtr<TestLinearManipulator> first(TestLinearManipulator::make());
    ManipulatorPtr<TestLinearManipulator> second(TestLinearManipulator::make());

    first->states(Kv::Manipulator::activeStateBit);
    EXPECT_EQ(Kv::Manipulator::activeManipulator(), first.get());
    EXPECT_TRUE(first->isActiveManipulator());

    // Has to be in place before the second handle takes the active bit while the first still holds
    // it.
    expectBugAlerts();
    second->states(Kv::Manipulator::activeStateBit);
    EXPECT_EQ(Kv::Manipulator::activeManipulator(), second.get()) << "the second takes over";
    EXPECT_TRUE(first->isActiveManipulator()) << "the first keeps its bit";

    // The first handle still carries the bit here, so clearing the title by looking at the bit
    // alone would wipe out the second handle's.
    first.reset();
    EXPECT_EQ(Kv::Manipulator::activeManipulator(), second.get())
        << "a handle that lost the title must not clear its successor";

    // The holder of the title does clear it as it goes, so no pointer to a destroyed handle stays
    // behind.
    second.reset();
    EXPECT_EQ(Kv::Manipulator::activeManipulator(), nullptr);
}

TEST_F(ManipulatorTest, ActivationOnlyTellsTheCompanions)
{
    ManipulatorPtr<TestLinearManipulator> handle(TestLinearManipulator::make());
    std::vector<bool> told;
    // Only the address matters: it identifies the subscriber, and the value is not read.
    int key = 0;
    handle->m_activeNotification->subscribe(&key, [&](bool on) { told.push_back(on); });

    // With no graphics companion listening, nobody turns the notification into the active bit, so
    // the state word stays 0 and no handle becomes active.
    handle->activateManipulator();
    handle->deactivateManipulator();
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    EXPECT_EQ(handle->states(), 0u);
    EXPECT_EQ(Kv::Manipulator::activeManipulator(), nullptr);
}

TEST_F(ManipulatorTest, ADragFiresBeginChangedAndEndAndDropsChangesReportedFromInsideIt)
{
    ManipulatorPtr<TestLinearManipulator> handle(TestLinearManipulator::make());
    // Answers every event with another change, the begin and end events included. If nested
    // changes were not dropped, this would call itself without end.
    recorder.reaction = [&](Kv::ManipulatorEvent*) { handle->changed(true); };

    handle->beginChanges();
    handle->distance(2.5);
    handle->endChanges();

    // One context for each of the three calls above, in their order: 1 from beginChanges(), 4 from
    // distance() and 3 from endChanges().
    EXPECT_EQ(recorder.changeContexts(), (std::vector<int>{1, 4, 3}));
    EXPECT_EQ(handle->onChangedCalls, 1) << "changes fired back by a site are dropped";
    EXPECT_DOUBLE_EQ(handle->distance(), 2.5);
    EXPECT_FALSE(handle->changing());
}

TEST_F(ManipulatorTest, ChangedWithoutFiringNotifiesTheCompanionsButNoSite)
{
    ManipulatorPtr<TestLinearManipulator> handle(TestLinearManipulator::make());
    int notified = 0;
    int key = 0;
    handle->m_changedNotification->subscribe(&key, [&](bool) { ++notified; });

    // The argument only governs the event source: the handle's hook and its own notification run
    // either way.
    handle->changed(false);
    EXPECT_EQ(handle->onChangedCalls, 1);
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(recorder.changeContexts().empty());
}

TEST_F(ManipulatorTest, ADistanceSetWhileChangingIsOnlyStored)
{
    ManipulatorPtr<TestLinearManipulator> handle(TestLinearManipulator::make());
    handle->whileChanging = [&] {
        if (handle->distance() > 10)
            handle->distance(10); // a clamp from inside the hook
    };
    // Stores 12 and enters the hook, which finds 12 above 10 and sets 10. As the handle is already
    // changing, that inner call stores the value without a second hook or event, so one call and
    // one event with context 4 remain.
    handle->distance(12);

    EXPECT_DOUBLE_EQ(handle->distance(), 10);
    EXPECT_EQ(handle->onChangedCalls, 1);
    EXPECT_EQ(recorder.changeContexts(), (std::vector<int>{4}));
}

// A companion creator stays for the rest of the process: the tests that add one, or that count on
// there being none, run in instances of their own.
KV_TEST_F_IN_AN_INSTANCE(ManipulatorTest, WithoutGraphicsHidingDoesNothingAndShowingAsksEveryTime)
{
    ManipulatorPtr<TestLinearManipulator> handle(TestLinearManipulator::make());
    int requests = 0;
    int key = 0;
    handle->m_visibilityNotification->subscribe(&key, [&](Kv::Manipulator::structVisiblity) { ++requests; });

    // The handle already counts as hidden, so there is nothing to ask for.
    handle->visible(false, true);
    EXPECT_EQ(requests, 0);
    // With nobody to answer, visible() stays false, so the preview request that follows is not
    // taken for a repetition: two calls make two requests.
    handle->visible(true, true);
    handle->preview(true);
    EXPECT_EQ(requests, 2);
    EXPECT_FALSE(handle->visible());
}

KV_TEST_F_IN_AN_INSTANCE(ManipulatorTest, TheGraphicsCompanionAnswersVisibilityAndActivatesTheHandle)
{
    // Comes before make(), because companions are created along with their handle and a handle
    // made earlier would have none.
    installManipulatorGraphics();
    ManipulatorPtr<TestLinearManipulator> handle(TestLinearManipulator::make());
    auto* graphics = ManipulatorGraphics::of(handle.get());
    ASSERT_NE(graphics, nullptr);

    // The first call is answered by the companion and makes visible() true; the second finds
    // nothing to change, which leaves one request.
    handle->visible(true, true);
    handle->visible(true, true);
    EXPECT_TRUE(handle->visible());
    EXPECT_EQ(graphics->visibilityRequests(), 1) << "an unchanged visibility asks nothing";

    // Here, unlike for a handle without graphics, the companion hears the notification and sets
    // the state that makes the handle the active one.
    handle->activateManipulator();
    EXPECT_EQ(Kv::Manipulator::activeManipulator(), handle.get());
    handle->deactivateManipulator();
    EXPECT_EQ(Kv::Manipulator::activeManipulator(), nullptr);
}

// The graphics side belongs to the test that installs it: in a run of the whole program, in this
// order or any other, the tests after it make handles that nobody shows.
TEST(ManipulatorGraphicsTest, AnswersTheHandlesOfTheTestThatInstalledIt)
{
    // Asking twice must not give each handle two graphics companions; the count below would then
    // be 2.
    installManipulatorGraphics();
    installManipulatorGraphics();
    ManipulatorPtr<TestLinearManipulator> handle(TestLinearManipulator::make());
    handle->visible(true, true);
    EXPECT_TRUE(handle->visible());
    const auto& companions = handle->companions();
    // Counts by class, since a handle may have companions of other kinds, for which the cast gives
    // null.
    EXPECT_EQ(std::count_if(companions.begin(), companions.end(),
                            [](const auto& companion) { return dynamic_cast<ManipulatorGraphics*>(companion.get()); }),
              1)
        << "installed once however often it is asked for";
}

TEST(ManipulatorGraphicsTest, IsGoneForTheTestsAfterIt)
{
    // Installs nothing itself and runs in the shared process, so it fails if the graphics side of
    // an earlier test is still there.
    ManipulatorPtr<TestLinearManipulator> handle(TestLinearManipulator::make());
    handle->visible(true, true);
    EXPECT_EQ(ManipulatorGraphics::of(handle.get()), nullptr);
    EXPECT_FALSE(handle->visible());
}

TEST(ManipulatorGraphicsTest, IsInstalledAgainForALaterTest)
{
    // Shows that the removal after an earlier test does not block a new installation, as a flag
    // that is set once per process would.
    installManipulatorGraphics();
    ManipulatorPtr<TestLinearManipulator> handle(TestLinearManipulator::make());
    EXPECT_NE(ManipulatorGraphics::of(handle.get()), nullptr);
}

TEST_F(ManipulatorTest, UsesPreviewNotifiesOnlyAChange)
{
    ManipulatorPtr<TestLinearManipulator> handle(TestLinearManipulator::make());
    std::vector<bool> told;
    int key = 0;
    handle->m_usesPreviewNotification->subscribe(&key, [&](bool uses) { told.push_back(uses); });

    // The handle starts without preview, so this is no change and tells nobody. Of the three calls
    // only the second is heard.
    handle->usesPreview(false);
    handle->usesPreview(true);
    handle->usesPreview(true);
    EXPECT_EQ(told, (std::vector<bool>{true}));
}

TEST_F(ManipulatorTest, DestroyingTellsThePreDeleteSubscribers)
{
    // Held by a plain pointer because the test destroys the handle itself; an owning pointer would
    // destroy it a second time.
    auto* handle = TestLinearManipulator::make();
    int told = 0;
    int key = 0;
    handle->m_preDeleteNotification->subscribe(&key, [&](bool) { ++told; });
    handle->destroy();
    EXPECT_EQ(told, 1);
}

// A companion that reads its handle as it goes with it finds it whole, once the handle said goodbye,
// and one that then destroys it again frees it once.
KV_TEST_F_IN_AN_INSTANCE(ManipulatorTest, ACompanionThatReadsAndDestroysItsHandleAsItGoesFindsItWholeAndFreesItOnce)
{
    using GoingWithItsHandle = GoingWithItsNotifier<Kv::Manipulator>;
    GoingWithItsHandle::addForThisTest();
    auto* handle = TestLinearManipulator::make();
    ASSERT_NE(handle, nullptr);
    // Gives the state word a value other than the 0 that the local below starts with, so reading 1
    // proves that the handle was really read.
    handle->states(1);
    // Named as its companion names it: the kind's own part has gone by then.
    Kv::Manipulator* going = handle;
    bool saidGoodbye = false;
    std::uint64_t states = 0;
    bool destroyed = false;
    // Runs from within handle->destroy() below, while the captured locals are still in scope.
    GoingWithItsHandle::asItGoes = [going, &saidGoodbye, &states, &destroyed] {
        saidGoodbye = going->destructionAnnounced();
        states = going->states();
        // A second destroy() inside the first: it has to return without freeing, or the outer call
        // would go on with a handle that is gone.
        going->destroy();
        destroyed = true;
    };
    handle->destroy();
    // Checked for its own sake, because a callback that never ran would leave the other locals at
    // their starting values and hide the reason.
    EXPECT_TRUE(destroyed) << "the road was reached";
    EXPECT_TRUE(saidGoodbye);
    EXPECT_EQ(states, 1u);
}

namespace {

/// Makes a handle of KIND for no command, with the rest of its making's ARGUMENTS, and a companion of
/// that kind, which finds the class of the handle as it goes with it: its kind, while it is whole.
template <class Kind, class... Arguments>
void expectTheKindStandsAsItsCompanionGoes(Arguments... arguments)
{
    // The cast gives the null command its type, so that make() is resolved to the overload for a
    // command. The remaining arguments are copies held by this function, and the first lambda
    // refers to them while the call lasts.
    KvTest::expectOfItsKindAsItsCompanionGoes<Kind>(
        [&] { return Kind::make(static_cast<Kv::InteractiveCommandBase*>(nullptr), arguments...); },
        [](Kind* handle) { handle->destroy(); });
}

} // namespace

// A companion of a kind of handle that reads the handle as it goes with it, once the kind said
// goodbye, finds it whole: still of its kind.
KV_TEST_F_IN_AN_INSTANCE(ManipulatorTest, ACompanionOfAKindOfHandleFindsItOfItsKindAsItGoes)
{
    expectTheKindStandsAsItsCompanionGoes<Kv::DistanceManipulator>();
    expectTheKindStandsAsItsCompanionGoes<Kv::FilletManipulator>();
    expectTheKindStandsAsItsCompanionGoes<Kv::SingleDistanceChamferManipulator>();
    expectTheKindStandsAsItsCompanionGoes<Kv::HoleDepthManipulator>();
    expectTheKindStandsAsItsCompanionGoes<Kv::LinearCountManipulator>();
    expectTheKindStandsAsItsCompanionGoes<Kv::DiameterManipulator>();
    expectTheKindStandsAsItsCompanionGoes<Kv::RadiusManipulator>();
    expectTheKindStandsAsItsCompanionGoes<Kv::PlanarMotionManipulator>();
    expectTheKindStandsAsItsCompanionGoes<Kv::PlanarMoveManipulator>();
    expectTheKindStandsAsItsCompanionGoes<Kv::OffsetOnPlaneManipulator>();
    expectTheKindStandsAsItsCompanionGoes<Kv::PositionManipulator>();
    expectTheKindStandsAsItsCompanionGoes<Kv::CoupledAngleManipulator>();
    expectTheKindStandsAsItsCompanionGoes<Kv::CircularAngleManipulator>();
    expectTheKindStandsAsItsCompanionGoes<Kv::CircularCountManipulator>();
    expectTheKindStandsAsItsCompanionGoes<Kv::AngleManipulator>();
    expectTheKindStandsAsItsCompanionGoes<Kv::CircularGridManipulator>();
    expectTheKindStandsAsItsCompanionGoes<Kv::ScaleLinearManipulator>();
    expectTheKindStandsAsItsCompanionGoes<Kv::ScaleNonPropManipulator>();
    expectTheKindStandsAsItsCompanionGoes<Kv::ScalePlaneManipulator>();
    expectTheKindStandsAsItsCompanionGoes<Kv::ScaleUniformManipulator>();
    expectTheKindStandsAsItsCompanionGoes<Kv::PointOnLineManipulator>();
    // From here on the kinds are given more than the command, and the extra arguments follow it in
    // the order their make() takes them.
    expectTheKindStandsAsItsCompanionGoes<Kv::StationaryManipulator>(Kv::StationaryManipulatorRange{});
    expectTheKindStandsAsItsCompanionGoes<Kv::FlipManipulator>(static_cast<Kv::FlipCommandInput*>(nullptr));
    expectTheKindStandsAsItsCompanionGoes<Kv::RotationManipulator>(std::wstring(L"Rotation"));
    expectTheKindStandsAsItsCompanionGoes<Kv::RectangularGridManipulator>(false);
    expectTheKindStandsAsItsCompanionGoes<Kv::NonUniformScalingManipulator>(std::wstring(L"Scaling"));
    // The descriptions of the one-direction grid outlive it, as a kind's shared ones do.
    Kv::Info distance(L"Distance", L"Distance", static_cast<Kr::ImageSetResource*>(nullptr));
    Kv::Info count(L"Count", L"Count", static_cast<Kr::ImageSetResource*>(nullptr));
    Kv::Info direction(L"Direction", L"Direction", static_cast<Kr::ImageSetResource*>(nullptr));
    expectTheKindStandsAsItsCompanionGoes<Kv::OneDGridManipulator>(&distance, &count, &direction,
                                                                   static_cast<Kv::Info*>(nullptr), false);
}

// A companion of a level that a client's kind derives straight from, with no level of its own, finds
// the handle whole as it goes, of the client's kind: the linear level's, with its goodbye told and its
// distance read.
KV_TEST_F_IN_AN_INSTANCE(ManipulatorTest, ACompanionOfTheLevelAClientsKindDerivesFindsItOfThatKindAsItGoes)
{
    // Names the linear level and not the test's class, so the companion belongs to the level
    // although the handle is of a kind derived from it. The last lambda runs as that companion
    // goes and reads the handle at that moment.
    KvTest::expectOfItsKindAsItsCompanionGoes<Kv::LinearManipulator>(
        [] { return TestLinearManipulator::make(); }, [](Kv::LinearManipulator* handle) { handle->destroy(); },
        [](Kv::LinearManipulator* handle) {
            EXPECT_TRUE(handle->destructionAnnounced());
            // No distance was ever set, so this reads the untouched starting value; comparing
            // exactly is fine as nothing was calculated.
            EXPECT_EQ(handle->distance(), 0.0);
        });
}

TEST_F(ManipulatorTest, AnUnansweredRequeryChangesNothingAndCapturesNothing)
{
    ManipulatorPtr<TestLinearManipulator> handle(TestLinearManipulator::make());
    Kr::JSONNode node;
    // The recorder hears the query but does not mark the record as fetched. An unmarked record
    // counts as no answer, so the fetch hook is not run and the node stays null.
    handle->getPlacementData(node);

    EXPECT_EQ(handle->fetchedRecords, 0);
    EXPECT_TRUE(node.isNull());
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_TRUE(recorder.seen[0].placementQuery) << "the source hears the query nobody else answered";
}

TEST_F(ManipulatorTest, ARequeryAnsweredByACompanionSkipsTheSourceAndIsCapturedWithTheHandleKind)
{
    ManipulatorPtr<TestLinearManipulator> handle(TestLinearManipulator::make());
    ManipulatorPtr<TestLinearManipulator> parent(TestLinearManipulator::make());
    int key = 0;
    // Subscribers of the handle's own notification are asked before the event source, so an answer
    // given here keeps the query from the sites.
    handle->m_placementQueryNotification->subscribe(&key, [&](Kv::ManipulatorPlacementQueryEvent& query) {
        auto* record = query.getPlacementData()->query<Kv::LinearManipulatorPlacementData>();
        // Returns from the lambda only; the test body goes on, and the later expectations then
        // fail too.
        ASSERT_NE(record, nullptr);
        record->HUDName = L"Extrude";
        record->direction = OvGeVector3d(0, 0, 1);
        record->parentManipulator = parent.get();
        // This mark is what makes the filled record an answer. Without it the other fields would
        // not be taken over.
        record->isPlacementDataFetched = true;
    });

    Kr::JSONNode node;
    handle->getPlacementData(node);

    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_EQ(handle->fetchedRecords, 1);
    EXPECT_EQ(handle->parent(), parent.get()) << "the record's parent is adopted";
    // The name written is that of the linear level, although the handle is an object of the test's
    // own derived class.
    EXPECT_EQ(node["manipType"].asHString(), "Kv::LinearManipulator");
    EXPECT_EQ(node["HUDName"].asHString(), "Extrude");
    EXPECT_TRUE(node["isPlacementDataFetched"].asBool());
}

TEST_F(ManipulatorTest, AThrowingPlacementSubscriberLeavesNoCaptureTargetBehind)
{
    ManipulatorPtr<TestLinearManipulator> handle(TestLinearManipulator::make());
    // Lets one subscriber play both parts: it throws at the first query and answers the second.
    bool fail = true;
    int key = 0;
    handle->m_placementQueryNotification->subscribe(&key, [&](Kv::ManipulatorPlacementQueryEvent& query) {
        if (fail)
            throw std::runtime_error("no placement");
        query.getPlacementData()->isPlacementDataFetched = true;
    });

    {
        // Lives only in this block, so it is already destroyed when the second query runs.
        Kr::JSONNode gone;
        EXPECT_THROW(handle->getPlacementData(gone), std::runtime_error);
    }
    fail = false;
    handle->requeryPlacementData(); // would write into the dead node if the target were kept
    // The failed query never reached the fetch hook, so only the second one is counted.
    EXPECT_EQ(handle->fetchedRecords, 1);
}

TEST_F(ManipulatorTest, AChildHandleBelongsToItsParentsCommand)
{
    ManipulatorPtr<TestLinearManipulator> parent(TestLinearManipulator::make());
    // Declared after its parent and therefore destroyed before it.
    ManipulatorPtr<TestLinearManipulator> child(
        TestLinearManipulator::make(static_cast<Kv::Manipulator*>(parent.get())));
    EXPECT_EQ(child->parent(), parent.get());
    EXPECT_EQ(child->command(), parent->command());
}

namespace {

/// A companion that answers through every record it is handed, as a graphics companion may, and
/// remembers the last one.
class RecordMarker : public Kv::ScCompanion<Kv::Manipulator> {
public:
    explicit RecordMarker(Kv::Manipulator* manipulator)
        : Kv::ScCompanion<Kv::Manipulator>(manipulator)
    {
        // Listens only when there is a handle. The callback captures nothing and leaves its result
        // in the shared slot, so it does not depend on this companion's address.
        if (manipulator)
            observe(manipulator->m_placementDataNotification, [](Kv::ManipulatorPlacementData* record) {
                // Stored before the null check, so a notification without a record also replaces
                // what an earlier one left.
                handed() = record;
                if (record)
                    record->HUDName = L"marked";
            });
    }

    // One slot for all markers in the process: it holds the last record handed out, whichever
    // handle it was for, so a test has to clear it before looking.
    static Kv::ManipulatorPlacementData*& handed()
    {
        static Kv::ManipulatorPlacementData* last = nullptr;
        return last;
    }
};

void installRecordMarker()
{
    // The initialiser of a static local runs once, so further calls add no second creator.
    static const bool installed = [] {
        Kv::CompanionClassFactoryForManipulator::get().addCreator(
            [](Kv::Manipulator* manipulator) { return Kv::createCompanionOnce<RecordMarker>(manipulator); });
        return true;
    }();
    (void)installed;
}

/// Makes a handle from a record of the given class, under `parent`, and expects its companions to
/// have been handed that very record.
template <class Record, class Make>
void expectTheRecordItself(const char* kind, Kv::Manipulator* parent, Make make)
{
    // Puts the kind into each failure message, as the same few expectations serve every kind.
    SCOPED_TRACE(kind);
    // Declared before the handle and so destroyed after it: the record is there for the handle's
    // whole life.
    Record record;
    record.parentManipulator = parent;
    // Records of successive calls may lie at the same stack address, so a pointer left from the
    // call before could pass for this record.
    RecordMarker::handed() = nullptr;
    // Held as the base class; the deleter calls destroy() on it, so one pointer type fits every
    // kind.
    ManipulatorPtr<Kv::Manipulator> handle{make(record)};
    ASSERT_NE(handle, nullptr);
    // Compares addresses, so a copy with equal contents would not pass.
    EXPECT_EQ(RecordMarker::handed(), &record);
    EXPECT_EQ(record.HUDName, L"marked") << "what the companion wrote reaches the caller";
}

} // namespace

KV_TEST_F_IN_AN_INSTANCE(ManipulatorTest, AHandleMadeFromARecordHandsItsCompanionsThatVeryRecord)
{
    // Has to come before the handles are made, since a handle gets its companions while it is
    // created.
    installRecordMarker();
    ManipulatorPtr<TestLinearManipulator> parent{TestLinearManipulator::make()};
    Kv::Manipulator* const p = parent.get();
    // Captured by reference in the stationary cases, which works because each handle is made
    // before the helper returns.
    const Kv::StationaryManipulatorRange range{0, 10, 30};

    expectTheRecordItself<Kv::LinearManipulatorPlacementData>(
        "distance", p, [](auto& record) { return Kv::DistanceManipulator::make(&record); });
    // A derived record reaches the companions whole, not cut down to the linear part.
    expectTheRecordItself<Kv::HoleDepthManipulatorPlacementData>(
        "distance, derived record", p, [](auto& record) { return Kv::DistanceManipulator::make(&record); });
    expectTheRecordItself<Kv::LinearManipulatorPlacementData>(
        "stationary", p, [&](auto& record) { return Kv::StationaryManipulator::make(&record, range); });
    // The same kind is tried with the general linear record and with its own, and must hand on
    // either one unchanged.
    expectTheRecordItself<Kv::StationaryManipulatorPlacementData>(
        "stationary, own record", p, [&](auto& record) { return Kv::StationaryManipulator::make(&record, range); });
    expectTheRecordItself<Kv::FlipManipulatorPlacementData>(
        "flip", p, [](auto& record) { return Kv::FlipManipulator::make(&record, nullptr); });
    expectTheRecordItself<Kv::AngleManipulatorPlacementData>(
        "angle", p, [](auto& record) { return Kv::AngleManipulator::make(&record); });
    expectTheRecordItself<Kv::AngleManipulatorPlacementData>(
        "coupled angle", p, [](auto& record) { return Kv::CoupledAngleManipulator::make(&record); });
    expectTheRecordItself<Kv::LinearCountManipulatorPlacementData>(
        "linear count", p, [](auto& record) { return Kv::LinearCountManipulator::make(&record); });
    // The three scale kinds take the record by reference and not by pointer, and the companion
    // must still see the caller's object and not a copy.
    expectTheRecordItself<Kv::ScaleNonPropManipulatorPlacementData>(
        "non-proportional scale", p, [](auto& record) { return Kv::ScaleNonPropManipulator::make(record); });
    expectTheRecordItself<Kv::ScalePlaneManipulatorPlacementData>(
        "plane scale", p, [](auto& record) { return Kv::ScalePlaneManipulator::make(record); });
    expectTheRecordItself<Kv::ScaleUniformManipulatorPlacementData>(
        "uniform scale", p, [](auto& record) { return Kv::ScaleUniformManipulator::make(record); });
    expectTheRecordItself<Kv::PositionManipulatorPlacementData>(
        "position", p, [](auto& record) { return Kv::PositionManipulator::make(&record); });
    expectTheRecordItself<Kv::OffsetOnPlaneManipulatorPlacementData>(
        "offset on plane", p, [](auto& record) { return Kv::OffsetOnPlaneManipulator::make(&record); });
}
