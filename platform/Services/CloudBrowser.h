#pragma once
// What the cloud browser knows of the user's hubs, projects and cached files, and of designs that
// live in other teams. Hosts and tests fill it; nothing is fetched.

#include "Foundation/Export.h"
#include "Foundation/Status.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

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

/// What the cloud browser knows of designs that live in other teams.
class KR_PLATFORM_API Utilities {
public:
    static Utilities& get();

    /// The team that holds the referenced design and the folder it lies in; both empty when the
    /// reference names no design of another team.
    std::pair<std::string, std::wstring> getTeamNameAndFileLocation(const std::wstring& reference) const;
    /// Records where a design of another team lies; an empty team forgets the reference.
    void setTeamNameAndFileLocation(const std::wstring& reference, std::string team, std::wstring location);
    /// Writes the current hub's edition into INFO; leaves it alone while no hub is current.
    void getCurrentHubInfo(std::wstring& info) const;

private:
    Utilities() = default;
    std::vector<std::tuple<std::wstring, std::string, std::wstring>> m_locations;
};

} // namespace Kr::CloudBrowser
