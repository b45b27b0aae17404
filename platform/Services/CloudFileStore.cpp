#include "Services/CloudFileStore.h"

#include "Foundation/Events/Deliver.h"

#include <atomic>

namespace Kr {

namespace CloudService {

namespace {
std::atomic<CloudFileStore*> s_store{nullptr};
}

CloudFileStore::~CloudFileStore()
{
    CloudFileStore* self = this;
    s_store.compare_exchange_strong(self, nullptr);
}

std::unique_ptr<CloudFile> CloudFileStore::cloudFile(const std::wstring& path) const
{
    return isCloudPath(path) ? std::make_unique<CloudFile>(path) : nullptr;
}

CloudFileStore* CloudFileStore::get()
{
    return s_store.load(std::memory_order_acquire);
}

void CloudFileStore::install(CloudFileStore* store)
{
    s_store.store(store, std::memory_order_release);
}

} // namespace CloudService

void CloudFileStoreEventSite::fileUploaded(CloudFileStoreEvent*) {}
void CloudFileStoreEventSite::fileDownloaded(CloudFileStoreEvent*) {}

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

} // namespace Kr
