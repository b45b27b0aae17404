#pragma once
// What the cloud browser knows of the user's hubs, projects and cached files, and the services that
// stand beside it: the product-information service's space collection, the id cache that maps a
// design's component to its data-model id, and the metadata of the local copies of cloud files.
// Hosts and tests fill them; nothing is fetched.

#include "Foundation/Export.h"
#include "Foundation/Status.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace Kr {
class Document;
}

namespace Kr::CloudBrowser {

/// A hub: a team's space of projects.
class KR_PLATFORM_API Hub {
public:
    Hub(std::string id, int state, std::string region, std::string cwHubId, std::wstring edition = {});

    const std::string& id() const { return m_id; }
    /// 1 when the hub is enabled for the managed environment.
    int state() const { return m_state; }
    const std::string& region() const { return m_region; }
    /// The hub's id in the cloud workspace; empty when it has none.
    std::string cwHubId() const { return m_cwHubId; }
    /// The hub's edition as the browser shows it.
    const std::wstring& edition() const { return m_edition; }

private:
    std::string m_id;
    int m_state;
    std::string m_region;
    std::string m_cwHubId;
    std::wstring m_edition;
};

/// A project group: one project and the hub it belongs to.
class KR_PLATFORM_API Group {
public:
    Group(std::string hubId, std::shared_ptr<Hub> hub);

    const std::string& hubId() const { return m_hubId; }
    /// HUB becomes null when the group's hub is not known.
    void hub(std::shared_ptr<Hub>& hub) const { hub = m_hub; }

private:
    std::string m_hubId;
    std::shared_ptr<Hub> m_hub;
};

/// A folder of a project; the top-most folder has no parent.
class KR_PLATFORM_API Folder {
public:
    Folder(std::string name, std::shared_ptr<Folder> parent);

    const std::string& name() const { return m_name; }
    /// An error, and PARENT null, for the top-most folder.
    Status parentFolder(std::shared_ptr<Folder>& parent) const;

private:
    std::string m_name;
    std::shared_ptr<Folder> m_parent;
};

/// One version of a cloud file.
class KR_PLATFORM_API Version {
public:
    explicit Version(std::string name)
        : m_name(std::move(name))
    {
    }
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
};

/// A cloud file the browser holds in its cache.
class KR_PLATFORM_API File {
public:
    File(std::string name, std::shared_ptr<Folder> parent, std::shared_ptr<Version> version, bool sample);

    const std::string& name() const { return m_name; }
    /// One of the sample designs shipped with the application.
    bool isSample() const { return m_sample; }
    /// An error, and PARENT null, for a file without a folder.
    Status parentFolder(std::shared_ptr<Folder>& parent) const;
    /// VERSION becomes null when the file has no version.
    void version(std::shared_ptr<Version>& version) const { version = m_version; }

private:
    std::string m_name;
    std::shared_ptr<Folder> m_parent;
    std::shared_ptr<Version> m_version;
    bool m_sample;
};

/// The cloud browser: the current hub, the project groups by project id and the cached files by
/// id. Safe from any thread.
class KR_PLATFORM_API Browser {
public:
    static Browser& get();

    /// Empty, and HUB null, while no hub is current.
    std::string currentHubId() const;
    std::shared_ptr<Hub> currentHub() const;
    void currentHub(std::shared_ptr<Hub> hub);

    /// GROUP becomes null for a project the browser does not know; the status says so too.
    Status getGroupById(const std::string& projectId, std::shared_ptr<Group>& group) const;
    void addGroup(const std::string& projectId, std::shared_ptr<Group> group);

    /// Null when the file is not cached.
    std::shared_ptr<File> getCachedFileById(const std::string& id) const;
    void addCachedFile(const std::string& id, std::shared_ptr<File> file);

    /// Forgets every hub, group and file.
    void clear();

private:
    Browser() = default;

    mutable std::mutex m_mutex;
    std::shared_ptr<Hub> m_currentHub;
    std::map<std::string, std::shared_ptr<Group>> m_groups;
    std::map<std::string, std::shared_ptr<File>> m_files;
};

} // namespace Kr::CloudBrowser

namespace Kr::Zimo {

/// The product-information service: the space collection the signed-in user works in.
class KR_PLATFORM_API ZimoMgr {
public:
    static ZimoMgr& get();
    std::string spaceCollectionId() const;
    void spaceCollectionId(std::string id);

private:
    ZimoMgr() = default;
    mutable std::mutex m_mutex;
    std::string m_spaceCollectionId;
};

} // namespace Kr::Zimo

namespace Kr::ZelkorAPI {

/// A model id, at a point of time or at its latest state.
struct KR_PLATFORM_API ZelkorIdAtTime {
    ZelkorIdAtTime(std::wstring modelId, std::optional<std::wstring> time)
        : modelId(std::move(modelId))
        , time(std::move(time))
    {
    }
    std::wstring modelId;
    std::optional<std::wstring> time;
};

/// The cache of data-model ids: the model of a design lineage's component and the component id of
/// a model. Answers from what it was told; no value for what it does not know.
class KR_PLATFORM_API ZelkorIdCache {
public:
    static ZelkorIdCache& get();

    std::optional<std::wstring> modelIdSync(const std::wstring& lineageUrl, const std::wstring& persistentId,
                                            bool refresh, int timeoutMs) const;
    /// The component id as the service gives it: Base64 text.
    std::optional<std::wstring> componentIdSync(const ZelkorIdAtTime& model, bool refresh, int timeoutMs) const;

    void addModelId(const std::wstring& lineageUrl, const std::wstring& persistentId, std::wstring modelId);
    void addComponentId(const std::wstring& modelId, std::wstring componentId);
    void clear();

private:
    ZelkorIdCache() = default;
    mutable std::mutex m_mutex;
    std::map<std::pair<std::wstring, std::wstring>, std::wstring> m_models;
    std::map<std::wstring, std::wstring> m_components;
};

} // namespace Kr::ZelkorAPI

namespace Kr {

/// The metadata that the cloud store keeps beside the local copy of a cloud file, in a file named
/// like it with ".wipmeta" appended. A file without one has only its name.
class KR_PLATFORM_API WIPFileMetaData {
public:
    WIPFileMetaData(const std::wstring& localPath, bool refresh, bool create);

    /// 0 when the metadata names no size.
    int fileSize() const { return m_fileSize; }
    const std::wstring& projectId() const { return m_projectId; }
    const std::string& versionUri() const { return m_versionUri; }
    const std::string& lineageUri() const { return m_lineageUri; }
    const std::wstring& fileName() const { return m_fileName; }
    const std::unordered_map<std::string, std::string>& properties(bool all) const;

    /// What the metadata of a local file holds; written as its metadata file.
    struct Fields {
        int fileSize = 0;
        std::wstring projectId;
        std::string versionUri;
        std::string lineageUri;
        std::wstring fileName;
        std::unordered_map<std::string, std::string> properties;
    };
    /// False when the metadata file could not be written.
    static bool write(const std::wstring& localPath, const Fields& fields);

private:
    int m_fileSize = 0;
    std::wstring m_projectId;
    std::string m_versionUri;
    std::string m_lineageUri;
    std::wstring m_fileName;
    std::unordered_map<std::string, std::string> m_properties;
};

namespace CollabAssemblyUtil {
/// "Assembly" for a design that holds component instances, "Part" for one that holds none, empty
/// for a document without a component design.
KR_PLATFORM_API std::wstring getDocumentStructureTypeAsString(const Document* document);
} // namespace CollabAssemblyUtil

} // namespace Kr
