#pragma once

#include "Sessions/InteractionEvents.h"
#include "Sessions/Session.h"

#include "Foundation/Data/SerializableObject.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Kr {
class Asset;
class Tasks;
class NWReqInfo;
} // namespace Kr

namespace Kr::Scene {
class SceneAssetAdapter;
}

namespace Pw {
class DataCatalog;
}

namespace Kv {

class AdornerMgr;
class CommandMgr;
class DocumentSession;
class EntityManager;
class EnvironmentDefinition;
class EnvironmentState;
class SelectionMgr;

/// Gives an entity manager back to the wrappers that made it.
struct KV_API EntityManagerDeleter {
    void operator()(EntityManager* manager) const;
};

/// What the host hangs on an asset session for its own interfaces; the library keeps it only.
struct InterfaceHost {};

/// The session of one open asset. Owns the asset's command manager, selection manager, adorner
/// manager, entity manager, idle tasks and one environment state per environment used on it. Made,
/// begun, ended and deleted by the global session registry; activated and deactivated by its
/// window's session manager.
///
/// While active it names its document, asset and segment as the text-command context's current
/// objects for its window; they are cleared from that window as it is deactivated, ended while
/// active or destroyed, also when it was moved to another window meanwhile, unless another session
/// has named its own objects there since, which replaces them.
///
/// Destroyed while one of its own calls or one of its command manager's is under way, it says
/// goodbye at once (its destroying notification; it hears no more events and forgets its asset)
/// and is freed, with the managers it owns, once both have returned. Destroyed by a companion of
/// its command or selection manager as that is made, inside its constructor, it is made no further
/// (a session destroyed as its command manager is made gets no selection manager) and is freed as
/// its maker returns. A throw out of a companion of one of them there leaves the constructor with
/// the managers made destroyed.
class KV_API AssetSession : public Session, public InteractionEventSite, private SessionEventSite {
    KR_INTERFACE(Kv::AssetSession, Kv::Session)

public:
    ~AssetSession() override;

    /// Null once the registry has found the asset closed.
    Kr::Asset* asset() const { return m_asset; }

    const std::shared_ptr<Notification<bool>>& alertsNotification() const { return m_alertsNotification; }
    /// Tells the user interface which environment is set on the asset.
    const std::shared_ptr<Notification<std::wstring>>& environmentIdNotification() const
    {
        return m_environmentIdNotification;
    }

    AdornerMgr* adornerManager() const { return m_adornerMgr; }
    CommandMgr* commandManager() const { return m_commandMgr; }
    SelectionMgr* selectionManager() const { return m_selectionMgr; }
    EntityManager* entityManager() const { return m_entityManager.get(); }
    Kr::Tasks* idleTasks() const { return m_idleTasks; }

    /// True from the first activation on.
    bool activated() const { return m_activated; }
    bool isClosing() const { return m_closing; }
    /// Interrupts a pending occurrence-tree clean-up of the asset, whatever the flag.
    void setClosing(bool closing);

    InteractionEvent::EInteraction currentInteraction() const { return m_currentInteraction; }
    InterfaceHost* interfaceHost() { return &m_interfaceHost; }
    Pw::DataCatalog* dataCatalog() const { return m_dataCatalog; }
    void dataCatalog(Pw::DataCatalog* catalog) { m_dataCatalog = catalog; }

    /// Selects the environment on the asset and, unless `selectOnly`, activates its state.
    void activateEnvironment(EnvironmentDefinition* definition, bool selectOnly = false);
    /// The session's state for the environment, made and appended on first use. The session owns
    /// it; a client that destroys it takes it out of the session's states, and the session makes a
    /// fresh one when asked again.
    EnvironmentState* environmentState(EnvironmentDefinition* definition);
    EnvironmentState* activeEnvironmentState() const;
    /// The active state's definition while it is registered, else null.
    EnvironmentDefinition* activeEnvironment() const;
    const std::vector<EnvironmentState*>& environmentStates() const { return m_environmentStates; }
    /// Tells the environment's id to the subscribers; one may destroy the session: those told after
    /// it find it destroyed, and it is freed once this returns.
    void setEnvironmentOnAssetVM(EnvironmentDefinition* definition);

    /// Destroys the active command, if any, as cancelled.
    void cancelActiveCommand();
    /// Null when the asset is gone.
    DocumentSession* documentSession() const;
    /// The asset edited in place in the asset's document, or the asset itself.
    Kr::Asset* editingAsset() const;

    bool enableAlerts() const { return m_enableAlerts; }
    /// Notifies the subscribers, changed or not. One may destroy the session: those told after it
    /// find it destroyed, and it is freed once this returns.
    void enableAlerts(bool value);

    /// Moves the session to window `to`; the caller takes it out of window `from`'s manager.
    /// Nothing once the session was destroyed. A companion told that window `to` was made may move
    /// it on: that later move has the last word, and this one adds it to no window.
    void switchWindow(int from, int to);

    void startInteraction(InteractionEvent* event) override;
    void endInteraction(InteractionEvent* event) override;

    virtual void onPreActivate();
    virtual void onPostActivate(std::shared_ptr<Kr::NWReqInfo> reqInfo);

protected:
    AssetSession(Kr::Asset* asset, int workspaceIndex);
    /// Made and begun only by the global session registry. Null when a companion destroyed the
    /// session as it was told that the session, or its command or selection manager, was made.
    static AssetSession* make(Kr::Asset* asset, int workspaceIndex);
    /// The same, handing MADE the session once it stands, before its companions are told it was
    /// made; one destroyed as its managers were made is handed to nobody.
    static AssetSession* make(Kr::Asset* asset, int workspaceIndex, const std::function<void(AssetSession&)>& made);

    Kr::SerializableObjectFactory* onGetSerializableFactory() const override;
    void onBegin() override;
    void onActivate() override;
    void onDeactivate() override;
    void onEnd() override;
    bool onRetire(bool deferred) override;

    void sessionActivateForAsset(AssetSessionEvent* event) override;
    void sessionDeactivateForAsset(AssetSessionEvent*) override {}

private:
    friend class AssetSessionSerializableObjectFactory;
    /// A manager destroyed by a companion as it is told it was made empties the slot that holds it.
    friend class CommandMgr;
    friend class SelectionMgr;
    friend class SessionMgr;
    friend class SessionMgrGlobal;
    /// A state it owns leaves its states as it retires.
    friend class EnvironmentState;

    /// Whether the session may become active; reports a corrupt file once per refusal.
    bool canActivate();
    /// The asset while it is open; nothing reads it once the data model has closed it.
    Kr::Asset* validAsset() const;
    /// The registry found the asset closed: nothing reads it from then on.
    void forgetAsset() { m_asset = nullptr; }
    /// Names the asset, its document and segment in the text-command context of its window, or
    /// clears the names it gave from the window it gave them in, which needs no asset.
    void setCurrentObjects(bool set);
    /// Interrupts the clean-up this session scheduled, even when its asset has gone since.
    void interruptScheduledCleanup();
    /// Leaves the interaction and session events; once only.
    void unsubscribe();
    /// Destroys the command manager, then the selection and adorner managers, each one made.
    void destroyManagers();
    void forgetEnvironmentState(const EnvironmentState* state);

    Kr::Asset* m_asset;
    /// What `setCurrentObjects` named: document, asset and segment.
    std::array<void*, 3> m_currentObjects{};
    /// The window they were named in.
    int m_currentObjectsWindow = 0;
    /// The adapter whose clean-up this session scheduled; only a key, never read through.
    Kr::Scene::SceneAssetAdapter* m_cleanupAdapter = nullptr;
    NotificationField<bool> m_alertsNotification;
    NotificationField<std::wstring> m_environmentIdNotification;
    bool m_activated = false;
    bool m_closing = false;
    bool m_subscribed = false;
    /// Gone as its begin was told and freed later: it names its design until its end was told.
    bool m_designKeptForItsEnd = false;
    /// Gone as its begin was told: its end, told as the begin returns, ends its commands and
    /// announces its destruction.
    bool m_endingOnceItsBeginReturns = false;
    /// Counts its moves to another window: a move that a companion told of the window being made
    /// overtakes with a move of its own adds it to no window, nor does its opening once anything
    /// moved it since it was made.
    unsigned m_moves = 0;
    InteractionEvent::EInteraction m_currentInteraction = InteractionEvent::eNone;
    InterfaceHost m_interfaceHost;
    NotifiedValue<bool> m_enableAlerts;
    Pw::DataCatalog* m_dataCatalog = nullptr;
    std::vector<EnvironmentState*> m_environmentStates;
    std::unique_ptr<EntityManager, EntityManagerDeleter> m_entityManager;
    AdornerMgr* m_adornerMgr = nullptr;
    CommandMgr* m_commandMgr = nullptr;
    SelectionMgr* m_selectionMgr = nullptr;
    Kr::Tasks* m_idleTasks = nullptr;
};

using CompanionClassFactoryForAssetSession = CompanionClassFactoryFor<AssetSession>;

/// Writes an asset session as its document's text, a colon and the asset's uuid, and finds it
/// again from that text.
class KV_API AssetSessionSerializableObjectFactory : public Kr::SerializableObjectFactory {
    KR_INTERFACE_AS(Kv::AssetSessionSerializableObjectFactory, Kr::SerializableObjectFactory,
                    "AssetSessionSerializableObjectFactory")

public:
    static Kr::UniqueString* getFactoryName();
    static AssetSessionSerializableObjectFactory* singleton();

    AssetSessionSerializableObjectFactory();
    ~AssetSessionSerializableObjectFactory() override;

protected:
    std::wstring onSerialize(const Kr::SerializableObject* object) override;
    void onPreDelete() override {}
    Kr::SerializableObject* onDeserialize(const std::wstring& text) override;

private:
    static AssetSessionSerializableObjectFactory* s_singleton;
};

/// Holds the alerts switch while there is no asset session.
class KV_API NullAssetSession : public ScNotifier {
public:
    /// Safe from any thread.
    static NullAssetSession& get();
    ~NullAssetSession() override;

    bool enableAlerts() const { return m_enableAlerts; }
    void enableAlerts(bool value) { m_enableAlerts.set(value); }
    const std::shared_ptr<Notification<bool>>& alertsNotification() const { return m_alertsNotification; }

private:
    NullAssetSession();
    static NullAssetSession* _get();

    NotificationField<bool> m_alertsNotification;
    NotifiedValue<bool> m_enableAlerts;
};

using CompanionClassFactoryForNullAssetSession = CompanionClassFactoryFor<NullAssetSession>;

} // namespace Kv
