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
    /// The local copy of the cloud file at URL, of VERSION or the latest for empty; empty when the
    /// store holds none.
    virtual std::wstring localFile(const std::wstring& url, const std::string& version) const;
};

} // namespace CloudService

namespace CloudFileUtility {
/// True for an asset type that is not a design of the application ("TalvexAssetType"), such as an
/// image or a document of another program.
KR_PLATFORM_API bool isNonCadAssetType(const std::string& assetType);
} // namespace CloudFileUtility

/// The part of an upload's queued path that names the user's file: the path below the upload queue
/// folder of the cloud cache, in generic form; the whole generic path when it lies elsewhere.
KR_PLATFORM_API std::wstring getUserPortionOfUploadFilePath(const std::wstring& queuedPath);
/// The folder in the cloud cache where uploads wait.
KR_PLATFORM_API std::wstring uploadQueueDirectory();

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
    /// For an upload, the path the file was queued under: the file path.
    const std::wstring& queuedFilePath() const { return m_filePath; }
    const std::wstring& getDisplayName() const { return m_displayName; }
    const std::wstring& getDocGuidString() const { return m_docGuidString; }

private:
    std::wstring m_filePath;
    std::wstring m_displayName;
    std::wstring m_docGuidString;
};

/// A file is about to be queued for upload: the user's file, the copy that will be uploaded and
/// how many files it references.
class KR_PLATFORM_API CloudFileStorePreFileQueuedForUploadEvent : public Event {
    KR_INTERFACE(Kr::CloudFileStorePreFileQueuedForUploadEvent, Event)

public:
    CloudFileStorePreFileQueuedForUploadEvent(std::wstring originalFile, std::wstring uploadFile, int fileRefCount)
        : m_originalFile(std::move(originalFile))
        , m_uploadFile(std::move(uploadFile))
        , m_fileRefCount(fileRefCount)
    {
    }

    const std::wstring& originalFile() const { return m_originalFile; }
    const std::wstring& uploadFile() const { return m_uploadFile; }
    int fileRefCount() const { return m_fileRefCount; }

private:
    std::wstring m_originalFile;
    std::wstring m_uploadFile;
    int m_fileRefCount;
};

/// A file was queued for upload: the copy that waits, its extension and its asset type.
class KR_PLATFORM_API CloudFileStorePostFileQueuedForUploadEvent : public Event {
    KR_INTERFACE(Kr::CloudFileStorePostFileQueuedForUploadEvent, Event)

public:
    CloudFileStorePostFileQueuedForUploadEvent(std::wstring uploadFile, std::wstring fileExt, std::string assetType)
        : m_uploadFile(std::move(uploadFile))
        , m_fileExt(std::move(fileExt))
        , m_assetType(std::move(assetType))
    {
    }

    const std::wstring& uploadFile() const { return m_uploadFile; }
    const std::wstring& fileExt() const { return m_fileExt; }
    const std::string& assetType() const { return m_assetType; }

private:
    std::wstring m_uploadFile;
    std::wstring m_fileExt;
    std::string m_assetType;
};

/// Receives the cloud file store's events; every handler does nothing unless overridden.
class KR_PLATFORM_API CloudFileStoreEventSite : public EventSite {
public:
    virtual void fileUploaded(CloudFileStoreEvent* event);
    virtual void fileDownloaded(CloudFileStoreEvent* event);
    virtual void uploadCanceled(CloudFileStoreEvent* event);
    virtual void preFileQueuedForUpload(CloudFileStorePreFileQueuedForUploadEvent* event);
    virtual void postFileQueuedForUpload(CloudFileStorePostFileQueuedForUploadEvent* event);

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
    void fireUploadCanceled(CloudFileStoreEvent* event);
    void firePreFileQueuedForUpload(CloudFileStorePreFileQueuedForUploadEvent* event);
    void firePostFileQueuedForUpload(CloudFileStorePostFileQueuedForUploadEvent* event);

private:
    CloudFileStoreEventSource();
};

} // namespace Kr
