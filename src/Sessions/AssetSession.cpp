#include "Sessions/AssetSession.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Notifications/Message.h"
#include "Notifications/MessageManager.h"
#include "Sessions/DocumentSession.h"
#include "Sessions/EntityManagers.h"
#include "Sessions/Environments/EnvironmentDefinition.h"
#include "Sessions/Environments/EnvironmentState.h"
#include "Sessions/OccurrenceTreeCleanup.h"
#include "Sessions/SelectionManagers.h"
#include "Sessions/SessionCommands.h"
#include "Sessions/SessionMgr.h"
#include "Sessions/SessionMgrGlobal.h"
#include "Sessions/SessionTranscriptingHelper.h"

#include "Foundation/AppLog.h"
#include "Foundation/Data/Uuid.h"
#include "Foundation/ErrorCodeDefs.h"
#include "Foundation/FirstThrow.h"
#include "Foundation/Tasks/Tasks.h"
#include "Foundation/Text/TextCommandsContext.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Model/Documents/DocumentEvents.h"
#include "Model/Documents/DocumentServices.h"
#include "Scene/SceneAssetAdapter.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::AssetSession);
KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::NullAssetSession);

namespace Kv {

namespace {

Kr::Scene::SceneAssetAdapter* sceneAdapterOf(const Kr::Asset* asset)
{
    return asset ? Kr::queryInterface<Kr::Scene::SceneAssetAdapter>(asset->adapter()) : nullptr;
}

int cleanupDelayMinutes()
{
    return Kr::Scene::GraphicsOptionGroup::get().occurrenceTreeCleanupTime();
}

/// The session whose objects the text commands' context names in each window. A session that names
/// its own there takes the window's names over from the one that named them, which may still be
/// active in another window it was moved to, so that this one's going clears nothing of the newcomer's
/// (a document that both are of, or a segment the newcomer does not name).
std::map<int, AssetSession*>& namers()
{
    static std::map<int, AssetSession*> sessions;
    return sessions;
}

/// Tells the user that the file cannot be used, in the words of its error code.
void reportCorruptFile()
{
    const auto& definition = Kr::ErrorCodeDefMgr::get().definition(Kr::ErrorCodeDefMgr::DATA_MODEL_CORRUPTED_FILE);
    auto* message =
        Message::make(definition.message, L"opendoc_outofdateapp", Message::Severity::Error, definition.title,
                      Message::MaxImportance, Message::Sensitivity::Separate, {}, nullptr);
    MessageManager::get().addMessage(message);
}

} // namespace

AssetSession* AssetSession::make(Kr::Asset* asset, int workspaceIndex)
{
    return make(asset, workspaceIndex, [](AssetSession&) {});
}

AssetSession* AssetSession::make(Kr::Asset* asset, int workspaceIndex, const std::function<void(AssetSession&)>& made)
{
    return madeWhole(new AssetSession(asset, workspaceIndex), made);
}

AssetSession::AssetSession(Kr::Asset* asset, int workspaceIndex)
    : Session(workspaceIndex)
    , m_asset(asset)
    , m_enableAlerts(false, m_alertsNotification, this)
    , m_entityManager(EntityManagers::get().make(this))
{
    // A companion told that one of its managers was made may close the design or destroy the
    // session: the registry making it follows it from here, so that it names what closed no more.
    if (auto* registry = SessionMgrGlobal::get())
        registry->beingMade(*this);
    try {
        SelectionManagers::get().make(this, m_adornerMgr, m_selectionMgr,
                                      [this] { SessionCommands::get().makeCommandMgr(this, m_commandMgr); });
    } catch (...) {
        // A companion of one of them threw, and the session is not made: no destructor will run,
        // so the managers made for it go now rather than outlive it.
        destroyManagers();
        throw;
    }
    // A companion told that one of the managers was made destroyed the session: its maker keeps
    // it and lets it go, and it hears nothing meanwhile.
    if (destroyed())
        return;
    m_idleTasks = Kr::Tasks::make(true);
    SessionEventSite::wndIndex(workspaceIndex);
    InteractionEventSource::get().subscribe(this);
    SessionEventSource::get().subscribe(static_cast<SessionEventSite*>(this), -1);
    static_cast<SessionEventSite*>(this)->eventOrder(-1);
    m_subscribed = true;
    queueCompanionCreation<AssetSession>();
}

void EntityManagerDeleter::operator()(EntityManager* manager) const
{
    EntityManagers::get().destroy(manager);
}

AssetSession::~AssetSession()
{
    notifyDestruction();
    // Its companions go once they heard the goodbye, while the session is whole: one may read it as
    // it goes, or destroy it, which then does nothing.
    releaseCompanions();
    destroyManagers();
    if (m_idleTasks)
        std::exchange(m_idleTasks, nullptr)->destroy();
    // A listener of a state's leaving may destroy it or another of them: each leaves the states as
    // it goes, and is kept across its leaving. What the leaving throws (a listener's, or the
    // environment's own update refusing it again after the session's end), or its going (a slot of
    // the environment's face, as the going shows it left), has nobody to go to from here: the state
    // goes all the same, and its going lifts its blocks before it shows that.
    while (!m_environmentStates.empty()) {
        auto* state = m_environmentStates.front();
        const Call kept(*state);
        Kr::FirstThrow dropped;
        dropped.run([state] { state->deactivate(); });
        dropped.run([state] { state->destroy(); });
    }
    unsubscribe();
    m_entityManager.reset();
}

void AssetSession::destroyManagers()
{
    if (m_commandMgr)
        SessionCommands::get().destroyCommandMgr(std::exchange(m_commandMgr, nullptr));
    SelectionManagers::get().destroy(m_adornerMgr, m_selectionMgr);
}

void AssetSession::unsubscribe()
{
    if (!std::exchange(m_subscribed, false))
        return;
    InteractionEventSource::get().unsubscribe(this);
    SessionEventSource::get().unsubscribe(static_cast<SessionEventSite*>(this), -1);
}

bool AssetSession::onRetire(bool deferred)
{
    Kr::FirstThrow thrown;
    thrown.run([this, deferred] { Session::onRetire(deferred); });
    // Destroyed while active, it is never deactivated: the text commands' context names its
    // document, asset and segment no more, as they may close after it.
    thrown.run([this] { setCurrentObjects(false); });
    // One that goes as its begin is told ends its commands, and announces its destruction, once its
    // end was told as the begin returns (`onEnd`), as one that the registry ends does.
    m_endingOnceItsBeginReturns = endWaitsForItsBegin();
    // Destroyed while begun, by anyone but the registry, which ends it first (a listener of its
    // begin or of its end), it ends its commands as it goes: none stays begun on a session that
    // goes. The first throw goes on once the session is let go.
    if (m_commandMgr && !m_endingOnceItsBeginReturns)
        thrown.run([this] { SessionCommands::get().end(m_commandMgr); });
    // Its destroying notice comes once it has ended, as for one that the registry ends first, so
    // that what a companion lets go of there (the wrappers its data catalogue shows) outlives the
    // commands that its end ends.
    if (!m_endingOnceItsBeginReturns)
        thrown.run([this] { notifyDestruction(); });
    // The command manager it owns may be at work further up: the session, and its managers with
    // it, go once those calls have returned too.
    if (m_commandMgr) {
        auto* kept = new Call(*this);
        const auto released = std::make_shared<bool>(false);
        SessionCommands::get().afterCalls(m_commandMgr, [kept, released] {
            *released = true;
            delete kept;
        });
        deferred = deferred || !*released;
    }
    // Freed later, it hears nothing meanwhile, and reads nothing of an asset that goes first; one
    // whose end waits for its begin names its design until that end has been told.
    if (deferred) {
        unsubscribe();
        if (m_endingOnceItsBeginReturns)
            m_designKeptForItsEnd = true;
        else
            forgetAsset();
    }
    thrown.rethrow();
    return true;
}

Kr::Asset* AssetSession::validAsset() const
{
    return Kr::AssetUtil::isValidAsset(m_asset) ? m_asset : nullptr;
}

void AssetSession::onBegin()
{
    // A begin that a listener throws out of counts as begun, and every listener of the session
    // hears its end: each step runs whatever a listener threw out of an earlier one, so that they
    // hear the begin too, and the first throw goes on after. A listener that destroys the session
    // stops the begin there: nobody is told of it after that listener, and those told before it are
    // told of its end once the begin returns (`Session::begin`).
    Kr::FirstThrow thrown;
    if (m_commandMgr) {
        auto& commands = SessionCommands::get();
        thrown.run([this, &commands] { commands.begin(m_commandMgr); });
        if (!destroyed())
            thrown.run([this, &commands] { commands.suspend(m_commandMgr); });
    }
    if (!destroyed()) {
        AssetSessionEvent event(this, {});
        thrown.run([&event] { SessionEventSource::get().fireSessionBeginForAsset(&event); });
    }
    thrown.rethrow();
}

void AssetSession::onActivate()
{
    // The session counts as active once this returns, thrown or not: each step runs whatever a
    // listener threw out of an earlier one (of the commands resumed, of the environment entered),
    // so that every listener hears the activation, and the first throw goes on after.
    Kr::FirstThrow thrown;
    if (m_commandMgr) {
        auto& commands = SessionCommands::get();
        thrown.run([this, &commands] { commands.resume(m_commandMgr); });
        // A listener of the resumption may close the document: the commands of a session that went
        // have ended, and are asked for no activation.
        if (!m_activated && !destroyed())
            thrown.run([this, &commands] { commands.activate(m_commandMgr); });
    }
    // A listener of the commands or of the environment may close the document: a session that
    // went becomes active no more.
    if (destroyed()) {
        thrown.rethrow();
        return;
    }
    m_activated = true;
    if (auto* state = activeEnvironmentState())
        thrown.run([state] { state->activate(); });
    if (destroyed()) {
        thrown.rethrow();
        return;
    }
    setCurrentObjects(true);
    // A clean-up still pending would switch off the tree that is shown again now.
    interruptScheduledCleanup();
    if (auto* adapter = sceneAdapterOf(validAsset())) {
        OccurrenceTreeCleanupController::get()->interruptCleanup(adapter);
        adapter->ActiveQuorvelOccurrenceManager(true);
    }
    AssetSessionEvent event(this, {});
    thrown.run([&event] { SessionEventSource::get().fireSessionActivateForAsset(&event); });
    thrown.rethrow();
}

void AssetSession::onDeactivate()
{
    // The session counts as inactive once this returns, thrown or not: each step runs whatever a
    // listener threw out of an earlier one, so that every listener hears the leaving and the
    // commands are suspended, and the first throw goes on after.
    Kr::FirstThrow thrown;
    if (auto* state = activeEnvironmentState())
        thrown.run([state] { state->deactivate(); });
    setCurrentObjects(false);
    // A listener of the environment left may close the document: an ended session is told
    // nothing more.
    if (destroyed()) {
        thrown.rethrow();
        return;
    }
    AssetSessionEvent event(this, {});
    thrown.run([&event] { SessionEventSource::get().fireSessionDeactivateForAsset(&event); });
    if (m_commandMgr && !destroyed())
        thrown.run([this] { SessionCommands::get().suspend(m_commandMgr); });
    thrown.rethrow();
}

void AssetSession::onEnd()
{
    // Each step runs whatever a listener threw out of an earlier one (a listener of a selection
    // cleared, of the environment left): every listener told of the begin is told of the end, and
    // the commands end. The first throw goes on after.
    Kr::FirstThrow thrown;
    auto& selections = SelectionManagers::get();
    thrown.run([this, &selections] { selections.clearSets(m_selectionMgr); });
    if (auto* asset = validAsset())
        for (auto* child : asset->hiddenChildAssets())
            if (auto* childSession = SessionMgr::assetSession(child))
                thrown.run([&selections, childSession] { selections.clearSets(childSession->selectionManager()); });
    if (auto* state = activeEnvironmentState())
        thrown.run([state] { state->deactivate(); });
    // The text-command context must not go on naming objects that are about to close.
    if (isActive())
        setCurrentObjects(false);
    interruptScheduledCleanup();
    if (auto* adapter = sceneAdapterOf(validAsset()))
        OccurrenceTreeCleanupController::get()->interruptCleanup(adapter);
    AssetSessionEvent event(this, {});
    thrown.run([&event] { SessionEventSource::get().fireSessionEndForAsset(&event); });
    const bool wentInItsBegin = std::exchange(m_endingOnceItsBeginReturns, false);
    if (m_commandMgr && (!destroyed() || wentInItsBegin))
        thrown.run([this] { SessionCommands::get().end(m_commandMgr); });
    if (wentInItsBegin)
        thrown.run([this] { notifyDestruction(); });
    // One that went as its begin was told reads nothing of its design once it has ended.
    if (std::exchange(m_designKeptForItsEnd, false))
        forgetAsset();
    thrown.rethrow();
}

void AssetSession::onPreActivate()
{
    if (auto* asset = validAsset()) {
        Kr::Status status;
        asset->fullyInitializeIfNeeded(status);
    }
}

void AssetSession::onPostActivate(std::shared_ptr<Kr::NWReqInfo> reqInfo)
{
    // A listener of its commands' post-activation may close its design: the session that went is
    // told no post-activation of its own.
    const Call call(*this);
    if (m_commandMgr)
        SessionCommands::get().postActivate(m_commandMgr);
    if (!call.lives())
        return;
    AssetSessionEvent event(this, std::move(reqInfo));
    SessionEventSource::get().fireSessionPostActivateForAsset(&event);
}

bool AssetSession::canActivate()
{
    if (m_activated)
        return true;
    auto* asset = validAsset();
    if (!asset)
        return false;
    Kr::Status status;
    asset->fullyInitializeIfNeeded(status);
    if (status.isOk())
        return true;

    auto* document = asset->document();
    const std::wstring name = document ? document->displayName() : std::wstring();
    const std::wstring text = L"The file : " + name
                            + L" you are trying to open or operate is corrupt! The current operation will be aborted.";
    Kr::AppLogMgr::get().appLogEx(1, L"Kv::AssetSession::canActivate: " + text);
    // The platform keeps no recovered copies of a design, so no file that fails here is one.
    constexpr bool recovered = false;
    Kr::DocumentOpenFailedEvent failed(document ? Kr::ToHString(document->parentFolderUrn()) : std::string(),
                                       document ? Kr::ToHString(document->lineageUrl()) : std::string(),
                                       document ? Kr::ToHString(document->url()) : std::string(), recovered, status,
                                       {});
    Kr::DocumentEventSource::get().fireDocumentOpenFailed(&failed);
    reportCorruptFile();
    return false;
}

void AssetSession::setCurrentObjects(bool set)
{
    static const std::array<const char*, 3> keys{"document", "asset", "segment"};
    auto& context = Kr::TextCommandsContext::get();
    // What was named goes first, from the window it was named in, which the session may have left
    // since (`switchWindow`), and by the remembered pointers, since the asset may be gone by now.
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (void* object = std::exchange(m_currentObjects[i], nullptr))
            context.clearCurrentObject(Kr::UniqueString::find(keys[i]), object, m_currentObjectsWindow);
    auto& named = namers();
    if (const auto found = named.find(m_currentObjectsWindow); found != named.end() && found->second == this)
        named.erase(found);
    if (!set)
        return;
    auto* asset = validAsset();
    if (!asset)
        return;
    m_currentObjectsWindow = workspaceIndex();
    AssetSession*& namer = named[m_currentObjectsWindow];
    if (namer && namer != this)
        std::exchange(namer, nullptr)->setCurrentObjects(false);
    namer = this;
    m_currentObjects = {asset->document(), asset, asset->adapter() ? asset->segment() : nullptr};
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (m_currentObjects[i])
            context.setCurrentObject(Kr::UniqueString::find(keys[i]), m_currentObjects[i], m_currentObjectsWindow);
}

void AssetSession::activateEnvironment(EnvironmentDefinition* definition, bool selectOnly)
{
    // A session that went, or an environment removed, is switched to nothing: the session tells
    // nothing more, and one that stays keeps the environment it is in.
    if (destroyed() || (definition && definition->destroyed()))
        return;
    // A listener of the environment named, left or entered may close the document: the switch
    // stops there, and the session goes with its states once this call returns.
    const Call call(*this);
    // So may it remove the environment named, and the switch stops there too.
    const MaybeCall named(definition);
    auto* state = environmentState(definition);
    // So may it destroy the state entered, or the one left, which leave the session's states at once.
    const Call entering(*state);
    setEnvironmentOnAssetVM(definition);
    if (!call.lives() || named.destroyed() || !entering.lives())
        return;
    // What the leaving, or the entering, throws stops no switch: the session goes on to stand in an
    // environment, and the first throw passes on once it does, whichever way the switch ends.
    Kr::FirstThrow thrown;
    if (!m_environmentStates.empty() && m_environmentStates.front() != state) {
        auto* front = m_environmentStates.front();
        state->previousState(front);
        bool leftWent = false;
        {
            const Call leaving(*front);
            thrown.run([front] { front->deactivate(); });
            leftWent = !leaving.lives();
        }
        // A listener of the leaving that switched to another workspace has overtaken this switch,
        // which stops there: one state stays active. One that destroyed the state left lets it go on,
        // unless it then switched, which left a state active in front.
        const bool overtaken = leftWent ? !m_environmentStates.empty() && m_environmentStates.front()->isActive()
                                        : m_environmentStates.front() != front;
        if (!call.lives() || overtaken)
            return thrown.rethrow();
        // A leaving that the environment's own update refused leaves the session in the one it was
        // in, entered still.
        if (!leftWent && front->isActive())
            return thrown.rethrow();
        // One that removed the environment named, or destroyed its state, leaves the session in the
        // one it left, entered again; a state that was not active was left untold, and nobody could
        // remove it then.
        if (named.destroyed() || !entering.lives()) {
            if (!leftWent)
                thrown.run([front] { front->activate(); });
            return thrown.rethrow();
        }
        std::erase(m_environmentStates, state);
        m_environmentStates.insert(m_environmentStates.begin(), state);
    }
    if (!selectOnly)
        thrown.run([state] { state->activate(); });
    thrown.rethrow();
}

EnvironmentState* AssetSession::environmentState(EnvironmentDefinition* definition)
{
    for (auto* state : m_environmentStates)
        if (state->environmentDefinition() == definition)
            return state;
    EnvironmentState* made = EnvironmentState::make(this, definition);
    made->m_ownedBySession = true;
    m_environmentStates.push_back(made);
    return made;
}

void AssetSession::forgetEnvironmentState(const EnvironmentState* state)
{
    std::erase(m_environmentStates, state);
}

EnvironmentState* AssetSession::activeEnvironmentState() const
{
    return m_environmentStates.empty() ? nullptr : m_environmentStates.front();
}

EnvironmentDefinition* AssetSession::activeEnvironment() const
{
    auto* state = activeEnvironmentState();
    auto* registry = EnvironmentDefinitionMgr::get();
    if (!state || !registry || !registry->findEnvironmentDefinition(state->environmentDefinition()))
        return nullptr;
    return state->environmentDefinition();
}

void AssetSession::setEnvironmentOnAssetVM(EnvironmentDefinition* definition)
{
    if (!definition)
        return;
    // A listener may destroy the session: it is freed once every listener was told.
    const Call call(*this);
    m_environmentIdNotification->notify(std::wstring(definition->id()));
}

void AssetSession::enableAlerts(bool value)
{
    // A listener may destroy the session: it is freed once every listener was told.
    const Call call(*this);
    m_enableAlerts.set(value);
}

void AssetSession::cancelActiveCommand()
{
    if (m_commandMgr)
        SessionCommands::get().cancelActiveCommand(m_commandMgr);
}

DocumentSession* AssetSession::documentSession() const
{
    auto* asset = validAsset();
    return asset ? SessionMgr::documentSession(asset->document()) : nullptr;
}

Kr::Asset* AssetSession::editingAsset() const
{
    auto* asset = validAsset();
    if (!asset)
        return nullptr;
    auto* editing = Kr::EIPMgr::get().editingAsset();
    return editing && editing->document() == asset->document() ? editing : asset;
}

void AssetSession::setClosing(bool closing)
{
    m_closing = closing;
    interruptScheduledCleanup();
    if (auto* adapter = sceneAdapterOf(validAsset()))
        OccurrenceTreeCleanupController::get()->interruptCleanup(adapter);
}

void AssetSession::interruptScheduledCleanup()
{
    // The task keeps a bare adapter pointer: once the asset has gone, only the adapter remembered
    // here can still stop it from running on a freed scene.
    if (!m_cleanupAdapter)
        return;
    auto* adapter = std::exchange(m_cleanupAdapter, nullptr);
    OccurrenceTreeCleanupController::get()->interruptCleanup(adapter);
}

void AssetSession::switchWindow(int from, int to)
{
    // A session that a listener of its going moves is shown nowhere: it has left every window.
    if (destroyed())
        return;
    // A companion told that the window it moves to was made may close its design, or move it on: the
    // session that went is added to no window, and one moved on meanwhile only where it went last.
    const Call call(*this);
    const unsigned move = ++m_moves;
    auto* site = static_cast<SessionEventSite*>(this);
    SessionEventSource::get().unsubscribe(site, from);
    workspaceIndex(to);
    SessionEventSite::wndIndex(to);
    SessionEventSource::get().subscribe(site, to);
    if (auto* document = documentSession())
        document->switchWindow(from, to);
    if (auto* manager = SessionMgr::get(to, true); manager && call.lives() && m_moves == move)
        manager->addAssetSession(this);
}

void AssetSession::startInteraction(InteractionEvent* event)
{
    if (event && event->assetSession() == this)
        m_currentInteraction = event->interaction();
}

void AssetSession::endInteraction(InteractionEvent* event)
{
    if (event && event->assetSession() == this)
        m_currentInteraction = InteractionEvent::eNone;
}

void AssetSession::sessionActivateForAsset(AssetSessionEvent* event)
{
    auto* activated = event ? event->assetSession() : nullptr;
    // One that names no design any more (its design was deleted, and the registry is closing it) has
    // no scene to clean up: a listener may show another session as it goes.
    if (!activated || !m_asset)
        return;
    auto* asset = validAsset();
    if (activated != this && (!activated->m_asset || activated->m_asset != m_asset)) {
        if (!asset || !asset->adapter()) {
            Kr::bugAlertInternal("Asset found to be null. Please report to DataModel teams with dataset",
                                 "Kv::AssetSession::sessionActivateForAsset", __FILE__, __LINE__);
            return;
        }
        auto* adapter = sceneAdapterOf(asset);
        if (!adapter || m_closing)
            return;
        if (cleanupDelayMinutes() < 1)
            adapter->SilentQuorvelOccurrenceManager(true);
        else {
            auto* controller = OccurrenceTreeCleanupController::get();
            controller->startCleanup(adapter);
            if (controller->isPending(adapter))
                m_cleanupAdapter = adapter;
        }
        return;
    }
    if (cleanupDelayMinutes() > 0)
        if (auto* adapter = sceneAdapterOf(asset))
            OccurrenceTreeCleanupController::get()->interruptCleanup(adapter);
}

Kr::SerializableObjectFactory* AssetSession::onGetSerializableFactory() const
{
    return AssetSessionSerializableObjectFactory::singleton();
}

AssetSessionSerializableObjectFactory* AssetSessionSerializableObjectFactory::s_singleton = nullptr;

Kr::UniqueString* AssetSessionSerializableObjectFactory::getFactoryName()
{
    static Kr::UniqueString* const name = Kr::UniqueString::find("AssetSessionSerializableObjectFactory");
    return name;
}

AssetSessionSerializableObjectFactory* AssetSessionSerializableObjectFactory::singleton()
{
    return s_singleton;
}

AssetSessionSerializableObjectFactory::AssetSessionSerializableObjectFactory()
    : Kr::SerializableObjectFactory(getFactoryName())
{
    if (!s_singleton)
        s_singleton = this;
}

AssetSessionSerializableObjectFactory::~AssetSessionSerializableObjectFactory()
{
    if (s_singleton == this)
        s_singleton = nullptr;
}

std::wstring AssetSessionSerializableObjectFactory::onSerialize(const Kr::SerializableObject* object)
{
    static const std::wstring failed = L"AssetSessionSerializableObjectFactory::onSerialize failed";
    if (!object || !object->isSameOrDerivedFrom(AssetSession::interfaceId()))
        return failed;
    const auto* session = static_cast<const AssetSession*>(object);
    auto* asset = session->validAsset();
    auto* documentSession = session->documentSession();
    if (!asset || !documentSession || !documentSession->document())
        return failed;
    return SessionTranscriptingHelper::get().serializeDocument(documentSession->document()) + L":"
         + Kr::fromUuid(asset->guid());
}

Kr::SerializableObject* AssetSessionSerializableObjectFactory::onDeserialize(const std::wstring& text)
{
    // The document text may hold colons of its own (a drive letter); the uuid never does.
    const auto colon = text.rfind(L':');
    if (text.empty() || colon == std::wstring::npos)
        return nullptr;
    auto& helper = SessionTranscriptingHelper::get();
    auto* document = helper.deserializeDocument(text.substr(0, colon));
    if (!document)
        return nullptr;
    auto uuid = Kr::fromString(std::wstring_view(text).substr(colon + 1));
    const auto replacement = helper.findNewUuid(uuid);
    if (!replacement.is_nil())
        uuid = replacement;
    for (const auto& asset : document->assets())
        if (asset->guid() == uuid)
            return SessionMgr::assetSession(asset.get());
    if (!document->assets().empty())
        return SessionMgr::assetSession(document->assets().front().get());
    return nullptr;
}

NullAssetSession& NullAssetSession::get()
{
    static std::mutex mutex;
    static std::atomic<NullAssetSession*> published{nullptr};
    if (auto* instance = published.load(std::memory_order_acquire))
        return *instance;
    std::lock_guard lock(mutex);
    auto* instance = published.load(std::memory_order_relaxed);
    if (!instance) {
        instance = _get();
        published.store(instance, std::memory_order_release);
    }
    return *instance;
}

NullAssetSession* NullAssetSession::_get()
{
    static NullAssetSession instance;
    return &instance;
}

NullAssetSession::NullAssetSession()
    : m_enableAlerts(false, m_alertsNotification, this)
{
    queueCompanionCreation<NullAssetSession>();
    postCreation();
}

NullAssetSession::~NullAssetSession() = default;

} // namespace Kv
