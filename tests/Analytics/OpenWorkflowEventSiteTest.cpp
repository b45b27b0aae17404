/*
 * Checks which measurements an open workflow's data holds once a design has been opened and its
 * workflow ended, failed or been cancelled. A fixture test writes small files with metadata, opens
 * them as documents, starts a workflow, fires the opening event and then finishes the workflow
 * through the tracker. Files, links and cloud entries have to be in place before the opening
 * event. The test keeps the workflow's shared pointer from the start and reads its data as JSON at
 * the end.
 */
#include "Analytics/OpenWorkflowEventSite.h"
#include "Analytics/AnalyticsMgr.h"
#include "Analytics/WorkflowTrackManager.h"

#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/PathInfo.h"
#include "Model/Documents/Document.h"
#include "Services/CloudBrowser.h"
#include "Services/Links.h"
#include "Services/WIPFileMetaData.h"
#include "Services/Workflow.h"
#include "Support/InstanceBodies.h"

#include <gtest/gtest.h>

#include <boost/filesystem/path.hpp>

#include <string>

using Kr::Analytics::WorkflowType;
using Kv::Analytics::OpenWorkflowEventSite;

namespace {

constexpr WorkflowType openDesign = WorkflowType::OpenDesign;

/// A design folder on disk whose files the test opens as documents, with metadata and links.
class OpenWorkflowEventSiteTest : public ::testing::Test {
protected:
    // Initialising the manager lasts for the process, so each test on this fixture runs in an
    // instance of its own.
    void SetUp() override
    {
        Kv::AnalyticsMgr::get().initialize();
        m_folder = (Kr::PathInfo::cloudCacheDirectory(true) / "Designs").wstring();
    }

    void TearDown() override { Kr::DocumentMgr::get().closeAll(); }

    // Eight bytes go to disk whatever SIZE says; SIZE goes into the metadata. An expected size of
    // 100 therefore comes from the metadata, not from the length of the file.
    std::wstring file(const std::wstring& name, int size, const std::wstring& project, const std::string& lineage = {})
    {
        const std::wstring path = m_folder + L"/" + name;
        EXPECT_TRUE(Kr::FileUtil::writeTextFile(path, std::string(8, 'x')));
        Kr::WIPFileMetaData::Fields fields;
        fields.fileSize = size;
        fields.projectId = project;
        fields.versionUri = lineage + "?version=1";
        fields.lineageUri = lineage;
        EXPECT_TRUE(Kr::WIPFileMetaData::write(path, fields));
        return path;
    }

    // The returned pointer serves to attach links. It is good until TearDown closes all documents.
    Kr::Document* open(const std::wstring& path)
    {
        Kr::Document* document = Kr::DocumentMgr::get().createDocument(path);
        document->filePath(path);
        return document;
    }

    // Adds a one-way reference. A cycle needs a second call with the ends swapped, and TO need not
    // exist on disk.
    static void link(const Kr::Document* from, const std::wstring& to, int status = Kr::LinkInfo::eResolved)
    {
        Kr::LinkMgr::make(from).addLink(Kr::LinkInfo(Kr::LinkInfo::eExternalReference, status, to));
    }

    // Hands back the workflow itself, so that its data can still be read after the tracker has
    // ended or dropped it.
    std::shared_ptr<Kr::Analytics::IWorkflow> start(const std::wstring& key)
    {
        tracker().startWorkflow(key, L"open", openDesign);
        return tracker().getWorkflow(key, openDesign);
    }

    // The event lives on the stack, so it is valid only while the listeners are being called.
    static void opening(const std::wstring& path)
    {
        Kr::DocumentEvent event(path, Kr::Event::Default);
        Kr::DocumentEventSource::get().fireTopLevelDocumentOpening(&event);
    }

    static Kv::Analytics::WorkflowTrackManager& tracker() { return Kv::Analytics::WorkflowTrackManager::get(); }

    std::wstring m_folder;
};

KV_TEST_F_ONLY_IN_AN_INSTANCE(OpenWorkflowEventSiteTest, ALocalDesignWithoutLinksComesFromTheCache)
{
    const std::wstring design = file(L"plate.tvd", 100, L"");
    open(design);
    const auto workflow = start(L"key-1");
    opening(design);
    tracker().endWorkflow(L"key-1", openDesign);

    // The design counts as a file but not as a reference: no references, yet one file from the
    // cache. Its empty project id still counts as one project.
    const Kr::JSONNode data(workflow->data);
    EXPECT_EQ(data["fileRefs"].asInt(), 0);
    EXPECT_EQ(data["fileNeedDownload"].asInt(), 0);
    EXPECT_EQ(data["fileFailDownload"].asInt(), 0);
    EXPECT_EQ(data["fileFromCache"].asInt(), 1);
    EXPECT_EQ(data["fileDesignSize"].asDouble(), 100.0);
    EXPECT_EQ(data["projects"].asInt(), 1);
    // The default is true, so a missing entry fails the check just as a wrong one does.
    EXPECT_FALSE(data["isSample"].asBool(true));
    EXPECT_EQ(data["fileExt"].asIString(), L".tvd");
    EXPECT_EQ(data["fileRefsOutOfDate"].asInt(), 0);
    EXPECT_FALSE(OpenWorkflowEventSite::get().tracking());
}

KV_TEST_F_ONLY_IN_AN_INSTANCE(OpenWorkflowEventSiteTest, ADesignNamedOutsideAsciiIsMeasuredWhateverTheProcessLocale)
{
    const std::wstring design = file(L"pl\u00e4tte.tvd", 100, L"");
    // The measurement finds its files through the one UTF-8 conversion, not the locale's.
    const std::locale previous = boost::filesystem::path::imbue(std::locale::classic());
    // From here to the end of the workflow the classic locale is in force. It has no conversion
    // for the a-umlaut in the file name, so a path narrowed through it would miss the file.
    open(design);
    const auto workflow = start(L"key-1");
    opening(design);
    tracker().endWorkflow(L"key-1", openDesign);
    // The path locale is process-wide, so it goes back before the checks.
    boost::filesystem::path::imbue(previous);

    const Kr::JSONNode data(workflow->data);
    EXPECT_EQ(data["fileDesignSize"].asDouble(), 100.0);
    EXPECT_EQ(data["fileFromCache"].asInt(), 1);
}

KV_TEST_F_ONLY_IN_AN_INSTANCE(OpenWorkflowEventSiteTest, LinkedFilesWithCapitalsAreFoundAndCyclesVisitedOnce)
{
    const std::wstring design = file(L"Assembly.tvd", 100, L"ProjA");
    const std::wstring bracket = file(L"Bracket.tvd", 20, L"projB");
    const std::wstring bolt = file(L"Bolt.tvd", 3, L"PROJB");
    Kr::Document* top = open(design);
    Kr::Document* middle = open(bracket);
    Kr::Document* leaf = open(bolt);
    // Assembly links to Bracket and Bracket to Bolt, while Bolt links back to both. A walk that
    // did not remember the files it had visited would never end or would add sizes twice.
    link(top, bracket);
    link(middle, bolt);
    link(leaf, bracket);
    link(leaf, design);
    link(top, m_folder + L"/missing.tvd", Kr::LinkInfo::eUnresolved);

    const auto workflow = start(L"key-2");
    opening(design);
    Kr::CloudFileStoreEvent downloaded(bolt, L"Bolt", L"");
    Kr::CloudFileStoreEventSource::get().fireFileDownloaded(&downloaded);
    // No file or document stands behind gone.tvd; it is the one failed download expected below.
    Kr::DocumentEvent failedLinks(m_folder + L"/gone.tvd", Kr::Event::After);
    Kr::DocumentEventSource::get().fireDocumentLinksLoaded(&failedLinks);
    tracker().endWorkflow(L"key-2", openDesign);

    const Kr::JSONNode data(workflow->data);
    // Each file is added once: 100 + 20 + 3 = 123.
    EXPECT_EQ(data["fileDesignSize"].asDouble(), 123.0);
    // The ids projB and PROJB differ only in case and count as one project, which with ProjA makes
    // two.
    EXPECT_EQ(data["projects"].asInt(), 2);
    // The distinct targets besides the design are Bracket, Bolt and the missing file. With the
    // design that makes four files, of which two needed a download and two came from the cache.
    EXPECT_EQ(data["fileRefs"].asInt(), 3);
    EXPECT_EQ(data["fileNeedDownload"].asInt(), 2);
    EXPECT_EQ(data["fileFailDownload"].asInt(), 1);
    EXPECT_EQ(data["fileFromCache"].asInt(), 2);
}

KV_TEST_F_ONLY_IN_AN_INSTANCE(OpenWorkflowEventSiteTest, ASampleDesignNamesItsFoldersAndASecondStartIsIgnored)
{
    const std::wstring design = file(L"gear.tvd", 10, L"", "urn:lineage:gear");
    open(design);
    auto outer = std::make_shared<Kr::CloudBrowser::Folder>("Samples", nullptr);
    auto inner = std::make_shared<Kr::CloudBrowser::Folder>("Gears", outer);
    // The entry is filed under the same lineage as the metadata of the design on disk. Its folders
    // are chained from the inside out, while the expected path reads from the outermost folder
    // down.
    Kr::CloudBrowser::Browser::get().addCachedFile(
        "urn:lineage:gear", std::make_shared<Kr::CloudBrowser::File>("gear.tvd", inner, nullptr, true));

    const auto workflow = start(L"key-3");
    opening(design);
    // The measurement belongs to key-3 by now. Ending key-4 still completes it, and the results go
    // to key-3's data and not to key-4's.
    start(L"key-4");
    tracker().endWorkflow(L"key-4", openDesign);

    const Kr::JSONNode data(workflow->data);
    EXPECT_TRUE(data["isSample"].asBool());
    EXPECT_EQ(data["sampleRoot"].asHString(), "Samples");
    EXPECT_EQ(data["samplePath"].asHString(), "Samples/Gears/gear.tvd");
    EXPECT_EQ(data["lineageUri"].asHString(), "urn:lineage:gear");
    EXPECT_FALSE(tracker().getWorkflow(L"key-4", openDesign)->data.exists("isSample"));
}

KV_TEST_F_ONLY_IN_AN_INSTANCE(OpenWorkflowEventSiteTest, AFailureBeforeTheDesignReachedTheDiskReportsTheKey)
{
    Kr::CloudBrowser::Browser::get().addCachedFile(
        "urn:version:7", std::make_shared<Kr::CloudBrowser::File>(
                             "shaft", nullptr, std::make_shared<Kr::CloudBrowser::Version>("shaft v2.tvd"), false));
    const auto workflow = start(L"urn:version:7");
    // This path was never written, so there is no metadata to take the URIs from and the
    // workflow's key is expected for both.
    opening(m_folder + L"/never.tvd");
    tracker().failWorkflow(L"urn:version:7", openDesign);

    const Kr::JSONNode data(workflow->data);
    EXPECT_EQ(data["versionUri"].asHString(), "urn:version:7");
    EXPECT_EQ(data["lineageUri"].asHString(), "urn:version:7");
    // The default of -1 tells an entry that is missing from one that was written as zero.
    EXPECT_EQ(data["fileNeedDownload"].asInt(-1), 0);
    EXPECT_EQ(data["fileDesignSize"].asInt(-1), 0);
    EXPECT_EQ(data["fileExt"].asIString(), L".tvd");
    for (const char* absent : {"projects", "isSample", "fileRefsOutOfDate", "fileRefs"})
        EXPECT_FALSE(data.exists(absent)) << absent;
}

KV_TEST_F_ONLY_IN_AN_INSTANCE(OpenWorkflowEventSiteTest, ACancelWritesNothing)
{
    const std::wstring design = file(L"plate.tvd", 100, L"");
    open(design);
    const auto workflow = start(L"key-5");
    opening(design);
    tracker().cancelWorkflow(L"key-5", openDesign);

    // Cancelling drops the workflow from the tracker, so the check goes through the pointer taken
    // at the start. Empty data also shows that the opening event alone writes nothing there.
    EXPECT_TRUE(workflow->data.empty());
    EXPECT_FALSE(OpenWorkflowEventSite::get().tracking());
}

// The dot belongs to the extension, and a name without a dot gives an empty one.
TEST(OpenWorkflowEventSiteNames, TheExtensionRunsFromTheLastDot)
{
    EXPECT_EQ(OpenWorkflowEventSite::getFileExtension(L"design.part"), L".part");
    EXPECT_EQ(OpenWorkflowEventSite::getFileExtension(L"design.v2.part"), L".part");
    EXPECT_EQ(OpenWorkflowEventSite::getFileExtension(L"design"), L"");
}

} // namespace
