#pragma once

#include "Common/Export.h"
#include "Common/StateChangeNotifyUtil.h"

#include "Scene/SceneTypes.h"

#include <memory>

namespace Kv {

/// The request to bring the workspace to the front. One process-wide action, which has its
/// companions from its first `get`; without a user-interface library it has none and the request
/// does nothing.
class KV_API WorkSpaceUIAction : public ScNotifier {
public:
    /// Made on the first call, from any thread, with its companions (one that asks for the action
    /// as it is told gets it); destroyed at unload.
    static WorkSpaceUIAction* get();

    /// Builds the action without companions: `get` tells them once the one action stands.
    WorkSpaceUIAction();
    ~WorkSpaceUIAction() override;

    /// Reaches every subscriber of `activateNotification` with true.
    void activateWorkSpace();

    const std::shared_ptr<Notification<bool>>& activateNotification() const { return m_activate; }

private:
    NotificationField<bool> m_activate;
};
using CompanionClassFactoryForWorkSpaceUIAction = CompanionClassFactoryFor<WorkSpaceUIAction>;

/// One request to a workspace window's drawing: the caller makes an action, calls one operation
/// and destroys it. The companions carry the request out synchronously, within the call. Every
/// request notifies, also when it repeats the stored value, and no request flag is reset.
class KV_API WorkspaceWindowUIAction : public ScNotifier {
public:
    /// A new action with its companions.
    static std::unique_ptr<WorkspaceWindowUIAction> make();

    /// Builds the action without companions; `make` adds them.
    WorkspaceWindowUIAction();
    /// Shares the source's notifications; makes no companion and fires nothing.
    WorkspaceWindowUIAction(const WorkspaceWindowUIAction& other) = default;
    WorkspaceWindowUIAction& operator=(const WorkspaceWindowUIAction&) = delete;
    ~WorkspaceWindowUIAction() override;

    void postCreation() { ScNotifier::postCreation(); }

    void invalidate(Kr::Scene::EInvalidateType type);
    void forceImmediateRepaint();
    void fakeMouseMoveEvent();
    void suspendDrawing(bool suspended);

    Kr::Scene::EInvalidateType invalidateType() const { return m_invalidateType; }
    bool repaintRequested() const { return m_repaintRequested; }
    bool fakeMouseMoveRequested() const { return m_fakeMouseMoveRequested; }
    bool drawingSuspended() const { return m_drawingSuspended; }

    const std::shared_ptr<Notification<Kr::Scene::EInvalidateType>>& invalidateNotification() const
    {
        return m_invalidateNotification;
    }
    const std::shared_ptr<Notification<bool>>& repaintNotification() const { return m_repaintNotification; }
    const std::shared_ptr<Notification<bool>>& fakeMouseMoveNotification() const { return m_fakeMouseMoveNotification; }
    const std::shared_ptr<Notification<bool>>& drawingSuspendedNotification() const
    {
        return m_drawingSuspendedNotification;
    }

private:
    NotificationField<Kr::Scene::EInvalidateType> m_invalidateNotification;
    NotificationField<bool> m_repaintNotification;
    NotificationField<bool> m_fakeMouseMoveNotification;
    NotificationField<bool> m_drawingSuspendedNotification;
    NotifiedValue<bool> m_repaintRequested;
    NotifiedValue<Kr::Scene::EInvalidateType> m_invalidateType;
    NotifiedValue<bool> m_fakeMouseMoveRequested;
    NotifiedValue<bool> m_drawingSuspended;
};
using CompanionClassFactoryForWorkspaceWindowUIAction = CompanionClassFactoryFor<WorkspaceWindowUIAction>;

} // namespace Kv
