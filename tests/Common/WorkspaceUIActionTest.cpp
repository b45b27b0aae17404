/*
 * Checks that a request made on a UI action is kept by the action and also sent through its
 * notifications to the companions that registered creators make for it. The companions write what
 * they hear into static fields, which the tests compare with the requests they made. A creator has
 * to be added before the action is made or first fetched, because the tests expect the companion
 * to be there straight away.
 */
#include "Common/Workspace/WorkspaceUIActions.h"
#include "Support/InstanceBodies.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

/// Hears every request of a window action.
class WindowCompanion : public Kv::ScCompanion<Kv::WorkspaceWindowUIAction> {
public:
    explicit WindowCompanion(Kv::WorkspaceWindowUIAction* action)
        : ScCompanion(action)
    {
        observe(action->invalidateNotification(),
                [](Kr::Scene::EInvalidateType type) { invalidations.push_back(type); });
        observe(action->fakeMouseMoveNotification(), [](bool) { ++mouseMoves; });
        observe(action->drawingSuspendedNotification(), [](bool value) { suspensions.push_back(value); });
    }
    // Static, so a test can read the records without holding the companion. Nothing resets them,
    // so the expected values count from the start of the process.
    static inline std::vector<int> invalidations;
    static inline int mouseMoves = 0;
    static inline std::vector<bool> suspensions;
};

class WorkspaceCompanion : public Kv::ScCompanion<Kv::WorkSpaceUIAction> {
public:
    explicit WorkspaceCompanion(Kv::WorkSpaceUIAction* action)
        : ScCompanion(action)
    {
        observe(action->activateNotification(), [](bool value) { activations.push_back(value); });
    }
    static inline std::vector<bool> activations;
};

void addWindowCompanions()
{
    Kv::CompanionClassFactoryForWorkspaceWindowUIAction::get().addCreator(
        [](Kv::WorkspaceWindowUIAction* action) { return Kv::createCompanionOnce<WindowCompanion>(action); });
}

} // namespace

// A creator stays with its factory for the rest of the process: each test that adds creators, or
// counts on there being none, runs in an instance of its own.
KV_TEST_IN_AN_INSTANCE(WorkspaceUIActionTest, WithoutCompanionsARequestIsOnlyStored)
{
    auto action = Kv::WorkspaceWindowUIAction::make();
    EXPECT_TRUE(action->companions().empty());
    action->invalidate(static_cast<Kr::Scene::EInvalidateType>(4));
    EXPECT_EQ(action->invalidateType(), 4);
}

KV_TEST_IN_AN_INSTANCE(WorkspaceUIActionTest, EveryRequestReachesTheCompanionAlsoWhenItRepeats)
{
    addWindowCompanions();
    auto action = Kv::WorkspaceWindowUIAction::make();
    ASSERT_EQ(action->companions().size(), 1u);

    action->invalidate(Kr::Scene::kInvalidateRegenerate);
    action->invalidate(Kr::Scene::kInvalidateRegenerate);
    // 65791 needs more than 16 bits: cut to 8 or 16 bits it would arrive as 255, so the comparison
    // below also shows that the value passes whole.
    action->invalidate(static_cast<Kr::Scene::EInvalidateType>(255 + 65536));
    EXPECT_EQ(WindowCompanion::invalidations, (std::vector<int>{19, 19, 255 + 65536}));

    // False is sent with no true before it, and must still be heard.
    action->suspendDrawing(false);
    EXPECT_EQ(WindowCompanion::suspensions, std::vector<bool>{false});

    action->fakeMouseMoveEvent();
    action->fakeMouseMoveEvent();
    // The flag only tells that a move was requested; the companion's counter tells two requests
    // from one.
    EXPECT_TRUE(action->fakeMouseMoveRequested());
    EXPECT_EQ(WindowCompanion::mouseMoves, 2);

    action->forceImmediateRepaint();
    EXPECT_TRUE(action->repaintRequested());
}

KV_TEST_IN_AN_INSTANCE(WorkspaceUIActionTest, ACopySharesTheNotificationsButMakesNoCompanion)
{
    addWindowCompanions();
    auto action = Kv::WorkspaceWindowUIAction::make();
    Kv::WorkspaceWindowUIAction copy(*action);
    EXPECT_EQ(copy.invalidateNotification(), action->invalidateNotification());
    copy.invalidate(Kr::Scene::kInvalidateRedraw);
    // One entry means that only the original's companion heard the copy's request. A second
    // companion observing the shared notification would have added another 1.
    EXPECT_EQ(WindowCompanion::invalidations, std::vector<int>{1});
}

KV_TEST_IN_AN_INSTANCE(WorkspaceUIActionTest, TheWorkspaceActionHasItsCompanionsFromItsFirstGet)
{
    Kv::CompanionClassFactoryForWorkSpaceUIAction::get().addCreator(
        [](Kv::WorkSpaceUIAction* action) { return Kv::createCompanionOnce<WorkspaceCompanion>(action); });
    auto* action = Kv::WorkSpaceUIAction::get();
    EXPECT_EQ(action, Kv::WorkSpaceUIAction::get());
    // Still one companion after two calls of get(), which return the same action.
    ASSERT_EQ(action->companions().size(), 1u);
    action->activateWorkSpace();
    EXPECT_EQ(WorkspaceCompanion::activations, std::vector<bool>{true});
}
