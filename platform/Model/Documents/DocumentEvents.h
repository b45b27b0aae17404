#pragma once

// The events of the data model's documents and assets: made, opened, closing, closed, deleted,
// saved, and the activation brackets that sessions fire.

#include "Foundation/Events/Event.h"
#include "Foundation/Events/EventSource.h"
#include "Foundation/Status.h"

#include <memory>
#include <string>

namespace Kr {

class Asset;
class Document;
class NWReqInfo;

/// An asset's creation, opening, closing or deletion. Closing and deletion are sent once before the
/// change (timing `Before`) and once after it (timing `After`), while the asset and its entities can
/// still be reached. Every listener hears of a creation, and each news of a close, whatever another
/// throws; the first throw goes on once all were told.
class KR_PLATFORM_API AssetEvent : public Event {
    KR_INTERFACE(Kr::AssetEvent, Event)

public:
    AssetEvent(Asset* asset, ETiming timing = Default);
    ~AssetEvent() override;
    Asset* asset() const { return m_asset; }

private:
    Asset* m_asset;
};

class KR_PLATFORM_API AssetEventSite : public EventSite {
public:
    virtual void assetClosing(AssetEvent*) {}
    virtual void assetCreated(AssetEvent*) {}
    virtual void assetDeleting(AssetEvent*) {}
    virtual void assetHalfOpened(AssetEvent*) {}
    virtual void assetFullyInitialized(AssetEvent*) {}

protected:
    AssetEventSite() = default;
    AssetEventSite(const AssetEventSite&) = default;
    AssetEventSite& operator=(const AssetEventSite&) = default;
    ~AssetEventSite() override;
};

class KR_PLATFORM_API AssetEventSource : public EventSource {
public:
    static AssetEventSource& get();
    void fireAssetClosing(AssetEvent* event);
    void fireAssetCreated(AssetEvent* event);
    void fireAssetDeleting(AssetEvent* event);
    void fireAssetHalfOpened(AssetEvent* event);
    void fireAssetFullyInitialized(AssetEvent* event);

private:
    AssetEventSource();
    ~AssetEventSource() override;
};

class KR_PLATFORM_API DocumentEvent : public Event {
public:
    DocumentEvent(Document* document, ETiming timing = Default, std::shared_ptr<NWReqInfo> reqInfo = {});
    /// An event about the file at PATH, before or without its document.
    DocumentEvent(std::wstring path, ETiming timing);
    ~DocumentEvent() override;
    Document* document() const { return m_document; }
    const std::shared_ptr<NWReqInfo>& reqInfo() const { return m_reqInfo; }
    /// The path the event was made with, else the document's file path; empty for neither.
    std::wstring path() const;

private:
    Document* m_document;
    std::shared_ptr<NWReqInfo> m_reqInfo;
    std::wstring m_path;
};

/// A listener of the "before" phase refuses the closing by setting the veto; a throw refuses
/// nothing, and keeps no other listener from hearing the closing or its end.
class KR_PLATFORM_API DocumentClosingEvent : public DocumentEvent {
public:
    using DocumentEvent::DocumentEvent;
    ~DocumentClosingEvent() override;
    bool veto() const { return m_veto; }
    void veto(bool value) { m_veto = value; }

private:
    bool m_veto = false;
};

class KR_PLATFORM_API DocumentOpenFailedEvent : public Event {
public:
    DocumentOpenFailedEvent(std::string parentFolderUrn, std::string lineageId, std::string url, bool recovered,
                            Status status, std::wstring text);
    ~DocumentOpenFailedEvent() override;
    const std::string& parentFolderUrn() const { return m_parentFolderUrn; }
    const std::string& lineageId() const { return m_lineageId; }
    const std::string& url() const { return m_url; }
    /// Whether the file that failed was one saved by the recovery of an earlier session.
    bool isRecoveredFile() const { return m_recovered; }
    const Status& status() const { return m_status; }

private:
    std::string m_parentFolderUrn;
    std::string m_lineageId;
    std::string m_url;
    bool m_recovered;
    Status m_status;
    std::wstring m_text;
};

class KR_PLATFORM_API DocumentEventSite : public EventSite {
public:
    /// Every listener hears of the new document whatever another throws; the first throw goes on
    /// once all were told, the document open.
    virtual void documentCreated(DocumentEvent*) {}
    virtual void documentHalfOpened(DocumentEvent*) {}
    virtual void documentFullyOpened(DocumentEvent*) {}
    virtual void documentClosing(DocumentClosingEvent*) {}
    virtual void documentClosed(DocumentEvent*) {}
    virtual void documentSaved(DocumentEvent*) {}
    virtual void documentPreActivate(DocumentEvent*) {}
    virtual void documentPostActivate(DocumentEvent*) {}
    virtual void documentPreDeactivate(DocumentEvent*) {}
    virtual void documentPostDeactivate(DocumentEvent*) {}
    virtual void documentOpenFailed(DocumentOpenFailedEvent*) {}
    /// A design is about to be opened as the top-level document.
    virtual void topLevelDocumentOpening(DocumentEvent*) {}
    /// The links of a document were loaded (before and after) or updated.
    virtual void documentLinksLoaded(DocumentEvent*) {}
    virtual void documentLinksUpdated(DocumentEvent*) {}

protected:
    DocumentEventSite() = default;
    DocumentEventSite(const DocumentEventSite&) = default;
    DocumentEventSite& operator=(const DocumentEventSite&) = default;
    ~DocumentEventSite() override;
};

class KR_PLATFORM_API DocumentEventSource : public EventSource {
public:
    static DocumentEventSource& get();
    void fireDocumentCreated(DocumentEvent* event);
    void fireDocumentHalfOpened(DocumentEvent* event);
    void fireDocumentFullyOpened(DocumentEvent* event);
    void fireDocumentClosing(DocumentClosingEvent* event);
    void fireDocumentClosed(DocumentEvent* event);
    void fireDocumentSaved(DocumentEvent* event);
    void fireDocumentPreActivate(DocumentEvent* event);
    void fireDocumentPostActivate(DocumentEvent* event);
    void fireDocumentPreDeactivate(DocumentEvent* event);
    void fireDocumentPostDeactivate(DocumentEvent* event);
    void fireDocumentOpenFailed(DocumentOpenFailedEvent* event);
    void fireTopLevelDocumentOpening(DocumentEvent* event);
    void fireDocumentLinksLoaded(DocumentEvent* event);
    void fireDocumentLinksUpdated(DocumentEvent* event);

private:
    DocumentEventSource();
    ~DocumentEventSource() override;
};

} // namespace Kr
