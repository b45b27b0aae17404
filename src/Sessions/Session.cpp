#include "Sessions/Session.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Sessions/AssetSession.h"
#include "Sessions/DocumentSession.h"
#include "Sessions/SessionCommands.h"
#include "Sessions/SessionMgr.h"
#include "Sessions/SessionMgrGlobal.h"

#include "Foundation/Events/Deliver.h"
#include "Foundation/FirstThrow.h"
#include "Foundation/RaisedFlag.h"

#include <algorithm>
#include <utility>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::Session);

namespace Kv {

Session::Session(int workspaceIndex)
    : Lifetime(KeptWhileMade{})
    , m_begun(false, m_begunNotification, this)
    , m_active(false, m_activeNotification, this)
    , m_workspaceIndex(workspaceIndex)
{
    queueCompanionCreation<Session>();
}

// The constructor's keep is still held only when a derived constructor threw, which frees the
// memory as it unwinds: the keeps that the managers' makes and a retire took on the way have been
// let go by then, and the count goes with the memory. A session that left the registry as it went is
// forgotten there as it is freed.
Session::~Session()
{
    if (auto* registry = SessionMgrGlobal::get())
        registry->forgetGoing(this);
}

bool Session::onRetire(bool)
{
    // The registry takes out a session before it destroys it: one that anyone else destroys leaves
    // it as it goes, so that no lookup, window or close finds it.
    Kr::FirstThrow thrown;
    DocumentSession* announcedMade = nullptr;
    if (auto* registry = SessionMgrGlobal::get())
        thrown.run([this, registry, &announcedMade] { announcedMade = registry->leave(this); });
    // As the library unloads no registry is published: the windows still standing forget it, and
    // once it unloaded, the windows it left that are not freed yet.
    else if (auto* going = SessionMgrGlobal::going())
        going->forgetInWindowsGoing(this);
    else
        SessionMgrGlobal::forgetInWindowsLeft(this);
    // The registry ends a session before it destroys it too: one that anyone else destroys once its
    // listeners were told of its begin ends as it goes, whatever a window's leaving threw, so that
    // none of them keeps it. One that goes as its begin is told ends once every listener was told
    // of that (`begin`).
    if (!m_beginning)
        thrown.run([this] { endAsItGoes(); });
    // A document session that its window announced as made is announced closed once it has ended,
    // as one whose document closes.
    // A design whose showing a window put off until that document came names no document session now,
    // and no coming of this one will show it: it is shown then, as a switch to a design with no
    // document session shows it, as the showing answered, or with the coming of the session made in
    // this one's place where the document is announced again.
    if (announcedMade)
        if (auto* registry = SessionMgrGlobal::get()) {
            thrown.run([registry, announcedMade] { registry->announceClosed(announcedMade); });
            thrown.run(
                [registry, announcedMade] { registry->showTheDesignsPutOffOfASessionGone(announcedMade->document()); });
        }
    thrown.rethrow();
    return true;
}

void Session::onFreeing() noexcept
{
    releaseCompanions();
}

void Session::endAsItGoes()
{
    if (!m_beginHeard || std::exchange(m_endTold, true))
        return;
    // Each step runs whatever a listener threw out of the one before; the first throw goes on.
    Kr::FirstThrow thrown;
    thrown.run([this] { onEnd(); });
    if (m_begun)
        thrown.run([this] { m_begun.set(false); });
    thrown.rethrow();
}

void Session::letGoOfConstructorKeep()
{
    if (std::exchange(m_keptWhileMade, false))
        letGoOfMaking();
}

bool Session::postCreation()
{
    const Call call(*this);
    letGoOfConstructorKeep();
    if (!call.lives())
        return false;
    // A companion that throws leaves a session that its maker never got: it goes, and the throw
    // goes on.
    try {
        ScNotifier::postCreation();
    } catch (...) {
        destroy();
        throw;
    }
    return call.lives();
}

void Session::begin()
{
    if (m_begun || destroyed())
        return;
    const Call call(*this);
    m_beginHeard = false;
    m_endTold = false;
    // A listener that throws out of the begin was told of it, and so may be others before it: the
    // session counts as begun, so that they are told of its end too, and the throw goes on.
    Kr::FirstThrow thrown;
    {
        const Kr::RaisedFlag beginning(m_beginning);
        thrown.run([this] { onBegin(); });
        if (call.lives())
            thrown.run([this] {
                m_beginHeard = true;
                m_begun.set(true);
            });
    }
    // A listener destroyed it meanwhile: those told of its begin are told of its end now that the
    // begin was told to each of them.
    if (!call.lives())
        thrown.run([this] { endAsItGoes(); });
    thrown.rethrow();
}

void Session::activate()
{
    if (m_active || !m_begun || destroyed())
        return;
    const Call call(*this);
    // A listener that throws out of the activation was told of it, and so may be others before it,
    // and the session's commands were resumed: the session counts as active, so that its leaving
    // tells them all and suspends its commands again, and the throw goes on.
    Kr::FirstThrow thrown;
    thrown.run([this] { onActivate(); });
    if (call.lives())
        thrown.run([this] { m_active.set(true); });
    if (call.lives())
        thrown.run([] { SessionCommands::get().invalidateDefinitionStates("Kv::Session::activate"); });
    thrown.rethrow();
}

void Session::deactivate()
{
    // A listener of the deactivation may switch its window to another session, which deactivates
    // this one again: it is left once.
    if (!m_active || m_deactivating || destroyed())
        return;
    const Call call(*this);
    // A listener that throws out of the leaving leaves the session inactive all the same, its
    // commands suspended: a later activation tells and resumes them again, and the throw goes on.
    Kr::FirstThrow thrown;
    {
        const Kr::RaisedFlag deactivating(m_deactivating);
        thrown.run([this] { onDeactivate(); });
    }
    if (call.lives())
        thrown.run([this] { m_active.set(false); });
    if (call.lives())
        thrown.run([] { SessionCommands::get().invalidateDefinitionStates("Kv::Session::deactivate"); });
    thrown.rethrow();
}

void Session::end()
{
    if (!m_begun || destroyed())
        return;
    const Call call(*this);
    // A listener of the end that destroys the session hears no second end as it goes.
    m_endTold = true;
    // A listener that throws out of the end leaves the session ended all the same, so that a second
    // end tells nobody again.
    Kr::FirstThrow thrown;
    thrown.run([this] { onEnd(); });
    if (call.lives())
        thrown.run([this] { m_begun.set(false); });
    thrown.rethrow();
}

void Session::workspaceIndex(int index)
{
    if (m_workspaceIndex != index)
        m_workspaceIndex = index;
}

SessionEvent::SessionEvent(Session* session)
    : Kr::Event(Default, false)
    , m_session(session)
    , m_alive(session ? session->m_alive : nullptr)
{
}

SessionEvent::~SessionEvent() = default;

Kr::EventFilter SessionEvent::onFilter() const
{
    return m_session ? Kr::WorkspaceIndexFilter::make(m_session->workspaceIndex()) : Kr::EventFilter();
}

AssetSessionEvent::AssetSessionEvent(AssetSession* session, std::shared_ptr<Kr::NWReqInfo> reqInfo)
    : SessionEvent(session)
    , m_reqInfo(std::move(reqInfo))
{
}

AssetSessionEvent::~AssetSessionEvent() = default;

AssetSession* AssetSessionEvent::assetSession() const
{
    return static_cast<AssetSession*>(session());
}

DocumentSessionEvent::DocumentSessionEvent(DocumentSession* session)
    : SessionEvent(session)
{
}

DocumentSessionEvent::~DocumentSessionEvent() = default;

DocumentSession* DocumentSessionEvent::documentSession() const
{
    return static_cast<DocumentSession*>(session());
}

SessionEventSite::SessionEventSite()
    : m_wndIndex(SessionMgr::activeSessionMgrIndex())
{
}

SessionEventSite::~SessionEventSite() = default;

bool SessionEventSite::beginPassesOver(const SessionEvent* event) const
{
    Session* session = event ? event->session() : nullptr;
    if (!session)
        return false;
    if (event->sessionFreed())
        return true;
    if (session->destroyed()) {
        session->m_passedOver.push_back(this);
        return true;
    }
    session->m_beginHeard = true;
    return false;
}

bool SessionEventSite::endPassesOver(const SessionEvent* event) const
{
    Session* session = event ? event->session() : nullptr;
    if (!session)
        return false;
    return event->sessionFreed()
        || std::find(session->m_passedOver.begin(), session->m_passedOver.end(), this) != session->m_passedOver.end();
}

namespace {

bool freed(const SessionEvent* event)
{
    return event && event->sessionFreed();
}

/// A session that went as an earlier site heard it come, be post-activated or go (it closed its
/// document) has told its end by then: a later site hears it come, be post-activated or go no more,
/// as for the close of a session shown.
bool went(const SessionEvent* event)
{
    if (freed(event))
        return true;
    Session* session = event ? event->session() : nullptr;
    return session && session->destroyed();
}

} // namespace

void SessionEventSite::beginForAsset(AssetSessionEvent* event)
{
    if (!beginPassesOver(event))
        sessionBeginForAsset(event);
}

void SessionEventSite::beginForDocument(DocumentSessionEvent* event)
{
    if (!beginPassesOver(event))
        sessionBeginForDocument(event);
}

void SessionEventSite::endForAsset(AssetSessionEvent* event)
{
    if (!endPassesOver(event))
        sessionEndForAsset(event);
}

void SessionEventSite::endForDocument(DocumentSessionEvent* event)
{
    if (!endPassesOver(event))
        sessionEndForDocument(event);
}

void SessionEventSite::activateForAsset(AssetSessionEvent* event)
{
    if (!went(event))
        sessionActivateForAsset(event);
}

void SessionEventSite::postActivateForAsset(AssetSessionEvent* event)
{
    if (!went(event))
        sessionPostActivateForAsset(event);
}

void SessionEventSite::deactivateForAsset(AssetSessionEvent* event)
{
    if (!went(event))
        sessionDeactivateForAsset(event);
}

SessionEventSource& SessionEventSource::get()
{
    static SessionEventSource source;
    return source;
}

SessionEventSource::SessionEventSource()
    : Kr::EventSource(std::string_view("SessionEventSource"), false)
{
}

SessionEventSource::~SessionEventSource() = default;

void SessionEventSource::subscribe(SessionEventSite* site, int wndIndex)
{
    if (!site)
        return;
    Kr::EventSource::subscribe(site, Kr::WorkspaceIndexFilter::make(wndIndex < 0 ? site->m_wndIndex : wndIndex), true);
}

void SessionEventSource::unsubscribe(SessionEventSite* site, int wndIndex)
{
    if (!site)
        return;
    Kr::EventSource::unsubscribe(site, Kr::WorkspaceIndexFilter::make(wndIndex < 0 ? site->m_wndIndex : wndIndex));
}

void SessionEventSource::subscribe(SessionEventSite* site, bool)
{
    Kr::EventSource::subscribe(site, {}, true);
}

void SessionEventSource::unsubscribe(SessionEventSite* site, bool)
{
    Kr::EventSource::unsubscribe(site, {});
}

void SessionEventSource::fireSessionBeginForAsset(AssetSessionEvent* event)
{
    Kr::deliverToEach(*this, &SessionEventSite::beginForAsset, event);
}

void SessionEventSource::fireSessionBeginForDocument(DocumentSessionEvent* event)
{
    Kr::deliverToEach(*this, &SessionEventSite::beginForDocument, event);
}

void SessionEventSource::fireSessionActivateForAsset(AssetSessionEvent* event)
{
    Kr::deliverToEach(*this, &SessionEventSite::activateForAsset, event);
}

void SessionEventSource::fireSessionPostActivateForAsset(AssetSessionEvent* event)
{
    Kr::deliver(*this, &SessionEventSite::postActivateForAsset, event);
}

void SessionEventSource::fireSessionDeactivateForAsset(AssetSessionEvent* event)
{
    Kr::deliverToEach(*this, &SessionEventSite::deactivateForAsset, event);
}

void SessionEventSource::fireSessionEndForAsset(AssetSessionEvent* event)
{
    Kr::deliverToEach(*this, &SessionEventSite::endForAsset, event);
}

void SessionEventSource::fireSessionEndForDocument(DocumentSessionEvent* event)
{
    Kr::deliverToEach(*this, &SessionEventSite::endForDocument, event);
}

} // namespace Kv
