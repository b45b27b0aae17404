/*
 * Keeps the recently used documents in one process-wide manager, oldest first, and mirrors them to
 * an XML file. Building the manager loads the list and purges it. After that, uploads reported by
 * the cloud store and direct calls to `add` change memory only; the file is written by an explicit
 * save or when the user data folder changes. Entries whose file has vanished move to a second list
 * instead of being deleted, so pointers already handed out stay valid.
 */
#include "Common/RecentDocuments/RecentDocuments.h"

#include "Foundation/Data/XML.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/PathInfo.h"
#include "Foundation/Test/TestMgr.h"
#include "Model/Documents/Document.h"

#include <algorithm>
#include <cwctype>

namespace Kv {

namespace {

// `load` and `save` share these names. `load` checks neither element name and relies on the
// attributes alone, so renaming an attribute makes it miss that value in files already written.
constexpr const char* kRootElement = "Documents";
constexpr const char* kDocumentElement = "Document";
constexpr const char* kPathAttribute = "Path";
constexpr const char* kPinnedAttribute = "Pinned";
constexpr const char* kDisplayNameAttribute = "DisplayName";
constexpr const char* kGuidAttribute = "DocumentGUID";

/// Whether something is at the stored path; a directory counts, a status that cannot be read
/// does not.
bool pathExists(const std::wstring& storedPath)
{
    // The stored backslashes are ordinary file name characters where the separator is a slash, so
    // the path is converted before the file system is asked.
    const auto state = Kr::FileUtil::state(Kr::toPath(RecentDocumentMgr::nativePath(storedPath)));
    return state == Kr::FileUtil::State::File || state == Kr::FileUtil::State::Folder;
}

} // namespace

RecentDocument::RecentDocument(std::wstring guid, std::wstring path, std::wstring displayName,
                               RecentDocumentMgr* manager)
    : m_guid(std::move(guid))
    , m_path(std::move(path))
    , m_displayName(std::move(displayName))
    , m_manager(manager)
{
}

Kr::Document* RecentDocument::document() const
{
    if (m_path.empty())
        return nullptr;
    return Kr::DocumentMgr::get().document(RecentDocumentMgr::nativePath(m_path));
}

void RecentDocument::detach()
{
    if (m_manager)
        m_manager->remove(this);
}

// The object deletes itself, so nothing may touch it after this call. `forgetPurged` runs even
// without `detachFirst`: a purge may have moved the entry to the dropped list, and `deleteAll`
// would then delete it a second time.
void RecentDocument::destroy(bool detachFirst)
{
    if (detachFirst)
        detach();
    if (m_manager)
        m_manager->forgetPurged(this);
    delete this;
}

RecentDocumentMgr& RecentDocumentMgr::get()
{
    static RecentDocumentMgr manager;
    return manager;
}

RecentDocumentMgr::RecentDocumentMgr()
{
    load();
    purge();
}

// Frees the entries without saving, so changes made since the last save are lost unless
// `saveOnCLose` ran first.
RecentDocumentMgr::~RecentDocumentMgr()
{
    deleteAll();
}

std::wstring RecentDocumentMgr::normalisedPath(std::wstring path)
{
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

std::wstring RecentDocumentMgr::nativePath(const std::wstring& storedPath)
{
    std::wstring native = storedPath;
    if constexpr (boost::filesystem::path::preferred_separator == '/')
        std::replace(native.begin(), native.end(), L'\\', L'/');
    return native;
}

std::wstring RecentDocumentMgr::withoutVersionSuffix(const std::wstring& name)
{
    // For "Bracket v12" the marker is at 7 and the digits start at 9, which leaves "Bracket".
    // Searching from the end removes one suffix only: "Part v2 v3" becomes "Part v2".
    const auto marker = name.rfind(L" v");
    if (marker == std::wstring::npos)
        return name;
    const auto digits = marker + 2;
    // `all_of` is true for an empty range, so without the size test "Bracket v" would lose its
    // ending too.
    const bool versionOnly = digits < name.size()
                          && std::all_of(name.begin() + static_cast<std::ptrdiff_t>(digits), name.end(),
                                         [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    return versionOnly ? name.substr(0, marker) : name;
}

void RecentDocumentMgr::add(const std::wstring& guid, const std::wstring& path, const std::wstring& displayName,
                            bool cloud)
{
    if (Kr::Test::TestMgr::testing() || guid.empty())
        return;
    const std::wstring name = cloud && displayName.size() >= 2 ? withoutVersionSuffix(displayName) : displayName;
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&guid](const RecentDocument* entry) { return entry->guidString() == guid; });
    // The id alone decides whether a document is known. With entries A, B, C, adding B again gives
    // A, C, B; the entry object itself is kept, so pointers to it remain valid.
    if (found == m_entries.end()) {
        m_entries.push_back(new RecentDocument(guid, normalisedPath(path), name, this));
        return;
    }
    // A known document keeps its path, name and pin; it only becomes the most recent.
    std::rotate(found, found + 1, m_entries.end());
}

void RecentDocumentMgr::recentDocuments(std::vector<RecentDocument*>& out, int count)
{
    purge();
    const auto size = m_entries.size();
    if (count <= 0 || static_cast<std::size_t>(count) >= size) {
        out = m_entries;
        return;
    }
    // Counts the places still free. With entries A to E, B pinned and a count of 3, A is skipped,
    // B takes a place and leaves 2, C is skipped, and then D and E fill the rest: B, D, E.
    auto remaining = static_cast<std::size_t>(count);
    for (std::size_t i = 0; i < size; ++i) {
        if (m_entries[i]->pinned()) {
            out.push_back(m_entries[i]);
            // Held at 0 because the type is unsigned. Pinned entries are still taken once no place
            // is free, so the result can exceed `count`.
            remaining = remaining > 0 ? remaining - 1 : 0;
        }
        const std::size_t notWalked = size - i - 1;
        // As soon as the newer entries all fit, they are copied in one go, pinned or not. On the
        // last entry nothing is left to walk, so the loop always ends through this return.
        if (notWalked <= remaining) {
            out.insert(out.end(), m_entries.begin() + static_cast<std::ptrdiff_t>(i + 1), m_entries.end());
            return;
        }
    }
}

RecentDocument* RecentDocumentMgr::recentDocument()
{
    if (m_entries.empty())
        return nullptr;
    // The purge can empty a list that had entries a moment ago, so emptiness is tested again
    // before `back`.
    purge();
    return m_entries.empty() ? nullptr : m_entries.back();
}

RecentDocument* RecentDocumentMgr::recentDocument(const std::wstring& path) const
{
    const std::wstring stored = normalisedPath(path);
    if (m_entries.empty() || !pathExists(stored))
        return nullptr;
    // The comparison is exact, including upper and lower case. If two ids share a path, the older
    // entry is found.
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&stored](const RecentDocument* entry) { return entry->path() == stored; });
    return found == m_entries.end() ? nullptr : *found;
}

void RecentDocumentMgr::remove(RecentDocument* entry)
{
    // Leaving both lists is what hands the entry over: `deleteAll` no longer reaches it.
    std::erase(m_entries, entry);
    std::erase(m_purged, entry);
}

void RecentDocumentMgr::forgetPurged(RecentDocument* entry)
{
    std::erase(m_purged, entry);
}

void RecentDocumentMgr::clearRecent()
{
    deleteAll();
}

void RecentDocumentMgr::deleteAll()
{
    // `purge` moves an entry from one list to the other rather than copying it, so deleting both
    // lists frees it once.
    for (auto* entry : m_entries)
        delete entry;
    m_entries.clear();
    for (auto* entry : m_purged)
        delete entry;
    m_purged.clear();
}

void RecentDocumentMgr::saveOnCLose()
{
    save();
}

std::wstring RecentDocumentMgr::currentXmlPath()
{
    return Kr::toWidePath(Kr::PathInfo::userDataDirectoryLocal(false, true) / Kr::toPath(kFileName));
}

const std::wstring& RecentDocumentMgr::xmlPath()
{
    // The path is remembered from its first use; comparing it with a fresh one is how
    // `switchRecentDocuments` notices that the folder changed.
    if (m_filePath.empty())
        m_filePath = currentXmlPath();
    return m_filePath;
}

void RecentDocumentMgr::switchRecentDocuments()
{
    const std::wstring now = currentXmlPath();
    if (now == xmlPath())
        return;
    // The order matters: `save` writes to the remembered path, so it must run before that path
    // changes, and `load` appends, so the old entries must be gone before it runs.
    save();
    deleteAll();
    m_filePath = now;
    load();
}

void RecentDocumentMgr::load()
{
    m_file = Kr::SettingsFile(Kr::toPath(xmlPath()));
    std::string text;
    if (m_file.read(text) != Kr::FileUtil::ReadResult::Ok)
        return;
    Kr::XMLDocument document(true);
    if (!document.parse(text)) {
        // The unparsed text is handed to the settings file object, and the list stays empty.
        m_file.damaged(std::move(text));
        return;
    }
    for (const auto& node : document.root().childNodes()) {
        const std::wstring guid = node.attributeExists(kGuidAttribute) ? node[kGuidAttribute].asStr() : std::wstring();
        const std::wstring storedPath = normalisedPath(node[kPathAttribute].asStr());
        const std::wstring name =
            node.attributeExists(kDisplayNameAttribute) ? node[kDisplayNameAttribute].asStr() : std::wstring();
        // Entries are appended in file order, which is the age order `save` wrote. Their files are
        // not checked here; that is left to `purge`.
        auto* entry = new RecentDocument(guid, storedPath, name, this);
        if (node[kPinnedAttribute].asBool())
            entry->pin();
        m_entries.push_back(entry);
    }
}

void RecentDocumentMgr::save()
{
    Kr::XMLDocument document(true);
    auto root = document.createNode(kRootElement);
    document.setRoot(root);
    root = document.root();
    for (const auto* entry : m_entries) {
        auto node = document.createNode(kDocumentElement);
        node[kPathAttribute] = entry->path();
        node[kPinnedAttribute] = entry->pinned();
        node[kDisplayNameAttribute] = entry->displayName();
        node[kGuidAttribute] = entry->guidString();
        root.pushBack(node);
    }
    const auto path = Kr::toPath(m_filePath.empty() ? currentXmlPath() : m_filePath);
    // The object from the last load is kept while the path is the same, because it was given any
    // damaged text; a new one would know nothing of it.
    if (m_file.path() != path)
        m_file = Kr::SettingsFile(path);
    // A list that cannot be written is kept in memory; nothing more can be done here.
    m_file.write(document.toString(true));
}

void RecentDocumentMgr::purge()
{
    // The predicate runs exactly once per entry, so each dropped entry is recorded once. A file
    // that is only out of reach for now, say on an unplugged drive, is dropped as well and will be
    // missing from the next save.
    std::erase_if(m_entries, [this](RecentDocument* entry) {
        if (pathExists(entry->path()))
            return false;
        m_purged.push_back(entry);
        return true;
    });
}

RecentDocsCloudFSEventSite& RecentDocsCloudFSEventSite::get()
{
    static RecentDocsCloudFSEventSite site;
    return site;
}

RecentDocsCloudFSEventSite::RecentDocsCloudFSEventSite()
{
    Kr::CloudFileStoreEventSource::get().subscribe(this);
}

RecentDocsCloudFSEventSite::~RecentDocsCloudFSEventSite()
{
    Kr::CloudFileStoreEventSource::get().unsubscribe(this);
}

void RecentDocsCloudFSEventSite::fileUploaded(Kr::CloudFileStoreEvent* event)
{
    if (!event)
        return;
    const std::wstring& path = event->getFilePath();
    const auto* store = Kr::CloudService::CloudFileStore::get();
    // Uploads outside the cloud store's paths are ignored. The final `true` makes `add` strip a
    // version suffix from the name.
    if (store && store->isCloudPath(path))
        RecentDocumentMgr::get().add(event->getDocGuidString(), path, event->getDisplayName(), true);
}

} // namespace Kv
