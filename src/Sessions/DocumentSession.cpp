#include "Sessions/DocumentSession.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Common/RecentDocuments/RecentDocuments.h"
#include "Sessions/SessionMgr.h"
#include "Sessions/SessionTranscriptingHelper.h"

#include "Foundation/Data/Uuid.h"
#include "Foundation/Events/Deliver.h"
#include "Model/Documents/AutorunScripts.h"
#include "Model/Documents/Document.h"
#include "Model/Documents/DocumentEvents.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::DocumentSession);

namespace Kv {

namespace {

/// Each step of the document's coming or leaving is paired with the next (a step before with its step
/// after, a coming with its leaving): every listener is told it whatever an earlier one throws
/// (`Kr::deliverToEach`), and the first throw goes on once each was, so that no listener is told the
/// end of a step whose begin a throw kept from it.
void fireDocumentEvent(Kr::Document* document, Kr::Event::ETiming timing,
                       void (Kr::DocumentEventSite::*handler)(Kr::DocumentEvent*))
{
    Kr::DocumentEvent event(document, timing, {});
    Kr::deliverToEach(Kr::DocumentEventSource::get(), handler, &event);
}

constexpr const char* kDesignAssetType = "TalvexAssetType";

void addToRecentDocuments(const Kr::Document* document)
{
    RecentDocumentMgr::get().add(Kr::fromUuid(document->identifier()), document->filePath(), document->displayName(),
                                 document->isCloud());
}

/// While missing references are worked out, the document shows its first design asset unless the
/// active asset is already a plain design.
void showDesignWhileReferencesResolve(Kr::Document* document)
{
    auto* active = document->activeAsset();
    if (!active || !Kr::MissingXRefUtil::buComputeNeeded(document))
        return;
    const auto* subType = active->assetSubType();
    const bool plainDesign =
        active->assetTypeIdentifier() == kDesignAssetType && (!subType || subType->identifier.empty());
    if (plainDesign)
        return;
    const auto designs = document->findAssets(kDesignAssetType, true);
    if (!designs.empty())
        document->activeAsset(designs.front());
}

} // namespace

DocumentSession* DocumentSession::make(Kr::Document* document, int workspaceIndex)
{
    return make(document, workspaceIndex, [](DocumentSession&) {});
}

DocumentSession* DocumentSession::make(Kr::Document* document, int workspaceIndex,
                                       const std::function<void(DocumentSession&)>& made)
{
    return madeWhole(new DocumentSession(document, workspaceIndex), made);
}

DocumentSession::DocumentSession(Kr::Document* document, int workspaceIndex)
    : Session(workspaceIndex)
    , m_document(document)
    , m_documentActivated(false, m_documentActivatedNotification, this)
{
    queueCompanionCreation<DocumentSession>();
}

DocumentSession::~DocumentSession()
{
    // Its companions go while the session is whole: one may read it as it goes, or destroy it, which
    // then does nothing.
    releaseCompanions();
}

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
    fireDocumentEvent(m_document, Kr::Event::Before, &Kr::DocumentEventSite::documentPreActivate);
}

void DocumentSession::onPostActivate()
{
    m_toldItLeftLast = false;
    ++m_comingsTold;
    fireDocumentEvent(m_document, Kr::Event::After, &Kr::DocumentEventSite::documentPostActivate);
}

void DocumentSession::onPreDeactivate()
{
    fireDocumentEvent(m_document, Kr::Event::Before, &Kr::DocumentEventSite::documentPreDeactivate);
}

void DocumentSession::onPostDeactivate()
{
    m_toldItLeftLast = true;
    fireDocumentEvent(m_document, Kr::Event::After, &Kr::DocumentEventSite::documentPostDeactivate);
}

void DocumentSession::closeDocument(bool& cancel)
{
    // A listener may destroy the session: it is freed once every listener was asked.
    const Call call(*this);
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
    showDesignWhileReferencesResolve(m_document);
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
    // A listener of the activation may close the document: the session is gone then.
    const Call call(*this);
    m_documentActivated.set(true);
    if (!call.lives())
        return false;
    auto* active = m_document->activeAsset();
    if (!active || !active->fullyInitialized())
        return false;
    SessionMgr::get(-1, true);
    auto* session = SessionMgr::assetSession(active);
    if (!session)
        return false;
    SessionMgr::pushAssetSessionDocumentLock(session);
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
