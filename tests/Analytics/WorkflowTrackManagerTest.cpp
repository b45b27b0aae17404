/*
 * Checks the life of workflows in the tracker: starting, further keys, ending, failing, cancelling
 * and being carried over a restart in a JSON file. The tracker is a single object shared by the
 * tests of a process, so each test counts on finding it empty. It files a workflow under its key
 * with the number of its type added, so that key a of an upload reads a.1. Calling initialize()
 * loads the file, and terminate() writes it and empties the tracker, so the pair plays a restart.
 */
#include "Analytics/WorkflowTrackManager.h"
#include "Analytics/AnalyticsMgr.h"

#include "Foundation/AppLog.h"
#include "Foundation/Data/JSON.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/PathInfo.h"
#include "Services/Analytics.h"
#include "Services/Workflow.h"
#include "Support/FailingWrites.h"
#include "Support/InstanceBodies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using Kr::Analytics::ExecuteStatus;
using Kr::Analytics::Workflow;
using Kr::Analytics::WorkflowType;
using Kv::Analytics::WorkflowTrackManager;

namespace {

// This type has the number 1, hence the .1 at the end of the stored keys; a queued upload's end in
// .2.
constexpr WorkflowType upload = WorkflowType::FileUpload;
using Groups = std::vector<std::vector<std::wstring>>;

WorkflowTrackManager& tracker()
{
    return WorkflowTrackManager::get();
}

// Sorted, so that the tests do not depend on the order in which the tracker lists its keys.
std::vector<std::wstring> stored()
{
    auto keys = tracker().storedKeys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The tests write this file to feed initialize(), and put a folder in its place to make reading or
// replacing it fail.
boost::filesystem::path workflowsFile()
{
    return Kr::PathInfo::cloudCacheDirectory(true) / "_analytic-workflows.json";
}

Kr::JSONNode savedFile()
{
    std::string text;
    Kr::FileUtil::readFile(workflowsFile(), text);
    return Kr::JSONNode(text);
}

/// Whether the log's tail holds LINE. A test that asks empties the tail first, so that only what it
/// logged counts, not what the tests before it in a whole run did.
bool logged(const std::wstring& line)
{
    const auto lines = Kr::AppLogMgr::get().lines();
    return std::any_of(lines.begin(), lines.end(), [&](const auto& entry) { return entry.text == line; });
}

// Subscribes on construction, so it has to be created before the first event a test wants to see.
// It notes each event as its kind and key, for example started:design.
struct Recorder final : Kr::Analytics::WorkflowEventSite {
    Recorder() { Kr::Analytics::WorkflowEventSource::get().subscribe(this); }
    void WorkflowStarted(Kr::Analytics::WorkflowEvent* event) override { record(L"started", event); }
    void WorkflowSucceed(Kr::Analytics::WorkflowEvent* event) override { record(L"succeed", event); }
    void WorkflowFailed(Kr::Analytics::WorkflowEvent* event) override { record(L"failed", event); }
    void WorkflowCanceled(Kr::Analytics::WorkflowEvent* event) override
    {
        record(L"canceled", event);
        // Asked while the event is still being delivered. This is what shows whether the workflow
        // leaves the tracker before or after its listeners are told.
        storedAtCancel = tracker().storedKeys().size();
        cancelledWorkflow = event->getWorkflow();
    }
    void record(const wchar_t* what, Kr::Analytics::WorkflowEvent* event)
    {
        events.push_back(std::wstring(what) + L":" + event->getKey());
    }
    std::vector<std::wstring> events;
    std::size_t storedAtCancel = 0;
    std::shared_ptr<Kr::Analytics::IWorkflow> cancelledWorkflow;
};

} // namespace

TEST(WorkflowTrackManagerTest, AKeyNamesOneWorkflowPerTypeAndStartsOnce)
{
    Kr::AppLogMgr::get().clear();
    EXPECT_EQ(Kr::Analytics::getWorkflowTracker(), &tracker());
    tracker().startWorkflow(L"a", L"first", upload);
    // The type is part of the stored key, so this is a second workflow beside a.1 and not a
    // repeated start.
    tracker().startWorkflow(L"a", L"other", WorkflowType::QueuedUpload);
    // A repeated start is logged and changes nothing: the name stays first.
    tracker().startWorkflow(L"a", L"again", upload);
    // A workflow of unknown type is not stored, which is why two keys remain from four calls.
    tracker().startWorkflow(L"x", L"", WorkflowType::Unknown);

    EXPECT_EQ(stored(), (std::vector<std::wstring>{L"a.1", L"a.2"}));
    EXPECT_TRUE(logged(L"Analytics: Workflow[a] type[1] Already Started!"));
    const auto kept = std::dynamic_pointer_cast<Workflow>(tracker().getWorkflow(L"a", upload));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->name(), L"first");
    EXPECT_FALSE(tracker().getWorkflow(L"none", upload)->persistent) << "unknown keys get the dummy";
}

TEST(WorkflowTrackManagerTest, AlternateKeysFindTheWorkflowAndLeaveWithIt)
{
    tracker().startWorkflow(L"a", L"", upload);
    tracker().addAlterKey(L"a", L"b", upload, false);
    // Adding the same key again lists it a second time in the group. A key added to an unknown
    // workflow, as on the next line, makes no group.
    tracker().addAlterKey(L"a", L"b", upload, false);
    tracker().addAlterKey(L"nobody", L"c", upload, false);
    EXPECT_EQ(tracker().keyHistory(), (Groups{{L"a.1", L"b.1", L"b.1"}}));
    EXPECT_EQ(tracker().getWorkflow(L"b", upload), tracker().getWorkflow(L"a", upload));

    // Removing by an alternate key takes the workflow stored under a.1 and its whole group along.
    tracker().removeWorkflow(L"b", upload);
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(tracker().keyHistory().empty());
}

TEST(WorkflowTrackManagerTest, ReplacingAKeyMovesTheWorkflowAndReplacingItByItselfKeepsIt)
{
    tracker().startWorkflow(L"a", L"", upload);
    const auto workflow = tracker().getWorkflow(L"a", upload);
    // With the last argument true the new key takes the old one's place, in the store as well as
    // in the group, instead of joining it.
    tracker().addAlterKey(L"a", L"b", upload, true);
    EXPECT_EQ(stored(), std::vector<std::wstring>{L"b.1"});
    EXPECT_EQ(tracker().keyHistory(), (Groups{{L"b.1"}}));
    // An unknown key gives a dummy and not null, so the check compares with the workflow itself.
    EXPECT_NE(tracker().getWorkflow(L"a", upload), workflow);

    // A file queued for upload under its own name.
    tracker().addAlterKey(L"b", L"b", upload, true);
    // Old and new key are both b.1 here. Storing under the new key and then erasing the old one
    // would lose the workflow.
    EXPECT_EQ(stored(), std::vector<std::wstring>{L"b.1"});
    EXPECT_EQ(tracker().getWorkflow(L"b", upload), workflow);
}

KV_TEST_IN_AN_INSTANCE(WorkflowTrackManagerTest, EndsFireEventsAndReportsGoThroughTheManager)
{
    Kv::AnalyticsMgr::get().startTracking();
    Recorder recorder;
    tracker().startWorkflow(L"design", L"Open", WorkflowType::OpenDesign);
    tracker().enterWorkflowStep(L"design", WorkflowType::OpenDesign, L"load");
    tracker().leaveWorkflowStep(L"design", WorkflowType::OpenDesign, L"load", ExecuteStatus::Running);
    // Entries in the workflow's data come out as attributes of its report, as the check on fileExt
    // below shows.
    tracker().getWorkflow(L"design", WorkflowType::OpenDesign)->data[std::string_view("fileExt")] = "f3d";

    tracker().trackWorkflow(L"design", WorkflowType::OpenDesign, false);
    EXPECT_TRUE(Kr::Analytics::trackedEvents().empty()) << "nothing to report while running";
    tracker().endWorkflow(L"design", WorkflowType::OpenDesign);
    // A second end is not swallowed: the listeners hear of a success twice.
    tracker().endWorkflow(L"design", WorkflowType::OpenDesign);
    // Three calls follow the end but two reports are expected, so asking again does not by itself
    // send again.
    tracker().trackWorkflow(L"design", WorkflowType::OpenDesign, false);
    tracker().trackWorkflow(L"design", WorkflowType::OpenDesign, false);
    tracker().trackWorkflow(L"design", WorkflowType::OpenDesign, true);

    const auto sent = Kr::Analytics::trackedEvents();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].report.commandName, L"Workflow4");
    EXPECT_EQ(sent[0].report.exitInfo, L"Succeeded");
    EXPECT_EQ(sent[0].report.attributes.at(L"fileExt"), L"f3d");
    EXPECT_EQ(sent[0].report.attributes.at(L"step0"), L"load=0") << "status 2 leaves a step as failed";
    EXPECT_EQ(recorder.events, (std::vector<std::wstring>{L"started:design", L"succeed:design", L"succeed:design"}));
    EXPECT_EQ(stored().size(), 1u) << "ending and reporting keep the workflow";
}

// The listener notes the state during the event. If the tracker fired before changing the state,
// it would note Running.
TEST(WorkflowTrackManagerTest, AFailedWorkflowEndsAsFailedBeforeItsListenersHearOfIt)
{
    struct FailureWatch final : Kr::Analytics::WorkflowEventSite {
        FailureWatch() { Kr::Analytics::WorkflowEventSource::get().subscribe(this); }
        void WorkflowFailed(Kr::Analytics::WorkflowEvent* event) override
        {
            const auto workflow = std::dynamic_pointer_cast<Workflow>(event->getWorkflow());
            // A workflow of another class is noted as Running, so it fails the comparison below
            // instead of crashing here.
            heard.push_back(workflow ? workflow->state() : Workflow::State::Running);
        }
        std::vector<Workflow::State> heard;
    } watch;
    tracker().startWorkflow(L"broken", L"Open", WorkflowType::OpenDesign);
    tracker().failWorkflow(L"broken", WorkflowType::OpenDesign);

    const auto failed = std::dynamic_pointer_cast<Workflow>(tracker().getWorkflow(L"broken", WorkflowType::OpenDesign));
    ASSERT_TRUE(failed);
    EXPECT_EQ(watch.heard, std::vector<Workflow::State>{Workflow::State::Failed});
    EXPECT_TRUE(failed->shouldTrack()) << "a failure is reported like a success";
    Kr::Analytics::Report report;
    failed->fillReport(report);
    EXPECT_EQ(report.exitInfo, L"Failed");
    // Failing keeps the workflow in the tracker, unlike cancelling, so the test takes it out
    // itself.
    tracker().removeWorkflow(L"broken", WorkflowType::OpenDesign);
}

TEST(WorkflowTrackManagerTest, CancellingAnnouncesTheWorkflowBeforeItGoes)
{
    Recorder recorder;
    tracker().startWorkflow(L"a", L"", upload);
    tracker().addAlterKey(L"a", L"b", upload, false);
    // Cancelled by its alternate key: the event carries b, the key the caller used, and not a,
    // under which the workflow is stored.
    tracker().cancelWorkflow(L"b", upload);
    EXPECT_EQ(recorder.events.back(), L"canceled:b");
    // One workflow was still stored while the event ran, and none is afterwards.
    EXPECT_EQ(recorder.storedAtCancel, 1u);
    EXPECT_TRUE(recorder.cancelledWorkflow);
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(tracker().keyHistory().empty());
}

TEST(WorkflowTrackManagerTest, OpenWorkflowsAndTheirKeysSurviveARestart)
{
    Kr::AppLogMgr::get().clear();
    // Has to come first, because terminate() writes nothing for a tracker that was not
    // initialised.
    tracker().initialize();
    tracker().startWorkflow(L"a", L"queued", upload);
    tracker().getWorkflow(L"a", upload)->data[std::string_view("fileRefs")] = 3;
    tracker().addAlterKey(L"a", L"b", upload, false);
    // Of the three workflows only a reaches the file. This one has ended and the one named private
    // is marked as not persistent.
    tracker().startWorkflow(L"done", L"", upload);
    tracker().endWorkflow(L"done", upload);
    tracker().addAlterKey(L"done", L"done2", upload, false);
    tracker().startWorkflow(L"private", L"", upload);
    tracker().getWorkflow(L"private", upload)->persistent = false;
    tracker().terminate();
    // Memory is empty now, so whatever is found after the next initialize() came from the file.
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(tracker().keyHistory().empty());

    const Kr::JSONNode saved = savedFile();
    EXPECT_EQ(saved["_ver_"].asInt(), 2);
    EXPECT_EQ(saved["workflows"].size(), 1u);
    EXPECT_EQ(saved["keys"].size(), 1u) << "groups of workflows left out are not written";

    tracker().initialize();
    EXPECT_EQ(stored(), std::vector<std::wstring>{L"a.1"});
    EXPECT_EQ(tracker().keyHistory(), (Groups{{L"a.1", L"b.1"}}));
    // Looked up by the alternate key, which works only if the group was restored together with the
    // workflow.
    const auto restored = std::dynamic_pointer_cast<Workflow>(tracker().getWorkflow(L"b", upload));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->name(), L"queued");
    EXPECT_EQ(restored->data["fileRefs"].asInt(), 3);
    EXPECT_TRUE(logged(L"WorkflowTrackManager Initialized with:1 items"));
}

TEST(WorkflowTrackManagerTest, FilesOfEveryVersionAreRead)
{
    struct Case {
        const char* file;
        std::vector<std::wstring> stored;
        Groups groups;
    };
    // Without a version or with version 1, keys are pairs, and pairs that share a key are joined:
    // a-b and b-c become a, b, c. Version 2 lists whole groups. In the last case the keys are an
    // object and give no groups, the workflow without keys and the one of type 9 are left out, and
    // of the two under w.1 the first stays.
    const std::vector<Case> cases = {
        {R"({"_ver_":1,"keys":[{"key1":"a.1","key2":"b.1"}]})", {}, {{L"a.1", L"b.1"}}},
        {R"({"keys":[{"key1":"a.1","key2":"b.1"},{"key1":"b.1","key2":"c.1"}]})", {}, {{L"a.1", L"b.1", L"c.1"}}},
        {R"({"_ver_":2,"keys":[["x.1","y.1"],["z.2"]]})", {}, {{L"x.1", L"y.1"}, {L"z.2"}}},
        {R"({"_ver_":2,"keys":{},"workflows":[{"keys":[],"type":1},{"keys":["w.1","v.1"],"type":1,"name":"first"},
            {"keys":["w.1"],"type":1,"name":"second"},{"keys":["u.9"],"type":9}]})",
         {L"w.1"},
         {}},
    };
    for (const Case& test : cases) {
        // Written before initialize(), which is the only time the tracker reads it.
        ASSERT_TRUE(Kr::FileUtil::writeTextFile(workflowsFile(), test.file));
        tracker().initialize();
        EXPECT_EQ(stored(), test.stored) << test.file;
        EXPECT_EQ(tracker().keyHistory(), test.groups) << test.file;
        if (!test.stored.empty()) {
            EXPECT_EQ(std::dynamic_pointer_cast<Workflow>(tracker().getWorkflow(L"w", upload))->name(), L"first");
        }
        // Empties the tracker, so that the groups of one case do not show up in the next.
        tracker().terminate();
    }
}

TEST(WorkflowTrackManagerTest, SavedWorkflowsSurviveAnUnreadableFileAndAFailedWrite)
{
    Kr::AppLogMgr::get().clear();
    // A folder in the file's place cannot be read: nothing loads and nothing is written over it.
    ASSERT_TRUE(Kr::FileUtil::createFolders(workflowsFile()));
    tracker().initialize();
    EXPECT_FALSE(tracker().initialized());
    EXPECT_TRUE(logged(L"WorkflowTrackManager::initialize failed"));
    // Workflows can be started although loading failed; they are merely not saved.
    tracker().startWorkflow(L"a", L"", upload);
    // An uninitialised tracker neither writes nor empties itself here, so the workflow is still
    // stored afterwards.
    tracker().terminate();
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_EQ(Kr::FileUtil::state(workflowsFile()), Kr::FileUtil::State::Folder);

    // A write that fails part way, as on a full disk, leaves the saved workflows whole.
    ASSERT_TRUE(Kr::FileUtil::remove(workflowsFile()));
    // There is no file now, which counts as a good start, unlike one that cannot be read. The
    // workflow a from before is still in memory and gets saved by the next terminate().
    tracker().initialize();
    ASSERT_TRUE(tracker().initialized());
    tracker().terminate();
    std::string saved;
    Kr::FileUtil::readFile(workflowsFile(), saved);
    // Makes sure that something worth losing was saved; otherwise the comparison further down
    // would prove little.
    ASSERT_NE(saved.find("a.1"), std::string::npos);
    tracker().initialize();
    // Gives the tracker something the file does not hold, so a write that got through would change
    // the file.
    tracker().startWorkflow(L"b", L"", upload);
    {
        // Writes fail only while this object lives, so the block ends before the file is read
        // back.
        KvTest::FailingWrites diskFull;
        tracker().terminate();
    }
    std::string after;
    Kr::FileUtil::readFile(workflowsFile(), after);
    EXPECT_EQ(after, saved);
    EXPECT_TRUE(stored().empty()) << "the tracker is emptied all the same at sign-out";

    // A write that cannot replace the file leaves what stands there.
    ASSERT_TRUE(Kr::FileUtil::remove(workflowsFile()));
    tracker().initialize();
    ASSERT_TRUE(tracker().initialized());
    // The folder gets a child, so it is not empty and a file cannot simply be moved over it.
    ASSERT_TRUE(Kr::FileUtil::createFolders(workflowsFile() / "inside"));
    tracker().terminate();
    EXPECT_EQ(Kr::FileUtil::state(workflowsFile() / "inside"), Kr::FileUtil::State::Folder);
}

TEST(WorkflowTrackManagerTest, AnEmptyTrackerWritesAnEmptyFile)
{
    // Not initialised yet, so no file may appear.
    tracker().terminate();
    EXPECT_FALSE(Kr::FileUtil::exists(workflowsFile()));
    tracker().initialize();
    tracker().terminate();
    // Compared as JSON, so layout does not matter, but the version and both empty lists have to be
    // there.
    EXPECT_EQ(savedFile(), Kr::JSONNode(R"({"_ver_":2,"workflows":[],"keys":[]})"));
}
