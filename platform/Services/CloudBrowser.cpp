#include "Services/CloudBrowser.h"

#include "Foundation/Data/JSON.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Services/Components.h"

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

Status parentOf(const std::shared_ptr<Folder>& known, std::shared_ptr<Folder>& parent)
{
    Status status;
    parent = known;
    if (!parent)
        status.addError(L"The item lies in no folder.");
    return status;
}

} // namespace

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
    return m_currentHub ? m_currentHub->id() : std::string();
}

std::shared_ptr<Hub> Browser::currentHub() const
{
    std::lock_guard lock(m_mutex);
    return m_currentHub;
}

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
    if (!group)
        status.addError(L"The project is not known.");
    return status;
}

void Browser::addGroup(const std::string& projectId, std::shared_ptr<Group> group)
{
    std::lock_guard lock(m_mutex);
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

} // namespace Kr::CloudBrowser

namespace Kr::Zimo {

ZimoMgr& ZimoMgr::get()
{
    static ZimoMgr manager;
    return manager;
}

std::string ZimoMgr::spaceCollectionId() const
{
    std::lock_guard lock(m_mutex);
    return m_spaceCollectionId;
}

void ZimoMgr::spaceCollectionId(std::string id)
{
    std::lock_guard lock(m_mutex);
    m_spaceCollectionId = std::move(id);
}

} // namespace Kr::Zimo

namespace Kr::ZelkorAPI {

ZelkorIdCache& ZelkorIdCache::get()
{
    static ZelkorIdCache cache;
    return cache;
}

std::optional<std::wstring> ZelkorIdCache::modelIdSync(const std::wstring& lineageUrl, const std::wstring& persistentId,
                                                       bool, int) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_models.find({lineageUrl, persistentId});
    if (found == m_models.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::wstring> ZelkorIdCache::componentIdSync(const ZelkorIdAtTime& model, bool, int) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_components.find(model.modelId);
    if (found == m_components.end())
        return std::nullopt;
    return found->second;
}

void ZelkorIdCache::addModelId(const std::wstring& lineageUrl, const std::wstring& persistentId, std::wstring modelId)
{
    std::lock_guard lock(m_mutex);
    m_models[{lineageUrl, persistentId}] = std::move(modelId);
}

void ZelkorIdCache::addComponentId(const std::wstring& modelId, std::wstring componentId)
{
    std::lock_guard lock(m_mutex);
    m_components[modelId] = std::move(componentId);
}

void ZelkorIdCache::clear()
{
    std::lock_guard lock(m_mutex);
    m_models.clear();
    m_components.clear();
}

} // namespace Kr::ZelkorAPI

namespace Kr {

namespace {

boost::filesystem::path metadataPath(const std::wstring& localPath)
{
    return Kr::toPath(localPath + L".wipmeta");
}

} // namespace

WIPFileMetaData::WIPFileMetaData(const std::wstring& localPath, bool, bool)
    : m_fileName(Kr::toWidePath(Kr::toPath(localPath).filename()))
{
    std::string text;
    if (FileUtil::readFile(metadataPath(localPath), text) != FileUtil::ReadResult::Ok)
        return;
    const JSONNode meta(text);
    if (!meta.isObject())
        return;
    m_fileSize = meta["fileSize"].asInt();
    m_projectId = meta["projectId"].asIString();
    m_versionUri = meta["versionUri"].asHString();
    m_lineageUri = meta["lineageUri"].asHString();
    if (meta.exists("fileName"))
        m_fileName = meta["fileName"].asIString();
    for (const JSONRef& property : meta["properties"])
        m_properties[property.name()] = property.asHString();
}

const std::unordered_map<std::string, std::string>& WIPFileMetaData::properties(bool) const
{
    return m_properties;
}

bool WIPFileMetaData::write(const std::wstring& localPath, const Fields& fields)
{
    JSONNode meta("{}");
    meta["fileSize"] = fields.fileSize;
    meta["projectId"] = fields.projectId;
    meta["versionUri"] = fields.versionUri;
    meta["lineageUri"] = fields.lineageUri;
    if (!fields.fileName.empty())
        meta["fileName"] = fields.fileName;
    meta["properties"].makeEmptyObject();
    for (const auto& [name, value] : fields.properties)
        meta["properties"][name] = value;
    return FileUtil::writeTextFile(metadataPath(localPath), meta.stringify(true));
}

namespace CollabAssemblyUtil {

std::wstring getDocumentStructureTypeAsString(const Document* document)
{
    if (!document)
        return {};
    const Asset* asset = document->activeAsset();
    const auto* adapter = asset ? dynamic_cast<const Comp::ComponentAssetAdapter*>(asset->adapter()) : nullptr;
    const StrongRef<Entity> root = adapter ? adapter->rootComponent() : StrongRef<Entity>();
    if (!root)
        return {};
    Comp::ComponentVisitor visitor(Comp::ComponentVisitor::eComponentInstances, false, true);
    visitor.visit(root.get());
    return visitor.componentInstances().empty() ? L"Part" : L"Assembly";
}

} // namespace CollabAssemblyUtil

} // namespace Kr
