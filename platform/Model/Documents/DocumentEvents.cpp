/*
 * Builds the events about assets and documents and sends them to the listeners of two process-wide
 * sources, one for assets and one for documents. The firing code makes an event and passes it to a
 * fire method, which hands the source, the matching site callback and the event to a delivery
 * helper. Creation and closing news, and a document's closed news, go through `deliverToEach`, so
 * one listener's throw cannot hide them from the others; the rest goes through `deliver`. Events
 * are passed by pointer, so what a listener sets on one, such as a closing veto, can be read by
 * the firing code afterwards.
 */
#include "Model/Documents/DocumentEvents.h"

#include "Foundation/Events/Deliver.h"
#include "Model/Documents/Document.h"

namespace Kr {

// Keeps a plain pointer and takes no ownership, so the asset must stay alive for as long as anyone
// calls `asset()` on the event.
AssetEvent::AssetEvent(Asset* asset, ETiming timing)
    : Event(timing, false)
    , m_asset(asset)
{
}
AssetEvent::~AssetEvent() = default;
AssetEventSite::~AssetEventSite() = default;

AssetEventSource& AssetEventSource::get()
{
    // Built on the first call, which C++ makes thread-safe, and shared by every later caller. The
    // constructor is private, so outside code reaches the source only through here.
    static AssetEventSource source;
    return source;
}
AssetEventSource::AssetEventSource()
    : EventSource(std::string_view("AssetEventSource"), false)
{
}
AssetEventSource::~AssetEventSource() = default;

void AssetEventSource::fireAssetFullyInitialized(AssetEvent* event)
{
    deliver(*this, &AssetEventSite::assetFullyInitialized, event);
}

// The news of a close, before and after, which a listener may not refuse by throwing: every
// listener hears each, whatever another throws, and the first throw goes on once all were told.
void AssetEventSource::fireAssetClosing(AssetEvent* event)
{
    deliverToEach(*this, &AssetEventSite::assetClosing, event);
}
// The news of a new asset, or document, which stays open whatever a listener throws: every listener
// hears of it, as each may hold it, and the first throw goes on once all were told.
void AssetEventSource::fireAssetCreated(AssetEvent* event)
{
    deliverToEach(*this, &AssetEventSite::assetCreated, event);
}
void AssetEventSource::fireAssetDeleting(AssetEvent* event)
{
    // One callback serves both sendings of a deletion, so a listener can tell before from after
    // only by the event's timing.
    deliver(*this, &AssetEventSite::assetDeleting, event);
}
void AssetEventSource::fireAssetHalfOpened(AssetEvent* event)
{
    deliver(*this, &AssetEventSite::assetHalfOpened, event);
}

// The document is held by plain pointer, while the request info is shared and lives at least as
// long as the event. `m_path` stays empty here, which is what makes `path()` turn to the document.
DocumentEvent::DocumentEvent(Document* document, ETiming timing, std::shared_ptr<NWReqInfo> reqInfo)
    : Event(timing, false)
    , m_document(document)
    , m_reqInfo(std::move(reqInfo))
{
}
// With this form `document()` answers null, so a listener that may receive such an event must test
// it before use.
DocumentEvent::DocumentEvent(std::wstring path, ETiming timing)
    : Event(timing)
    , m_document(nullptr)
    , m_path(std::move(path))
{
}

DocumentEvent::~DocumentEvent() = default;

std::wstring DocumentEvent::path() const
{
    // A stored path wins, and the document is asked only when there is none. An event made for
    // L"a/b" answers L"a/b" without touching a document; one made from a document reads its file
    // path afresh on each call. With neither, the empty `m_path` is returned and no null pointer
    // is followed.
    if (!m_path.empty() || !m_document)
        return m_path;
    return m_document->filePath();
}
DocumentClosingEvent::~DocumentClosingEvent() = default;

// Derives from `Event` rather than `DocumentEvent`, so a listener gets no document to ask and must
// work from the strings and status copied or moved in here.
DocumentOpenFailedEvent::DocumentOpenFailedEvent(std::string parentFolderUrn, std::string lineageId, std::string url,
                                                 bool recovered, Status status, std::wstring text)
    : m_parentFolderUrn(std::move(parentFolderUrn))
    , m_lineageId(std::move(lineageId))
    , m_url(std::move(url))
    , m_recovered(recovered)
    , m_status(std::move(status))
    , m_text(std::move(text))
{
}
DocumentOpenFailedEvent::~DocumentOpenFailedEvent() = default;
DocumentEventSite::~DocumentEventSite() = default;

DocumentEventSource& DocumentEventSource::get()
{
    static DocumentEventSource source;
    return source;
}
DocumentEventSource::DocumentEventSource()
    : EventSource(std::string_view("DocumentEventSource"), false)
{
}
DocumentEventSource::~DocumentEventSource() = default;

// As an asset's creation.
void DocumentEventSource::fireDocumentCreated(DocumentEvent* event)
{
    deliverToEach(*this, &DocumentEventSite::documentCreated, event);
}
void DocumentEventSource::fireDocumentHalfOpened(DocumentEvent* event)
{
    deliver(*this, &DocumentEventSite::documentHalfOpened, event);
}
void DocumentEventSource::fireDocumentFullyOpened(DocumentEvent* event)
{
    deliver(*this, &DocumentEventSite::documentFullyOpened, event);
}
// As an asset's close: a listener refuses the close by its veto, never by a throw.
void DocumentEventSource::fireDocumentClosing(DocumentClosingEvent* event)
{
    // Nothing is returned: the firing code has to read `veto()` from the event after this call.
    // The veto is a plain flag, so it holds whatever was written last. A listener's throw leaves
    // this call only after the others had their chance to set it.
    deliverToEach(*this, &DocumentEventSite::documentClosing, event);
}
void DocumentEventSource::fireDocumentClosed(DocumentEvent* event)
{
    // Sent to each listener as the closing is, so one that prepared for the close still hears its
    // end when another throws.
    deliverToEach(*this, &DocumentEventSite::documentClosed, event);
}
void DocumentEventSource::fireDocumentSaved(DocumentEvent* event)
{
    deliver(*this, &DocumentEventSite::documentSaved, event);
}
void DocumentEventSource::fireDocumentPreActivate(DocumentEvent* event)
{
    // Activation and deactivation have a separate callback for each side of the change, so a
    // listener picks the side by what it overrides.
    deliver(*this, &DocumentEventSite::documentPreActivate, event);
}
void DocumentEventSource::fireDocumentPostActivate(DocumentEvent* event)
{
    deliver(*this, &DocumentEventSite::documentPostActivate, event);
}
void DocumentEventSource::fireDocumentPreDeactivate(DocumentEvent* event)
{
    deliver(*this, &DocumentEventSite::documentPreDeactivate, event);
}
void DocumentEventSource::fireDocumentPostDeactivate(DocumentEvent* event)
{
    deliver(*this, &DocumentEventSite::documentPostDeactivate, event);
}
void DocumentEventSource::fireDocumentOpenFailed(DocumentOpenFailedEvent* event)
{
    deliver(*this, &DocumentEventSite::documentOpenFailed, event);
}

void DocumentEventSource::fireTopLevelDocumentOpening(DocumentEvent* event)
{
    // The design is not open yet, so the event may carry only a path; a listener should use
    // `path()` and test `document()` for null.
    deliver(*this, &DocumentEventSite::topLevelDocumentOpening, event);
}

void DocumentEventSource::fireDocumentLinksLoaded(DocumentEvent* event)
{
    deliver(*this, &DocumentEventSite::documentLinksLoaded, event);
}

void DocumentEventSource::fireDocumentLinksUpdated(DocumentEvent* event)
{
    deliver(*this, &DocumentEventSite::documentLinksUpdated, event);
}

} // namespace Kr
