#include "SelectionFixture.h"

#include "Common/Workspace/WorkspaceUIActions.h"
#include "Selections/SelectionEvents.h"
#include "Selections/SelectionMgrUIData.h"
#include "Selections/SelectionState.h"
#include "Sessions/SelectionManagers.h"
#include "Support/CompanionCreatorForATest.h"
#include "Support/GoingWithItsNotifier.h"
#include "Support/InstanceBodies.h"
#include "Support/SelectionNewsThrower.h"
#include "Support/ToldAsMade.h"

#include "Foundation/Text/Transcript.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

/// Writes down the selection events of one manager, or of every manager.
struct EventLog : Kv::SelectionEventSite {
    std::vector<std::string> heard;
    std::function<void(Kv::SelectionSetEvent*)> onSetChanged;
    bool permitUnselect = true;

    explicit EventLog(Kv::SelectionMgr* manager = nullptr)
        : m_manager(manager)
    {
        if (manager)
            Kv::SelectionEventSource::get().subscribe(this, manager);
        else
            Kv::SelectionEventSource::get().subscribe(this, true);
    }
    ~EventLog() override
    {
        if (m_manager)
            Kv::SelectionEventSource::get().unsubscribe(this, m_manager);
        else
            Kv::SelectionEventSource::get().unsubscribe(this);
    }

    void selectionSelected(Kv::SelectionEvent* e) override { heard.push_back(phase(e) + "selected"); }
    void selectionUnselected(Kv::SelectionEvent* e) override { heard.push_back(phase(e) + "unselected"); }
    void selectionHighlighted(Kv::SelectionEvent* e) override { heard.push_back(phase(e) + "highlighted"); }
    void selectionUnhighlighted(Kv::SelectionEvent* e) override { heard.push_back(phase(e) + "unhighlighted"); }
    void selectionSelectedSetChanged(Kv::SelectionSetEvent* e) override
    {
        heard.push_back(phase(e) + "changed");
        if (onSetChanged)
            onSetChanged(e);
    }
    void selectionUnselectPermitted(Kv::SelectionPermittedQueryEvent* e) override { e->permitted(permitUnselect); }

    static std::string phase(const Kr::Event* e) { return e->timing() == Kr::Event::Before ? "<" : ">"; }

private:
    Kv::SelectionMgr* m_manager;
};

/// Records the transcript while it lives.
struct Recording {
    Recording() { Kr::TranscriptMgr::get().startRecording(true); }
    ~Recording() { Kr::TranscriptMgr::get().stopRecording(); }
    static std::vector<std::wstring> lines() { return Kr::TranscriptMgr::get().lines(); }
};

} // namespace

TEST_F(SelectionTest, AFreshManagerHasOneEmptySetAndABaseStateThatPassesEverything)
{
    ASSERT_NE(manager->selectionSet(), nullptr);
    EXPECT_TRUE(manager->selectionSet()->empty());
    EXPECT_TRUE(manager->highlightSet()->empty());
    EXPECT_TRUE(manager->resilientSet()->empty());
    ASSERT_NE(manager->selectionState(), nullptr);

    const auto face = newPick();
    EXPECT_TRUE(selected().add(face));
    EXPECT_TRUE(selected().contains(face));
}

TEST_F(SelectionTest, PoppingASetRestoresTheOneBelowWithoutItsInvalidSelectionsUnlessAllowed)
{
    for (const bool allowInvalid : {false, true}) {
        SCOPED_TRACE(allowInvalid);
        selected().clear();
        const auto kept = newPick();
        const auto broken = newPick();
        selected().add(kept);
        selected().add(broken);

        manager->pushSelectionSet();
        EXPECT_TRUE(selected().empty());
        selected().add(newPick());
        broken->markValid(false);

        manager->allowInvalidselection(allowInvalid);
        manager->popSelectionSet();
        EXPECT_TRUE(selected().contains(kept));
        EXPECT_EQ(selected().contains(broken), allowInvalid);
        EXPECT_EQ(selected().size(), allowInvalid ? 2u : 1u);
    }
    // The permission lasts one pop only.
    const auto broken = newPick();
    selected().add(broken);
    broken->markValid(false);
    manager->pushSelectionSet();
    manager->popSelectionSet();
    EXPECT_FALSE(selected().contains(broken));
}

TEST_F(SelectionTest, PoppingTheLastSetLeavesNoCurrentSet)
{
    selected().add(newPick());
    manager->popSelectionSet();
    EXPECT_EQ(manager->selectionSet(), nullptr);
    EXPECT_EQ(Kv::SelectionMgr::activeSessionSelectionSet(), nullptr);
    manager->popSelectionSet();
    manager->invalidate();
    manager->createResilientSelections();
    EXPECT_TRUE(manager->resilientSet()->empty());
}

TEST_F(SelectionTest, SetChangesAreAnnouncedInOrderToTheManagersSubscribersOnly)
{
    std::unique_ptr<Kv::SelectionMgr, decltype(&Kv::SelectionMgr::destroy)> other(Kv::SelectionMgr::make(nullptr),
                                                                                  &Kv::SelectionMgr::destroy);
    EventLog mine(manager);
    EventLog theirs(other.get());
    EventLog everyone;
    std::vector<std::string> notified;
    manager->selectionBeginNotification()->subscribe(&notified, [&](const auto&) { notified.push_back("begin"); });
    manager->selectionEndNotification()->subscribe(&notified, [&](const auto&) { notified.push_back("end"); });

    const auto face = newPick();
    selected().add(face);
    selected().remove(face);
    other->selectionSet()->add(newPick());

    const std::vector<std::string> expected = {"<changed", "<selected",   ">selected",   ">changed",
                                               "<changed", "<unselected", ">unselected", ">changed"};
    EXPECT_EQ(mine.heard, expected);
    EXPECT_EQ(notified, (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(theirs.heard.size(), 4u);
    EXPECT_EQ(everyone.heard.size(), expected.size() + 4);
}

TEST_F(SelectionTest, AVetoedUnselectKeepsTheSelection)
{
    EventLog log(manager);
    const auto face = newPick();
    selected().add(face);
    log.permitUnselect = false;
    EXPECT_FALSE(selected().remove(face));
    EXPECT_TRUE(selected().contains(face));
    log.permitUnselect = true;
    EXPECT_TRUE(selected().remove(face));
}

TEST_F(SelectionTest, HighlightChangesReachTheHighlightNotificationsAndEvents)
{
    EventLog log(manager);
    int begun = 0;
    int ended = 0;
    manager->highlightBeginNotification()->subscribe(&begun, [&](const auto&) { ++begun; });
    manager->highlightEndNotification()->subscribe(&ended, [&](const auto&) { ++ended; });
    const auto face = newPick();
    manager->highlightSet()->add(face);
    manager->highlightSet()->remove(face);
    EXPECT_EQ(log.heard,
              (std::vector<std::string>{"<highlighted", ">highlighted", "<unhighlighted", ">unhighlighted"}));
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(ended, 1);
}

TEST_F(SelectionTest, OnlyTheUsersOwnPicksAreRecorded)
{
    // Picks are written as picks only while selections are not recorded by their object paths.
    Kr::TranscriptMgr::get().selectThroughOnk(false);
    Recording recording;
    EventLog log(manager);
    const auto picked = newPick();
    Kr::queryInterface<Kr::LogicalSelection>(picked.get())->setHitPoint(Kr::HitInfoKind::Picked, {1, 2.5, -3});

    // A selection a listener adds in reaction to a change is no pick of the user.
    const auto reaction = newPick();
    Kr::queryInterface<Kr::LogicalSelection>(reaction.get())->setHitPoint(Kr::HitInfoKind::Picked, {4, 5, 6});
    log.onSetChanged = [&](Kv::SelectionSetEvent* e) {
        if (e->timing() == Kr::Event::After && !selected().contains(reaction))
            selected().add(reaction);
    };
    selected().add(picked);
    log.onSetChanged = nullptr;
    ASSERT_TRUE(selected().contains(reaction));
    ASSERT_EQ(Recording::lines(), (std::vector<std::wstring>{L"Commands.Pick (1,2.5,-3) (0,0,0,0)"}));

    // Nor is clearing the sets on invalidation, nor a selection without a hit.
    manager->invalidate();
    EXPECT_TRUE(selected().empty());
    selected().add(newPick());
    EXPECT_EQ(Recording::lines().size(), 1u);

    // An unpick writes the same line as the pick.
    selected().add(picked);
    selected().remove(picked);
    EXPECT_EQ(Recording::lines().back(), L"Commands.Pick (1,2.5,-3) (0,0,0,0)");
    EXPECT_EQ(Recording::lines().size(), 3u);

    // A transcript that records selections by their object paths gets no pick lines.
    Kr::TranscriptMgr::get().selectThroughOnk(true);
    selected().add(picked);
    selected().remove(picked);
    EXPECT_EQ(Recording::lines().size(), 3u);
    Kr::TranscriptMgr::get().selectThroughOnk(false);
}

TEST_F(SelectionTest, APickLineCarriesThePicksRayStartIntoTheWorldAndNamesItsViewport)
{
    Kr::TranscriptMgr::get().selectThroughOnk(false);
    Recording recording;
    const auto picked = newPick();
    auto* logical = Kr::queryInterface<Kr::LogicalSelection>(picked.get());
    auto view = std::make_shared<Kr::Scene::ViewNode>(Kr::BRect{0, 0, 800, 600});
    // The face was hit in the space of a component placed 10 along X, 20 down Y and half up Z.
    logical->setHitInfo(
        Kr::Scene::HitInfo({{1, 2, 3}, {0, 0, -1}}, OvGeMatrix3d::translation({10, -20, 0.5}), std::move(view)));

    selected().add(picked);
    selected().remove(picked);

    EXPECT_EQ(Recording::lines(), (std::vector<std::wstring>{L"Commands.Pick (11,-18,3.5) (0,0,800,600)",
                                                             L"Commands.Pick (11,-18,3.5) (0,0,800,600)"}))
        << "the view was let go after the pick; the selection keeps its rectangle";
    EXPECT_EQ(logical->hitPoint(), OvGePoint3d(11, -18, 3.5)) << "other readers of the pick agree";
}

// A listener throws out of the announcement that the selected set is about to change: the change is
// not made, and the throw comes out of it once every listener heard the change begin, and end as the
// set closes it. The user's next pick is still a pick, recorded as such, rather than taken for a
// listener's reaction for the rest of the process.
TEST_F(SelectionTest, AThrowOutOfASetChangeKeepsNoLaterListenerFromHearingItAndLeavesTheNextPickRecorded)
{
    const bool throughPaths = Kr::TranscriptMgr::get().selectThroughOnk();
    Kr::TranscriptMgr::get().selectThroughOnk(false);
    {
        Recording recording;
        EventLog thrower(manager);
        thrower.onSetChanged = [](Kv::SelectionSetEvent* e) {
            if (e->timing() == Kr::Event::Before)
                throw std::runtime_error("the change was refused");
        };
        EventLog later(manager);
        const auto refused = newPick();
        EXPECT_THROW(selected().add(refused), std::runtime_error);
        EXPECT_FALSE(selected().contains(refused));
        const std::vector<std::string> bracket = {"<changed", ">changed"};
        EXPECT_EQ(thrower.heard, bracket);
        EXPECT_EQ(later.heard, bracket);
        thrower.onSetChanged = nullptr;

        const auto picked = newPick();
        Kr::queryInterface<Kr::LogicalSelection>(picked.get())->setHitPoint(Kr::HitInfoKind::Picked, {1, 2.5, -3});
        selected().add(picked);
        EXPECT_EQ(Recording::lines(), (std::vector<std::wstring>{L"Commands.Pick (1,2.5,-3) (0,0,0,0)"}));
    }
    Kr::TranscriptMgr::get().selectThroughOnk(throughPaths);
}

// A listener throws out of the announcement that the selected set has changed: the later listener
// hears it too, the throw comes out of what changed the set, a pick as well as the manager's own
// batches, and the user's next pick is recorded.
TEST_F(SelectionTest, AThrowOutOfTheEndOfASetChangeComesOutOfWhatChangedTheSetAfterEveryListenerHeardIt)
{
    struct Case {
        const char* what;
        std::function<void(const Kr::StrongRef<Kr::Selection>& held)> change;
        std::function<void()> then;
    };
    const Case cases[] = {
        {"a pick", [this](const auto&) { selected().add(newPick()); }, {}},
        {"a set popped, the one below announcing its content again",
         [this](const auto&) {
             manager->allowInvalidselection(true);
             manager->pushSelectionSet();
             manager->popSelectionSet();
         },
         [this] {
             const auto broken = newPick();
             selected().add(broken);
             broken->markValid(false);
             manager->pushSelectionSet();
             manager->popSelectionSet();
             EXPECT_FALSE(selected().contains(broken)) << "the permission lasted the pop that threw";
         }},
        {"a state's filters taking a selection out",
         [this](const auto& held) {
             auto others = FunctionFilter::only({newPick()});
             manager->selectionState()->replaceActiveSelectionFilters({&others}, true);
             EXPECT_FALSE(selected().contains(held));
         },
         {}},
    };
    Kr::SelectionFilterList filters;
    manager->selectionState()->activeSelectionFilters(filters);
    const bool throughPaths = Kr::TranscriptMgr::get().selectThroughOnk();
    Kr::TranscriptMgr::get().selectThroughOnk(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto held = newPick();
        selected().add(held);
        EventLog thrower(manager);
        thrower.onSetChanged = [](Kv::SelectionSetEvent* e) {
            if (e->timing() == Kr::Event::After)
                throw std::runtime_error("told too late");
        };
        EventLog later(manager);

        EXPECT_THROW(c.change(held), std::runtime_error);
        ASSERT_FALSE(later.heard.empty());
        EXPECT_EQ(later.heard.back(), ">changed");
        EXPECT_EQ(std::count(later.heard.begin(), later.heard.end(), "<changed"), 1);
        thrower.onSetChanged = nullptr;
        manager->selectionState()->replaceActiveSelectionFilters(filters, false);
        if (c.then)
            c.then();

        Recording recording;
        const auto picked = newPick();
        Kr::queryInterface<Kr::LogicalSelection>(picked.get())->setHitPoint(Kr::HitInfoKind::Picked, {1, 2.5, -3});
        selected().add(picked);
        EXPECT_EQ(Recording::lines(), (std::vector<std::wstring>{L"Commands.Pick (1,2.5,-3) (0,0,0,0)"}));
        selected().clear();
    }
    Kr::TranscriptMgr::get().selectThroughOnk(throughPaths);
}

// A listener throws out of the news that a selection was selected, unselected, highlighted or
// unhighlighted: the change stands, the listener after it hears it too, the pick or unpick is
// recorded, the highlight is drawn again, and the throw comes out of the change once all of that
// was done.
TEST_F(SelectionTest, AThrowOutOfTheNewsOfAChangeMadeStopsNothingThatFollowsTheChange)
{
    struct Thrower final : EventLog {
        explicit Thrower(Kv::SelectionMgr* manager)
            : EventLog(manager)
        {
        }
        void selectionSelected(Kv::SelectionEvent* e) override { throwAfter(e, "selected"); }
        void selectionUnselected(Kv::SelectionEvent* e) override { throwAfter(e, "unselected"); }
        void selectionHighlighted(Kv::SelectionEvent* e) override { throwAfter(e, "highlighted"); }
        void selectionUnhighlighted(Kv::SelectionEvent* e) override { throwAfter(e, "unhighlighted"); }
        void throwAfter(const Kr::Event* e, const std::string& what)
        {
            if (what == throwsOutOf && e->timing() == Kr::Event::After)
                throw std::runtime_error(what);
        }
        std::string throwsOutOf;
    };
    std::function<void(Kv::WorkspaceWindowUIAction*)>& drawingAsked =
        KvTest::tellMadeForThisTest<Kv::WorkspaceWindowUIAction>();
    const bool throughPaths = Kr::TranscriptMgr::get().selectThroughOnk();
    Kr::TranscriptMgr::get().selectThroughOnk(false);
    for (const char* news : {"selected", "unselected", "highlighted", "unhighlighted"}) {
        SCOPED_TRACE(news);
        const std::string what = news;
        const bool ofTheHighlight = what.ends_with("highlighted");
        const bool adds = !what.starts_with("un");
        Kr::SelectionSet& set = ofTheHighlight ? *manager->highlightSet() : selected();
        const auto face = newPick();
        Kr::queryInterface<Kr::LogicalSelection>(face.get())->setHitPoint(Kr::HitInfoKind::Picked, {1, 2.5, -3});
        if (!adds)
            set.add(face);
        Recording recording;
        Thrower thrower(manager);
        thrower.throwsOutOf = what;
        EventLog later(manager);
        bool redrawn = false;
        drawingAsked = [&redrawn](Kv::WorkspaceWindowUIAction*) { redrawn = true; };

        EXPECT_THROW(adds ? set.add(face) : set.remove(face), std::runtime_error);
        EXPECT_EQ(set.contains(face), adds) << "the change stands";
        std::vector<std::string> heard = {"<" + what, ">" + what};
        if (!ofTheHighlight)
            heard = {"<changed", heard[0], heard[1], ">changed"};
        EXPECT_EQ(later.heard, heard);
        if (ofTheHighlight) {
            EXPECT_TRUE(redrawn) << "the highlight is drawn again";
        } else {
            EXPECT_EQ(Recording::lines().size(), 1U) << "the pick or the unpick is recorded";
        }
        drawingAsked = {};
        set.clear();
    }
    Kr::TranscriptMgr::get().selectThroughOnk(throughPaths);
}

// A listener throws out of the news that a selection left one of the manager's sets: what empties,
// filters or restores the sets takes every other selection out of that set, or puts it back, and
// does so for the other set all the same, and the throw goes on.
TEST_F(SelectionTest, AThrowOutOfTheNewsOfARemovalFromOneSetKeepsTheOtherFromNothingThatFollows)
{
    using Thrower = KvTest::SelectionNewsThrower;
    struct Case {
        const char* what;
        std::function<void(Thrower&)> change;
        /// The set popped restores the one below: the highlight set stays, and so do its valid
        /// selections.
        bool restores;
    };
    auto refuseAll = FunctionFilter::refuseAll();
    const Case cases[] = {
        {"the manager's invalidation",
         [this](Thrower& thrower) {
             thrower.throwsOutOf = "unhighlighted";
             manager->invalidate();
         },
         false},
        {"the session's sets emptied",
         [this](Thrower& thrower) {
             thrower.throwsOutOf = "unhighlighted";
             Kv::SelectionManagers::get().clearSets(manager);
         },
         false},
        {"a state's filters refusing all, a highlight's leaving thrown out of",
         [this, &refuseAll](Thrower& thrower) {
             thrower.throwsOutOf = "unhighlighted";
             manager->selectionState()->replaceActiveSelectionFilters({&refuseAll}, true);
         },
         false},
        {"a state's filters refusing all, a selection's leaving thrown out of",
         [this, &refuseAll](Thrower& thrower) {
             thrower.throwsOutOf = "unselected";
             manager->selectionState()->replaceActiveSelectionFilters({&refuseAll}, true);
         },
         false},
        {"a set popped, whose emptying is thrown out of",
         [this](Thrower& thrower) {
             manager->pushSelectionSet();
             selected().add(newPick());
             thrower.throwsOutOf = "unselected";
             manager->popSelectionSet();
         },
         true},
        {"a set popped, the one below's announcement thrown out of",
         [this](Thrower& thrower) {
             manager->pushSelectionSet();
             thrower.throwsOutOf = "unselected";
             manager->popSelectionSet();
         },
         true},
    };
    Kr::SelectionFilterList filters;
    manager->selectionState()->activeSelectionFilters(filters);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Kr::SelectionList highlighted = {newPick(), newPick()};
        for (const auto& selection : highlighted)
            manager->highlightSet()->add(selection);
        const auto kept = newPick();
        selected().add(kept);
        const Kr::SelectionList broken = {newPick(), newPick()};
        for (const auto& selection : broken) {
            selected().add(selection);
            selection->markValid(false);
        }
        Thrower thrower(manager);

        EXPECT_THROW(c.change(thrower), std::runtime_error);
        EXPECT_EQ(manager->highlightSet()->size(), c.restores ? 2U : 0U);
        EXPECT_EQ(selected().selections(), c.restores ? Kr::SelectionList{kept} : Kr::SelectionList())
            << "the selected set was emptied, filtered or restored whole";
        manager->selectionState()->replaceActiveSelectionFilters(filters, false);
        manager->highlightSet()->clear();
        selected().clear();
    }
}

// The set on top is popped by a listener told that a selection left it as the state's filters,
// turned to refuse all, take its selections out, or from outside any change of its own: either way
// the listeners hear its change begin and end once, the end while the set stands, emptied, before it
// goes, and the set below stands again with what it held.
TEST_F(SelectionTest, ASetPoppedInsideItsOwnChangeOrOutsideItHasThatChangeEndOnceBeforeItGoes)
{
    struct Popper : Kv::SelectionEventSite {
        void selectionUnselected(Kv::SelectionEvent* e) override
        {
            if (manager && e->timing() == Kr::Event::After)
                std::exchange(manager, nullptr)->popSelectionSet();
        }
        Kv::SelectionMgr* manager = nullptr;
    };
    const auto below = newPick();
    selected().add(below);
    Kr::SelectionFilterList filters;
    manager->selectionState()->activeSelectionFilters(filters);
    for (const bool inside : {true, false}) {
        SCOPED_TRACE(inside ? "inside its change" : "outside");
        manager->pushSelectionSet();
        const Kr::SelectionSet* top = &selected();
        selected().add(newPick());
        selected().add(newPick());
        EventLog log(manager);
        std::vector<std::string> told;
        log.onSetChanged = [&told, top](Kv::SelectionSetEvent* e) {
            if (e->selectionSet() == top)
                told.push_back(EventLog::phase(e) + std::to_string(e->selectionSet()->size()));
        };
        if (inside) {
            Popper popper;
            popper.manager = manager;
            Kv::SelectionEventSource::get().subscribe(&popper, manager);
            auto refuseAll = FunctionFilter::refuseAll();
            manager->selectionState()->replaceActiveSelectionFilters({&refuseAll}, true);
            Kv::SelectionEventSource::get().unsubscribe(&popper);
            manager->selectionState()->replaceActiveSelectionFilters(filters, false);
            EXPECT_EQ(popper.manager, nullptr) << "the road was reached";
        } else {
            manager->popSelectionSet();
        }
        EXPECT_EQ(told, (std::vector<std::string>{"<2", ">0"}));
        EXPECT_EQ(selected().selections(), Kr::SelectionList{below});
    }
}

// A filter of a state pushed over the base pops the set that the state's new filters narrow, or
// the state itself, as it is asked of the set's first pick, which it refuses: the narrowing stops
// there, and the set below, or the set, comes back whole under the base state.
TEST_F(SelectionTest, AFilterThatPopsTheSetItNarrowsOrItsStateStopsTheNarrowing)
{
    const auto below = newPick();
    selected().add(below);
    Kv::SelectionState* const base = manager->selectionState();
    for (const bool popsTheState : {false, true}) {
        SCOPED_TRACE(popsTheState ? "pops the state" : "pops the set");
        Kv::SelectionState* state = manager->pushSelectionState(true);
        manager->pushSelectionSet();
        const Kr::SelectionList picks{newPick(), newPick()};
        for (const auto& one : picks)
            selected().add(one);
        bool popped = false;
        FunctionFilter popping([&](const Kr::StrongRef<Kr::Selection>&) {
            if (!std::exchange(popped, true)) {
                if (popsTheState)
                    manager->popSelectionState();
                else
                    manager->popSelectionSet();
            }
            return Kr::StrongRef<Kr::Selection>();
        });
        state->replaceActiveSelectionFilters({&popping}, true);
        EXPECT_TRUE(popped) << "the road was reached";
        EXPECT_EQ(selected().selections(), popsTheState ? picks : Kr::SelectionList{below});
        if (popsTheState) {
            EXPECT_EQ(manager->selectionState(), base);
            manager->popSelectionSet();
        } else {
            manager->popSelectionState();
        }
    }
}

TEST_F(SelectionTest, AStateThatInheritsFiltersNarrowsBothSetsAtOnce)
{
    const auto a = newPick();
    const auto b = newPick();
    const auto c = newPick();
    auto onlyA = FunctionFilter::only({a});
    auto onlyB = FunctionFilter::only({b});
    manager->selectionState()->replaceActiveSelectionFilters({&onlyA, &onlyB}, false);
    selected().add(a);
    selected().add(b);
    selected().add(c);
    manager->highlightSet()->add(c);

    Kv::SelectionState* state = manager->pushSelectionState(true);
    Kr::SelectionFilterList inherited;
    state->activeSelectionFilters(inherited);
    EXPECT_EQ(inherited, (Kr::SelectionFilterList{&onlyA, &onlyB}));
    EXPECT_EQ(manager->selectionState(), state);
    EXPECT_EQ(selected().selections(), (Kr::SelectionList{a, b}));
    EXPECT_TRUE(manager->highlightSet()->empty());

    manager->popSelectionState();
    EXPECT_NE(manager->selectionState(), state);
}

TEST_F(SelectionTest, SuspendingSelectionLetsNothingBePickedAndResumingRestoresTheStack)
{
    const auto face = newPick();
    selected().add(face);
    Kv::SelectionState* before = manager->selectionState();

    manager->suspendSelection();
    Kv::SelectionState* suspended = manager->selectionState();
    EXPECT_NE(suspended, before);
    EXPECT_FALSE(suspended->selectionEnabled());
    EXPECT_FALSE(suspended->filtersRetroactive());
    EXPECT_TRUE(selected().contains(face));
    EXPECT_FALSE(suspended->effectiveFilter()->filter(newPick()));

    manager->resumeSelection();
    EXPECT_EQ(manager->selectionState(), before);
}

TEST_F(SelectionTest, ResilientSelectionsComeOnlyFromBrokenOrGroupSelections)
{
    selected().add(newPick());
    selected().add(newPick());
    manager->createResilientSelections();
    EXPECT_TRUE(manager->resilientSet()->empty());

    const auto member = newPick();
    const auto group = Kr::StrongRef<Kr::Selection>(
        Kr::GroupSelection::make(Kr::ObjectPath::make(makeFace()), Kr::SelectionList{member}));
    selected().add(group);
    manager->createResilientSelections();
    EXPECT_EQ(manager->resilientSet()->selections(), (Kr::SelectionList{member}));
    manager->removeResilientSelections();
    EXPECT_TRUE(manager->resilientSet()->empty());
}

// A listener throws out of the news that an old resilient selection left the resilient set, or out
// of the notice that a new one joined it, as the set is built again: every resilient selection is in
// it all the same, and the throw goes on.
TEST_F(SelectionTest, AThrowAsTheResilientSetIsBuiltAgainLeavesItWhole)
{
    struct Case {
        const char* what;
        std::function<void(KvTest::SelectionNewsThrower&, bool& throwsAsOneBegins)> arm;
    };
    const Case cases[] = {
        {"the news that an old one left", [](auto& thrower, bool&) { thrower.throwsOutOf = "unselected"; }},
        {"the notice that a new one joined", [](auto&, bool& throwsAsOneBegins) { throwsAsOneBegins = true; }},
    };
    const Kr::SelectionList members = {newPick(), newPick()};
    selected().add(Kr::StrongRef<Kr::Selection>(Kr::GroupSelection::make(Kr::ObjectPath::make(makeFace()), members)));
    bool throwsAsOneBegins = false;
    manager->selectionBeginNotification()->subscribe(&throwsAsOneBegins, [&throwsAsOneBegins](const auto&) {
        if (std::exchange(throwsAsOneBegins, false))
            throw std::runtime_error("begins");
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager->createResilientSelections();
        ASSERT_EQ(manager->resilientSet()->selections(), members);
        KvTest::SelectionNewsThrower thrower(manager);
        c.arm(thrower, throwsAsOneBegins);

        EXPECT_THROW(manager->createResilientSelections(), std::runtime_error);
        EXPECT_EQ(manager->resilientSet()->selections(), members) << "built again whole";
    }
    manager->selectionBeginNotification()->unsubscribe(&throwsAsOneBegins);
}

TEST_F(SelectionTest, EquivalenceReplacementScopesNest)
{
    EXPECT_FALSE(Kv::SelectionsEquivalenceReplacement::equivalentSelectionsReplacement());
    {
        Kv::SelectionsEquivalenceReplacement outer;
        {
            Kv::SelectionsEquivalenceReplacement inner;
            EXPECT_TRUE(Kv::SelectionsEquivalenceReplacement::equivalentSelectionsReplacement());
        }
        EXPECT_TRUE(Kv::SelectionsEquivalenceReplacement::equivalentSelectionsReplacement());
    }
    EXPECT_FALSE(Kv::SelectionsEquivalenceReplacement::equivalentSelectionsReplacement());
}

TEST_F(SelectionTest, TheAdornmentOfASelectionInputIsAnnouncedEvenWhenUnchanged)
{
    auto data = Kv::SelectionMgrUIData::make(nullptr);
    std::vector<bool> heard;
    data->selectionAdornmentNotification()->subscribe(&heard, [&](bool value) { heard.push_back(value); });
    data->changeSelectionAdornment(false);
    data->changeSelectionAdornment(true);
    EXPECT_TRUE(data->selectionAdornment());
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
}

// A companion of a selection input's interface data that reads the data as it goes with it finds it
// whole, with the adornment it holds.
KV_TEST_F_IN_AN_INSTANCE(SelectionTest, ACompanionFindsTheInputsDataWholeAsItGoes)
{
    using GoingWithItsData = KvTest::GoingWithItsNotifier<Kv::SelectionMgrUIData>;
    GoingWithItsData::addForThisTest();
    auto data = Kv::SelectionMgrUIData::make(nullptr);
    data->changeSelectionAdornment(true);
    bool adorned = false;
    bool read = false;
    GoingWithItsData::asItGoes = [going = data.get(), &adorned, &read] {
        adorned = going->selectionAdornment();
        read = true;
    };
    data.reset();
    EXPECT_TRUE(read) << "the road was reached";
    EXPECT_TRUE(adorned);
}

TEST_F(SelectionTest, RemovingAStateBelowTheTopLeavesTheStatesAboveIt)
{
    Kv::SelectionState* base = manager->selectionState();
    Kv::SelectionState* middle = manager->pushSelectionState(false);
    Kv::SelectionState* top = manager->pushSelectionState(false);
    manager->removeSelectionState(middle);
    EXPECT_EQ(manager->selectionState(), top);
    manager->removeSelectionState(middle);
    manager->popSelectionState();
    EXPECT_EQ(manager->selectionState(), base);
}

// A manager destroyed outside its own calls announces each selection as it leaves its set, also
// past a listener that throws out of the news of one's leaving, of a set's change or of a selection's
// return to the set below: what a destruction is told goes no further, and every set is emptied.
TEST_F(SelectionTest, AManagerDestroyedOutsideItsOwnCallsAnnouncesTheSelectionsThatLeaveItsSets)
{
    for (const char* news : {"", "unselected", "changed", "selected"}) {
        SCOPED_TRACE(news);
        Kv::SelectionMgr* going = Kv::SelectionMgr::make(nullptr);
        const auto below = newPick();
        const auto above = newPick();
        going->selectionSet()->add(below);
        going->pushSelectionSet();
        going->selectionSet()->add(above);
        std::vector<Kr::StrongRef<Kr::Selection>> unselected;
        struct Leaving : Kv::SelectionEventSite {
            explicit Leaving(std::vector<Kr::StrongRef<Kr::Selection>>& out)
                : m_out(out)
            {
                Kv::SelectionEventSource::get().subscribe(this, true);
            }
            ~Leaving() override { Kv::SelectionEventSource::get().unsubscribe(this); }
            void selectionUnselected(Kv::SelectionEvent* e) override
            {
                if (e->timing() == Kr::Event::After)
                    m_out.push_back(e->selection());
            }
            std::vector<Kr::StrongRef<Kr::Selection>>& m_out;
        } leaving(unselected);
        const KvTest::SelectionNewsThrower thrower(going, news);

        EXPECT_NO_THROW(Kv::SelectionMgr::destroy(going));
        EXPECT_TRUE(thrower.throwsOutOf.empty()) << "the road was reached";
        EXPECT_NE(std::find(unselected.begin(), unselected.end(), below), unselected.end());
        if (!*news) {
            EXPECT_NE(std::find(unselected.begin(), unselected.end(), above), unselected.end());
        }
    }
}

// A companion that destroys the selection manager as it is told the manager was made: the manager
// is freed once its companions were told, and `make` answers null.
TEST_F(SelectionTest, AManagerItsCompanionDestroysAsItIsMadeIsNotHandedBack)
{
    class DestroyingSide final : public Kv::ScCompanion<Kv::SelectionMgr> {
    public:
        explicit DestroyingSide(Kv::SelectionMgr* manager)
            : Kv::ScCompanion<Kv::SelectionMgr>(manager)
        {
        }

    private:
        void onNotifierCreated() override { Kv::SelectionMgr::destroy(getNotifier()); }
    };
    KvTest::addCompanionCreatorForThisTest<Kv::SelectionMgr>(
        [](Kv::SelectionMgr* made) { return Kv::createCompanionOnce<DestroyingSide>(made); });
    EXPECT_EQ(Kv::SelectionMgr::make(nullptr), nullptr);
}

// A companion that reads its selection manager as it goes with it finds it whole, once the manager
// said goodbye, and one that then destroys it again frees it once.
KV_TEST_F_IN_AN_INSTANCE(SelectionTest, ACompanionThatReadsAndDestroysItsManagerAsItGoesFindsItWholeAndFreesItOnce)
{
    using GoingWithItsManager = KvTest::GoingWithItsNotifier<Kv::SelectionMgr>;
    GoingWithItsManager::addForThisTest();
    Kv::SelectionMgr* going = Kv::SelectionMgr::make(nullptr);
    ASSERT_NE(going, nullptr);
    bool saidGoodbye = false;
    bool invalidating = true;
    bool destroyed = false;
    GoingWithItsManager::asItGoes = [going, &saidGoodbye, &invalidating, &destroyed] {
        saidGoodbye = going->destructionAnnounced();
        invalidating = going->invalidating();
        Kv::SelectionMgr::destroy(going);
        destroyed = true;
    };
    Kv::SelectionMgr::destroy(going);
    EXPECT_TRUE(destroyed) << "the road was reached";
    EXPECT_TRUE(saidGoodbye);
    EXPECT_FALSE(invalidating);
}
