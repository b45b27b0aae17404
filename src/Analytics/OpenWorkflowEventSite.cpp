/*
 * Gathers figures about a design while it is being opened and writes them into the data of the
 * workflow that tracks the opening. A workflow start clears the old figures and turns tracking on;
 * document and download events then record paths, downloads and missing files. On success or
 * failure the linked documents are walked, their sizes and projects added up, and the results
 * stored, after which tracking ends. A cancelled workflow discards what was gathered. The event
 * handlers do nothing while tracking is off.
 */
#include "Analytics/OpenWorkflowEventSite.h"

#include "Foundation/Files/FileUtil.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Services/CloudBrowser.h"
#include "Services/Links.h"
#include "Services/WIPFileMetaData.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <locale>

namespace Kv::Analytics {

namespace {

using Kr::Analytics::WorkflowType;
namespace fs = boost::filesystem;

bool existsOnDisk(const std::wstring& path)
{
    if (path.empty())
        return false;
    // The error code form reports a failure instead of throwing; a path that cannot be examined
    // counts as absent.
    boost::system::error_code error;
    return fs::exists(Kr::toPath(path), error) && !error;
}

// Gives one spelling per path, so the same file compares equal however it was written:
// "C:\a\b\..\f" becomes "C:/a/f". Backslashes are replaced first because not every platform treats
// them as separators. The disk is not consulted.
std::wstring genericForm(const std::wstring& path)
{
    std::wstring text = path;
    std::replace(text.begin(), text.end(), L'\\', L'/');
    return Kr::toWidePath(Kr::toPath(text).lexically_normal().generic_path());
}

std::wstring lowerCase(std::wstring text)
{
    // The default locale object is a copy of the global one, so the folding of letters beyond
    // ASCII follows the program's locale.
    const std::locale locale;
    for (wchar_t& character : text)
        character = std::tolower(character, locale);
    return text;
}

double sizeOnDisk(const std::wstring& path)
{
    boost::system::error_code error;
    const auto size = fs::file_size(Kr::toPath(path), error);
    // A size that cannot be read adds nothing to the total.
    return error ? 0.0 : static_cast<double>(size);
}

// Only external references and derived designs are followed; an unresolved link has no file to
// walk to.
bool isDesignLink(const Kr::LinkInfo& link)
{
    return (link.linkType() == Kr::LinkInfo::eExternalReference || link.linkType() == Kr::LinkInfo::eDerivedFrom)
        && link.status() != Kr::LinkInfo::eUnresolved;
}

} // namespace

OpenWorkflowEventSite& OpenWorkflowEventSite::get()
{
    static OpenWorkflowEventSite site;
    return site;
}

// Analytics' shut-down has left the sources; what remains of the subscriptions goes with the
// sites' bases.
OpenWorkflowEventSite::~OpenWorkflowEventSite() = default;

void OpenWorkflowEventSite::registerSubscribe()
{
    if (m_subscribed)
        return;
    // The site has three event bases, and each cast names the one its source deals with.
    // removeSubscribe must undo the same three.
    Kr::Analytics::WorkflowEventSource::get().subscribe(static_cast<Kr::Analytics::WorkflowEventSite*>(this));
    Kr::DocumentEventSource::get().subscribe(static_cast<Kr::DocumentEventSite*>(this));
    Kr::CloudFileStoreEventSource::get().subscribe(static_cast<Kr::CloudFileStoreEventSite*>(this));
    m_subscribed = true;
}

void OpenWorkflowEventSite::removeSubscribe()
{
    if (!m_subscribed)
        return;
    Kr::Analytics::WorkflowEventSource::get().unsubscribe(static_cast<Kr::Analytics::WorkflowEventSite*>(this));
    Kr::DocumentEventSource::get().unsubscribe(static_cast<Kr::DocumentEventSite*>(this));
    Kr::CloudFileStoreEventSource::get().unsubscribe(static_cast<Kr::CloudFileStoreEventSite*>(this));
    m_subscribed = false;
}

// Guards every ending handler. Tracking is turned on only with a workflow object in hand, so a
// true answer also means data() has an object to write to.
bool OpenWorkflowEventSite::measuresOpenDesign(const Kr::Analytics::WorkflowEvent* event) const
{
    return event && m_tracking && event->getWorkflowType() == WorkflowType::OpenDesign;
}

void OpenWorkflowEventSite::WorkflowStarted(Kr::Analytics::WorkflowEvent* event)
{
    // A workflow without its object has nowhere to keep the measurements.
    if (!event || m_tracking || event->getWorkflowType() != WorkflowType::OpenDesign || !event->getWorkflow())
        return;
    // The key and the workflow are kept when tracking ends and are replaced at the next start;
    // clearTrackData does not touch them.
    m_workflowKey = event->getKey();
    m_workflow = event->getWorkflow();
    // Clearing comes before tracking is turned on, or a download reported in between would be
    // wiped.
    clearTrackData();
    setTrackingState(true);
}

void OpenWorkflowEventSite::WorkflowSucceed(Kr::Analytics::WorkflowEvent* event)
{
    if (!measuresOpenDesign(event))
        return;
    // The order matters: the link walk fills m_links, the metadata pass turns it into sizes and
    // projects, and the two setters write these out. The local path comes first because the
    // download check and the top design's metadata both need it. Clearing must come last.
    getTopDesignLocalPath();
    readLinksFromLocal(m_designPath);
    getFileDataFromWIPMeta();
    setDownloadAndCacheData();
    setTopDesignData();
    getOutOfDateRefs();
    clearTrackData();
    setTrackingState(false);
}

void OpenWorkflowEventSite::WorkflowFailed(Kr::Analytics::WorkflowEvent* event)
{
    if (!measuresOpenDesign(event))
        return;
    getTopDesignLocalPath();
    // A design that failed to open may still be on disk and is then measured as on success, apart
    // from the out-of-date references, which are not counted.
    if (existsOnDisk(m_topDesignLocalPath)) {
        readLinksFromLocal(m_designPath);
        getFileDataFromWIPMeta();
        setDownloadAndCacheData();
        setTopDesignData();
    } else {
        writeMissingDesign();
    }
    clearTrackData();
    setTrackingState(false);
}

void OpenWorkflowEventSite::WorkflowCanceled(Kr::Analytics::WorkflowEvent* event)
{
    if (!measuresOpenDesign(event))
        return;
    clearTrackData();
    setTrackingState(false);
}

// The design never reached the disk: the report still carries zero counts and the key it was
// opened by.
void OpenWorkflowEventSite::writeMissingDesign()
{
    for (const char* key : {"fileNeedDownload", "fileFailDownload", "fileFromCache", "fileDesignSize"})
        data()[key] = 0;
    const std::string key = Kr::ToHString(m_workflowKey);
    data()["versionUri"] = key;
    data()["lineageUri"] = key;
    const auto file = Kr::CloudBrowser::Browser::get().getCachedFileById(key);
    if (!file)
        return;
    std::shared_ptr<Kr::CloudBrowser::Version> version;
    // The extension comes from the cached version's name, as there is no local file to read it
    // from; without a version the attribute is left out.
    file->version(version);
    if (version)
        data()["fileExt"] = getFileExtension(Kr::ToIString(version->name()));
}

void OpenWorkflowEventSite::topLevelDocumentOpening(Kr::DocumentEvent* event)
{
    // Noted before the document has loaded, so that a failed opening still has a path to look up.
    if (event && m_tracking)
        m_designPath = event->path();
}

void OpenWorkflowEventSite::documentFullyOpened(Kr::DocumentEvent* event)
{
    if (!event || !m_tracking || event->timing() != Kr::Event::After)
        return;
    // The path after loading replaces the one noted at the opening, since the later lookups go by
    // m_designPath.
    if (const std::wstring path = event->path(); path != m_designPath)
        m_designPath = path;
    // Passes the design's path to the tracker as a further key of this workflow, beside the one it
    // started with.
    if (Kr::Analytics::IWorkflowTracker* tracker = Kr::Analytics::getWorkflowTracker())
        tracker->addAlterKey(m_workflowKey, m_designPath, WorkflowType::OpenDesign, false);
}

void OpenWorkflowEventSite::documentHalfOpened(Kr::DocumentEvent*) {}

void OpenWorkflowEventSite::documentLinksLoaded(Kr::DocumentEvent* event)
{
    // A document whose file is absent from disk once its links are loaded counts as one failed
    // download. The counter is atomic because these events may come from several threads.
    if (event && m_tracking && event->timing() == Kr::Event::After && !existsOnDisk(event->path()))
        m_failedLinks.fetch_add(1);
}

void OpenWorkflowEventSite::documentLinksUpdated(Kr::DocumentEvent*) {}

void OpenWorkflowEventSite::fileDownloaded(Kr::CloudFileStoreEvent* event)
{
    if (!event || !m_tracking)
        return;
    // The list is shared with the reading side, so every access takes this lock. Repeated
    // downloads of one file are kept as separate entries.
    SpinLockGuard lock(m_downloadsLock);
    m_downloadedFiles.push_back(genericForm(event->getFilePath()));
}

void OpenWorkflowEventSite::clearTrackData()
{
    {
        SpinLockGuard lock(m_downloadsLock);
        m_downloadedFiles.clear();
    }
    m_links.clear();
    m_projects.clear();
    m_designPath.clear();
    m_topDesignLocalPath.clear();
    m_totalSize = 0;
    m_failedLinks.store(0);
}

// Returns a path that exists as it is. Otherwise it is taken as the name of an open document,
// whose URL the cloud file store maps to a local file. Empty when there is no such document or no
// store.
std::wstring OpenWorkflowEventSite::getDesignFileLocalPath(std::wstring path)
{
    if (existsOnDisk(path))
        return path;
    const Kr::Document* document = Kr::DocumentMgr::get().document(path);
    if (!document)
        return {};
    const Kr::CloudService::CloudFileStore* store = Kr::CloudService::CloudFileStore::get();
    return store ? store->localFile(document->url(), std::string()) : std::wstring();
}

void OpenWorkflowEventSite::getTopDesignLocalPath()
{
    m_topDesignLocalPath = getDesignFileLocalPath(m_designPath);
}

// Walks the links of documents already open, depth first, and records each file once. If A links
// to B and C and both link to D, m_links ends with four entries, the top design among them. A file
// is entered before its document is looked up, so one without an open document still counts, but
// its links are not followed.
void OpenWorkflowEventSite::readLinksFromLocal(std::wstring path)
{
    // The lower-case form only decides whether a file was visited, which also ends cycles; the
    // file itself is found by the path as given, which matters where case does.
    const std::wstring key = lowerCase(genericForm(path));
    if (!m_links.emplace(key, path).second)
        return;
    const Kr::Document* document = Kr::DocumentMgr::get().document(path);
    const Kr::LinkMgr* links = document ? Kr::LinkMgr::get(document) : nullptr;
    if (!links)
        return;
    for (const Kr::LinkInfo& link : links->allLinkInfos())
        if (isDesignLink(link))
            readLinksFromLocal(link.resolvedToPath());
}

void OpenWorkflowEventSite::getFileDataFromWIPMeta()
{
    for (const auto& [key, path] : m_links) {
        const std::wstring local = getDesignFileLocalPath(path);
        // A file without a local copy adds neither size nor project, though it stays in m_links
        // and so in the reference count.
        if (!existsOnDisk(local))
            continue;
        const Kr::WIPFileMetaData meta(local, false, false);
        // The size in the metadata is preferred; zero there means the size on disk is taken.
        m_totalSize += meta.fileSize() != 0 ? static_cast<double>(meta.fileSize()) : sizeOnDisk(local);
        if (!meta.projectId().empty()) {
            // Lower case makes two spellings of one project id a single entry, as only the number
            // of projects is reported.
            const std::wstring project = lowerCase(meta.projectId());
            m_projects.emplace(project, project);
        }
    }
}

// Figures already in the workflow's data win over those measured here. With neither present, 5
// links, 1 failure and 2 downloads give a total of 6, 3 to download, 5 references and 3 from the
// cache. With fileNeedDownload at 3, fileRefs at 9 and the top design downloaded, the total is 10,
// 4 to download and 6 from the cache.
void OpenWorkflowEventSite::setDownloadAndCacheData()
{
    std::int32_t downloads = 0;
    {
        SpinLockGuard lock(m_downloadsLock);
        downloads = static_cast<std::int32_t>(m_downloadedFiles.size());
    }
    const auto failed = static_cast<std::int32_t>(m_failedLinks.load());
    std::int32_t total = static_cast<std::int32_t>(m_links.size()) + failed;
    std::int32_t need = 0;
    // A figure already present is raised by one when the top design itself was downloaded.
    if (data().exists("fileNeedDownload"))
        need = data()["fileNeedDownload"].asInt() + (checkTopFromDownload() ? 1 : 0);
    else
        need = downloads + failed;
    // References leave out the top design, hence one more for the total and one less when the
    // total is stored.
    if (data().exists("fileRefs"))
        total = data()["fileRefs"].asInt() + 1;
    else
        data()["fileRefs"] = total - 1;
    data()["fileNeedDownload"] = need;
    data()["fileFailDownload"] = failed;
    data()["fileFromCache"] = total - need;
}

bool OpenWorkflowEventSite::checkTopFromDownload()
{
    if (!existsOnDisk(m_topDesignLocalPath))
        return false;
    const fs::path top = Kr::toPath(m_topDesignLocalPath);
    SpinLockGuard lock(m_downloadsLock);
    // Paths are compared element by element with case significant, unlike the keys of m_links.
    return std::any_of(m_downloadedFiles.begin(), m_downloadedFiles.end(),
                       [&top](const std::wstring& file) { return Kr::toPath(file).compare(top) == 0; });
}

void OpenWorkflowEventSite::setTopDesignData()
{
    const Kr::WIPFileMetaData meta(m_topDesignLocalPath, false, false);
    data()["versionUri"] = meta.versionUri();
    data()["lineageUri"] = meta.lineageUri();
    data()["fileExt"] = getFileExtension(meta.fileName());
    data()["fileDesignSize"] = m_totalSize;
    // A design whose files name no project is still reported as belonging to one.
    data()["projects"] = m_projects.empty() ? 1 : static_cast<int>(m_projects.size());

    const auto file = Kr::CloudBrowser::Browser::get().getCachedFileById(meta.lineageUri());
    if (file && file->isSample()) {
        data()["isSample"] = true;
        // The path starts as the file's name, and getSamplePath puts the folders in front. If the
        // parent cannot be had, the path stays the bare name and the root is empty.
        std::string path = file->name();
        std::string root;
        std::shared_ptr<Kr::CloudBrowser::Folder> parent;
        if (file->parentFolder(parent).isOk())
            getSamplePath(parent, path, root);
        data()["sampleRoot"] = root;
        data()["samplePath"] = path;
    } else {
        data()["isSample"] = false;
    }

    const auto& properties = meta.properties(true);
    if (const auto found = properties.find("zimoSourceOfTruth"); found != properties.end())
        data()["zimoSourceOfTruth"] = found->second;
}

// Climbs to the topmost folder, prepending each name; the last one visited remains as the root.
// For file "Gear" in "Parts" within "Samples", the path grows from "Parts/Gear" to
// "Samples/Parts/Gear" and the root ends as "Samples".
void OpenWorkflowEventSite::getSamplePath(const std::shared_ptr<Kr::CloudBrowser::Folder>& folder, std::string& path,
                                          std::string& root)
{
    if (!folder)
        return;
    path = folder->name() + "/" + path;
    root = folder->name();
    std::shared_ptr<Kr::CloudBrowser::Folder> parent;
    if (folder->parentFolder(parent).isOk())
        getSamplePath(parent, path, root);
}

void OpenWorkflowEventSite::getOutOfDateRefs()
{
    // Stays zero when the design is not among the open documents, so the attribute is written
    // either way.
    int count = 0;
    if (const Kr::Document* document = Kr::DocumentMgr::get().document(m_designPath))
        count =
            static_cast<int>(Kr::XRefStatusUtil::getOutOfDateXAssetRefs(document->activeAsset(), false).second.size());
    data()["fileRefsOutOfDate"] = count;
}

// Keeps the dot and looks only at the last one: "part.v2.step" gives ".step".
std::wstring OpenWorkflowEventSite::getFileExtension(std::wstring name)
{
    const auto dot = name.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : name.substr(dot);
}

} // namespace Kv::Analytics
