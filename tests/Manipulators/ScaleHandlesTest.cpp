/*
 * Tests the handles that scale a model and the inputs bound to them. The linear handle turns a
 * dragged distance into a scale through a drag factor and a maximum, both taken from its placement
 * record. The ratio handles multiply a starting scale by a ratio, and the non-uniform handle
 * writes three inputs onto the diagonal of its matrix. Values pass both ways between input and
 * handle, so many tests count events to show that a change does not echo back. The linear pair
 * also joins the shared table of input and handle pairs.
 */
#include "InputHandlePairs.h"
#include "ManipulatorFixture.h"

#include "Foundation/Data/JSON.h"
#include "Inputs/InputTestSupport.h"
#include "Inputs/Values/ScaleLinearValueCommandInput.h"
#include "Manipulators/Scale/NonUniformScalingManipulator.h"
#include "Manipulators/Scale/ScaleLinearManipulator.h"
#include "Manipulators/Scale/ScaleRatioManipulators.h"

#include <algorithm>
#include <limits>

using namespace KvTest;

namespace {

// Stands for no maximum where a record's `maxScale` is given.
constexpr double largest = std::numeric_limits<double>::max();
Kv::InteractiveCommandBase* const noCommand = nullptr;

/// The input owns the handle the way `createManipulators` would make it, bound both ways.
class ScaleInputPair {
public:
    ScaleInputPair()
    {
        holder.set->begin();
        // Binding takes two steps: the handle gets the input, and the input listens to the
        // handle's events. With the first alone a drag would not reach the input.
        handle->commandInput(input);
        Kv::ManipulatorEventSource::get().subscribe(input, handle.get());
    }
    ~ScaleInputPair() { Kv::ManipulatorEventSource::get().unsubscribe(input, handle.get()); }

    // Wraps the move in a change bracket, as a complete drag does; a bare `distance` call would
    // leave out the begin and the end.
    void dragTo(double distance)
    {
        handle->beginChanges();
        handle->distance(distance);
        handle->endChanges();
    }

    // Declared first because `input` is made in this holder's set; for the same reason it is
    // destroyed last, after the handle.
    SetHolder holder;
    Kv::ScaleLinearValueCommandInput* input = Kv::ScaleLinearValueCommandInput::make(holder.set, 0, makeInfo(L"Scale"));
    ManipulatorPtr<Kv::ScaleLinearManipulator> handle{Kv::ScaleLinearManipulator::make(noCommand)};
};

/// The scale-linear input and its arrow in the table of every input and handle pair: with a drag
/// factor of 1 the dragged distance is the scale.
const HandlePairRegistration scaleHandlePairs{{
    {"ScaleLinear",
     [](Kv::CommandInputSet* set) {
         auto* input = Kv::ScaleLinearValueCommandInput::make(set, 0, makeInfo(L"Scale"));
         auto* handle = Kv::ScaleLinearManipulator::make(set->command());
         handle->commandInput(input);
         Kv::ManipulatorEventSource::get().subscribe(input, handle);
         HandlePairRig rig;
         rig.input = input;
         // The rig takes over the handle. `move` and `quantity` keep the plain pointer, so they
         // may be called only while the rig still holds it.
         rig.handle.reset(handle);
         rig.move = [handle](double distance) { handle->distance(distance); };
         rig.moveHandle = [](Kv::Manipulator& other, double distance) {
             // The table passes handles by their base type. On a wrong kind the assertion leaves
             // the lambda before the pointer is used.
             auto* arrow = dynamic_cast<Kv::ScaleLinearManipulator*>(&other);
             ASSERT_NE(arrow, nullptr) << "a scale-linear arrow";
             arrow->distance(distance);
         };
         rig.quantity = [handle] { return handle->distance(); };
         return rig;
     },
     3.0, 3.0, 1.5, 1.5},
}};

void fetch(Kv::ScaleLinearManipulator& handle, double dragFactor, double maxScale)
{
    // Lives for this call only, so it answers just the requery below, and a later `fetch` can
    // supply other values. Both fields are set each time.
    RecordAnswer<Kv::ScaleLinearManipulatorPlacementData> answer(&handle, [&](auto& record) {
        record.scaleForManipulatorDrag = dragFactor;
        record.maxScale = maxScale;
    });
    handle.requeryPlacementData();
}

} // namespace

// --- Scale-linear handle ---------------------------------------------------------------------

TEST(ScaleLinearManipulatorTest, TheScaleIsTheDistanceOverTheDragFactorWithinZeroAndTheMaximum)
{
    // `dragged` is the requested distance; `distance` and `scale` are what the handle has to hold
    // afterwards.
    struct Case {
        double dragFactor;
        double maxScale;
        double dragged;
        double distance;
        double scale;
    };
    // Scale is distance over factor: 6 / 2 = 3. Factors of 0.0005 and 0 count as 1, so 4 stays 4.
    // With a maximum of 4, 10 / 2 = 5 is cut to 4, and the distance is pulled back to 4 * 2 = 8. A
    // negative drag stops at 0.
    for (const Case c :
         {Case{2.0, largest, 6.0, 6.0, 3.0}, Case{0.0005, largest, 4.0, 4.0, 4.0}, Case{0.0, largest, 4.0, 4.0, 4.0},
          Case{2.0, 4.0, 10.0, 8.0, 4.0}, Case{2.0, 4.0, -3.0, 0.0, 0.0}, Case{2.0, 0.0001, 0.0005, 0.0, 0.0},
          // The maximum is a scale: a drag is held to it through the factor, in both directions.
          Case{2.0, 3.0, 5.0, 5.0, 2.5}, Case{0.5, 3.0, 2.0, 1.5, 3.0}}) {
        ManipulatorPtr<Kv::ScaleLinearManipulator> handle{Kv::ScaleLinearManipulator::make(noCommand)};
        fetch(*handle, c.dragFactor, c.maxScale);
        handle->distance(c.dragged);
        EXPECT_DOUBLE_EQ(handle->distance(), c.distance) << c.dragFactor << " " << c.dragged;
        EXPECT_DOUBLE_EQ(handle->scale(), c.scale) << c.dragFactor << " " << c.dragged;
    }

    ManipulatorPtr<Kv::ScaleLinearManipulator> handle{Kv::ScaleLinearManipulator::make(noCommand)};
    fetch(*handle, 2.0, largest);
    // The other direction: setting the scale moves the arrow to 1.5 * 2 = 3.
    handle->scale(1.5);
    EXPECT_DOUBLE_EQ(handle->distance(), 3.0);
}

TEST(ScaleLinearManipulatorTest, OnlyAPositiveFiniteRecordMaximumReplacesTheMaximum)
{
    for (const double ignored : {0.0, -1.0, largest}) {
        ManipulatorPtr<Kv::ScaleLinearManipulator> handle{Kv::ScaleLinearManipulator::make(noCommand)};
        fetch(*handle, 1.0, 5.0);
        // The first fetch sets the maximum to 5, and this one must leave it there: zero, a
        // negative number and the largest double are not taken as maxima.
        fetch(*handle, 1.0, ignored);
        EXPECT_DOUBLE_EQ(handle->maxScale(), 5.0) << ignored;
    }
}

TEST(ScaleLinearManipulatorTest, TheRequeryIsNeverOfferedToTheHandlesOwnQuerySubscribers)
{
    ManipulatorPtr<Kv::ScaleLinearManipulator> handle{Kv::ScaleLinearManipulator::make(noCommand)};
    int offered = 0;
    int key = 0;
    // Subscribed on the handle's own notification, not through the event source; the requery must
    // pass this subscriber by.
    handle->m_placementQueryNotification->subscribe(&key, [&](Kv::ManipulatorPlacementQueryEvent&) { ++offered; });
    fetch(*handle, 2.0, largest);
    EXPECT_EQ(offered, 0);
    // Shows that the requery did take place and was answered, so the count of 0 is not just a
    // query that did not run.
    EXPECT_DOUBLE_EQ(handle->scaleForManipulatorDrag(), 2.0);
}

// --- Scale-linear input with its handle ------------------------------------------------------

TEST(ScaleLinearValueCommandInputTest, ADragSetsTheScaleAndATypedValueMovesTheHandleWithoutEcho)
{
    ScaleInputPair pair;
    fetch(*pair.handle, 2.0, largest);
    EventRecorder values;
    EventLog log(pair.input);
    const auto count = [&](const char* what) { return std::count(log.events.begin(), log.events.end(), what); };

    // With a factor of 2, a distance of 5 is a scale of 2.5.
    pair.dragTo(5.0);
    EXPECT_DOUBLE_EQ(pair.input->value(), 2.5);
    // One outer bracket around the drag, however deep the brackets nest inside.
    EXPECT_EQ(count("value1"), 1);
    EXPECT_EQ(count("value4"), 1);

    // Subscribed after the drag, so the recorder sees just what the typed value causes.
    Kv::ManipulatorEventSource::get().subscribe(&values, pair.handle.get());
    log.events.clear();
    pair.input->value(1.5);
    // 1.5 * 2 = 3. The handle reports this move once, as a plain change without a begin or an end.
    EXPECT_DOUBLE_EQ(pair.handle->distance(), 3.0);
    // The handle's move reads back as 1.5 again and changes nothing.
    EXPECT_DOUBLE_EQ(pair.input->value(), 1.5);
    EXPECT_EQ(count("value2"), 1);
    EXPECT_EQ(values.changeContexts(), std::vector<int>{Kv::ManipulatorChangeEvent::eChanged});
    Kv::ManipulatorEventSource::get().unsubscribe(&values, pair.handle.get());
}

TEST(ScaleLinearValueCommandInputTest, DisablingReplacesAFactorOfZeroAndItsExpressionByOne)
{
    for (const double start : {0.0, 0.5}) {
        SetHolder holder;
        auto* input = Kv::ScaleLinearValueCommandInput::make(holder.set, 0, makeInfo(L"Scale"));
        holder.set->begin();
        // Enters the factor as text, so the input holds an expression besides its value; both have
        // to change when the factor is 0.
        input->textChanged(start == 0.0 ? L"0" : L"0.5");
        input->enable();
        input->disable();
        // Zero is replaced by 1, while 0.5 is kept, which shows that disabling does not reset
        // other factors.
        const double expected = start == 0.0 ? 1.0 : 0.5;
        EXPECT_DOUBLE_EQ(input->value(), expected) << start;
        // The typed "0" must not come back at the next evaluation.
        EXPECT_DOUBLE_EQ(input->parameterValue().value(), expected) << start;
    }
}

TEST(ScaleLinearValueCommandInputTest, AHandleAndItsInputMayDieInEitherOrder)
{
    {
        ScaleInputPair pair;
        // The input stops listening to the handle before it is destroyed.
        Kv::ManipulatorEventSource::get().unsubscribe(pair.input, pair.handle.get());
        pair.input->destroy();
        // The pair's destructor still runs at the end of the block, so the pointer must not keep
        // pointing at the destroyed input.
        pair.input = nullptr;
        EXPECT_EQ(pair.handle->commandInput(), nullptr);
        // Moves the handle with no input bound; it has to work alone.
        pair.handle->distance(2.0);
    }
    {
        ScaleInputPair pair;
        // The reverse order: the input stays bound to a handle that is gone and must still take a
        // value.
        pair.handle.reset();
        pair.input->value(3.0);
        EXPECT_DOUBLE_EQ(pair.input->value(), 3.0);
    }
}

// --- Ratio-based scale handles ---------------------------------------------------------------

template <class Kind>
class ScaleRatioManipulatorTest : public ::testing::Test {
};
using RatioKinds =
    ::testing::Types<Kv::ScaleNonPropManipulator, Kv::ScalePlaneManipulator, Kv::ScaleUniformManipulator>;
// Each typed test below runs once for each of the three kinds.
TYPED_TEST_SUITE(ScaleRatioManipulatorTest, RatioKinds);

// Maps a handle kind to its record type. The general template has no body, so a kind added to
// `RatioKinds` without its own specialisation fails to compile.
template <class Kind>
struct RecordOf;
template <>
struct RecordOf<Kv::ScaleNonPropManipulator> {
    using type = Kv::ScaleNonPropManipulatorPlacementData;
};
template <>
struct RecordOf<Kv::ScalePlaneManipulator> {
    using type = Kv::ScalePlaneManipulatorPlacementData;
};
template <>
struct RecordOf<Kv::ScaleUniformManipulator> {
    using type = Kv::ScaleUniformManipulatorPlacementData;
};

TYPED_TEST(ScaleRatioManipulatorTest, ATinyRatioSnapsBackToOneUnlessTheRecordAllowsZero)
{
    for (const bool allowZero : {false, true}) {
        typename RecordOf<TypeParam>::type record;
        record.scale = 2.5;
        record.isAllowZero = allowZero;
        ManipulatorPtr<TypeParam> handle{TypeParam::make(record)};
        EXPECT_DOUBLE_EQ(handle->scale(), 2.5);
        // The record's scale becomes the starting scale and the ratio begins at 1, so 2.5 * 1 =
        // 2.5.
        EXPECT_DOUBLE_EQ(handle->scalingRatio(), 1.0);

        // Too close to zero unless the record allows it: the ratio then returns to 1 and the scale
        // stays 2.5. When allowed, the scale is 2.5 * 0.0005 = 0.00125.
        handle->scalingRatio(0.0005);
        EXPECT_DOUBLE_EQ(handle->scalingRatio(), allowZero ? 0.0005 : 1.0) << allowZero;
        EXPECT_DOUBLE_EQ(handle->scale(), allowZero ? 2.5 * 0.0005 : 2.5) << allowZero;
    }
}

TYPED_TEST(ScaleRatioManipulatorTest, AnUnchangedRatioAndATypedValueReportNothing)
{
    SetHolder holder;
    auto* input = Kv::RealValueCommandInput::make(holder.set, 0, makeInfo(L"Scale"));
    holder.set->begin();
    ManipulatorPtr<TypeParam> handle{TypeParam::make(noCommand)};
    handle->commandInput(input);
    EventRecorder events;
    Kv::ManipulatorEventSource::get().subscribe(&events, handle.get());

    // The ratio is already 1, so this must send nothing.
    handle->scalingRatio(1.0);
    // A typed value becomes the ratio over a starting scale of 1, so ratio and scale both read 3.
    // The handle follows the input without reporting.
    input->value(3.0);
    EXPECT_DOUBLE_EQ(handle->initialScale(), 1.0);
    EXPECT_DOUBLE_EQ(handle->scalingRatio(), 3.0);
    EXPECT_DOUBLE_EQ(handle->scale(), 3.0);
    EXPECT_TRUE(events.changeContexts().empty());

    // A ratio set on the handle itself that differs from the last one is reported, once; this
    // shows that the recorder was listening all along.
    handle->scalingRatio(1.5);
    EXPECT_EQ(events.changeContexts(), std::vector<int>{Kv::ManipulatorChangeEvent::eChanged});
    Kv::ManipulatorEventSource::get().unsubscribe(&events, handle.get());

    input->destroy();
    EXPECT_EQ(handle->commandInput(), nullptr);
}

TEST(ScaleRatioManipulatorTest, OnlyThePlaneKindReportsTheRatioResetOfAFetchedRecord)
{
    // Takes over the raw handle and returns how many changes it reports when a record resets its
    // ratio. The record argument serves just to give the type for the answer.
    const auto resetReports = [](auto* raw, auto record) {
        ManipulatorPtr<std::remove_pointer_t<decltype(raw)>> handle{raw};
        // Moves the ratio away from 1 so that the reset has something to undo. It comes before the
        // recorder subscribes, so it is not counted.
        handle->scalingRatio(1.3);
        EventRecorder events;
        Kv::ManipulatorEventSource::get().subscribe(&events, handle.get());
        RecordAnswer<decltype(record)> answer(handle.get(), [](auto& r) { r.scale = 2.0; });
        handle->requeryPlacementData();
        Kv::ManipulatorEventSource::get().unsubscribe(&events, handle.get());
        // The fetched record restarts the ratio at 1 with a new starting scale, so the scale is 2
        // * 1 = 2 and nothing of the 1.3 remains.
        EXPECT_DOUBLE_EQ(handle->scalingRatio(), 1.0);
        EXPECT_DOUBLE_EQ(handle->scale(), 2.0);
        return events.changeContexts().size();
    };
    EXPECT_EQ(resetReports(Kv::ScalePlaneManipulator::make(noCommand), Kv::ScalePlaneManipulatorPlacementData{}), 1u);
    EXPECT_EQ(resetReports(Kv::ScaleNonPropManipulator::make(noCommand), Kv::ScaleNonPropManipulatorPlacementData{}),
              0u);
    EXPECT_EQ(resetReports(Kv::ScaleUniformManipulator::make(noCommand), Kv::ScaleUniformManipulatorPlacementData{}),
              0u);
}

TEST(ScaleRatioManipulatorTest, AnUntouchedUniformRecordGivesAScaleOfOne)
{
    ManipulatorPtr<Kv::ScaleUniformManipulator> handle{Kv::ScaleUniformManipulator::make(noCommand)};
    // The answer changes nothing, so the record goes back with its default values.
    RecordAnswer<Kv::ScaleUniformManipulatorPlacementData> answer(handle.get(), [](auto&) {});
    handle->requeryPlacementData();
    EXPECT_DOUBLE_EQ(handle->initialScale(), 1.0);
    EXPECT_DOUBLE_EQ(handle->scale(), 1.0);
}

// --- Non-uniform scaling ---------------------------------------------------------------------

class NonUniformScalingManipulatorTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each one starts with a handle that has not
    // begun.
    ManipulatorPtr<Kv::NonUniformScalingManipulator> handle{
        Kv::NonUniformScalingManipulator::make(noCommand, L"Scales")};
};

TEST_F(NonUniformScalingManipulatorTest, EachAxisInputDrivesItsDiagonalEntryWithOneReport)
{
    EXPECT_EQ(handle->getInputX(), nullptr);
    handle->updateMRUPreCommandEnd(true); // nothing to remember before begin
    handle->begin();
    handle->enable();
    ASSERT_NE(handle->getInputY(), nullptr);
    EXPECT_EQ(handle->getInputY()->info(), Kv::NonUniformScalingManipulator::getInfoAxisY());
    EXPECT_EQ(handle->getInputZ()->dynControlsId(), L"Scales");
    EventRecorder events;
    Kv::ManipulatorEventSource::get().subscribe(&events, handle.get());

    // The y input writes the middle diagonal entry. Its neighbours must stay at 1, and the three
    // entries together make one report, not three.
    handle->getInputY()->value(2.0);
    const OvGeMatrix3d transform = handle->transform();
    EXPECT_DOUBLE_EQ(transform[0][0], 1.0);
    EXPECT_DOUBLE_EQ(transform[1][1], 2.0);
    EXPECT_DOUBLE_EQ(transform[2][2], 1.0);
    EXPECT_EQ(events.changeContexts(), std::vector<int>{Kv::ManipulatorChangeEvent::eChanged});
    Kv::ManipulatorEventSource::get().unsubscribe(&events, handle.get());

    handle->end();
    // The ended set took the inputs with it.
    EXPECT_EQ(handle->getInputX(), nullptr);
    // Must also do without inputs once the set is gone.
    handle->updateMRUPreCommandEnd(true);
}

TEST_F(NonUniformScalingManipulatorTest, OnlyAMarkedRecordReplacesTheMatrix)
{
    handle->begin();
    // The unmarked record comes first: the entry still reads 1 after it, so the 3 in the second
    // round comes from the marked record.
    for (const bool marked : {false, true}) {
        RecordAnswer<Kv::NonUniformScalingManipulatorPlacementData> answer(
            handle.get(), [&](auto& record) { record.currentTransform[0][0] = 3.0; }, marked);
        handle->requeryPlacementData();
        EXPECT_DOUBLE_EQ(handle->transform()[0][0], marked ? 3.0 : 1.0) << marked;
    }
    // A typed axis value is written over the record's matrix entry by entry.
    handle->enable();
    // The first entry goes from the record's 3 to 0.5, so the typed value replaces it and is not
    // multiplied into it.
    handle->getInputX()->value(0.5);
    EXPECT_DOUBLE_EQ(handle->transform()[0][0], 0.5);
    handle->end();
}

TEST_F(NonUniformScalingManipulatorTest, TheAxisDescriptionsAreSharedAcrossHandles)
{
    // A second handle is alive during the checks; the descriptions come from static functions, and
    // two calls must return the same object.
    ManipulatorPtr<Kv::NonUniformScalingManipulator> other{Kv::NonUniformScalingManipulator::make(noCommand, L"")};
    EXPECT_EQ(Kv::NonUniformScalingManipulator::getInfoAxisX(), Kv::NonUniformScalingManipulator::getInfoAxisX());
    EXPECT_EQ(Kv::NonUniformScalingManipulator::getInfoAxisX()->name(), L"X Scale");
    EXPECT_EQ(Kv::NonUniformScalingManipulator::getInfoAxisZ()->key(), L"AxisZ");
}

TEST_F(NonUniformScalingManipulatorTest, WhoHearsTheEndFindsTheInputsGoneWithTheSet)
{
    std::vector<Kv::ScaleLinearValueCommandInput*> seen;
    // The notice also comes at begin, which is skipped because the inputs are checked at the end.
    handle->m_begunNotification->subscribe(&seen, [&](bool begun) {
        if (begun)
            return;
        seen = {handle->getInputX(), handle->getInputY(), handle->getInputZ()};
        // Called from inside the end notice, when the inputs are already gone, so it has to cope
        // with three null inputs.
        handle->updateMRUPreCommandEnd(true);
    });
    handle->begin();
    handle->enable();
    handle->disable(); // no longer hears its inputs
    handle->end();
    // `seen` starts empty, so three nulls also prove that the end notice arrived.
    EXPECT_EQ(seen, std::vector<Kv::ScaleLinearValueCommandInput*>(3, nullptr));
}

TEST_F(NonUniformScalingManipulatorTest, DestroyingABegunHandleTakesItsInputsCleanly)
{
    handle->begin();
    handle->enable();
    // Destroyed without `disable` or `end`, so the destructor has to let go of the set and its
    // inputs itself.
    handle.reset();
}
