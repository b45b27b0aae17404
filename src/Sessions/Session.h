#pragma once

// The session base and the session events: every open asset and document has a session, and the
// events announce its begin, activation and end to the listeners of its workspace window.

#include "Common/Export.h"
#include "Common/Lifetime.h"
#include "Common/StateChangeNotifyUtil.h"

#include "Foundation/Data/SerializableObject.h"
#include "Foundation/Events/Event.h"
#include "Foundation/Events/EventSource.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Kr {
class NWReqInfo;
}

namespace Kv {

class AssetSession;
class DocumentSession;
class SessionEventSite;

/// Common base of the asset and document sessions: the window the session belongs to, and a
/// lifecycle of begin, activate, deactivate and end whose transitions run the protected hooks
/// before the flag changes. The flags only ever change value, and each change notifies its
/// subscribers.
///
/// Made and destroyed by the global session registry. A listener of a transition may close the
/// session's document, and so destroy the session (`Kv::Lifetime`): the transition stops there,
/// and the session is freed once it has returned. One that anyone else destroys leaves the
/// registry, and an asset session every window, as it goes; and once its listeners were told of
/// its begin, it ends as it goes, its end told once: at once, or, when it goes as its begin is
/// told, once every listener was told of that, to those that were.
class KV_API Session : public Kr::SerializableObject, public ScNotifier, public Lifetime {
    KR_INTERFACE(Kv::Session, Kr::Object)

public:
    ~Session() override;

    /// Frees the session, or marks it to be freed once its calls under way have returned (before its
    /// `postCreation`, once that has let go of the constructor's keep); a second call does nothing.
    void destroy() { retire(); }

    void begin();
    /// Nothing unless begun and inactive.
    void activate();
    /// Nothing unless active; an ended session that is still active is deactivated.
    void deactivate();
    void end();

    bool isBegun() const { return m_begun; }
    bool isActive() const { return m_active; }
    const std::shared_ptr<Notification<bool>>& begunNotification() const { return m_begunNotification; }
    const std::shared_ptr<Notification<bool>>& activeNotification() const { return m_activeNotification; }

    int workspaceIndex() const { return m_workspaceIndex; }
    void workspaceIndex(int index);

    /// Expires as the session is freed: what outlives the session tells it by this from one made at
    /// its address later, reading nothing of it.
    std::weak_ptr<const bool> freedOnceExpired() const { return m_alive; }

protected:
    /// Keeps the session from here on, as if one of its calls were open, until `postCreation` (or
    /// `madeWhole`) lets go: a derived session's `make` calls one of them once the constructor has
    /// returned, also for a session it destroyed meanwhile, which is freed there. A session that is
    /// never post-created is never freed, even once destroyed.
    explicit Session(int workspaceIndex);

    Kr::SerializableObjectFactory* onGetSerializableFactory() const override { return nullptr; }
    virtual void onBegin() {}
    virtual void onActivate() {}
    virtual void onDeactivate() {}
    virtual void onEnd() {}
    bool onRetire(bool deferred) override;
    /// Its companions go as it is freed, before its kind's destructor runs.
    void onFreeing() noexcept override;

    /// The end of each derived session's `make`, given the session just constructed. The session is
    /// kept from its constructor on: a companion told that one of its managers was made may destroy
    /// it there, and it is then freed here and answered null, handed to nobody. A live one is handed
    /// to MADE, and its companions are told that it was made (`postCreation`); null again when one
    /// of them destroyed it, which is freed before this returns. A throw out of MADE or out of a
    /// companion destroys the session, which nobody holds yet, and goes on.
    template <class S>
    static S* madeWhole(S* session, const std::function<void(S&)>& made)
    {
        const Call making(*session);
        session->letGoOfConstructorKeep();
        if (!making.lives())
            return nullptr;
        try {
            made(*session);
            return session->postCreation() ? session : nullptr;
        } catch (...) {
            session->destroy();
            throw;
        }
    }

    /// Completes the creation protocol: a derived session's `make` constructs the session and calls
    /// this once, answering the session only when this answers true (`madeWhole` does both). It
    /// lets go of the keep that the constructor took, so that a session destroyed meanwhile, in its
    /// constructor or by a companion told that it was made, answers false and is freed before this
    /// returns; one destroyed in its constructor has no companion told that it was made.
    [[nodiscard]] bool postCreation();

    /// Whether the session went as its begin was told, its end waiting to be told once the begin
    /// returns.
    bool endWaitsForItsBegin() const { return m_beginning && m_beginHeard && !m_endTold; }

private:
    friend class SessionEvent;
    friend class SessionEventSite;

    /// The end of a session that goes: `onEnd` and the begun flag lowered, once, unless the
    /// session's end was told already or nobody was told of its begin.
    void endAsItGoes();

    NotificationField<bool> m_begunNotification;
    NotificationField<bool> m_activeNotification;
    NotifiedValue<bool> m_begun;
    NotifiedValue<bool> m_active;
    int m_workspaceIndex;
    /// While it is being deactivated: a listener's deactivation of it meanwhile does nothing.
    bool m_deactivating = false;
    /// Lets go of the constructor's keep, once; the caller keeps the session across it.
    void letGoOfConstructorKeep();

    /// From the constructor until `postCreation` or `madeWhole` takes its keep over.
    bool m_keptWhileMade = true;
    /// A listener was told of its begin: a site of its begin notice, or of its begun flag.
    bool m_beginHeard = false;
    /// Its end was told, or is under way: it is not told again.
    bool m_endTold = false;
    /// While `begin` runs: the end of a session that goes meanwhile waits for it.
    bool m_beginning = false;
    /// The sites that its begin passed over as it went: they hear no end of it either.
    std::vector<const SessionEventSite*> m_passedOver;
    /// Expires as the session is freed, so that a queued copy of an event about it tells a session
    /// that went without reading it.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

using CompanionClassFactoryForSession = CompanionClassFactoryFor<Session>;

/// A session event, filtered by the window index its session has when the event is fired. It names
/// its session weakly too, so that a copy queued for the user-interface thread (an event fired on
/// another thread) answers, once there, whether its session went, reading nothing of it: a copy
/// whose session was destroyed or freed is no longer valid and reaches no site, and none of its
/// sites is handed a session that an earlier one freed.
class KV_API SessionEvent : public Kr::Event {
public:
    explicit SessionEvent(Session* session);
    SessionEvent(const SessionEvent&) = default;
    SessionEvent& operator=(const SessionEvent&) = default;
    ~SessionEvent() override;

    Session* session() const { return m_session; }
    /// Whether the event's session was freed; on the user-interface thread, where sessions are.
    bool sessionFreed() const { return m_session && m_alive.expired(); }
    /// Whether it was destroyed or freed.
    bool sessionGone() const { return sessionFreed() || (m_session && m_session->destroyed()); }
    bool isValid() const override { return !sessionGone(); }
    Kr::EventFilter onFilter() const override;

private:
    Session* m_session;
    std::weak_ptr<const bool> m_alive;
};

/// An event of an asset session; a copy shares the request info of the original.
class KV_API AssetSessionEvent : public SessionEvent {
public:
    AssetSessionEvent(AssetSession* session, std::shared_ptr<Kr::NWReqInfo> reqInfo);
    AssetSessionEvent(const AssetSessionEvent&) = default;
    AssetSessionEvent& operator=(const AssetSessionEvent&) = default;
    ~AssetSessionEvent() override;

    AssetSession* assetSession() const;
    std::shared_ptr<Kr::NWReqInfo> reqInfo() const { return m_reqInfo; }

private:
    std::shared_ptr<Kr::NWReqInfo> m_reqInfo;
};

class KV_API DocumentSessionEvent : public SessionEvent {
public:
    explicit DocumentSessionEvent(DocumentSession* session);
    DocumentSessionEvent(const DocumentSessionEvent&) = default;
    DocumentSessionEvent& operator=(const DocumentSessionEvent&) = default;
    ~DocumentSessionEvent() override;

    DocumentSession* documentSession() const;
};

/// Base of the listeners to session events. The window index starts as the active window's; a
/// subscription with a negative index filters by it as it is when subscribing.
class KV_API SessionEventSite : public Kr::EventSite {
public:
    SessionEventSite();
    SessionEventSite(const SessionEventSite&) = default;
    SessionEventSite& operator=(const SessionEventSite&) = default;
    ~SessionEventSite() override;

    virtual void sessionBeginForAsset(AssetSessionEvent*) {}
    virtual void sessionBeginForDocument(DocumentSessionEvent*) {}
    virtual void sessionActivateForAsset(AssetSessionEvent*) {}
    virtual void sessionPostActivateForAsset(AssetSessionEvent*) {}
    virtual void sessionDeactivateForAsset(AssetSessionEvent*) {}
    virtual void sessionEndForAsset(AssetSessionEvent*) {}
    virtual void sessionEndForDocument(DocumentSessionEvent*) {}

protected:
    int wndIndex() const { return m_wndIndex; }
    void wndIndex(int index) { m_wndIndex = index; }

private:
    friend class SessionEventSource;
    /// The begin of a session that a listener destroyed as it was told reaches no site after that
    /// listener, and the session's end, told once the begin was, reaches none of those either.
    void beginForAsset(AssetSessionEvent* event);
    void beginForDocument(DocumentSessionEvent* event);
    void endForAsset(AssetSessionEvent* event);
    void endForDocument(DocumentSessionEvent* event);
    /// Whether the site must not hear the event's begin: its session went. Of one not freed yet,
    /// notes that a listener heard its begin, or that this site was passed over.
    bool beginPassesOver(const SessionEvent* event) const;
    /// Whether the site must not hear the event's end: its session was freed, or its begin passed
    /// this site over.
    bool endPassesOver(const SessionEvent* event) const;
    /// An event whose session an earlier site destroyed (it closed its document), and a queued copy
    /// whose session was freed, reach no later site.
    void activateForAsset(AssetSessionEvent* event);
    void postActivateForAsset(AssetSessionEvent* event);
    void deactivateForAsset(AssetSessionEvent* event);

    int m_wndIndex;
};

/// The one source of session events. Events fired off the user-interface thread reach the sites
/// later there, as copies, unless their session went meanwhile. Every site hears a session's begin
/// and its end, and each of its activations and leavings, whatever another site throws out of them
/// (`Kr::deliverToEach`): the first throw goes on once each site was told. A session destroyed as its begin is told
/// begins for no site told after, nor ends for them.
class KV_API SessionEventSource : public Kr::EventSource {
public:
    static SessionEventSource& get();

    /// For the sessions of one window; a negative index means the site's own window.
    void subscribe(SessionEventSite* site, int wndIndex);
    void unsubscribe(SessionEventSite* site, int wndIndex);
    /// For the sessions of every window; the bool is not read.
    void subscribe(SessionEventSite* site, bool = true);
    void unsubscribe(SessionEventSite* site, bool = true);

    void fireSessionBeginForAsset(AssetSessionEvent* event);
    void fireSessionBeginForDocument(DocumentSessionEvent* event);
    void fireSessionActivateForAsset(AssetSessionEvent* event);
    void fireSessionPostActivateForAsset(AssetSessionEvent* event);
    void fireSessionDeactivateForAsset(AssetSessionEvent* event);
    void fireSessionEndForAsset(AssetSessionEvent* event);
    void fireSessionEndForDocument(DocumentSessionEvent* event);

    SessionEventSource(const SessionEventSource&) = default;
    SessionEventSource& operator=(const SessionEventSource&) = default;

private:
    SessionEventSource();
    ~SessionEventSource() override;
};

} // namespace Kv
