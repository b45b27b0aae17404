/*
 * Keeps what hosts and tests tell it about hubs, projects, folders and cached files, and answers
 * lookups from memory. `Browser` holds the current hub and two maps behind one mutex and hands out
 * shared pointers, so an object a caller already has survives `clear`. `Utilities` keeps its own
 * list of designs in other teams and asks `Browser` only for the current hub.
 */
#include "Services/CloudBrowser.h"

#include <algorithm>

namespace Kr::CloudBrowser {

Hub::Hub(std::string id, int state, std::string region, std::string cwHubId, std::wstring edition)
    : m_id(std::move(id))
    , m_state(state)
    , m_region(std::move(region))
    , m_cwHubId(std::move(cwHubId))
    , m_edition(std::move(edition))
{
}

Group::Group(std::string hubId, std::shared_ptr<Hub> hub)
    : m_hubId(std::move(hubId))
    , m_hub(std::move(hub))
{
}

namespace {

// Shared by files and folders. The output is overwritten in either case, so a caller's old pointer
// never remains after an error.
Status parentOf(const std::shared_ptr<Folder>& known, std::shared_ptr<Folder>& parent)
{
    Status status;
    parent = known;
    if (!parent)
        status.addError(L"The item lies in no folder.");
    return status;
}

} // namespace

// Links run upward only: a folder keeps its ancestors alive, and a parent does not know its
// children.
Folder::Folder(std::string name, std::shared_ptr<Folder> parent)
    : m_name(std::move(name))
    , m_parent(std::move(parent))
{
}

Status Folder::parentFolder(std::shared_ptr<Folder>& parent) const
{
    return parentOf(m_parent, parent);
}

File::File(std::string name, std::shared_ptr<Folder> parent, std::shared_ptr<Version> version, bool sample)
    : m_name(std::move(name))
    , m_parent(std::move(parent))
    , m_version(std::move(version))
    , m_sample(sample)
{
}

Status File::parentFolder(std::shared_ptr<Folder>& parent) const
{
    return parentOf(m_parent, parent);
}

Browser& Browser::get()
{
    static Browser browser;
    return browser;
}

std::string Browser::currentHubId() const
{
    std::lock_guard lock(m_mutex);
    // The id is copied while the lock is held, so the result does not depend on the hub staying
    // current.
    return m_currentHub ? m_currentHub->id() : std::string();
}

std::shared_ptr<Hub> Browser::currentHub() const
{
    std::lock_guard lock(m_mutex);
    return m_currentHub;
}

// Passing null leaves no hub current.
void Browser::currentHub(std::shared_ptr<Hub> hub)
{
    std::lock_guard lock(m_mutex);
    m_currentHub = std::move(hub);
}

Status Browser::getGroupById(const std::string& projectId, std::shared_ptr<Group>& group) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_groups.find(projectId);
    group = found == m_groups.end() ? nullptr : found->second;
    Status status;
    // Tests the pointer rather than the lookup, so a project recorded with a null group is
    // reported as unknown too.
    if (!group)
        status.addError(L"The project is not known.");
    return status;
}

void Browser::addGroup(const std::string& projectId, std::shared_ptr<Group> group)
{
    std::lock_guard lock(m_mutex);
    // A second group for the same project id replaces the first.
    m_groups[projectId] = std::move(group);
}

std::shared_ptr<File> Browser::getCachedFileById(const std::string& id) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_files.find(id);
    return found == m_files.end() ? nullptr : found->second;
}

void Browser::addCachedFile(const std::string& id, std::shared_ptr<File> file)
{
    std::lock_guard lock(m_mutex);
    m_files[id] = std::move(file);
}

void Browser::clear()
{
    std::lock_guard lock(m_mutex);
    m_currentHub.reset();
    m_groups.clear();
    m_files.clear();
}

Utilities& Utilities::get()
{
    static Utilities utilities;
    return utilities;
}

std::pair<std::string, std::wstring> Utilities::getTeamNameAndFileLocation(const std::wstring& reference) const
{
    for (const auto& [known, team, location] : m_locations)
        if (known == reference)
            return {team, location};
    return {};
}

void Utilities::setTeamNameAndFileLocation(const std::wstring& reference, std::string team, std::wstring location)
{
    // The old entry goes first, which keeps at most one entry per reference. An empty team stops
    // there and so forgets the reference; otherwise the new entry is appended.
    std::erase_if(m_locations, [&reference](const auto& entry) { return std::get<0>(entry) == reference; });
    if (!team.empty())
        m_locations.emplace_back(reference, std::move(team), std::move(location));
}

void Utilities::getCurrentHubInfo(std::wstring& info) const
{
    // The local shared pointer keeps the hub alive while its edition is copied, even if another
    // thread calls `clear` meanwhile.
    if (const std::shared_ptr<Hub> hub = Browser::get().currentHub())
        info = hub->edition();
}

} // namespace Kr::CloudBrowser
