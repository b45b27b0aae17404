/*
 * Holds the host's cloud file store, works out paths in the upload queue and announces file
 * transfers. The store is reached through one process-wide pointer that `install` sets and the
 * store's destructor clears; it is not owned here. Each fire method of the event source hands
 * `deliver` the event together with the matching `CloudFileStoreEventSite` handler.
 */
#include "Services/CloudFileStore.h"

#include "Foundation/Events/Deliver.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/PathInfo.h"

#include <boost/filesystem/path.hpp>

#include <atomic>

namespace Kr {

namespace CloudService {

namespace {
std::atomic<CloudFileStore*> s_store{nullptr};
}

// Withdraws the store only if it is still the installed one: when A was replaced by B, destroying
// A leaves B in place. The exchange writes to its expected value on failure, hence the local copy
// of `this`.
CloudFileStore::~CloudFileStore()
{
    CloudFileStore* self = this;
    s_store.compare_exchange_strong(self, nullptr);
}

// The default relies on the derived `isCloudPath` and describes the file by its path alone.
std::unique_ptr<CloudFile> CloudFileStore::cloudFile(const std::wstring& path) const
{
    return isCloudPath(path) ? std::make_unique<CloudFile>(path) : nullptr;
}

std::wstring CloudFileStore::localFile(const std::wstring&, const std::string&) const
{
    return {};
}

CloudFileStore* CloudFileStore::get()
{
    // Pairs with the release in `install`: a thread that sees the pointer also sees what was
    // written to the store before it was installed.
    return s_store.load(std::memory_order_acquire);
}

void CloudFileStore::install(CloudFileStore* store)
{
    s_store.store(store, std::memory_order_release);
}

} // namespace CloudService

namespace CloudFileUtility {

bool isNonCadAssetType(const std::string& assetType)
{
    return assetType != "TalvexAssetType";
}

} // namespace CloudFileUtility

std::wstring uploadQueueDirectory()
{
    return toWidePath((PathInfo::cloudCacheDirectory(false) / "UploadQueue").generic_path());
}

std::wstring getUserPortionOfUploadFilePath(const std::wstring& queuedPath)
{
    const boost::filesystem::path queue = toPath(uploadQueueDirectory());
    // Normalised first so that ".." inside the path cannot hide where it leads:
    // "UploadQueue/a/../../b" lies outside the queue although it seems to start in it. The work is
    // on text only; the disk is not read.
    const boost::filesystem::path path = toPath(queuedPath).lexically_normal();
    const boost::filesystem::path below = path.lexically_relative(queue);
    // With the queue at "/cache/UploadQueue", "/cache/UploadQueue/a/part" gives "a/part".
    // "/cache/b" gives "../b" and comes back whole, as does a path with no relative form.
    if (below.empty() || *below.begin() == "..")
        return toWidePath(path.generic_path());
    return toWidePath(below.generic_path());
}

void CloudFileStoreEventSite::fileUploaded(CloudFileStoreEvent*) {}
void CloudFileStoreEventSite::fileDownloaded(CloudFileStoreEvent*) {}
void CloudFileStoreEventSite::uploadCanceled(CloudFileStoreEvent*) {}
void CloudFileStoreEventSite::preFileQueuedForUpload(CloudFileStorePreFileQueuedForUploadEvent*) {}
void CloudFileStoreEventSite::postFileQueuedForUpload(CloudFileStorePostFileQueuedForUploadEvent*) {}

CloudFileStoreEventSource::CloudFileStoreEventSource()
    : EventSource(std::string_view("CloudFileStoreEventSource"))
{
}

CloudFileStoreEventSource& CloudFileStoreEventSource::get()
{
    static CloudFileStoreEventSource source;
    return source;
}

void CloudFileStoreEventSource::fireFileUploaded(CloudFileStoreEvent* event)
{
    deliver(*this, &CloudFileStoreEventSite::fileUploaded, event);
}

void CloudFileStoreEventSource::fireFileDownloaded(CloudFileStoreEvent* event)
{
    deliver(*this, &CloudFileStoreEventSite::fileDownloaded, event);
}

void CloudFileStoreEventSource::fireUploadCanceled(CloudFileStoreEvent* event)
{
    deliver(*this, &CloudFileStoreEventSite::uploadCanceled, event);
}

// The order of the pre and post events is up to whoever fires them; nothing is tracked between the
// calls.
void CloudFileStoreEventSource::firePreFileQueuedForUpload(CloudFileStorePreFileQueuedForUploadEvent* event)
{
    deliver(*this, &CloudFileStoreEventSite::preFileQueuedForUpload, event);
}

void CloudFileStoreEventSource::firePostFileQueuedForUpload(CloudFileStorePostFileQueuedForUploadEvent* event)
{
    deliver(*this, &CloudFileStoreEventSite::postFileQueuedForUpload, event);
}

} // namespace Kr
