/*
 * Exercises pattern grids as plain values, as interactive handles that edit them through child
 * inputs, and as a grid input subscribed to a handle. Typing into a child input changes the
 * handle's grid and raises a change event; a placement record fetched by requeryPlacementData
 * replaces the grid and is written out to the inputs. The child inputs exist between begin and
 * end, so tests begin a handle before using them and enable it before expecting them to be
 * visible. Event recorders attach through the shared ManipulatorEventSource and are detached by
 * hand while both sides are still alive.
 */
#include "InputHandlePairs.h"
#include "ManipulatorFixture.h"

#include "Common/Info/Info.h"
#include "Foundation/Data/JSON.h"
#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Inputs/Choices/DropDownValueCommandInput.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/InputTestSupport.h"
#include "Inputs/Values/CircularValueCommandInputs.h"
#include "Inputs/Values/OneDGridCommandInput.h"
#include "Manipulators/Patterns/CircularGridManipulator.h"
#include "Manipulators/Patterns/GridEntry.h"
#include "Manipulators/Patterns/ManipulatorInputs.h"
#include "Manipulators/Patterns/OneDGridManipulator.h"
#include "Manipulators/Patterns/PatternGridData.h"
#include "Manipulators/Patterns/RectangularGridManipulator.h"
#include "Scene/NodeChange.h"
#include "Scene/Nodes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace KvTest;

namespace {

Kv::InteractiveCommandBase* const noCommand = nullptr;
constexpr double pi = std::numbers::pi;

// Direction, origin and expression texts stay at their defaults, so two rows built from the same
// arguments compare equal. Several tests use this to check a whole grid in one comparison.
Kv::OneDGridData row(int count, double distance, bool symmetric = false)
{
    Kv::OneDGridData grid;
    grid.accessCountParam().setValue(count);
    grid.accessDistanceParam().setValue(distance);
    grid.setSymmetric(symmetric);
    return grid;
}

/// The child descriptions a grid input hands its handle; shared, never deleted.
struct ChildInfos {
    // The cast gives the null a definite pointer type, so the constructor is chosen by an image
    // set argument rather than by a bare nullptr.
    Kv::Info distance{L"Distance", L"Distance", static_cast<Kr::ImageSetResource*>(nullptr)};
    Kv::Info count{L"Count", L"Count", static_cast<Kr::ImageSetResource*>(nullptr)};
    Kv::Info directionType{L"DirectionType", L"Direction", static_cast<Kr::ImageSetResource*>(nullptr)};
    Kv::Info group{L"Group", L"Group", static_cast<Kr::ImageSetResource*>(nullptr)};
};

// Built on the first call and kept until the program exits, so the pointers given to handles and
// inputs stay valid however long those live, and nothing depends on the order in which static
// objects are initialised.
ChildInfos& childInfos()
{
    static ChildInfos infos;
    return infos;
}

// With both flags off the handle offers three child inputs. A group description and the separator
// flag add one each, which gives the five entries checked in the group test.
Kv::OneDGridManipulator* makeOneDGrid(bool withGroup = false, bool withSeparator = false)
{
    ChildInfos& infos = childInfos();
    return Kv::OneDGridManipulator::make(noCommand, &infos.distance, &infos.count, &infos.directionType,
                                         withGroup ? &infos.group : nullptr, withSeparator);
}

// One limit of a numeric input. The input fills both members by reference, and inclusive tells
// whether the limit value itself is allowed.
struct Bound {
    double value = 0.0;
    bool inclusive = false;
};

// A missing limit is reported as a failed check and the function still returns, because gtest's
// fatal ASSERT macros work only in functions that return void.
Bound lowerOf(const Kv::RealValueCommandInput* input)
{
    Bound bound;
    EXPECT_TRUE(input->hasMinimumValue(bound.value, bound.inclusive));
    return bound;
}

Bound upperOf(const Kv::RealValueCommandInput* input)
{
    Bound bound;
    EXPECT_TRUE(input->hasMaximumValue(bound.value, bound.inclusive));
    return bound;
}

} // namespace

// --- Grid values ----------------------------------------------------------------------------

TEST(PatternGridDataTest, ADefaultCircularGridIsFourOccurrencesOverTheFullCircle)
{
    const Kv::CircularGridData grid;
    EXPECT_EQ(grid.countParam().value(), 4);
    EXPECT_EQ(grid.gridModel(), Kv::eCircularGridFull);
    // The angle is pi although the model is full: a grid built by default does not get a full turn
    // from its model. A record read from JSON that names the full model without an angle does get
    // 2 * pi.
    EXPECT_DOUBLE_EQ(grid.totalAngleParam().value(), pi);
    EXPECT_EQ(grid.circularAxisPoint(), OvGePoint3d(0, 0, 0));
    EXPECT_EQ(grid.circularAxisDirection(), OvGeVector3d(0, 0, 1));
    EXPECT_EQ(grid.circularStartRefPoint(), OvGePoint3d(1, 0, 0));
    EXPECT_EQ(Kv::RectangularGridData().isExtentDistanceType(), false);
}

// Equality covers the parameters with their texts and the set of suppressed occurrences. Because
// the distance type is left out, comparing two rectangular grids cannot reveal a switch between
// extent and spacing; code that cares must compare isExtentDistanceType as well.
TEST(PatternGridDataTest, TextsTakePartInEqualityButTheDistanceTypeDoesNot)
{
    Kv::CircularGridData circular;
    Kv::CircularGridData other = circular;
    EXPECT_EQ(circular, other);
    other.accessCountParam().setExpression(L"2 * 2");
    EXPECT_NE(circular, other);
    other = circular;
    // NaN compares unequal even to itself, so a grid holding one looks changed in every comparison
    // that reaches the angle.
    other.accessTotalAngleParam().setValue(std::nan(""));
    EXPECT_NE(other, circular) << "a NaN angle equals nothing";
    other = circular;
    other.accesssuppressedOccurrences().insert(2);
    EXPECT_NE(other, circular);

    Kv::RectangularGridData rectangular;
    Kv::RectangularGridData extent = rectangular;
    extent.setExtentDistanceType(true);
    EXPECT_EQ(rectangular, extent);
    extent.accessUDirGridData().accessDistanceParam().setExpression(L"1 cm");
    EXPECT_NE(rectangular, extent);
}

// In extent mode the distance is divided by the number of gaps. That is count - 1 for a plain row,
// so 10 over 4 entries gives 10 / 3. For a symmetric row it is count / 2 in whole numbers, so 4
// and 5 entries both give 10 / 2 = 5, while 3 entries give 10 / 1 = 10. In spacing mode the
// distance is the spacing itself, provided the row has at least two entries.
TEST(PatternGridDataTest, TheSpacingSharesTheExtentOverTheGapsAndARowBelowTwoHasNone)
{
    struct Case {
        int count;
        double distance;
        bool symmetric;
        bool extent;
        double spacing;
        // The total when the other direction holds a single entry, so it shows what the tested row
        // adds by itself. A row without spacing counts as one: 5 entries at distance 0 give 1, and
        // so does a count of 0 or -3.
        int totalWithOneOther;
    };
    const Case cases[] = {
        {4, 10, false, true, 10.0 / 3, 4},
        {4, 10, true, true, 5, 4},
        {3, 10, true, true, 10, 3},
        {5, 10, false, true, 2.5, 5},
        {5, 10, true, true, 5, 5},
        {1, 10, false, true, 0, 1},
        {1, 10, false, false, 0, 1},
        {5, 0, false, false, 0, 1},
        {5, 2, false, false, 2, 5},
        // A count of 0, the default, or below gives no spacing in either mode.
        {0, 10, false, true, 0, 1},
        {0, 10, true, true, 0, 1},
        {0, 10, false, false, 0, 1},
        {-3, 10, false, true, 0, 1},
    };
    for (const Case& c : cases) {
        Kv::RectangularGridData grid;
        grid.setExtentDistanceType(c.extent);
        // Assigning a row replaces the direction's whole data. The distance type belongs to the
        // rectangular grid and not to the row, so the setting made just before survives both
        // assignments.
        grid.accessUDirGridData() = row(c.count, c.distance, c.symmetric);
        grid.accessVDirGridData() = row(1, 10);
        EXPECT_DOUBLE_EQ(grid.uSpacingDistance(), c.spacing) << c.count << " " << c.distance;
        EXPECT_DOUBLE_EQ(grid.vSpacingDistance(), 0.0);
        EXPECT_EQ(grid.nTotalCount(), c.totalWithOneOther) << c.count << " " << c.distance;
    }
}

// --- Grid entries ---------------------------------------------------------------------------

namespace {

// A minimal concrete entry. The using declaration makes the base accessor public here so that the
// test can look at the node, and no check depends on the qualifier's number.
class Glyph : public Kv::GridEntry {
public:
    std::uint64_t entryQualifier() const override { return 42; }
    using Kv::GridEntry::geometryNode;
};

// Supplies the group under which an entry hangs its node. The source keeps the owning reference
// and renderNode lends out the bare pointer, so the source has to outlive the entries shown in it.
class GlyphSource : public Kr::Scene::INodeSource {
public:
    GlyphSource()
    {
        // The change object lasts only as long as the constructor; the strong reference in root
        // keeps the new group alive afterwards.
        Kr::Scene::NodeChange change;
        root = change.createGroupNode(this);
    }
    Tessel::Graphics::ARenderNode* renderNode() const override { return root.get(); }
    Kr::StrongRef<Tessel::Graphics::GroupNode> root;
};

} // namespace

TEST(GridEntryTest, AnEntryRealisesOnceAndCanBeRealisedAgainAfterRemoval)
{
    GlyphSource source;
    Glyph glyph;
    glyph.updateVisibility(false); // nothing to change yet
    glyph.realizeEntryDisplay(&source);
    ASSERT_TRUE(glyph.geometryNode());
    Tessel::Graphics::GeometryNode* first = glyph.geometryNode().get();
    EXPECT_EQ(first->parent(), source.root.get());

    // The flag is changed while the entry is already displayed, then realising is repeated. The
    // same node pointer must come back, otherwise a second node would be added to the group and
    // the first one left behind.
    glyph.setSuppressed(true, false);
    glyph.realizeEntryDisplay(&source);
    EXPECT_EQ(glyph.geometryNode().get(), first) << "a realised entry keeps its node";
    EXPECT_TRUE(glyph.suppressed());

    glyph.removeEntryDisplay(&source);
    EXPECT_FALSE(glyph.geometryNode());
    // With the node gone, updating selectability has nothing to act on and must be tolerated, just
    // like the visibility update made before the first realisation.
    glyph.updateSelectability(false);
    glyph.realizeEntryDisplay(&source);
    EXPECT_TRUE(glyph.geometryNode());
    // Takes the node out of the group while both objects still exist; glyph is destroyed before
    // source, since locals go in reverse order.
    glyph.removeEntryDisplay(&source);
}

// --- One-direction grid handle ----------------------------------------------------------------

TEST(OneDGridManipulatorTest, AFreshHandleHasThreeEntriesAndItsInputsOnlyBetweenBeginAndEnd)
{
    ManipulatorPtr<Kv::OneDGridManipulator> handle{makeOneDGrid()};
    EXPECT_EQ(handle->gridData().countParam().value(), 3);
    EXPECT_DOUBLE_EQ(handle->gridData().distanceParam().value(), 0.0);
    // A record's own grid starts with a count of 0, unlike the handle's 3. An answer that leaves
    // the count unset therefore does not carry the handle's default.
    EXPECT_EQ(Kv::OneDGridManipulatorPlacementData().gridData().countParam().value(), 0);
    // The handle identifies itself with the DistanceManipulator id, so a lookup by id sees it as a
    // plain distance handle.
    EXPECT_EQ(handle->getInterfaceId(), Kv::DistanceManipulator::interfaceId());

    handle->updateCIValue(); // nothing to push into yet
    handle->begin();
    std::vector<Kv::CommandInputBase*> children;
    handle->childCommandInputs(children);
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0], handle->spacingValueCmdInput());
    EXPECT_EQ(children[1], handle->distanceValueCmdInput());
    EXPECT_EQ(children[2], handle->directionTypeCmdInput());
    // begin creates the inputs but leaves them disabled and hidden; it takes enable to show them.
    for (auto* input : children) {
        EXPECT_FALSE(input->enabled());
        EXPECT_FALSE(input->visible());
    }
    EXPECT_EQ(handle->spacingValueCmdInput()->id(), 4);
    // The input reached through spacingValueCmdInput holds the count, not a distance: it starts at
    // 3.0 because the fresh grid has three entries. The distance has its own input.
    EXPECT_DOUBLE_EQ(handle->spacingValueCmdInput()->value(), 3.0);
    EXPECT_EQ(handle->directionTypeCmdInput()->value(), L"infoOneDirection");

    handle->enable();
    EXPECT_TRUE(handle->distanceValueCmdInput()->visible());
    handle->end();
    children.clear();
    handle->childCommandInputs(children);
    // After end the list still has three slots, but each one is null. Code that walks the children
    // has to check every pointer instead of relying on the size.
    EXPECT_EQ(children, (std::vector<Kv::CommandInputBase*>{nullptr, nullptr, nullptr}));
    // Clearing the count's expression must also work when there is no input left to clear.
    handle->clearParameterValueExpression(Kv::OneDGridManipulator::eCountParameter);
}

TEST(OneDGridManipulatorTest, AGroupAndSeparatorComeFirstAndASecondBeginOrTheDestructorEndsTheLiveSet)
{
    ManipulatorPtr<Kv::OneDGridManipulator> handle{makeOneDGrid(true, true)};
    handle->begin();
    Kv::CommandInputSet* first = handle->distanceValueCmdInput()->commandInputSet();
    std::vector<Kv::CommandInputBase*> children;
    handle->childCommandInputs(children);
    ASSERT_EQ(children.size(), 5u);
    EXPECT_EQ(children[0]->id(), 255);
    EXPECT_EQ(children[1]->id(), 255);

    // Beginning again without end replaces the live inputs, so the pointers gathered above must
    // not be used any more. The old set's address is not compared with the new one, because a new
    // set may be allocated at the same place.
    handle->begin();
    EXPECT_NE(handle->distanceValueCmdInput()->commandInputSet(), nullptr);
    (void)first;
    handle->enable();
    // The handle is destroyed while still begun and enabled. There is no check to fail here:
    // releasing an input twice would show up as a crash or a memory error.
    handle.reset(); // the group and the set each release their inputs once
}

TEST(OneDGridManipulatorTest, TheInputsChangeTheGridAndEachChangeIsReportedOnce)
{
    ManipulatorPtr<Kv::OneDGridManipulator> handle{makeOneDGrid()};
    handle->begin();
    handle->enable();
    EventRecorder events;
    Kv::ManipulatorEventSource::get().subscribe(&events, handle.get());

    // Passing the shared description to listSelectionChanged acts like a user picking that item.
    // The pick must reach the grid and raise exactly one change event.
    handle->directionTypeCmdInput()->listSelectionChanged(Kv::OneDGridManipulator::symmetricInfo());
    EXPECT_TRUE(handle->gridData().symmetric());
    EXPECT_EQ(events.changeContexts(), std::vector<int>{Kv::ManipulatorChangeEvent::eChanged});

    struct Case {
        double typed;
        int count;
    };
    // The typed number is cut to a whole count towards zero, so 0.5 becomes 0 and 2.9 becomes 2.
    // 1e12 does not fit in an int and is held at 2147483647; a plain cast of such a value would be
    // undefined behaviour in C++.
    for (const Case c : {Case{0.5, 0}, Case{2.9, 2}, Case{7.0, 7}, Case{1e12, 2147483647}}) {
        handle->spacingValueCmdInput()->value(c.typed);
        EXPECT_EQ(handle->gridData().countParam().value(), c.count) << c.typed;
    }

    handle->distanceValueCmdInput()->value(4.0);
    EXPECT_DOUBLE_EQ(handle->gridData().distanceParam().value(), 4.0);
    EXPECT_DOUBLE_EQ(handle->distance(), 4.0) << "the typed distance moves the handle";
    // events was declared after the handle and is destroyed first, so it has to be detached here
    // or the event source would keep a pointer to a dead recorder.
    Kv::ManipulatorEventSource::get().unsubscribe(&events, handle.get());
}

TEST(OneDGridManipulatorTest, ATypedCountBelowOneLeavesTheGridWithoutItsExpression)
{
    ManipulatorPtr<Kv::OneDGridManipulator> handle{makeOneDGrid()};
    handle->begin();
    handle->enable();
    Kv::RealValueCommandInput* count = handle->spacingValueCmdInput();

    // A typed formula fills two fields of the count: the result goes to its value and the text to
    // its expression. The two can part ways, as the next formula shows when its result of 0 is
    // stored without the text.
    count->textChanged(L"2 + 2");
    EXPECT_EQ(handle->gridData().countParam().value(), 4);
    EXPECT_EQ(handle->gridData().countParam().expression(), L"2 + 2");

    count->textChanged(L"2 - 2");
    EXPECT_EQ(handle->gridData().countParam().value(), 0);
    EXPECT_EQ(handle->gridData().countParam().expression(), L"") << "an empty row keeps no formula for its count";
}

TEST(OneDGridManipulatorTest, ADragChangesTheGridsDistanceAndDirectionButNotTheInput)
{
    ManipulatorPtr<Kv::OneDGridManipulator> handle{makeOneDGrid()};
    handle->begin();
    // Turning the handle does not touch the grid's direction yet. It is copied when a drag brings
    // a distance that differs from the grid's.
    handle->direction(OvGeVector3d(0, 1, 0));
    handle->beginChanges();
    // Since the distance equals the stored 0.0, the update stops early and the grid's direction
    // stays at zero. The move to 6.0 then writes the distance and the direction together.
    handle->distance(0.0); // what the grid already has
    EXPECT_EQ(handle->gridData().direction(), OvGeVector3d(0, 0, 0));
    handle->distance(6.0);
    handle->endChanges();
    EXPECT_DOUBLE_EQ(handle->gridData().distanceParam().value(), 6.0);
    EXPECT_EQ(handle->gridData().direction(), OvGeVector3d(0, 1, 0));
    // A drag leaves the distance input at its old number, so after a drag gridData is the place to
    // read the distance, not the input.
    EXPECT_DOUBLE_EQ(handle->distanceValueCmdInput()->value(), 0.0);
}

TEST(OneDGridManipulatorTest, AFetchedRecordReplacesTheGridAndItsInputsDoNotFlowBack)
{
    ManipulatorPtr<Kv::OneDGridManipulator> handle{makeOneDGrid()};
    handle->begin();
    handle->enable();
    // Must be in place before requeryPlacementData, which asks for a record and has it filled in
    // by this function.
    RecordAnswer<Kv::OneDGridManipulatorPlacementData> answer(handle.get(), [](auto& record) {
        Kv::OneDGridData grid = row(5, 2.5, true);
        grid.accessCountParam().setExpression(L"n");
        record.setGridData(grid);
    });
    EventRecorder events;
    Kv::ManipulatorEventSource::get().subscribe(&events, handle.get());
    handle->requeryPlacementData();
    // Writing the count to its input sends the bare number 5. If that write came back as an edit,
    // it would replace the count and drop the text n, and since equality covers texts this
    // comparison would fail.
    EXPECT_EQ(handle->gridData(), [] {
        Kv::OneDGridData grid = row(5, 2.5, true);
        grid.accessCountParam().setExpression(L"n");
        return grid;
    }()) << "the record's count kept its expression while its input took the number";
    EXPECT_DOUBLE_EQ(handle->spacingValueCmdInput()->value(), 5.0);
    EXPECT_DOUBLE_EQ(handle->distanceValueCmdInput()->value(), 2.5);
    EXPECT_EQ(handle->directionTypeCmdInput()->value(), L"infoSymmetric");
    // Only the last event is checked; how many are raised while the inputs are being filled is
    // left open.
    EXPECT_EQ(events.changeContexts().back(), Kv::ManipulatorChangeEvent::eChanged);
    Kv::ManipulatorEventSource::get().unsubscribe(&events, handle.get());
}

// --- One-direction grid input -------------------------------------------------------------------

namespace {

// Couples a grid input with a separate handle. The input itself is the subscriber, so the handle's
// reports arrive at its onManipulatorEvent. Members are destroyed in reverse order, handle first
// and the set's holder last; input is a bare pointer whose object goes away with the holder.
struct GridInputRig {
    GridInputRig()
    {
        ChildInfos& infos = childInfos();
        input = Kv::OneDGridCommandInput::make(holder.set, 1, makeInfo(L"Grid"), &infos.distance, &infos.count,
                                               &infos.directionType, nullptr, false);
        holder.set->begin();
        handle->begin();
        handle->enable();
        Kv::ManipulatorEventSource::get().subscribe(input, handle.get());
    }

    SetHolder holder;
    Kv::OneDGridCommandInput* input = nullptr;
    ManipulatorPtr<Kv::OneDGridManipulator> handle{makeOneDGrid()};
};

} // namespace

TEST(OneDGridCommandInputTest, ADragIsOneValueChangeAndAnEqualGridChangesNothing)
{
    GridInputRig rig;
    ValueChangeCounter changes(rig.input);
    // The repeated distance equals what the grid already holds, so the whole drag amounts to one
    // begun and one finished value change on the input.
    rig.handle->beginChanges();
    rig.handle->distance(3.0);
    rig.handle->distance(3.0);
    rig.handle->endChanges();
    EXPECT_DOUBLE_EQ(rig.input->value().distanceParam().value(), 3.0);
    EXPECT_EQ(changes.begun, 1);
    EXPECT_EQ(changes.changed, 1);

    // A typed count reaches the input through the handle's report.
    rig.handle->spacingValueCmdInput()->value(5.0);
    EXPECT_EQ(rig.input->value().countParam().value(), 5);
    EXPECT_EQ(changes.changed, 2);
    EXPECT_EQ(rig.input->value(), rig.handle->gridData());

    // An unchanged grid reported again fires nothing.
    Kv::ManipulatorChangeEvent again(rig.handle.get(), Kv::ManipulatorChangeEvent::eChanged);
    rig.input->onManipulatorEvent(&again);
    EXPECT_EQ(changes.changed, 2);
}

TEST(OneDGridCommandInputTest, NoHandleIsMadeOutsideAnInteractiveCommandAndValidityIsAnnouncedOnce)
{
    SetHolder holder;
    ChildInfos& infos = childInfos();
    auto* input = Kv::OneDGridCommandInput::make(holder.set, 1, makeInfo(L"Grid"), &infos.distance, &infos.count,
                                                 &infos.directionType, nullptr, false);
    holder.set->begin();
    // Without an interactive command the input makes neither a handle nor child inputs. It still
    // answers the query for UsesManipulator, so having that interface does not mean a handle
    // exists; callers have to check the pointer.
    EXPECT_EQ(input->getOneDGridManipulator(), nullptr);
    EXPECT_TRUE(input->childCommandInputs().empty());
    EXPECT_NE(Kr::queryInterface<Kv::UsesManipulator>(input), nullptr);

    int announced = 0;
    // The address of announced serves as the key under which the subscription is later removed. It
    // must be removed before the function ends, because the input lives in holder, which is
    // destroyed after the counter.
    input->validNotification()->subscribe(&announced, [&announced](bool) { ++announced; });
    // Starting from the opposite of the current state makes the first call a real change whatever
    // the initial validity is; the second call repeats it and must not announce anything.
    const bool flipped = !input->valid();
    input->setValid(flipped);
    input->setValid(flipped);
    EXPECT_EQ(announced, 1);
    input->validNotification()->unsubscribe(&announced);
}

TEST(OneDGridCommandInputTest, AHandleOutlivesItsInputAndTheReverseIsClean)
{
    ManipulatorPtr<Kv::OneDGridManipulator> survivor{makeOneDGrid()};
    survivor->begin();
    {
        SetHolder holder;
        ChildInfos& infos = childInfos();
        auto* input = Kv::OneDGridCommandInput::make(holder.set, 1, makeInfo(L"Grid"), &infos.distance, &infos.count,
                                                     &infos.directionType, nullptr, false);
        holder.set->begin();
        Kv::ManipulatorEventSource::get().subscribe(input, survivor.get());
    }
    // The input was destroyed at the end of the block without an explicit unsubscribe. Had its
    // subscription stayed behind, this drag would report to a dead object.
    survivor->beginChanges();
    survivor->distance(2.0);
    survivor->endChanges();
    EXPECT_DOUBLE_EQ(survivor->gridData().distanceParam().value(), 2.0);

    GridInputRig rig;
    // Now the handle goes first. The input must accept a new value without a handle to pass it on
    // to.
    rig.handle.reset();
    rig.input->value(row(4, 1.0));
    EXPECT_EQ(rig.input->value().countParam().value(), 4);
}

// --- Circular grid handle ---------------------------------------------------------------------

namespace {

// gtest builds a new fixture object for each test, so every test gets its own handle. It is not
// begun yet, which leaves room for settings that must come before begin.
class CircularGridTest : public ::testing::Test {
protected:
    void beginAndEnable()
    {
        handle->begin();
        handle->enable();
    }
    // Needs a begun handle, because the model input does not exist before that.
    void choose(Kv::Info* item) { handle->getGridModelCmdInput()->listSelectionChanged(item); }

    ManipulatorPtr<Kv::CircularGridManipulator> handle{Kv::CircularGridManipulator::make(noCommand)};
};

} // namespace

TEST_F(CircularGridTest, TheInputsStartFullHiddenAndWithinATurn)
{
    EXPECT_EQ(handle->getAngleCmdInput(), nullptr);
    EXPECT_FALSE(handle->getSuppressionCheckboxValue());
    handle->setSuppressionCheckboxValue(true); // no check box yet: nothing happens
    handle->requeryPlacementData();

    handle->begin();
    auto* angle = handle->getAngleCmdInput();
    ASSERT_NE(angle, nullptr);
    EXPECT_EQ(handle->getGridModelCmdInput()->value(), L"infoCircularGirdFullModel");
    EXPECT_DOUBLE_EQ(angle->value(), 0.0);
    // The angle may run one full turn either way, and a negative angle turns in the opposite
    // direction.
    EXPECT_DOUBLE_EQ(lowerOf(angle).value, -2 * pi);
    EXPECT_DOUBLE_EQ(upperOf(angle).value, 2 * pi);
    EXPECT_EQ(angle->getOccCount(), 3);
    // The three inputs are of different classes, so each is cast to the common base to let the
    // braces form one list.
    for (Kv::CommandInputBase* input : {static_cast<Kv::CommandInputBase*>(handle->getGridModelCmdInput()),
                                        static_cast<Kv::CommandInputBase*>(handle->getSuppressOccurrenceInput()),
                                        static_cast<Kv::CommandInputBase*>(angle)}) {
        EXPECT_FALSE(input->enabled());
        EXPECT_FALSE(input->visible());
    }
    ASSERT_NE(handle->getCountCmdInput(), nullptr);
    EXPECT_EQ(handle->getCountCmdInput()->id(), Kv::CircularGridManipulator::s_countInputId);

    handle->enable();
    EXPECT_TRUE(handle->getGridModelCmdInput()->visible());
    EXPECT_FALSE(angle->visible()) << "a full pattern does not edit its angle";
    handle->setSuppressionCheckboxValue(true);
    EXPECT_TRUE(handle->getSuppressionCheckboxValue());

    // The check box was on just before, yet its value reads false after end: without the input the
    // answer falls back to false.
    handle->end();
    EXPECT_EQ(handle->getAngleCmdInput(), nullptr);
    EXPECT_FALSE(handle->getSuppressionCheckboxValue());
}

TEST_F(CircularGridTest, TheModelDrivesTheAngleInputAndTheCountLimits)
{
    beginAndEnable();
    EventRecorder events;
    Kv::ManipulatorEventSource::get().subscribe(&events, handle.get());
    auto* angle = handle->getAngleCmdInput();
    auto* count = handle->getCountCmdInput();

    choose(Kv::CircularGridManipulator::fullModelInfo());
    EXPECT_TRUE(events.changeContexts().empty()) << "the model it already has changes nothing";

    // The angle input is still hidden under the full model, but a value set now is kept and takes
    // effect for the limits once the model becomes partial.
    angle->value(pi / 2);
    choose(Kv::CircularGridManipulator::partialModelInfo());
    EXPECT_EQ(handle->gridData().gridModel(), Kv::eCircularGridPartial);
    EXPECT_TRUE(angle->visible());
    // The count input's limits follow the angle. An angle of pi / 2 gives the range from 0 up to,
    // but not including, pi / 2; a negative angle mirrors it, so -pi / 2 gives -pi / 2 to 0.
    EXPECT_DOUBLE_EQ(lowerOf(count).value, 0.0);
    EXPECT_DOUBLE_EQ(upperOf(count).value, pi / 2);
    EXPECT_FALSE(upperOf(count).inclusive);

    angle->value(-pi / 2);
    EXPECT_DOUBLE_EQ(handle->gridData().totalAngleParam().value(), -pi / 2);
    EXPECT_DOUBLE_EQ(lowerOf(count).value, -pi / 2);
    EXPECT_DOUBLE_EQ(upperOf(count).value, 0.0);

    choose(Kv::CircularGridManipulator::symmetricModelInfo());
    EXPECT_TRUE(angle->isAngleSymmetric());
    choose(Kv::CircularGridManipulator::fullModelInfo());
    EXPECT_FALSE(angle->visible());
    EXPECT_DOUBLE_EQ(upperOf(count).value, 2 * pi);

    // Back in the full model the upper limit is 2 * pi, about 6.28, so 5.9 lies within it. The
    // fraction is cut off, and the resulting 5 goes to the grid as well as to the angle input's
    // occurrence count.
    count->value(5.9);
    EXPECT_EQ(handle->gridData().countParam().value(), 5);
    EXPECT_EQ(angle->getOccCount(), 5);
    Kv::ManipulatorEventSource::get().unsubscribe(&events, handle.get());
}

TEST_F(CircularGridTest, WithoutACountInputEveryStepThatNeedsItIsSkipped)
{
    // Has to come before begin, which is where the inputs are created. The model change, the angle
    // edit and the record fetch below each run into the absent count input and must pass over it.
    handle->setWantCountInput(false);
    beginAndEnable();
    EXPECT_EQ(handle->getCountCmdInput(), nullptr);
    choose(Kv::CircularGridManipulator::partialModelInfo());
    handle->getAngleCmdInput()->value(1.0);
    EXPECT_DOUBLE_EQ(handle->gridData().totalAngleParam().value(), 1.0);
    handle->requeryPlacementData();
}

TEST_F(CircularGridTest, ARecordSetsTheGridAndMayHideTheCheckBoxForGood)
{
    beginAndEnable();
    RecordAnswer<Kv::CircularGridManipulatorPlacementData> answer(handle.get(), [](auto& record) {
        record.setGridModel(Kv::eCircularGridSymmetric);
        record.accessTotalAngleParam().setValue(1.5);
        record.accessCountParam().setValue(6);
        record.setSuppressedOccurrences({2});
        record.setShowSuppressedOccurrences(false);
    });
    handle->requeryPlacementData();
    EXPECT_EQ(handle->gridData().gridModel(), Kv::eCircularGridSymmetric);
    EXPECT_EQ(handle->getGridModelCmdInput()->value(), L"infoCircularGirdSymetricModel");
    EXPECT_EQ(handle->gridData().countParam().value(), 6);
    EXPECT_EQ(handle->gridData().suppressedOccurrences(), std::set<int>{2});
    EXPECT_FALSE(handle->getSuppressOccurrenceInput()->visible());
    // enable normally shows the check box again, so a round trip through disable proves that the
    // record's wish is remembered and not just applied once. The angle input does return, because
    // the model is symmetric.
    handle->disable();
    handle->enable();
    EXPECT_FALSE(handle->getSuppressOccurrenceInput()->visible());
    EXPECT_TRUE(handle->getAngleCmdInput()->visible());
}

TEST(PatternGridEndTest, SubscribersToldOfTheEndFindNoInputsLeft)
{
    // Ending destroys the set before the begun subscribers hear of it: by then the handle must
    // have let go of the inputs the set took with it.
    ManipulatorPtr<Kv::CircularGridManipulator> circular{Kv::CircularGridManipulator::make(noCommand)};
    ManipulatorPtr<Kv::RectangularGridManipulator> rectangular{Kv::RectangularGridManipulator::make(noCommand, false)};
    std::vector<bool> seen;
    // The address of seen is the subscription key on both notifications, and each handle has its
    // own notification, so the two do not clash.
    circular->m_begunNotification->subscribe(&seen, [&](bool begun) {
        seen.push_back(begun);
        if (begun)
            return;
        EXPECT_EQ(circular->getAngleCmdInput(), nullptr);
        EXPECT_EQ(circular->getGridModelCmdInput(), nullptr);
        EXPECT_FALSE(circular->getSuppressionCheckboxValue());
        circular->setSuppressionCheckboxValue(true);
    });
    rectangular->m_begunNotification->subscribe(&seen, [&](bool begun) {
        seen.push_back(begun);
        if (begun)
            return;
        EXPECT_EQ(rectangular->uGridInput(), nullptr);
        EXPECT_TRUE(rectangular->isExtentDistanceType()) << "no drop-down left to ask";
        EXPECT_FALSE(rectangular->getSuppressionCheckboxValue());
    });
    for (Kv::MultiInputManipulator* handle : {static_cast<Kv::MultiInputManipulator*>(circular.get()),
                                              static_cast<Kv::MultiInputManipulator*>(rectangular.get())}) {
        handle->begin();
        handle->end();
    }
    // With the handle ended there is no drop-down to update, and the call must cope with that.
    rectangular->setExtentDistanceType(false);
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false}));
    // The callbacks capture seen by reference, and seen is destroyed before the handles, so both
    // subscriptions are removed first.
    circular->m_begunNotification->unsubscribe(&seen);
    rectangular->m_begunNotification->unsubscribe(&seen);
}

TEST(CircularGridRecordTest, AFullModelMeansAFullTurnUnlessTheAngleIsGivenAndUnknownModelsAreFull)
{
    struct Case {
        const char* json;
        Kv::CircularGridModelEnum model;
        double angle;
    };
    const Case cases[] = {
        {R"({"gridModel": 0})", Kv::eCircularGridFull, 2 * pi},
        {R"({"gridModel": 0, "circularTotalAngle": 1.25})", Kv::eCircularGridFull, 1.25},
        {R"({"gridModel": 1})", Kv::eCircularGridPartial, 0.5},
        {R"({"gridModel": 7})", Kv::eCircularGridFull, 2 * pi},
        {R"({"gridModel": -1})", Kv::eCircularGridFull, 2 * pi},
        {R"({})", Kv::eCircularGridSymmetric, 0.5},
    };
    for (const Case& c : cases) {
        Kv::CircularGridManipulatorPlacementData record;
        // The record is given a symmetric model and an angle of 0.5 beforehand so that the effect
        // of each key can be told apart. An empty object leaves both alone, model 1 changes only
        // the model, and the numbers 7 and -1 fall back to full, which then sets 2 * pi because no
        // angle was given.
        record.setGridModel(Kv::eCircularGridSymmetric);
        record.accessTotalAngleParam().setValue(0.5);
        ASSERT_TRUE(record.fromJSON(Kr::JSONNode(c.json)));
        EXPECT_EQ(record.gridModel(), c.model) << c.json;
        EXPECT_DOUBLE_EQ(record.totalAngleParam().value(), c.angle) << c.json;
    }
}

// --- Rectangular grid handle ------------------------------------------------------------------

namespace {

// The choose helpers act like a user picking from the distance type drop-down, so they need a
// begun handle. The descriptions are passed by address, as the shared objects the drop-down was
// given.
class RectangularGridTest : public ::testing::Test {
protected:
    void beginAndEnable()
    {
        handle->begin();
        handle->enable();
    }
    void chooseSpacing() { handle->distanceTypeInput()->listSelectionChanged(spacing()); }
    void chooseExtent() { handle->distanceTypeInput()->listSelectionChanged(extent()); }
    static Kv::Info* extent() { return Kv::ManipulatorInputs::s_patternExtentInfo(); }
    static Kv::Info* spacing() { return Kv::ManipulatorInputs::s_patternSpacingInfo(); }

    ManipulatorPtr<Kv::RectangularGridManipulator> handle{Kv::RectangularGridManipulator::make(noCommand, true)};
};

} // namespace

TEST_F(RectangularGridTest, SwitchingTheDistanceTypeKeepsThePatternsSize)
{
    EXPECT_TRUE(handle->isExtentDistanceType()) << "without a drop-down";
    EXPECT_TRUE(handle->gridData().isExtentDistanceType());
    beginAndEnable();
    // Sets the starting mode before the rows are filled in, so that the later pick of extent is a
    // real switch and triggers the conversion.
    handle->setExtentDistanceType(false);
    handle->gridData().accessUDirGridData() = row(5, 2);
    handle->gridData().accessVDirGridData() = row(1, 3);

    chooseExtent();
    // Five entries 2 apart span 4 gaps, so the extent is 4 * 2 = 8; switching back divides 8 by 4
    // and gives 2 again. The single entry in the other direction has no gap to multiply by.
    EXPECT_DOUBLE_EQ(handle->gridData().uGridDistanceParam().value(), 8.0);
    EXPECT_DOUBLE_EQ(handle->gridData().vGridDistanceParam().value(), 3.0) << "a single entry keeps its distance";
    EXPECT_EQ(handle->uGridInput()->value(), handle->gridData().uDirGridData());
    chooseSpacing();
    EXPECT_DOUBLE_EQ(handle->gridData().uGridDistanceParam().value(), 2.0);

    // A symmetric row of five has 5 / 2 = 2 gaps to a side, so a spacing of 2 becomes an extent of
    // 2 * 2 = 4.
    handle->gridData().accessUDirGridData() = row(5, 2, true);
    chooseExtent();
    EXPECT_DOUBLE_EQ(handle->gridData().uGridDistanceParam().value(), 4.0);

    // With converting off the number stays at 4 and only its meaning changes, from extent to
    // spacing.
    handle->setNeedUVConverting(false);
    chooseSpacing();
    EXPECT_DOUBLE_EQ(handle->gridData().uGridDistanceParam().value(), 4.0);
    EXPECT_FALSE(handle->gridData().isExtentDistanceType());
}

TEST_F(RectangularGridTest, ARecordsDistancesAreTakenAsTheyAreWhateverTheDropDownShowed)
{
    beginAndEnable();
    // Puts the drop-down on extent so that the record's spacing mode is a switch. If the switch
    // converted the distances, 2 over 4 gaps would turn into 0.5 and 1.5 over 2 gaps into 0.75.
    handle->setExtentDistanceType(true);
    RecordAnswer<Kv::RectangularGridManipulatorPlacementData> answer(handle.get(), [](auto& record) {
        record.accessUGridRowCountParam().setValue(5);
        record.accessUDistanceParam().setValue(2);
        record.accessVGridRowCountParam().setValue(3);
        record.accessVDistanceParam().setValue(1.5);
        record.accessGridOrigin() = OvGePoint3d(1, 2, 0);
        record.setIsExtentDistanceType(false);
    });
    handle->requeryPlacementData();
    EXPECT_FALSE(handle->isExtentDistanceType());
    EXPECT_DOUBLE_EQ(handle->gridData().uGridDistanceParam().value(), 2.0);
    EXPECT_DOUBLE_EQ(handle->gridData().vGridDistanceParam().value(), 1.5);
    EXPECT_EQ(handle->gridData().gridOrigin(), OvGePoint3d(1, 2, 0));
    // The grid's origin is also copied into the U direction's data, so both have to agree after a
    // fetch.
    EXPECT_EQ(handle->gridData().uDirGridData().origin(), OvGePoint3d(1, 2, 0));
}

TEST_F(RectangularGridTest, AnInvalidDirectionStaysHiddenAndAnEqualValueChangesNothing)
{
    // Set before begin and enable; the later enable then passes over this direction's input while
    // still showing the other three.
    handle->setUDirectionValid(false);
    beginAndEnable();
    EXPECT_FALSE(handle->uGridInput()->enabled());
    EXPECT_FALSE(handle->uGridInput()->visible());
    EXPECT_TRUE(handle->vGridInput()->visible());
    EXPECT_TRUE(handle->distanceTypeInput()->visible());
    EXPECT_TRUE(handle->suppressOccurrencesInput()->visible());

    EventRecorder events;
    Kv::ManipulatorEventSource::get().subscribe(&events, handle.get());
    // Writes back what the grid already holds, so no event may follow. The different row written
    // next raises exactly one.
    handle->vGridInput()->value(handle->gridData().vDirGridData(), true);
    EXPECT_TRUE(events.changeContexts().empty());
    handle->vGridInput()->value(row(4, 2.5));
    EXPECT_EQ(handle->gridData().vDirGridData(), row(4, 2.5));
    EXPECT_EQ(events.changeContexts(), std::vector<int>{Kv::ManipulatorChangeEvent::eChanged});
    Kv::ManipulatorEventSource::get().unsubscribe(&events, handle.get());

    std::vector<Kv::CommandInputBase*> inputs;
    handle->getCommandInputs(inputs);
    EXPECT_EQ(inputs.size(), 4u) << "grid inputs without handles add no child inputs";
    handle.reset();
}

// --- Pattern input descriptions ---------------------------------------------------------------

TEST(ManipulatorInputsTest, EveryPatternShowsTheSameSharedDescriptionsUnderDistinctKeys)
{
    using Kv::ManipulatorInputs;
    // Two calls return the same object, so these descriptions can be compared by address, as the
    // drop-down picks in the rectangular tests rely on.
    EXPECT_EQ(ManipulatorInputs::s_circularPatternSuppressionInfo(),
              ManipulatorInputs::s_circularPatternSuppressionInfo());
    const Kv::Info* suppressions[] = {ManipulatorInputs::s_circularPatternSuppressionInfo(),
                                      ManipulatorInputs::s_pathPatternSuppressionInfo(),
                                      ManipulatorInputs::s_rectangularPatternSuppressionInfo()};
    for (const Kv::Info* info : suppressions) {
        EXPECT_EQ(info->name(), L"Suppression");
        EXPECT_EQ(info->tooltip().description(), L"Displays a suppression checkbox over each pattern instance. "
                                                 L"Uncheck instances to remove them from the pattern.");
    }
    // Name and tooltip are the same for these patterns, which leaves the key as the way to tell
    // one description from another.
    EXPECT_NE(suppressions[0]->key(), suppressions[1]->key());
    EXPECT_NE(suppressions[1]->key(), suppressions[2]->key());

    EXPECT_EQ(ManipulatorInputs::s_patternExtentInfo()->key(), L"infoExtentType");
    EXPECT_EQ(ManipulatorInputs::s_patternExtentInfo()->name(), L"Extent");
    EXPECT_EQ(ManipulatorInputs::s_patternSpacingInfo()->name(), L"Spacing");
    EXPECT_NE(ManipulatorInputs::s_patternExtentInfo()->icon(), nullptr);
    EXPECT_NE(ManipulatorInputs::s_patternSpacingInfo()->icon(), nullptr);
    EXPECT_EQ(ManipulatorInputs::s_patternDistributionStr(), L"Distribution");
}
