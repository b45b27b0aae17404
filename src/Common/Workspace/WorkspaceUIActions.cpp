/*
 * Turns calls on an action into notifications that its companions act on. The constructors only
 * queue the companions' creation; `get` and `make` complete it once the object is fully built.
 * Window requests go through stored values bound to a notification each, while activation notifies
 * directly and stores nothing.
 */
#include "Common/Workspace/WorkspaceUIActions.h"

#include "Common/CompanionClassFactoryImpl.h"

#include <atomic>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::WorkSpaceUIAction);
KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::WorkspaceWindowUIAction);

namespace Kv {

WorkSpaceUIAction* WorkSpaceUIAction::get()
{
    static WorkSpaceUIAction action;
    // Static like the action, so every call, from whichever thread, hands `toldOnce` the same
    // flag.
    static std::atomic<bool> told{false};
    return &toldOnce(action, told);
}

WorkSpaceUIAction::WorkSpaceUIAction()
{
    queueCompanionCreation<WorkSpaceUIAction>();
}

WorkSpaceUIAction::~WorkSpaceUIAction() = default;

void WorkSpaceUIAction::activateWorkSpace()
{
    m_activate->notify(true);
}

std::unique_ptr<WorkspaceWindowUIAction> WorkspaceWindowUIAction::make()
{
    auto action = std::make_unique<WorkspaceWindowUIAction>();
    action->postCreation();
    return action;
}

// Members are built in declaration order: the notification fields stand before the values in the
// class, so they already exist when the values are bound to them here.
WorkspaceWindowUIAction::WorkspaceWindowUIAction()
    : m_repaintRequested(false, m_repaintNotification, this)
    , m_invalidateType(Kr::Scene::kInvalidateNone, m_invalidateNotification, this)
    , m_fakeMouseMoveRequested(false, m_fakeMouseMoveNotification, this)
    , m_drawingSuspended(false, m_drawingSuspendedNotification, this)
{
    queueCompanionCreation<WorkspaceWindowUIAction>();
}

WorkspaceWindowUIAction::~WorkspaceWindowUIAction() = default;

void WorkspaceWindowUIAction::invalidate(Kr::Scene::EInvalidateType type)
{
    m_invalidateType.set(type);
}

void WorkspaceWindowUIAction::forceImmediateRepaint()
{
    m_repaintRequested.set(true);
}

void WorkspaceWindowUIAction::fakeMouseMoveEvent()
{
    m_fakeMouseMoveRequested.set(true);
}

void WorkspaceWindowUIAction::suspendDrawing(bool suspended)
{
    m_drawingSuspended.set(suspended);
}

} // namespace Kv
