#pragma once

#include "Foundation/Events/Event.h"
#include "Foundation/Events/EventSource.h"

#include <memory>
#include <string>

namespace Kr {

namespace CloudService {

/// One of the cloud store's files, as the store describes it.
class KR_PLATFORM_API CloudFile {
public:
    explicit CloudFile(std::wstring path)
        : m_path(std::move(path))
    {
    }
    virtual ~CloudFile() = default;
    const std::wstring& path() const { return m_path; }

private:
    std::wstring m_path;
};

/// The cloud file store: the host's link to the documents kept in the cloud. Absent (null) until
/// the host installs one.
class KR_PLATFORM_API CloudFileStore {
public:
    virtual ~CloudFileStore();

    /// The installed store, or null.
    static CloudFileStore* get();
    /// Installs the store, or none for null; the caller keeps it alive while it is installed.
    static void install(CloudFileStore* store);

    /// Whether the path is one of the store's own files.
    virtual bool isCloudPath(const std::wstring& path) const = 0;
    /// The store's file of the path, which the caller owns; null for a path it does not know.
    virtual std::unique_ptr<CloudFile> cloudFile(const std::wstring& path) const;
};

} // namespace CloudService

/// A file moved between this machine and the cloud: its local path, its display name and the text
/// form of its document's uuid.
class KR_PLATFORM_API CloudFileStoreEvent : public Event {
    KR_INTERFACE(Kr::CloudFileStoreEvent, Event)

public:
    CloudFileStoreEvent(std::wstring filePath, std::wstring displayName, std::wstring docGuidString)
        : m_filePath(std::move(filePath))
        , m_displayName(std::move(displayName))
        , m_docGuidString(std::move(docGuidString))
    {
    }

    const std::wstring& getFilePath() const { return m_filePath; }
    const std::wstring& getDisplayName() const { return m_displayName; }
    const std::wstring& getDocGuidString() const { return m_docGuidString; }

private:
    std::wstring m_filePath;
    std::wstring m_displayName;
    std::wstring m_docGuidString;
};

/// Receives the cloud file store's events; every handler does nothing unless overridden.
class KR_PLATFORM_API CloudFileStoreEventSite : public EventSite {
public:
    virtual void fileUploaded(CloudFileStoreEvent* event);
    virtual void fileDownloaded(CloudFileStoreEvent* event);

protected:
    CloudFileStoreEventSite() = default;
    CloudFileStoreEventSite(const CloudFileStoreEventSite&) = default;
    CloudFileStoreEventSite& operator=(const CloudFileStoreEventSite&) = default;
};

class KR_PLATFORM_API CloudFileStoreEventSource : public EventSource {
public:
    static CloudFileStoreEventSource& get();

    void fireFileUploaded(CloudFileStoreEvent* event);
    void fireFileDownloaded(CloudFileStoreEvent* event);

private:
    CloudFileStoreEventSource();
};

} // namespace Kr
