#include "Sessions/DocumentSession.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Sessions/SessionMgr.h"
#include "Sessions/SessionTranscriptingHelper.h"

#include "Model/Documents/Document.h"
#include "Model/Documents/DocumentEvents.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::DocumentSession);

namespace Kv {

namespace {

void fireDocumentEvent(Kr::Document* document, Kr::Event::ETiming timing,
                       void (Kr::DocumentEventSource::*fire)(Kr::DocumentEvent*))
{
    Kr::DocumentEvent event(document, timing, {});
    (Kr::DocumentEventSource::get().*fire)(&event);
}

/// Lists the document among the recent ones once the recent-documents list is part of the
/// library; until then the document is not remembered.
void addToRecentDocuments(const Kr::Document*) {}

} // namespace

DocumentSession* DocumentSession::make(Kr::Document* document, int workspaceIndex)
{
    auto* session = new DocumentSession(document, workspaceIndex);
    session->postCreation();
    return session;
}

DocumentSession::DocumentSession(Kr::Document* document, int workspaceIndex)
    : Session(workspaceIndex)
    , m_documentActivatedNotification(std::make_shared<Notification<bool>>())
    , m_closeVetoNotification(std::make_shared<Notification<bool&>>())
    , m_document(document)
    , m_documentActivated(false, m_documentActivatedNotification, this)
{
    queueCompanionCreation<DocumentSession>();
}

DocumentSession::~DocumentSession() = default;

Kr::SerializableObjectFactory* DocumentSession::onGetSerializableFactory() const
{
    return DocumentSessionSerializableObjectFactory::singleton();
}

void DocumentSession::onBegin()
{
    DocumentSessionEvent event(this);
    SessionEventSource::get().fireSessionBeginForDocument(&event);
}

void DocumentSession::onEnd()
{
    DocumentSessionEvent event(this);
    SessionEventSource::get().fireSessionEndForDocument(&event);
}

void DocumentSession::onPreActivate()
{
    fireDocumentEvent(m_document, Kr::Event::Before, &Kr::DocumentEventSource::fireDocumentPreActivate);
}

void DocumentSession::onPostActivate()
{
    fireDocumentEvent(m_document, Kr::Event::After, &Kr::DocumentEventSource::fireDocumentPostActivate);
}

void DocumentSession::onPreDeactivate()
{
    fireDocumentEvent(m_document, Kr::Event::Before, &Kr::DocumentEventSource::fireDocumentPreDeactivate);
}

void DocumentSession::onPostDeactivate()
{
    fireDocumentEvent(m_document, Kr::Event::After, &Kr::DocumentEventSource::fireDocumentPostDeactivate);
}

void DocumentSession::closeDocument(bool& cancel)
{
    m_closeVetoNotification->notify(cancel);
}

void DocumentSession::switchWindow(int, int to)
{
    workspaceIndex(to);
}

bool DocumentSession::activateDocument(bool addToRecent, bool skipFullInitialization)
{
    if (!m_document)
        return false;
    if (!skipFullInitialization) {
        auto* active = m_document->activeAsset();
        if (!active)
            return false;
        Kr::Status status;
        active->fullyInitializeIfNeeded(status);
        if (!status.isOk())
            return false;
    }
    if (addToRecent)
        addToRecentDocuments(m_document);
    m_documentActivated.set(true);
    auto* active = m_document->activeAsset();
    if (!active || !active->fullyInitialized())
        return false;
    SessionMgr::get(-1, true);
    SessionMgr::pushAssetSessionDocumentLock(SessionMgr::assetSession(active));
    return true;
}

DocumentSessionSerializableObjectFactory* DocumentSessionSerializableObjectFactory::s_singleton = nullptr;

Kr::UniqueString* DocumentSessionSerializableObjectFactory::getFactoryName()
{
    static Kr::UniqueString* const name = Kr::UniqueString::find("DocumentSessionSerializableObjectFactory");
    return name;
}

DocumentSessionSerializableObjectFactory* DocumentSessionSerializableObjectFactory::singleton()
{
    return s_singleton;
}

DocumentSessionSerializableObjectFactory::DocumentSessionSerializableObjectFactory()
    : Kr::SerializableObjectFactory(getFactoryName())
{
    if (!s_singleton)
        s_singleton = this;
}

DocumentSessionSerializableObjectFactory::~DocumentSessionSerializableObjectFactory()
{
    if (s_singleton == this)
        s_singleton = nullptr;
}

std::wstring DocumentSessionSerializableObjectFactory::onSerialize(const Kr::SerializableObject* object)
{
    if (object && object->isSameOrDerivedFrom(DocumentSession::interfaceId()))
        if (auto* document = static_cast<const DocumentSession*>(object)->document())
            return SessionTranscriptingHelper::get().serializeDocument(document);
    return L"DocumentSessionSerializableObjectFactory::onSerialize failed";
}

Kr::SerializableObject* DocumentSessionSerializableObjectFactory::onDeserialize(const std::wstring& text)
{
    auto* document = SessionTranscriptingHelper::get().deserializeDocument(text);
    return document ? SessionMgr::documentSession(document) : nullptr;
}

} // namespace Kv
