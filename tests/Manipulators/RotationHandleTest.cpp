/*
 * Tests the rotation handle, which from begin to end holds three angle inputs, one for each axis.
 * Phases of a value change are fired straight at the command input source, and the handle's
 * answers are read from recorded manipulator events. The fixture subscribes a recorder and a
 * placement answer to the handle before each test and drops them afterwards. Further tests cover
 * the left-handed pivots given to the angle handles, the axis mask of a record, the silence during
 * the handle's own changes, and which object may be destroyed first.
 */
#include "ManipulatorFixture.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Common/StateChangeNotifyUtil.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/InputTestSupport.h"
#include "Inputs/Values/AngleValueCommandInput.h"
#include "Manipulators/Angle/AngleManipulator.h"
#include "Manipulators/Angle/RotationManipulator.h"
#include "Support/CompanionCreatorForATest.h"

#include <numbers>
#include <set>

using namespace KvTest;

namespace {

using Context = Kv::ValueChangeContext;
// Angles are in radians; this is the limit in either direction.
constexpr double fullTurn = 2 * std::numbers::pi;

/// The graphics side of an angle handle, as far as the pivot it is given.
class PivotGraphics : public Kv::ScCompanion<Kv::Manipulator> {
public:
    explicit PivotGraphics(Kv::Manipulator* manipulator)
        : Kv::ScCompanion<Kv::Manipulator>(manipulator)
    {
        observe(manipulator->m_placementDataNotification, [](Kv::ManipulatorPlacementData* record) {
            // The notice may carry null or a record of another kind; both are skipped, so a pivot
            // is stored just for angle records.
            if (const auto* angle = record ? record->query<Kv::AngleManipulatorPlacementData>() : nullptr)
                pivots().push_back(angle->initialPivotMatrix());
        });
    }
    // One list shared by the companions of all angle handles, in the order their records arrive.
    // It outlives a test, so `TearDown` empties it.
    static std::vector<OvGeMatrix3d>& pivots()
    {
        static std::vector<OvGeMatrix3d> seen;
        return seen;
    }
};

/// A rotation handle that a test may hand a record directly, as a derived kind does.
class OpenRotationManipulator : public Kv::RotationManipulator {
public:
    static OpenRotationManipulator* make()
    {
        auto* handle = new OpenRotationManipulator;
        return handle->postCreation() ? handle : nullptr;
    }
    using Kv::RotationManipulator::onFetchedPlacementData;

protected:
    OpenRotationManipulator()
        : Kv::RotationManipulator(nullptr, L"rotateControls")
    {
    }
};

/// Answers the rotation handle's placement queries with a record of its own.
class RotationPlacement : public Kv::ManipulatorEventSite {
public:
    Kv::RotationManipulatorPlacementData record;

    void onManipulatorEvent(Kv::ManipulatorEvent* event) override
    {
        // Events other than placement queries pass by. The cast holds because this site is
        // subscribed to the rotation handle alone, whose queries carry a rotation record.
        if (auto* query = Kr::queryInterface<Kv::ManipulatorPlacementQueryEvent>(event))
            *static_cast<Kv::RotationManipulatorPlacementData*>(query->getPlacementData()) = record;
    }
};

class RotationHandleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Kv::ManipulatorEventSource::get().subscribe(&events, handle.get());
        Kv::ManipulatorEventSource::get().subscribe(&placement, handle.get());
        // Counts the input events that the handle passes on to its companions; `this` is the key
        // for the subscription.
        handle->m_commandInputEventNotification->subscribe(this, [this](Kv::CommandInputEvent*) { ++relayed; });
    }
    void TearDown() override
    {
        // `events` and `placement` are declared after `handle` and so are destroyed before it.
        // Their subscriptions end here, while both objects still exist.
        Kv::ManipulatorEventSource::get().unsubscribe(&events);
        Kv::ManipulatorEventSource::get().unsubscribe(&placement);
        PivotGraphics::pivots().clear();
    }

    // In axis order x, y, z, so an index matches the axis tables in the tests. All three are null
    // before begin and after end, so call it again after either.
    std::vector<Kv::AngleValueCommandInput*> inputs() const
    {
        return {handle->xAngleInput(), handle->yAngleInput(), handle->zAngleInput()};
    }
    /// One phase of a value change of INPUT, as the input tells it.
    static void tell(const Kv::CommandInputBase* input, Context context)
    {
        // Announces the phase without changing the input's value, so a test can send phases in any
        // order or leave some out.
        Kv::CommandInputValueChangeEvent event(input, context);
        Kv::CommandInputEventSource::get().fireCommandInputEvent(&event);
    }

    ManipulatorPtr<OpenRotationManipulator> handle{OpenRotationManipulator::make()};
    EventRecorder events;
    RotationPlacement placement;
    int relayed = 0;
};

} // namespace

TEST_F(RotationHandleTest, BeginMakesThreeAngleInputsLimitedToAFullTurnEitherWay)
{
    handle->begin();
    ASSERT_NE(handle->getCommandInputSet(), nullptr);
    std::vector<Kv::CommandInputBase*> all;
    handle->getCommandInputs(all);
    ASSERT_EQ(all.size(), 3u);

    const wchar_t* names[] = {L"X Angle", L"Y Angle", L"Z Angle"};
    const wchar_t* keys[] = {L"RotateX", L"RotateY", L"RotateZ"};
    for (int axis = 0; axis < 3; ++axis) {
        Kv::AngleValueCommandInput* input = inputs()[axis];
        ASSERT_NE(input, nullptr) << axis;
        EXPECT_EQ(all[axis], input);
        // Ids start at 1, so axis 0 has id 1.
        EXPECT_EQ(input->id(), axis + 1);
        EXPECT_EQ(input->name(), names[axis]);
        EXPECT_EQ(input->key(), keys[axis]);
        EXPECT_EQ(input->dynControlsId(), L"rotateControls");
        // Both outputs start at values that would fail the checks, so a call that does not fill
        // them is noticed.
        double limit = 0;
        bool inclusive = false;
        ASSERT_TRUE(input->hasMinimumValue(limit, inclusive));
        EXPECT_EQ(limit, -fullTurn);
        EXPECT_TRUE(inclusive);
        ASSERT_TRUE(input->hasMaximumValue(limit, inclusive));
        EXPECT_EQ(limit, fullTurn);
        EXPECT_TRUE(inclusive);
    }
    handle->end();
    EXPECT_EQ(handle->xAngleInput(), nullptr) << "the inputs went with the set";
}

TEST_F(RotationHandleTest, EachAngleHandleTurnsAboutItsWorldAxisInALeftHandedFrame)
{
    // The creator has to be known before the angle handles exist, or they would go without the
    // companion that records their pivots.
    addCompanionCreatorForThisTest<Kv::AngleManipulator>(
        [](Kv::AngleManipulator* manipulator) { return Kv::createCompanionOnce<PivotGraphics>(manipulator); });
    handle->begin();
    for (Kv::AngleValueCommandInput* input : inputs())
        input->getManipulators();

    const OvGeVector3d worldAxes[] = {OvGeVector3d::kXAxis, OvGeVector3d::kYAxis, OvGeVector3d::kZAxis};
    ASSERT_EQ(PivotGraphics::pivots().size(), 3u);
    for (int axis = 0; axis < 3; ++axis) {
        OvGePoint3d origin;
        OvGeVector3d x, y, z;
        PivotGraphics::pivots()[axis].getCoordSystem(origin, x, y, z);
        EXPECT_EQ(z, worldAxes[axis]) << axis;
        // In a right-handed frame x cross y is z. Here the z column is the world axis itself and
        // the cross product is its opposite, so for the Z axis it has to give (0, 0, -1).
        EXPECT_EQ(x.crossProduct(y), -z) << "kept left-handed, as the angle handles expect";
        EXPECT_EQ(origin, OvGePoint3d::kOrigin);
    }
}

TEST_F(RotationHandleTest, EnablingOffersTheRecordsAxesAndStillRequeriesAll)
{
    placement.record.isPlacementDataFetched = true;
    placement.record.enabledAxes =
        Kv::RotationManipulatorPlacementData::eAxisX | Kv::RotationManipulatorPlacementData::eAxisZ;
    placement.record.rotValueInY = 0.5;
    handle->requeryPlacementData();
    // X and Z together read 5, and the full mask reads 7 elsewhere in these tests, which leaves 2
    // for Y.
    EXPECT_EQ(handle->enabledAxes(), 5u);
    EXPECT_EQ(handle->rotValueInY(), 0.5);

    handle->begin();
    EventRecorder angleQueries;
    for (Kv::AngleValueCommandInput* input : inputs())
        for (Kv::Manipulator* angle : input->getManipulators())
            Kv::ManipulatorEventSource::get().subscribe(&angleQueries, angle);
    // Drops what the requery and begin recorded, so that the check for change events covers
    // `enable` alone.
    events.seen.clear();

    handle->enable();
    const bool offered[] = {true, false, true};
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(inputs()[axis]->enabled(), offered[axis]) << axis;
        EXPECT_EQ(inputs()[axis]->visible(), offered[axis]) << axis;
    }
    // A set, because an angle handle may be asked more than once; what counts is that three
    // different ones were asked.
    std::set<Kv::Manipulator*> requeried;
    for (const auto& seen : angleQueries.seen)
        if (seen.placementQuery)
            requeried.insert(seen.manipulator);
    EXPECT_EQ(requeried.size(), 3u) << "the hidden axis is asked too";
    EXPECT_TRUE(events.changeContexts().empty()) << "enabling the inputs is no rotation";

    // The recorder is unsubscribed while the angle handles still exist, since ending takes the
    // inputs away.
    Kv::ManipulatorEventSource::get().unsubscribe(&angleQueries);
    handle->disable();
    handle->end();
}

TEST_F(RotationHandleTest, AValueChangeOfAnyAxisBracketsARotation)
{
    handle->begin();
    handle->enable();
    for (Kv::AngleValueCommandInput* input : inputs()) {
        events.seen.clear();
        tell(input, Context::Begin);
        // The two Changed phases add no entry to the contexts: four phases in, one begin and one
        // end out.
        tell(input, Context::Changed);
        tell(input, Context::Changed);
        tell(input, Context::End);
        EXPECT_EQ(events.changeContexts(), (std::vector<int>{Kv::ManipulatorChangeEvent::eChangesBegin,
                                                             Kv::ManipulatorChangeEvent::eChangesEnd}))
            << input->id();
        for (const auto& seen : events.seen)
            EXPECT_EQ(seen.manipulator, handle.get());
    }

    // A typed value goes through the same bracket.
    events.seen.clear();
    handle->yAngleInput()->value(1.0);
    EXPECT_EQ(events.changeContexts(),
              (std::vector<int>{Kv::ManipulatorChangeEvent::eChangesBegin, Kv::ManipulatorChangeEvent::eChangesEnd}));
    handle->disable();
    handle->end();
}

TEST_F(RotationHandleTest, OwnChangesSilenceTheInputsEvenForTheCompanions)
{
    handle->begin();
    handle->enable();
    // Enabling may already have relayed events, so the count starts again here.
    relayed = 0;
    events.seen.clear();
    // Sends an input phase from inside the handle's own report. It must be neither relayed nor
    // opened as a rotation bracket, which leaves the single eChanged of `transform`.
    handle->m_changedNotification->subscribe(this, [this](bool) { tell(handle->xAngleInput(), Context::Begin); });
    handle->transform(OvGeMatrix3d::translation({0, 0, 1}));
    EXPECT_EQ(relayed, 0);
    EXPECT_EQ(events.changeContexts(), std::vector<int>{Kv::ManipulatorChangeEvent::eChanged});
    EXPECT_EQ(handle->transform().translation(), OvGeVector3d(0, 0, 1));

    // Without this the handle's next change would fire the x input's phase again.
    handle->m_changedNotification->unsubscribe(this);
    tell(handle->xAngleInput(), Context::Changed);
    EXPECT_EQ(relayed, 1) << "outside its own change every event reaches the companions";
    handle->disable();
    handle->end();
}

TEST_F(RotationHandleTest, ARecordNotFetchedKeepsTheMaskButItsInputIsHeardUntilDestroyed)
{
    SetHolder holder;
    // An input outside the handle's own three; the handle knows it just from the record's
    // `commandInput`.
    auto* named = Kv::AngleValueCommandInput::make(holder.set, 9, makeInfo(L"Named"));
    holder.set->begin();
    placement.record.enabledAxes = Kv::RotationManipulatorPlacementData::eAxisY;
    placement.record.rotValueInX = 2.0;
    placement.record.commandInput = named;
    Kv::RotationManipulatorPlacementData unfetched = placement.record;
    // Handed over directly, with no query. The record is not marked as fetched, so its mask and
    // angle are ignored: the mask stays at 7 and the x angle at 0.
    handle->onFetchedPlacementData(&unfetched);
    EXPECT_EQ(handle->enabledAxes(), 7u);
    EXPECT_EQ(handle->rotValueInX(), 0.0);

    tell(named, Context::Begin);
    EXPECT_EQ(events.changeContexts(), std::vector<int>{Kv::ManipulatorChangeEvent::eChangesBegin});

    // The source counts subscriptions by site, so the handle is viewed as one.
    const Kv::CommandInputEventSite* site = handle.get();
    EXPECT_EQ(Kv::CommandInputEventSource::get().siteSubscriptions(site), 1);
    holder.set->remove(named);
    named->destroy();
    // Destroying the input must also end the handle's subscription, not just clear its pointer.
    EXPECT_EQ(Kv::CommandInputEventSource::get().siteSubscriptions(site), 0)
        << "the handle outlives the input it heard";
}

TEST_F(RotationHandleTest, CurrentTransformOnlyTellsTheCompanions)
{
    int told = 0;
    handle->currentTransformChanged->subscribe(&told, [&](const OvGeMatrix3d&) { ++told; });
    const OvGeMatrix3d moved = OvGeMatrix3d::translation({1, 2, 3});
    handle->currentTransform(moved);
    // The same matrix a second time still tells the companions, so the count is 2 with no
    // comparison against the last value.
    handle->currentTransform(moved);
    EXPECT_EQ(told, 2);
    EXPECT_EQ(handle->transform(), OvGeMatrix3d::kIdentity);
    EXPECT_TRUE(events.seen.empty());
}

TEST(RotationHandleLifetimeTest, EitherTheHandleOrItsSetMayGoFirst)
{
    {
        ManipulatorPtr<Kv::RotationManipulator> handle{
            Kv::RotationManipulator::make(static_cast<Kv::InteractiveCommandBase*>(nullptr), L"")};
        handle->begin();
        handle->enable();
        // The z input is left out, so the handle is destroyed with some inputs asked for their
        // angle handles and one not.
        for (Kv::AngleValueCommandInput* input : {handle->xAngleInput(), handle->yAngleInput()})
            input->getManipulators();
    } // destroyed while begun and enabled: the set and the angle handles go with it
    ManipulatorPtr<Kv::RotationManipulator> handle{
        Kv::RotationManipulator::make(static_cast<Kv::InteractiveCommandBase*>(nullptr), L"")};
    std::vector<Kv::AngleValueCommandInput*> seen;
    // The notice comes with false at the end. `seen` starts empty, so three nulls below prove both
    // that the notice came and that the inputs were already gone by then.
    handle->m_begunNotification->subscribe(&seen, [&](bool begun) {
        if (!begun)
            seen = {handle->xAngleInput(), handle->yAngleInput(), handle->zAngleInput()};
    });
    handle->begin();
    handle->enable();
    handle->disable();
    handle->end();
    EXPECT_EQ(seen, std::vector<Kv::AngleValueCommandInput*>(3, nullptr)) << "the inputs went with the set";
    handle->begin();
    EXPECT_NE(handle->xAngleInput(), nullptr) << "a second begin after end makes new inputs";
}
