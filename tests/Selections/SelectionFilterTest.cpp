/*
 * Checks how picks are filtered, from composites that combine child filters, through the command
 * filter with its pass-through, overlayed, input and normal filters, up to the selection states
 * that apply filters to the manager's sets. A filter answers with the selection it was given, with
 * another one, or with null to refuse it. FunctionFilter counts its calls, which tells a filter
 * that refused from one that was never reached. Filters are passed by raw pointer and mostly live
 * on the test's stack, while states are made with new and handed to the manager, which lets them
 * go when they are popped.
 */
#include "SelectionFixture.h"

#include "Inputs/CommandInputSet.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Selections/CommandSelectionFilter.h"
#include "Selections/CompositeSelectionFilter.h"
#include "Selections/InteractiveCommandSelectionFilter.h"
#include "Selections/SelectionState.h"
#include "Support/GoingWithItsNotifier.h"
#include "Support/InstanceBodies.h"

#include <functional>
#include <string>
#include <typeinfo>

using Kv::CompositeSelectionFilter;

namespace {

/// A command selection state as a command makes it, open for the test.
struct TestCommandState : Kv::CommandSelectionState {
    explicit TestCommandState(Kv::SelectionMgr* manager)
        : CommandSelectionState(manager)
    {
        // The tests ask for the command filter right after construction, so the filters have to be
        // in place when the constructor ends.
        initFilters();
    }
    using CommandSelectionState::getActiveCommandSelectionFilter;
    using CommandSelectionState::getCommandSelectionFilter;
};

using GoingWithItsState = KvTest::GoingWithItsNotifier<Kv::InteractiveCommandSelectionState>;

} // namespace

TEST_F(SelectionTest, CompositesCombineTheirChildrenByTheirLogic)
{
    const auto face = newPick();
    const auto other = newPick();
    auto refuse = FunctionFilter::refuseAll();
    auto accept = FunctionFilter::acceptAll();
    // Ignores its input and answers with a different selection, which makes the order of children
    // matter in a pipeline.
    auto toOther = FunctionFilter([&](const Kr::StrongRef<Kr::Selection>&) { return other; });
    auto onlyOther = FunctionFilter::only({other});

    struct Case {
        const char* name;
        CompositeSelectionFilter::ECompositeSelectionFilterLogic logic;
        Kr::SelectionFilterList children;
        Kr::StrongRef<Kr::Selection> expected;
    };
    // OR is content with one child that accepts, wherever it stands. AND needs its children to
    // give back the same object. PIPELINE feeds one child's answer to the next: toOther turns face
    // into other, which onlyOther accepts, but in reverse onlyOther is given face and refuses.
    // Without children, or with a logic outside the enumeration, the composite refuses.
    const std::vector<Case> cases = {
        {"empty OR", CompositeSelectionFilter::eOr, {}, nullptr},
        {"empty AND", CompositeSelectionFilter::eAnd, {}, nullptr},
        {"empty PIPELINE", CompositeSelectionFilter::ePipeline, {}, nullptr},
        {"OR refuse, accept", CompositeSelectionFilter::eOr, {&refuse, &accept}, face},
        {"OR accept, refuse", CompositeSelectionFilter::eOr, {&accept, &refuse}, face},
        {"AND of different objects", CompositeSelectionFilter::eAnd, {&accept, &toOther}, nullptr},
        {"AND of the same object", CompositeSelectionFilter::eAnd, {&accept, &accept}, face},
        {"PIPELINE replace, then accept it", CompositeSelectionFilter::ePipeline, {&toOther, &onlyOther}, other},
        {"PIPELINE in reverse", CompositeSelectionFilter::ePipeline, {&onlyOther, &toOther}, nullptr},
        {"unknown logic", CompositeSelectionFilter::ECompositeSelectionFilterLogic(7), {&accept}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CompositeSelectionFilter composite(c.logic);
        composite.replace(c.children);
        EXPECT_EQ(composite.filter(face), c.expected);
    }
}

TEST_F(SelectionTest, CompositesKeepEachChildOnceAndRemoveNestedOnesEverywhere)
{
    auto a = FunctionFilter::acceptAll();
    auto b = FunctionFilter::acceptAll();
    CompositeSelectionFilter outer;
    outer.add(&a, true);
    outer.add(&b);
    // Adding a child again changes neither the count nor the order, with the flag or without it.
    outer.add(&a);
    outer.add(&b, true);
    EXPECT_EQ(outer.selectionFilters(), (Kr::SelectionFilterList{&a, &b}));

    CompositeSelectionFilter first;
    CompositeSelectionFilter second;
    first.add(&b);
    second.add(&b);
    outer.replace({&first, &second});
    // The outer composite does not hold b itself now, so the removal goes down into its children
    // and takes b out of both.
    outer.remove(&b);
    EXPECT_FALSE(first.contains(&b));
    EXPECT_FALSE(second.contains(&b));

    // Held directly and nested: only the direct entry goes.
    first.add(&b);
    outer.add(&b);
    outer.remove(&b);
    EXPECT_FALSE(outer.contains(&b));
    EXPECT_TRUE(first.contains(&b));

    // Without a composite to copy from, the new one combines its children by OR.
    EXPECT_EQ(CompositeSelectionFilter::make(nullptr)->logic(), CompositeSelectionFilter::eOr);
    // Copies the list of pointers and not the filters, so the copy and its source share their
    // children.
    const auto copy = CompositeSelectionFilter::make(&outer);
    EXPECT_EQ(copy->selectionFilters(), outer.selectionFilters());
}

TEST_F(SelectionTest, TheAnySelectionFilterPassesEverythingAsItIs)
{
    auto* any = Kv::AnySelectionFilter::get();
    const auto face = newPick();
    EXPECT_EQ(any->filter(face), face);
    // One instance is shared, so the filter can be recognised by its address as well as by its
    // interface.
    EXPECT_EQ(any, Kv::AnySelectionFilter::get());
    EXPECT_TRUE(Kr::queryInterface<Kv::AnySelectionFilter>(any));
}

TEST_F(SelectionTest, AnEmptyFilterListEmptiesTheSetsOnlyWhileFiltersAreRetroactive)
{
    for (const bool retroactive : {true, false}) {
        SCOPED_TRACE(retroactive);
        // Each pass works on a state of its own, so the flag and the empty filter list disappear
        // with the pop and do not reach the next pass.
        Kv::SelectionState* state = manager->pushSelectionState(false);
        selected().add(newPick());
        manager->highlightSet()->add(newPick());
        state->filtersRetroactive(retroactive);
        // An empty list turns selection off in both passes. The sets are emptied only when the
        // filters are retroactive, even though true is passed both times.
        state->replaceActiveSelectionFilters({}, true);
        EXPECT_FALSE(state->selectionEnabled());
        EXPECT_FALSE(state->effectiveFilter()->filter(newPick()));
        EXPECT_EQ(selected().empty(), retroactive);
        EXPECT_EQ(manager->highlightSet()->empty(), retroactive);
        // In the pass without retroactive filters the sets still hold their picks, so they are
        // emptied before the state goes.
        selected().clear();
        manager->highlightSet()->clear();
        manager->popSelectionState();
    }
}

TEST_F(SelectionTest, FilteringTheSetsDropsSelectionsThatComeBackAsAnotherObject)
{
    const auto face = newPick();
    const auto kept = newPick();
    const auto body = newPick();
    // Turns face into body and gives back whatever else it is asked about unchanged.
    auto morphFace = FunctionFilter([&](const Kr::StrongRef<Kr::Selection>& s) { return s == face ? body : s; });
    selected().add(face);
    selected().add(kept);
    manager->selectionState()->replaceActiveSelectionFilters({&morphFace}, true);
    // A selection stays only if the filter gives back the very same object. The face is dropped,
    // and the body it became is not put in its place.
    EXPECT_EQ(selected().selections(), (Kr::SelectionList{kept}));
}

TEST_F(SelectionTest, LocksCountUpEmptyingTheHighlightAndNeverCountBelowZero)
{
    Kv::SelectionState* state = manager->selectionState();
    manager->highlightSet()->add(newPick());
    state->lockSelections();
    EXPECT_TRUE(manager->highlightSet()->empty());
    // A lock does not stop a direct add to the highlight set, so the second lock has something to
    // empty again.
    manager->highlightSet()->add(newPick());
    state->lockSelections();
    EXPECT_TRUE(manager->highlightSet()->empty());
    // One unlock more than there were locks: the count goes 2, 1, 0 and stays at 0. Had it gone to
    // -1, the next lock would only bring it back to 0 and the state would not be locked.
    for (int i = 0; i < 3; ++i)
        state->unlockSelections();
    EXPECT_FALSE(state->isLocked());
    state->lockSelections();
    EXPECT_TRUE(state->isLocked());
}

TEST_F(SelectionTest, ACommandStateForwardsPriorityFiltersOnlyWhileItsCommandFilterLeads)
{
    auto* state = new TestCommandState(manager);
    manager->pushSelectionState(state);
    Kv::CommandSelectionFilter* filter = state->getCommandSelectionFilter();
    // The command filter is the active one from the start, so the push that follows is passed on
    // to it.
    ASSERT_EQ(state->getActiveCommandSelectionFilter(), filter);
    auto normal = FunctionFilter::acceptAll();
    state->pushNormalPriorityFilter(&normal);
    EXPECT_EQ(filter->normalPriorityFilters(), (Kr::SelectionFilterList{&normal}));

    auto plain = FunctionFilter::acceptAll();
    // Another filter now takes the lead, so the state no longer reports an active command filter.
    state->replaceActiveSelectionFilters({&plain}, false);
    EXPECT_EQ(state->getActiveCommandSelectionFilter(), nullptr);
    auto overlay = FunctionFilter::acceptAll();
    // Neither this push nor the pop after it reaches the command filter: it gets no overlay and
    // keeps its one normal filter.
    state->pushOverlayedPriorityFilter(&overlay);
    state->popNormalPriorityFilter(&normal);
    EXPECT_EQ(filter->overlayedFilter(), nullptr);
    EXPECT_EQ(filter->normalPriorityFilters().size(), 1u);
}

TEST_F(SelectionTest, ACommandFilterWithoutFiltersPassesNothing)
{
    Kv::CommandSelectionFilter filter;
    // Having no filters means refusing, not letting everything through.
    EXPECT_FALSE(filter.filter(newPick()));
    Kr::SelectionFilterList children;
    filter.getChildSelectionFilters(children);
    EXPECT_TRUE(children.empty());
}

TEST_F(SelectionTest, AnOverlayedFilterDecidesAloneWhileHeld)
{
    const auto face = newPick();
    Kv::CommandSelectionFilter filter;
    auto normal = FunctionFilter::acceptAll();
    auto overlay = FunctionFilter::refuseAll();
    auto second = FunctionFilter::acceptAll();
    filter.pushNormalPrioritySelectionFilter(&normal);
    filter.pushOverlayedPrioritySelectionFilter(&overlay);
    // The overlay pushed first stays in charge: it is the only child reported, and the pick is
    // refused although the second overlay would accept it.
    filter.pushOverlayedPrioritySelectionFilter(&second);

    EXPECT_FALSE(filter.filter(face));
    // The overlay's refusal is final, so the normal filter is not even asked.
    EXPECT_EQ(normal.calls, 0);
    Kr::SelectionFilterList children;
    filter.getChildSelectionFilters(children);
    EXPECT_EQ(children, (Kr::SelectionFilterList{&overlay}));

    // Popped as often as pushed. The overlay flag is then clear and the normal filter decides
    // again.
    filter.popOverlayedPrioritySelectionFilter();
    filter.popOverlayedPrioritySelectionFilter();
    EXPECT_FALSE(filter.flags() & Kv::CommandSelectionFilter::eOverlayedFilterActive);
    EXPECT_EQ(filter.filter(face), face);
}

TEST_F(SelectionTest, APassThroughRefusalEndsFilteringWhateverElseWouldAccept)
{
    const auto face = newPick();
    Kv::CommandSelectionFilter filter;
    auto gate = FunctionFilter::refuseAll();
    auto overlay = FunctionFilter::acceptAll();
    filter.pushPassThroughPrioritySelectionFilter(&gate);
    filter.pushOverlayedPrioritySelectionFilter(&overlay);
    // The pass-through filter comes before the overlay, so its refusal ends the matter and the
    // overlay's count stays at zero.
    EXPECT_FALSE(filter.filter(face));
    EXPECT_FALSE(filter.selectionHandledByPassThroughFilter(face, nullptr));
    EXPECT_EQ(overlay.calls, 0);

    filter.popPassThroughPrioritySelectionFilter();
    // With no pass-through filter left, a real selection gets a true answer and null a false one,
    // and filtering reaches the overlay, which accepts.
    EXPECT_TRUE(filter.selectionHandledByPassThroughFilter(face, nullptr));
    EXPECT_FALSE(filter.selectionHandledByPassThroughFilter(nullptr, nullptr));
    EXPECT_EQ(filter.filter(face), face);
}

TEST_F(SelectionTest, NormalFiltersAreTriedInOrderUntilOneAccepts)
{
    const auto face = newPick();
    Kv::CommandSelectionFilter filter;
    auto refuse = FunctionFilter::refuseAll();
    auto accept = FunctionFilter::acceptAll();
    auto later = FunctionFilter::acceptAll();
    filter.pushNormalPrioritySelectionFilter(&refuse);
    filter.pushNormalPrioritySelectionFilter(&accept);
    // A filter already in the list is not added twice, so four pushes leave three filters.
    filter.pushNormalPrioritySelectionFilter(&accept);
    filter.pushNormalPrioritySelectionFilter(&later);
    EXPECT_EQ(filter.normalPriorityFilters().size(), 3u);

    EXPECT_EQ(filter.filter(face), face);
    // The search stopped at the filter that accepted, so the one behind it was not asked.
    EXPECT_EQ(later.calls, 0);

    // A filter that reports the candidates processed ends the search.
    auto processes =
        FunctionFilter([&](const Kr::StrongRef<Kr::Selection>&) { return Kr::StrongRef<Kr::Selection>(); });
    Kv::CommandSelectionFilter stopping;
    stopping.pushNormalPrioritySelectionFilter(&processes);
    stopping.pushNormalPrioritySelectionFilter(&later);
    Kr::SelectionFilterContext context;
    // Marked before the call, so when the first filter answers null the search ends there. Without
    // the mark a null answer would only move it on to the next filter, which accepts.
    context.selectionsProcessed(true);
    EXPECT_FALSE(stopping.filter(face, &context));
    EXPECT_EQ(later.calls, 0);

    // One pop for each distinct filter is enough to clear the flag, because the repeated push was
    // not stored.
    filter.popNormalPrioritySelectionFilter(&refuse);
    filter.popNormalPrioritySelectionFilter(&accept);
    filter.popNormalPrioritySelectionFilter(&later);
    EXPECT_FALSE(filter.flags() & Kv::CommandSelectionFilter::eNormalFiltersPresent);
}

TEST_F(SelectionTest, WithoutAnActiveCommandTheStateFilterGivesTheCompositesResult)
{
    const auto face = newPick();
    Kv::SelectionState* state = manager->selectionState();
    EXPECT_EQ(state->activeFilter()->filter(face), face);
    Kr::StrongRef<Kr::Selection> morphed;
    EXPECT_FALSE(
        Kv::CommandSelectionFilter::canMorphedSelectionBeFiltered(face, morphed, state->activeFilter(), false));
}

TEST_F(SelectionTest, AnInteractiveStateWithoutSelectionInputsAllowsNoWindowSelectionAndReplacesTheSelection)
{
    // No command input stands behind this state, so the answers below are the ones it gives by
    // itself.
    auto* state = new Kv::InteractiveCommandSelectionState(manager);
    manager->pushSelectionState(state);
    EXPECT_FALSE(state->isWindowSelectionPermitted());
    EXPECT_FALSE(state->filterClosestOnly());
    EXPECT_TRUE(state->replacesCurrentSelection());

    // Its companions' filters join the effective filter at every activation.
    auto extra = FunctionFilter::acceptAll();
    // The address of the filter serves as the subscriber's key, and the callback appends the
    // filter to the list that the state is gathering.
    state->effectiveFiltersNotification()->subscribe(
        &extra, [&](Kr::SelectionFilterList& filters) { filters.push_back(&extra); });
    // Runs the activation again, since the push came before the subscription. The companion's
    // filter ends up ahead of the state's own active filter and is listed once.
    state->initializeSelectionState();
    EXPECT_EQ(state->effectiveFilter()->selectionFilters(), (Kr::SelectionFilterList{&extra, state->activeFilter()}));
    // With no inputs to lock, the pair must leave the state as it was.
    state->lockCommandInputSelections();
    state->unlockCommandInputSelections();
    EXPECT_TRUE(state->replacesCurrentSelection());
}

namespace {

/// A client's kind of interactive state, with no level of companions of its own.
class ClientsState final : public Kv::InteractiveCommandSelectionState {
public:
    using Kv::InteractiveCommandSelectionState::InteractiveCommandSelectionState;
};

} // namespace

// A companion that reads its interactive state as it goes with it, as the manager pops it, finds it
// whole, of its kind (a client's too), and one that then deletes it frees it once.
KV_TEST_F_IN_AN_INSTANCE(SelectionTest,
                         ACompanionThatReadsAndDeletesItsInteractiveStateAsItGoesFindsItWholeAndFreesItOnce)
{
    GoingWithItsState::addForThisTest();
    // Makes one state of the library's own class and one of a class derived from it, as the
    // destruction of a derived object passes through more stages.
    const std::function<Kv::InteractiveCommandSelectionState*(Kv::SelectionMgr*)> makes[] = {
        [](Kv::SelectionMgr* manager) { return new Kv::InteractiveCommandSelectionState(manager); },
        [](Kv::SelectionMgr* manager) { return new ClientsState(manager); },
    };
    for (const auto& make : makes) {
        auto* state = make(manager);
        // Applied to the object and not the pointer, typeid gives the dynamic type, here taken
        // while the state is certainly whole.
        const std::string whole = typeid(*state).name();
        SCOPED_TRACE(whole);
        manager->pushSelectionState(state);
        std::string kind;
        bool saidGoodbye = false;
        bool replaces = false;
        bool deleted = false;
        // Called during the pop below. The state is captured as a pointer by value, and the
        // results by reference, so they can still be read after the state has been deleted.
        GoingWithItsState::asItGoes = [state, &kind, &saidGoodbye, &replaces, &deleted] {
            // Once the destructor of a derived class has finished, typeid names the base class. An
            // equal name therefore shows that the companion is told before any part of the state
            // is gone.
            kind = typeid(*state).name();
            saidGoodbye = state->destructionAnnounced();
            replaces = state->replacesCurrentSelection();
            // Deletes the state in the middle of the manager's pop, which must then neither touch
            // it nor free it a second time.
            delete state;
            deleted = true;
        };
        manager->popSelectionState();
        EXPECT_TRUE(deleted) << "the road was reached";
        EXPECT_EQ(kind, whole);
        EXPECT_TRUE(saidGoodbye);
        EXPECT_TRUE(replaces) << "its own answer, as a state without selection inputs";
    }
}

TEST_F(SelectionTest, UnlockingBringsBackTheInputFiltersButNotAnOverlayPoppedWhileLocked)
{
    using Flags = Kv::CommandSelectionFilter;
    Kv::CommandInputSet* set = Kv::CommandInputSet::make(nullptr);
    Kv::SelectionCommandInput* input = Kv::SelectionCommandInput::make(set, 1, nullptr);
    Kv::InteractiveCommandSelectionFilter filter;
    auto overlay = FunctionFilter::acceptAll();
    auto normal = FunctionFilter::acceptAll();
    filter.pushNormalPrioritySelectionFilter(&normal);
    filter.pushOverlayedPrioritySelectionFilter(&overlay);
    // All three kinds are now held: a normal filter, an overlay and an input's filter.
    filter.pushCommandInputSelectionFilter(input);
    ASSERT_TRUE(filter.flags() & Flags::eCommandInputFiltersActive);

    filter.lockCommandInputSelections();
    EXPECT_FALSE(filter.flags() & Flags::eCommandInputFiltersActive);
    // The overlay goes while the inputs are locked. If unlocking simply put back the flags as they
    // were at the lock, the overlay flag would return with no filter behind it.
    filter.popOverlayedPrioritySelectionFilter();
    filter.unlockCommandInputSelections();

    EXPECT_TRUE(filter.flags() & Flags::eCommandInputFiltersActive);
    EXPECT_FALSE(filter.flags() & Flags::eOverlayedFilterActive) << "the popped overlay's slot stays empty";
    Kr::SelectionFilterList children;
    filter.getChildSelectionFilters(children);
    EXPECT_EQ(children, (Kr::SelectionFilterList{&normal})) << "picks reach the normal filters again";
    // Only the set is destroyed here; the input was made in it and is not ended separately.
    set->destroy();
}

TEST_F(SelectionTest, AnInputsFilterPushedAgainIsHeldOnceSoOnePopTakesItOut)
{
    Kv::CommandInputSet* set = Kv::CommandInputSet::make(nullptr);
    Kv::SelectionCommandInput* faces = Kv::SelectionCommandInput::make(set, 1, nullptr);
    Kv::SelectionCommandInput* edges = Kv::SelectionCommandInput::make(set, 2, nullptr);
    Kv::InteractiveCommandSelectionFilter filter;
    filter.pushCommandInputSelectionFilter(faces);
    filter.pushCommandInputSelectionFilter(edges);
    // A second revalidation pass pushes every input's filter again.
    filter.pushCommandInputSelectionFilter(faces);
    // The repeated push neither adds an entry nor moves one: faces, edges, faces leaves faces,
    // edges.
    EXPECT_EQ(filter.commandInputFilters(),
              (Kr::SelectionFilterList{faces->requiredFilter(), edges->requiredFilter()}));

    // A second entry for the same input would survive this single pop, and picks would go on
    // reaching its filter.
    filter.popCommandInputSelectionFilter(faces);
    EXPECT_EQ(filter.commandInputFilters(), Kr::SelectionFilterList{edges->requiredFilter()})
        << "picks no longer go to an input that has ended";
    set->destroy();
}
