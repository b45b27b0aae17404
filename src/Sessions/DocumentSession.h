#pragma once

#include "Sessions/Session.h"

#include <functional>

namespace Kr {
class Document;
}

namespace Kv {

/// Set and read by the host only.
class DocumentSessionFacade;

/// The session of one open document, the document-level counterpart of its assets' sessions.
/// Made, begun, ended and deleted by the global session registry; activated and deactivated only
/// by a session manager switching between assets of different documents, which brackets each
/// step with the pre and post hooks.
class KV_API DocumentSession : public Session {
    KR_INTERFACE(Kv::DocumentSession, Kv::Session)

public:
    ~DocumentSession() override;

    Kr::Document* document() const { return m_document; }

    bool documentActivated() const { return m_documentActivated; }
    const std::shared_ptr<Notification<bool>>& documentActivatedNotification() const
    {
        return m_documentActivatedNotification;
    }
    /// Subscribers set the bool to refuse the closing of the document.
    const std::shared_ptr<Notification<bool&>>& closeVetoNotification() const { return m_closeVetoNotification; }

    DocumentSessionFacade* facade() const { return m_facade; }
    void facade(DocumentSessionFacade* facade) { m_facade = facade; }

    /// Asks the subscribers; `cancel` is set when one refuses, and never cleared. One may destroy the
    /// session: those asked after it find it destroyed, and it is freed once this returns.
    void closeDocument(bool& cancel);
    void switchWindow(int from, int to);
    /// Makes the active asset usable and, with `addToRecent`, lists the document among the recent
    /// ones; false when the document or its active asset cannot be used.
    bool activateDocument(bool addToRecent, bool skipFullInitialization);

    void postActivate() { onPostActivate(); }
    void postDeactivate() { onPostDeactivate(); }
    /// How many of its comings were told their end.
    unsigned comingsTold() const { return m_comingsTold; }

    virtual void onPreActivate();
    virtual void onPostActivate();
    virtual void onPreDeactivate();
    virtual void onPostDeactivate();

protected:
    DocumentSession(Kr::Document* document, int workspaceIndex);
    /// Null when a companion destroyed the session as it was told it was made.
    static DocumentSession* make(Kr::Document* document, int workspaceIndex);
    /// The same, handing MADE the session once it stands, before its companions are told it was
    /// made.
    static DocumentSession* make(Kr::Document* document, int workspaceIndex,
                                 const std::function<void(DocumentSession&)>& made);

    void document(Kr::Document* document) { m_document = document; }

    Kr::SerializableObjectFactory* onGetSerializableFactory() const override;
    void onBegin() override;
    void onEnd() override;

private:
    friend class SessionMgr;
    friend class SessionMgrGlobal;

    /// Whether the last of its coming and its leaving to be told its end was its leaving: a
    /// listener of a step of its leaving may bring it again before that leaving ends.
    bool toldItLeftLast() const { return m_toldItLeftLast; }

    NotificationField<bool> m_documentActivatedNotification;
    NotificationField<bool&> m_closeVetoNotification;
    Kr::Document* m_document;
    NotifiedValue<bool> m_documentActivated;
    DocumentSessionFacade* m_facade = nullptr;
    bool m_toldItLeftLast = false;
    unsigned m_comingsTold = 0;
};

using CompanionClassFactoryForDocumentSession = CompanionClassFactoryFor<DocumentSession>;

class KV_API DocumentSessionSerializableObjectFactory : public Kr::SerializableObjectFactory {
    KR_INTERFACE_AS(Kv::DocumentSessionSerializableObjectFactory, Kr::SerializableObjectFactory,
                    "DocumentSessionSerializableObjectFactory")

public:
    static Kr::UniqueString* getFactoryName();
    static DocumentSessionSerializableObjectFactory* singleton();

    DocumentSessionSerializableObjectFactory();
    ~DocumentSessionSerializableObjectFactory() override;

protected:
    std::wstring onSerialize(const Kr::SerializableObject* object) override;
    void onPreDelete() override {}
    Kr::SerializableObject* onDeserialize(const std::wstring& text) override;

private:
    static DocumentSessionSerializableObjectFactory* s_singleton;
};

} // namespace Kv
