#pragma once

#include "Common/Export.h"

#include "Model/Documents/DocumentEvents.h"
#include "Services/CloudFileStore.h"

namespace Kv {

/// Passes document creation, full opening, saving and closing on to the analytics service, each
/// with the document's path and its type's extension.
class KV_API AnalyticDocumentEventSite final : public Kr::DocumentEventSite {
public:
    void documentFullyOpened(Kr::DocumentEvent* event) override;
    void documentCreated(Kr::DocumentEvent* event) override;
    void documentClosed(Kr::DocumentEvent* event) override;
    void documentSaved(Kr::DocumentEvent* event) override;
};

/// Records files queued for upload in both upload workflows, under the name of the copy that is
/// uploaded, and forgets an upload's item counts when it ends.
class KV_API AnalyticCloudFileEventSite final : public Kr::CloudFileStoreEventSite {
public:
    void fileUploaded(Kr::CloudFileStoreEvent* event) override;
    void uploadCanceled(Kr::CloudFileStoreEvent* event) override;
    void preFileQueuedForUpload(Kr::CloudFileStorePreFileQueuedForUploadEvent* event) override;
    void postFileQueuedForUpload(Kr::CloudFileStorePostFileQueuedForUploadEvent* event) override;
};

/// The analytics event sites, each made and subscribed to its source on the first call; later
/// calls only return it, so a site unsubscribed by `unsubscribeAnalyticsEventSites` stays so.
KV_API AnalyticDocumentEventSite& analyticDocumentSite();
KV_API AnalyticCloudFileEventSite& analyticCloudFileSite();
/// Sign-in and sign-out on the cloud platform: the item counters and workflows are written and
/// reloaded, or written and emptied, before the sign-in report is sent.
void analyticsDovraSite();
/// A change of the user's language.
void analyticsOptionSite();

/// Unsubscribes the four sites from their sources.
void unsubscribeAnalyticsEventSites();

} // namespace Kv
