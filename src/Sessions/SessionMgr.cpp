#include "Sessions/SessionMgr.h"

#include "CommandFramework/CommandDefinitionMgr.h"
#include "CommandFramework/CommandMgr.h"
#include "Common/Clipboard/Clipboard.h"
#include "Common/CompanionClassFactoryImpl.h"
#include "Common/Scene/SessionLookups.h"
#include "Common/Scene/TourGuide.h"
#include "Common/Workspace/WorkspaceUIActions.h"
#include "Sessions/AssetSession.h"
#include "Sessions/DocumentSession.h"
#include "Sessions/Environments/EnvironmentDefinition.h"
#include "Sessions/Environments/EnvironmentState.h"

#include "Foundation/AppLog.h"
#include "Foundation/RaisedFlag.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Task.h"
#include "Foundation/Tasks/Tasks.h"
#include "Foundation/Text/TextCommandsContext.h"
#include "Model/Documents/AutorunScripts.h"
#include "Model/Documents/Document.h"
#include "Model/Documents/DocumentEvents.h"

#include <algorithm>
#include <cwctype>
#include <map>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::SessionMgr);

namespace Kv {

namespace {

const std::wstring kDocumentLockSource = L"AssetSessionDocumentLock";

/// A lock on a document held under a source name, given up by `release`.
struct DocumentLock {
    Kr::Document* target = nullptr;
    std::wstring source = kDocumentLockSource;

    void take()
    {
        if (target)
            target->addLock(source);
    }
    void release()
    {
        if (target && Kr::DocumentMgr::get().isValid(target))
            target->releaseLock(source);
    }
};

std::wstring lowered(const std::wstring& text)
{
    std::wstring out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](wchar_t c) { return std::towlower(c); });
    return out;
}

} // namespace

/// The one registry behind the static operations of the session manager: the managers by
/// window, the sessions by asset and document, and their document locks. It makes and ends
/// the sessions as the data model opens and closes assets and documents.
class SessionMgrGlobal : private Kr::AssetEventSite, private Kr::DocumentEventSite {
public:
    SessionMgrGlobal()
        : m_clipboard(Clipboard::make())
    {
        Kr::AssetEventSource::get().subscribe(static_cast<Kr::AssetEventSite*>(this), {}, true);
        static_cast<Kr::AssetEventSite*>(this)->eventOrder(-1);
        Kr::DocumentEventSource::get().subscribe(static_cast<Kr::DocumentEventSite*>(this), {}, true);
    }

    ~SessionMgrGlobal() override
    {
        if (m_clipboard)
            std::exchange(m_clipboard, nullptr)->destroy();
        for (auto& [index, manager] : std::exchange(m_managers, {}))
            delete manager;
        Kr::AssetEventSource::get().unsubscribe(static_cast<Kr::AssetEventSite*>(this), {});
        Kr::DocumentEventSource::get().unsubscribe(static_cast<Kr::DocumentEventSite*>(this), {});
        for (auto& [session, lock] : m_locks)
            lock.release();
    }

    std::map<const Kr::Asset*, AssetSession*> m_assetSessions;
    std::map<const Kr::Document*, DocumentSession*> m_documentSessions;
    std::map<const AssetSession*, DocumentLock> m_locks;
    std::map<int, SessionMgr*> m_managers;
    int m_activeIndex = 0;
    bool m_switching = false;
    Clipboard* m_clipboard = nullptr;

    SessionMgr* manager(int index, bool create)
    {
        if (index < 0)
            index = m_activeIndex;
        const auto found = m_managers.find(index);
        if (found != m_managers.end())
            return found->second;
        if (!create)
            return nullptr;
        auto* made = new SessionMgr(index);
        m_managers[index] = made;
        return made;
    }

    void closeAssetSession(AssetSession* session)
    {
        int index = session->workspaceIndex();
        if (index < 0)
            index = m_activeIndex;
        auto* owner = manager(index, false);
        if (owner)
            owner->assetClosing(session);
        // Another window may show the session too, or remember it in its history.
        for (auto& [other, shown] : m_managers)
            if (shown != owner)
                shown->removeAssetSession(session);
        // The session is ended even when its window has no manager any more.
        session->end();
        SessionMgr::removeAssetSessionDocumentLock(session);
        std::erase_if(m_assetSessions, [session](const auto& entry) { return entry.second == session; });
        // A listener may close the document while the session's command manager is still at work
        // further up: the session and its manager go once that work has returned.
        if (CommandMgr* commands = session->commandManager())
            commands->afterCalls([session] { delete session; });
        else
            delete session;
    }

    void openAsset(Kr::Asset* asset)
    {
        if (!asset || m_assetSessions.count(asset))
            return;
        auto* session = AssetSession::make(asset, m_activeIndex);
        session->begin();
        m_assetSessions[asset] = session;
        manager(-1, true)->addAssetSession(session);
    }

private:
    void assetCreated(Kr::AssetEvent* event) override { openAsset(event->asset()); }

    void assetHalfOpened(Kr::AssetEvent* event) override
    {
        if (Kr::AssetUtil::isValidAsset(event->asset(), true))
            openAsset(event->asset());
    }

    void assetClosing(Kr::AssetEvent* event) override
    {
        if (event->timing() == Kr::Event::Before)
            return;
        const auto found = m_assetSessions.find(event->asset());
        if (found != m_assetSessions.end())
            closeAssetSession(found->second);
    }

    void assetDeleting(Kr::AssetEvent* event) override
    {
        if (event->timing() == Kr::Event::Before)
            return;
        // The asset is gone by the time the task runs: the session is taken now, and closed
        // then only if the registry still holds it.
        const auto found = m_assetSessions.find(event->asset());
        if (found == m_assetSessions.end())
            return;
        AssetSession* session = found->second;
        Kr::Application::get()->tasks()->add(Kr::LambdaTask::make([this, session] {
            if (!SessionMgr::assetSessionExists(session))
                return;
            session->forgetAsset();
            closeAssetSession(session);
        }));
    }

    void documentCreated(Kr::DocumentEvent* event) override
    {
        auto* session = DocumentSession::make(event->document(), m_activeIndex);
        auto* owner = manager(-1, false);
        session->begin();
        m_documentSessions[event->document()] = session;
        if (owner)
            owner->m_documentCreated->notify(session);
        Kr::Status status;
        Kr::PythonAutorunScripts::get().fireDocumentCreated(status);
    }

    void documentHalfOpened(Kr::DocumentEvent* event) override
    {
        auto* document = event->document();
        if (!document || !Kr::DocumentMgr::get().isValid(document))
            return;
        auto* session = DocumentSession::make(document, document->isNoUI() ? 0 : m_activeIndex);
        auto* owner = manager(-1, false);
        session->begin();
        m_documentSessions[document] = session;
        if (owner)
            owner->m_documentOpened->notify(session);
        Kr::Status status;
        Kr::PythonAutorunScripts::get().fireDocumentOpened(status);
    }

    void documentSaved(Kr::DocumentEvent*) override
    {
        Kr::Status status;
        Kr::PythonAutorunScripts::get().fireDocumentSaved(status);
    }

    void documentClosed(Kr::DocumentEvent* event) override
    {
        const auto found = m_documentSessions.find(event->document());
        if (found == m_documentSessions.end())
            return;
        auto* session = found->second;
        session->end();
        if (auto* owner = manager(-1, false))
            owner->m_documentClosed->notify(session);
        m_documentSessions.erase(event->document());
        delete session;
    }

    void documentClosing(Kr::DocumentClosingEvent* event) override
    {
        auto* document = event->document();
        if (event->timing() == Kr::Event::Before) {
            const auto found = m_documentSessions.find(document);
            if (found == m_documentSessions.end())
                return;
            bool cancel = false;
            found->second->closeDocument(cancel);
            // An earlier listener's veto stands.
            if (cancel)
                event->veto(true);
            return;
        }
        if (event->timing() != Kr::Event::After)
            return;
        if (!Kr::DocumentMgr::get().isValid(document)) {
            KR_BUG_ALERT("pDocument->impl()");
            return;
        }
        for (auto it = m_locks.begin(); it != m_locks.end();) {
            auto* documentSession = it->first->documentSession();
            if (!documentSession || documentSession->document() == document) {
                it->second.release();
                it = m_locks.erase(it);
            } else {
                ++it;
            }
        }
        document->isUnlockNeeded(false);
    }
};

namespace {

SessionMgrGlobal* s_registry = nullptr;

} // namespace

namespace {

Kr::Asset* currentAsset()
{
    auto* manager = SessionMgr::get(-1, true);
    auto* session = manager ? manager->currentAssetSession() : nullptr;
    return session ? session->asset() : nullptr;
}

std::optional<std::unique_ptr<Utility::ITourGuideHelper>> activeTourGuideHelper()
{
    auto* manager = SessionMgr::get(-1, true);
    auto* session = manager ? manager->activeAssetSession() : nullptr;
    auto* environment = session ? session->activeEnvironment() : nullptr;
    if (!environment)
        return std::nullopt;
    return environment->tourGuideHelper();
}

} // namespace

SessionRegistry::SessionRegistry()
{
    s_registry = new SessionMgrGlobal;
    SessionLookups::install(&currentAsset, &activeTourGuideHelper);
}

SessionRegistry::~SessionRegistry()
{
    SessionLookups::install(nullptr, nullptr);
    delete std::exchange(s_registry, nullptr);
}

SessionMgr::SessionMgr(int wndIndex)
    : m_wndIndex(wndIndex)
{
    queueCompanionCreation<SessionMgr>();
    postCreation();
}

SessionMgr::~SessionMgr() = default;

SessionMgr* SessionMgr::get(int wndIndex, bool create)
{
    return s_registry ? s_registry->manager(wndIndex, create) : nullptr;
}

void SessionMgr::activate(int wndIndex)
{
    activateDI(wndIndex);
    if (auto* action = WorkSpaceUIAction::get())
        action->activateWorkSpace();
}

int SessionMgr::activeSessionMgrIndex()
{
    return s_registry ? s_registry->m_activeIndex : 0;
}

void SessionMgr::setActiveSessionMgrIndex(int index)
{
    if (s_registry)
        s_registry->m_activeIndex = index;
}

bool SessionMgr::activeMgrSwitching()
{
    return s_registry && s_registry->m_switching;
}

void SessionMgr::activeMgrSwitching(bool value)
{
    if (s_registry)
        s_registry->m_switching = value;
}

void SessionMgr::remove(int wndIndex)
{
    if (!s_registry)
        return;
    const auto found = s_registry->m_managers.find(wndIndex);
    if (found == s_registry->m_managers.end())
        return;
    delete found->second;
    s_registry->m_managers.erase(found);
}

AssetSession* SessionMgr::assetSession(const Kr::Asset* asset)
{
    if (!s_registry)
        return nullptr;
    const auto found = s_registry->m_assetSessions.find(asset);
    return found == s_registry->m_assetSessions.end() ? nullptr : found->second;
}

AssetSession* SessionMgr::assetSession(const boost::uuids::uuid& assetUuid)
{
    if (!s_registry)
        return nullptr;
    for (auto& [asset, session] : s_registry->m_assetSessions)
        if (Kr::AssetUtil::isValidAsset(asset) && asset->guid() == assetUuid)
            return session;
    return nullptr;
}

bool SessionMgr::assetSessionExists(const AssetSession* session)
{
    if (!s_registry || !session)
        return false;
    return std::any_of(s_registry->m_assetSessions.begin(), s_registry->m_assetSessions.end(),
                       [session](const auto& entry) { return entry.second == session; });
}

void SessionMgr::assetSessions(std::vector<AssetSession*>& out)
{
    if (s_registry)
        for (auto& [asset, session] : s_registry->m_assetSessions)
            out.push_back(session);
}

DocumentSession* SessionMgr::documentSession(const Kr::Document* document)
{
    if (!s_registry)
        return nullptr;
    const auto found = s_registry->m_documentSessions.find(document);
    return found == s_registry->m_documentSessions.end() ? nullptr : found->second;
}

DocumentSession* SessionMgr::documentSession(const std::wstring& path)
{
    if (!s_registry)
        return nullptr;
    const auto wanted = lowered(path);
    for (auto& [document, session] : s_registry->m_documentSessions)
        if (lowered(document->filePath()) == wanted)
            return session;
    return nullptr;
}

void SessionMgr::documentSessions(std::vector<DocumentSession*>& out)
{
    if (s_registry)
        for (auto& [document, session] : s_registry->m_documentSessions)
            out.push_back(session);
}

Clipboard* SessionMgr::globalClipboard()
{
    return s_registry ? s_registry->m_clipboard : nullptr;
}

void SessionMgr::pushAssetSessionDocumentLock(AssetSession* session)
{
    if (!s_registry || !session || !session->validAsset() || !session->validAsset()->document())
        return;
    auto* document = session->validAsset()->document();
    document->isUnlockNeeded(true);
    DocumentLock temporary{document};
    temporary.take();
    auto& entry = s_registry->m_locks[session];
    if (entry.target != document) {
        entry.release();
        entry = temporary;
        entry.take();
    }
    temporary.release();
}

void SessionMgr::removeAssetSessionDocumentLock(AssetSession* session)
{
    if (!s_registry || !session)
        return;
    const auto found = s_registry->m_locks.find(session);
    if (found != s_registry->m_locks.end()) {
        found->second.release();
        s_registry->m_locks.erase(found);
    }
    auto* documentSession = session->documentSession();
    auto* document = documentSession ? documentSession->document() : nullptr;
    if (!document)
        return;
    const bool stillLocked = std::any_of(s_registry->m_locks.begin(), s_registry->m_locks.end(),
                                         [document](const auto& entry) { return entry.second.target == document; });
    if (!stillLocked)
        document->isUnlockNeeded(false);
}

void SessionMgr::shutdown()
{
    if (!s_registry)
        return;
    for (auto& [session, lock] : s_registry->m_locks)
        lock.release();
    s_registry->m_locks.clear();
}

void SessionMgr::activateDI(int wndIndex)
{
    if (!s_registry || wndIndex == s_registry->m_activeIndex)
        return;
    const Kr::RaisedFlag switching(s_registry->m_switching);
    auto* application = Kr::Application::get();
    auto* old = get(s_registry->m_activeIndex, true);
    if (old->active() && old->currentAssetSession() && !CommandMgr::idle())
        CommandDefinitionMgr::get()->executeCancelCommand(CommandContext::eMouseEvent, true);
    if (application->initComplete() && old->active() && old->currentAssetSession()) {
        auto* session = old->currentAssetSession();
        if (auto* state = session->activeEnvironmentState())
            state->deactivate();
        if (auto* commands = session->commandManager())
            commands->suspend();
    }
    s_registry->m_activeIndex = wndIndex;
    Kr::TextCommandsContext::get().setCurrentWorkspace(wndIndex);
    if (application->initComplete()) {
        auto* next = get(wndIndex, true);
        if (next->active() && next->currentAssetSession()) {
            auto* session = next->currentAssetSession();
            auto* commands = session->commandManager();
            if (commands) {
                commands->resume();
                commands->activate();
            }
            if (auto* state = session->activeEnvironmentState())
                state->activate();
            if (commands)
                commands->postActivate();
        }
    }
}

void SessionMgr::activate()
{
    if (!m_activated)
        activateSession(nullptr, m_currentSession);
}

void SessionMgr::deactivate()
{
    if (!m_activated)
        return;
    activateSession(m_currentSession, nullptr);
    m_activated = false;
}

DocumentSession* SessionMgr::activeDocumentSession() const
{
    auto* session = activeAssetSession();
    return session ? session->documentSession() : nullptr;
}

bool SessionMgr::currentAssetSession(AssetSession* session)
{
    if (m_activated)
        return activateSession(m_currentSession, session);
    if (session && !session->canActivate())
        return false;
    m_currentSession = session;
    return true;
}

DocumentSession* SessionMgr::currentDocumentSession() const
{
    return m_currentSession ? m_currentSession->documentSession() : nullptr;
}

void SessionMgr::preActivate()
{
    if (m_currentSession)
        m_currentSession->onPreActivate();
}

void SessionMgr::postActivate(std::shared_ptr<Kr::NWReqInfo> reqInfo)
{
    if (m_currentSession)
        m_currentSession->onPostActivate(std::move(reqInfo));
}

bool SessionMgr::activateSession(AssetSession* from, AssetSession* to)
{
    if (to && !to->canActivate())
        return false;
    auto* fromDocument = from ? from->documentSession() : nullptr;
    auto* toDocument = to ? to->documentSession() : nullptr;
    const bool documentChanges = !(from && to && fromDocument == toDocument);
    if (from) {
        std::erase(m_sessions, from);
        m_sessions.push_back(from);
        from->deactivate();
        if (fromDocument && documentChanges) {
            fromDocument->onPreDeactivate();
            fromDocument->deactivate();
            fromDocument->onPostDeactivate();
        }
    }
    if (to) {
        if (toDocument && documentChanges) {
            toDocument->onPreActivate();
            toDocument->activate();
            toDocument->onPostActivate();
        }
        to->onPreActivate();
        m_activated = true;
        m_currentSession = to;
        to->activate();
    } else {
        m_currentSession = nullptr;
    }
    m_activeChanged->notify();
    return true;
}

void SessionMgr::addAssetSession(AssetSession* session)
{
    m_sessions.push_back(session);
    m_added->notify(session);
}

void SessionMgr::removeAssetSession(AssetSession* session)
{
    if (!session)
        return;
    const auto found = std::find(m_sessions.begin(), m_sessions.end(), session);
    if (found != m_sessions.end()) {
        m_sessions.erase(found);
        m_removed->notify(session);
    }
    if (m_currentSession == session)
        m_currentSession = nullptr;
}

void SessionMgr::assetClosing(AssetSession* session)
{
    removeAssetSession(session);
    if (session)
        session->end();
}

AssetSession* SessionMgr::getOpenAssetSession() const
{
    if (m_sessions.empty())
        return nullptr;
    for (auto it = m_sessions.rbegin(); it != m_sessions.rend(); ++it)
        if ((*it)->activated())
            return *it;
    return m_sessions.front();
}

void SessionMgr::sessionHistoryForDocument(const Kr::Document* document, std::vector<AssetSession*>& out) const
{
    out.clear();
    const auto documentOf = [](const AssetSession* session) {
        auto* asset = session->validAsset();
        return asset ? asset->document() : nullptr;
    };
    for (auto* session : m_sessions)
        if (session != m_currentSession && documentOf(session) == document)
            out.push_back(session);
    if (m_currentSession && documentOf(m_currentSession) == document)
        out.push_back(m_currentSession);
}

std::wstring SessionMgr::activeWorkspaceName() const
{
    if (!m_activated || !m_currentSession)
        return {};
    auto* environment = m_currentSession->activeEnvironment();
    if (!environment)
        return {};
    auto* proxy = environment->uiProxy();
    return proxy ? proxy->englishAnalyticsWorkspaceName() : environment->englishAnalyticsWorkspaceName();
}

void SessionMgr::setDrawingSuspended(bool value)
{
    m_drawingSuspended = value;
    WorkspaceWindowUIAction::make()->suspendDrawing(value);
}

void SessionMgr::suspendDrawing()
{
    setDrawingSuspended(true);
}

void SessionMgr::reenableDrawing()
{
    setDrawingSuspended(false);
}

} // namespace Kv
