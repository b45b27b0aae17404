/*
 * Fires sign-in, option, upload and document events at their sources and checks what the analytics
 * listeners make of them. The results show up as sent reports, as workflow data, as item counters,
 * as notices kept by the service and as files in the user's cache folder. The fixture brings up
 * the manager and starts tracking before each test, then empties the list of sent reports, so a
 * test sees what its own events caused. Nearly everything here is process-wide state, which is why
 * the tests are declared to run only in an instance.
 */
#include "Analytics/AnalyticsEventSites.h"
#include "Analytics/AnalyticsMgr.h"
#include "Analytics/WorkflowTrackManager.h"

#include "Foundation/AppLog.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/PathInfo.h"
#include "Foundation/Options/Option.h"
#include "Foundation/Options/StandardOptionGroups.h"
#include "Model/Documents/Document.h"
#include "Services/Analytics.h"
#include "Services/CloudBrowser.h"
#include "Services/CloudFileStore.h"
#include "Services/DovraEvents.h"
#include "Services/Workflow.h"
#include "Services/ZimoMgr.h"
#include "Support/InstanceBodies.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using Kr::Analytics::WorkflowType;

namespace {

class AnalyticsEventSitesTest : public ::testing::Test {
protected:
    // The order matters: initialize connects the listeners, startTracking lets reports through
    // instead of holding them, and clearing last removes whatever those two steps sent.
    void SetUp() override
    {
        Kv::AnalyticsMgr::get().initialize();
        Kv::AnalyticsMgr::get().startTracking();
        Kr::Analytics::clearTrackedEvents();
    }

    // Covers plain reports only. A ReportV2 is kept in the separate list trackedEventsV2 and would
    // not show up here.
    static std::vector<Kr::Analytics::Report> sent()
    {
        std::vector<Kr::Analytics::Report> reports;
        for (const auto& event : Kr::Analytics::trackedEvents())
            reports.push_back(event.report);
        return reports;
    }

    static std::vector<std::wstring> sentNames()
    {
        std::vector<std::wstring> names;
        for (const auto& report : sent())
            names.push_back(report.commandName);
        return names;
    }

    // The result of getWorkflow is dereferenced at once, so a workflow of this type must already
    // be known under this file.
    static Kr::JSONNode uploadData(const std::wstring& file, WorkflowType type)
    {
        return Kr::JSONNode(Kv::Analytics::WorkflowTrackManager::get().getWorkflow(file, type)->data);
    }

    // Goes through the event source, as the application does, so the listeners are tested along
    // with the managers behind them. One event type serves both directions: false means signed
    // out.
    static void signIn(bool loggedIn)
    {
        Kr::LoggedInEvent event(loggedIn);
        Kr::DovraEventSource::get().fireLoggedIn(&event);
    }

    static Kr::JSONNode readJson(const boost::filesystem::path& file)
    {
        std::string text;
        Kr::FileUtil::readFile(file, text);
        return Kr::JSONNode(text);
    }

    /// The items that the counters file in FOLDER holds.
    static std::vector<std::wstring> countedItems(const boost::filesystem::path& folder)
    {
        std::vector<std::wstring> keys;
        // The file is one object with a member for each item, so the member names are the item
        // keys.
        for (const Kr::JSONRef member : readJson(folder / "_analytic-counters.json"))
            keys.push_back(member.wname());
        return keys;
    }

    /// The keys of the workflows that the workflows file in FOLDER holds.
    static std::vector<std::wstring> savedWorkflows(const boost::filesystem::path& folder)
    {
        std::vector<std::wstring> keys;
        for (const Kr::JSONRef entry : readJson(folder / "_analytic-workflows.json")["workflows"])
            keys.push_back(entry["keys"][0].asIString());
        return keys;
    }
};

KV_TEST_F_ONLY_IN_AN_INSTANCE(AnalyticsEventSitesTest, SignOutSendsOneReportAndSignInTwo)
{
    signIn(false);
    ASSERT_EQ(sentNames(), std::vector<std::wstring>{L"DovraLogOut"});
    EXPECT_FALSE(sent()[0].loggedIn);
    EXPECT_EQ(sent()[0].accessPoint, L"Spawned");

    Kr::BootstrapOptionGroup::get()->userLanguage(L"de-DE");
    // Changing userLanguage sends a SwitchLang report of its own, which has to go before the
    // sign-in reports are compared.
    Kr::Analytics::clearTrackedEvents();
    signIn(true);
    ASSERT_EQ(sentNames(), (std::vector<std::wstring>{L"DovraLogIn", L"Language"}));
    EXPECT_TRUE(sent()[0].loggedIn);
    EXPECT_EQ(sent()[1].environment, L"Preference");
    EXPECT_EQ(sent()[1].type, L"en-US") << "the language in use is the one the application started with";
}

KV_TEST_F_ONLY_IN_AN_INSTANCE(AnalyticsEventSitesTest, OnlyTheUserLanguageOptionReportsItsChange)
{
    // An option with another name changes its value without a report, so the listener must tell
    // options apart and not report every change.
    Kr::Option<std::wstring> other("someOtherOption", L"", L"", L"a", nullptr);
    other.value(L"b");
    EXPECT_TRUE(sent().empty());

    // The language id is a separate option from userLanguage, and setting it stays silent too.
    Kr::BootstrapOptionGroup::get()->userLanguageId(1036);
    EXPECT_TRUE(sent().empty());
    Kr::BootstrapOptionGroup::get()->userLanguage(L"de-DE");
    Kr::BootstrapOptionGroup::get()->userLanguage(L"fr-FR");
    ASSERT_EQ(sentNames(), (std::vector<std::wstring>{L"SwitchLang", L"SwitchLang"}));
    EXPECT_EQ(sent()[0].type, L"en-US~de-DE") << "the language started with, then the one chosen";
    // The left part does not follow earlier choices: the second change gives en-US~fr-FR, not
    // de-DE~fr-FR.
    EXPECT_EQ(sent()[1].type, L"en-US~fr-FR");
    EXPECT_EQ(sent()[0].environment, L"Preference");
}

KV_TEST_F_ONLY_IN_AN_INSTANCE(AnalyticsEventSitesTest, SigningInAsSomeoneElseMovesTheCountersAndWorkflowsToTheirFolder)
{
    auto* items = Kr::Analytics::getAnalyticsMgrTracker();
    auto& workflows = Kv::Analytics::WorkflowTrackManager::get();
    items->increase(L"mine", L"Extrude");
    workflows.startWorkflow(L"my-upload", L"", WorkflowType::FileUpload);
    // Both paths are worked out before the folders move, because afterwards the same call would no
    // longer name the first user's folder.
    const auto first = Kr::PathInfo::cloudCacheDirectory(false);
    const auto second = first.parent_path() / "SecondUser";
    // What the second user left in an earlier run.
    ASSERT_TRUE(Kr::FileUtil::writeTextFile(second / "_analytic-counters.json", R"({"theirs":{"Fillet":2}})"));
    ASSERT_TRUE(Kr::FileUtil::writeTextFile(second / "_analytic-workflows.json",
                                            R"({"_ver_":2,"workflows":[{"keys":["their-upload.1"],"type":1}]})"));

    Kr::PathInfo::moveUserFolders(Kr::PathInfo::userDataDirectoryLocal(false, false), second);
    // The folders have already moved when the sign-in is announced, yet the first user's data must
    // end up in the first folder. The managers therefore have to save to the place they loaded
    // from, not to the current one, before they load the second user's files.
    signIn(true);
    EXPECT_EQ(items->getItem(L"mine"), nullptr);
    ASSERT_NE(items->getItem(L"theirs"), nullptr);
    EXPECT_EQ(items->getItem(L"theirs")->count(L"Fillet"), 2u);
    EXPECT_EQ(workflows.storedKeys(), std::vector<std::wstring>{L"their-upload.1"});
    EXPECT_EQ(countedItems(first), std::vector<std::wstring>{L"mine"});
    EXPECT_EQ(savedWorkflows(first), std::vector<std::wstring>{L"my-upload.1"});

    // Raises the loaded count from 2 to 3. The 3 found in the second folder after sign-out shows
    // that the loaded items were counted on and saved, not just left in the file.
    items->increase(L"theirs", L"Fillet");
    signIn(false);
    EXPECT_EQ(items->getItem(L"theirs"), nullptr);
    EXPECT_EQ(countedItems(second), std::vector<std::wstring>{L"theirs"});
    EXPECT_EQ(readJson(second / "_analytic-counters.json")["theirs"]["Fillet"].asInt(), 3);
    EXPECT_EQ(savedWorkflows(second), std::vector<std::wstring>{L"their-upload.1"});
    EXPECT_EQ(countedItems(first), std::vector<std::wstring>{L"mine"}) << "the first user's files stay as written";
    EXPECT_EQ(savedWorkflows(first), std::vector<std::wstring>{L"my-upload.1"});
}

KV_TEST_F_ONLY_IN_AN_INSTANCE(AnalyticsEventSitesTest, QueuedUploadsAreRecordedInBothUploadWorkflows)
{
    auto& workflows = Kv::Analytics::WorkflowTrackManager::get();
    struct Case {
        const wchar_t* extension;
        const char* assetType;
        const wchar_t* recorded;
        const char* fileType;
    };
    // Only a trailing ".zip" in lower case is cut off: "abc.zip" becomes "abc" and ".zip" becomes
    // empty, while "abc.ZIP" and a "zip" without a dot stay as they are. The asset type alone
    // decides between CAD and NonCAD.
    const Case cases[] = {
        {L"abc.zip", "TalvexAssetType", L"abc", "CAD"},
        {L".zip", "ImageAssetType", L"", "NonCAD"},
        {L"abc.ZIP", "TalvexAssetType", L"abc.ZIP", "CAD"},
        {L"zip", "TalvexAssetType", L"zip", "CAD"},
    };
    int index = 0;
    for (const Case& test : cases) {
        const std::wstring original = L"/designs/part" + std::to_wstring(index);
        // The index goes up only here, so both paths of a case share a number and no case meets
        // the workflows of an earlier one.
        const std::wstring upload = L"/queue/part" + std::to_wstring(index++);
        for (const WorkflowType type : {WorkflowType::FileUpload, WorkflowType::QueuedUpload})
            workflows.startWorkflow(original, L"upload", type);

        // This event ties the original path to the upload path and brings the reference count. It
        // must come first, since the later event knows only the upload path, and the checks look
        // the workflows up under that path as well.
        Kr::CloudFileStorePreFileQueuedForUploadEvent before(original, upload, 3);
        Kr::CloudFileStoreEventSource::get().firePreFileQueuedForUpload(&before);
        Kr::CloudFileStorePostFileQueuedForUploadEvent after(upload, test.extension, test.assetType);
        Kr::CloudFileStoreEventSource::get().firePostFileQueuedForUpload(&after);

        for (const WorkflowType type : {WorkflowType::FileUpload, WorkflowType::QueuedUpload}) {
            // The checks run 4 * 2 = 8 times, so a failure has to say which workflow type and
            // asset type it belongs to.
            SCOPED_TRACE(testing::Message() << static_cast<int>(type) << " " << test.assetType);
            const Kr::JSONNode data = uploadData(upload, type);
            EXPECT_EQ(data["fileRefs"].asInt(), 3);
            EXPECT_TRUE(data["inQueue"].asBool());
            EXPECT_EQ(data["fileExt"].asIString(), test.recorded);
            EXPECT_EQ(data["fileType"].asHString(), test.fileType);
        }
    }
}

KV_TEST_F_ONLY_IN_AN_INSTANCE(AnalyticsEventSitesTest, TheEndOfAnUploadForgetsItsItemCounts)
{
    const std::wstring queued = Kr::uploadQueueDirectory() + L"/job7/bracket.tvd";
    auto* tracker = Kr::Analytics::getAnalyticsMgrTracker();
    ASSERT_NE(tracker, nullptr);
    // Items are counted under their path below the queue directory, without the leading slash. The
    // listener has to cut the full path of the event down to this form to find the item.
    tracker->increase(L"job7/bracket.tvd", L"Extrude");
    tracker->increase(L"job8/plate.tvd", L"Extrude");

    Kr::CloudFileStoreEvent uploaded(queued, L"bracket", L"");
    Kr::CloudFileStoreEventSource::get().fireFileUploaded(&uploaded);
    // Cancelling an upload that was never counted must do no harm: job8 keeps its counts.
    Kr::CloudFileStoreEvent cancelled(Kr::uploadQueueDirectory() + L"/job9/absent.tvd", L"", L"");
    Kr::CloudFileStoreEventSource::get().fireUploadCanceled(&cancelled);

    EXPECT_EQ(tracker->getItem(L"job7/bracket.tvd"), nullptr);
    EXPECT_NE(tracker->getItem(L"job8/plate.tvd"), nullptr);
}

KV_TEST_F_ONLY_IN_AN_INSTANCE(AnalyticsEventSitesTest, DocumentEventsReachTheServiceWithTheTypesExtension)
{
    Kr::Document* document = Kr::DocumentMgr::get().createDocument(L"Bracket");
    document->documentType("TalvexDesignDocType", L".tvd");
    document->filePath(L"/designs/Bracket.tvd");
    Kr::DocumentEvent saved(document);
    Kr::DocumentEventSource::get().fireDocumentSaved(&saved);
    // This event carries a path but no document. The extension comes from the document's type and
    // is not taken from the path, so the notice has an empty one although the path ends in .tvd.
    Kr::DocumentEvent orphan(std::wstring(L"/designs/gone.tvd"), Kr::Event::Default);
    Kr::DocumentEventSource::get().fireDocumentFullyOpened(&orphan);

    const auto notices = Kr::UlvarWrapper::get()->documentNotices();
    ASSERT_GE(notices.size(), 2u);
    // Counted from the end, because creating the document may have left notices before these two.
    const auto& savedNotice = notices[notices.size() - 2];
    EXPECT_EQ(savedNotice.kind, Kr::UlvarWrapper::DocumentNotice::Saved);
    EXPECT_EQ(savedNotice.path, L"/designs/Bracket.tvd");
    EXPECT_EQ(savedNotice.extension, L".tvd");
    EXPECT_EQ(notices.back().kind, Kr::UlvarWrapper::DocumentNotice::Opened);
    EXPECT_EQ(notices.back().extension, L"");
    Kr::DocumentMgr::get().closeDocument(document);
}

/// A listener told of every new document before the analytics sites are, which closes it.
class AnalyticsSitesAfterACloserTest : public AnalyticsEventSitesTest {
protected:
    struct Closer : Kr::DocumentEventSite {
        // The subscription lasts exactly as long as the object, so creating and destroying it sets
        // the listener's place in the order of calls.
        Closer() { Kr::DocumentEventSource::get().subscribe(this); }
        ~Closer() override { Kr::DocumentEventSource::get().unsubscribe(this); }
        void documentCreated(Kr::DocumentEvent* event) override
        {
            // Closes the document in the middle of the announcement, so listeners further down the
            // line hear of a document that is already closed.
            closed = Kr::DocumentMgr::get().closeDocument(event->document());
        }
        bool closed = false;
    };

    void SetUp() override
    {
        // The closer must subscribe before the base class connects the analytics listeners. The
        // other way round, they would see the document while it is still open and the case would
        // not be tested.
        m_closer.emplace();
        AnalyticsEventSitesTest::SetUp();
    }
    void TearDown() override { m_closer.reset(); }

    // Optional, so that subscribing can wait for SetUp and end in TearDown instead of following
    // the fixture's own lifetime.
    std::optional<Closer> m_closer;
};

KV_TEST_F_ONLY_IN_AN_INSTANCE(AnalyticsSitesAfterACloserTest,
                              ADocumentClosedWhileItsCreationIsAnnouncedIsReportedAsLongAsItLives)
{
    const std::size_t open = Kr::DocumentMgr::get().documents();

    // The document is gone by the time the announcement ends, so createDocument has nothing to
    // return. The Created notice must arrive all the same, and the number of open documents must
    // be back where it began.
    EXPECT_EQ(Kr::DocumentMgr::get().createDocument(L"Bracket"), nullptr);
    EXPECT_TRUE(m_closer->closed);
    EXPECT_EQ(Kr::DocumentMgr::get().documents(), open);
    const auto notices = Kr::UlvarWrapper::get()->documentNotices();
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back().kind, Kr::UlvarWrapper::DocumentNotice::Created);
}

KV_TEST_F_ONLY_IN_AN_INSTANCE(AnalyticsEventSitesTest, TheServiceKeepsOnlyTheNewestDocumentNoticesOfALongSession)
{
    // A session opens and closes documents without end: the oldest notices go.
    Kr::UlvarWrapper* service = Kr::UlvarWrapper::get();
    const std::size_t kept = Kr::UlvarWrapper::keptDocumentNotices;
    // Sends ten notices more than are kept, numbered from 0. Numbers 0 to 9 drop out, which leaves
    // Sample10 in front and kept + 9 at the back. The number is also passed as the size, so path
    // and size can be checked against each other.
    for (std::size_t i = 0; i < kept + 10; ++i)
        service->onDocumentClose(L"/designs/Sample" + std::to_wstring(i) + L".tvd", i, L".tvd");

    const auto notices = service->documentNotices();
    ASSERT_EQ(notices.size(), kept);
    EXPECT_EQ(notices.front().path, L"/designs/Sample10.tvd");
    EXPECT_EQ(notices.back().path, L"/designs/Sample" + std::to_wstring(kept + 9) + L".tvd");
    EXPECT_EQ(notices.back().size, kept + 9);
}

KV_TEST_F_ONLY_IN_AN_INSTANCE(AnalyticsEventSitesTest, ASecondInitializeLogsFiveStagesAndLeavesTheSitesUnsubscribed)
{
    auto& manager = Kv::AnalyticsMgr::get();
    const auto stagesBefore = Kr::AppLogMgr::get().perfLines().size();
    // SetUp has already initialized the manager, so this call must return without running the
    // stages again.
    manager.initialize();
    EXPECT_EQ(Kr::AppLogMgr::get().perfLines().size(), stagesBefore);

    manager.terminate();
    // After terminate the stages do run again and log five lines.
    manager.initialize();
    EXPECT_EQ(Kr::AppLogMgr::get().perfLines().size(), stagesBefore + 5);
    EXPECT_TRUE(Kv::Analytics::WorkflowTrackManager::get().initialized());

    Kr::Analytics::clearTrackedEvents();
    Kr::LoggedInEvent signedOut(false);
    // Tracking is still on, so an empty list here means that no listener heard the event: the
    // second initialize does not connect them again.
    Kr::DovraEventSource::get().fireLoggedIn(&signedOut);
    EXPECT_TRUE(sent().empty());
}

KV_TEST_F_ONLY_IN_AN_INSTANCE(AnalyticsEventSitesTest, SentReportsCarryTheCurrentHub)
{
    auto hub = std::make_shared<Kr::CloudBrowser::Hub>("hub-1", 1, "emea", "cw-9", L"Team");
    Kr::CloudBrowser::Browser::get().currentHub(hub);
    Kr::Zimo::ZimoMgr::get().spaceCollectionId("space-4");

    Kr::Analytics::Report report;
    report.commandName = L"Extrude";
    report.hubId = L"Own";
    // Tracking fills in the caller's own report, which is why the same object can be checked
    // afterwards. Only empty fields are filled: hubId keeps "Own", while the others come from the
    // current hub, with the region "emea" turned into upper case.
    Kv::AnalyticsMgr::get().track(report);
    Kr::Analytics::ReportV2 later(L"Fillet");
    Kv::AnalyticsMgr::get().track(later);

    EXPECT_EQ(report.hubId, L"Own");
    EXPECT_EQ(report.spaceCollectionId, L"space-4");
    EXPECT_EQ(report.hubEdition, L"Team");
    EXPECT_EQ(report.region, L"EMEA");
    EXPECT_TRUE(report.MEEnabled);
    // This report set no hub of its own, so it gets the current one's id.
    EXPECT_EQ(later.hubId(), std::optional<std::wstring>(L"hub-1"));
    EXPECT_EQ(later.cwHubID(), std::optional<std::wstring>(L"cw-9"));
    EXPECT_EQ(later.MEEnabled(), std::optional<bool>(true));
    Kr::CloudBrowser::Browser::get().clear();
}

} // namespace
