/*
 * Takes problem reports from compiling through sending to cleaning up, and checks what listeners
 * hear and what ends up in the report's folder. Compiling fires an event in which listeners attach
 * their files; submitting sends the report through FerlWrapper, announces it and lets go of it.
 * The event source and FerlWrapper are shared by the whole process, so a test compares the last
 * report folder with a value read earlier instead of expecting a fresh start. Events raised away
 * from the user interface thread wait in the delayed queue until it is fired.
 */
#include "ProblemReport/ProblemReport.h"

#include "Foundation/Events/DelayedEvent.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/OS/OS.h"
#include "Foundation/TextConversion.h"
#include "Services/ProblemReporting.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

/// Records the report events and, while a report is compiled, attaches what a contributor would.
class RecordingSite : public Kv::ProblemReportEventSite {
public:
    // Subscribed for exactly its own lifetime, since the shared event source outlives the test and
    // must not call a site that is gone.
    RecordingSite() { Kv::ProblemReportEventSource::get().subscribe(this); }
    ~RecordingSite() override { Kv::ProblemReportEventSource::get().unsubscribe(this); }

    void reportBeingCompiled(Kv::ProblemReportEvent* event) override
    {
        heard.push_back("compiled");
        if (contribute)
            contribute(*event->report());
        if (event->report())
            messages.push_back(event->report()->info().exceptionMessage());
    }
    void reportSubmitted(Kv::ProblemReportEvent* event) override
    {
        heard.push_back("submitted");
        if (event->report())
            messages.push_back(event->report()->info().exceptionMessage());
    }
    // Notes no message, so a complete run leaves three entries in heard but two in messages.
    void reportCleaningUp(Kv::ProblemReportEvent*) override { heard.push_back("cleaning"); }

    std::vector<std::string> heard;
    std::vector<std::string> messages;
    // Empty in tests that attach nothing. Calling an empty std::function throws, hence the check
    // before it is used.
    std::function<void(Kv::ProblemReport&)> contribute;
};

std::string readFile(const boost::filesystem::path& path)
{
    std::string text;
    Kr::FileUtil::readFile(path, text);
    return text;
}

class ProblemReporterTest : public testing::Test {
protected:
    // Makes the thread that runs the test the user interface thread, so events reach the sites at
    // once. The worker test depends on its second thread not being this one.
    void SetUp() override { Kr::OS::platformSetUIThread(); }
};

} // namespace

TEST_F(ProblemReporterTest, CompileFiresOnceAndSubmitSendsThenCleansUp)
{
    RecordingSite site;
    Kv::ProblemReporter reporter("type", "message");
    // The reports sent before, by other tests of the process, if any.
    const std::wstring sentBefore = Kr::FerlWrapper::get().lastReportFolder();
    // Nothing has been compiled yet, so this submit neither fires an event nor changes the last
    // folder.
    reporter.submit();
    EXPECT_TRUE(site.heard.empty());
    EXPECT_EQ(Kr::FerlWrapper::get().lastReportFolder(), sentBefore) << "a report never compiled is not sent";

    reporter.compile();
    auto* report = reporter.report();
    // A second compile keeps the report it has and fires nothing, which is why "compiled" is heard
    // only once.
    reporter.compile();
    EXPECT_EQ(reporter.report(), report);
    reporter.submit();
    // The reporter has let go of the report, so the pointer taken above must not be used from here
    // on.
    EXPECT_EQ(reporter.report(), nullptr);
    EXPECT_EQ(site.heard, (std::vector<std::string>{"compiled", "submitted", "cleaning"}));
    EXPECT_FALSE(Kr::FerlWrapper::get().lastReportFolder().empty());
    EXPECT_NE(Kr::FerlWrapper::get().lastReportFolder(), sentBefore);
    EXPECT_TRUE(Kv::ProblemReporter::createAndSendReport("type", "again"));
}

TEST_F(ProblemReporterTest, CommentPropertiesKeepTheirFirstValue)
{
    std::vector<Kv::ProblemReportStackFrame> frames;
    Kv::ProblemReport report(Kv::ProblemReportInfo(frames, "t", "m"));
    report.setDescription(L"Crash in Extrude");
    EXPECT_EQ(report.comment(), L"Crash in Extrude");

    report.setCommentProperty(L"CurrentCommand", L"Extrude");
    // A key that is already set keeps its value even when it comes again in a batch: Extrude stays
    // and Fillet is dropped.
    report.setCommentProperties({{L"CurrentCommand", L"Fillet"}});
    EXPECT_EQ(report.commentProperties().size(), 1u);
    // Three newlines part the description from the properties, which are written as key=value.
    EXPECT_EQ(report.comment(), L"Crash in Extrude\n\n\nCurrentCommand=Extrude");
}

TEST_F(ProblemReporterTest, TheSentReportHoldsTheCallStackAndEveryAttachmentInItsOwnFolder)
{
    const auto source = boost::filesystem::temp_directory_path() / Kr::toPath(L"Maß-Quelle.txt");
    ASSERT_TRUE(Kr::FileUtil::writeTextFile(source, "on disk"));

    RecordingSite site;
    // Runs inside compile(), while the site is being told that the report is compiled.
    site.contribute = [&](Kv::ProblemReport& report) {
        report.addFile(L"disk.txt", Kr::toWidePath(source));
        // The name comes last here, but first in the overload that takes a path. The null byte in
        // the middle shows that the content is not cut off as a C string would be.
        report.addFile(std::vector<unsigned char>{'a', '\n', 0, 'b'}, L"bytes.bin");
        report.addStringFile(L"Befehl: Rundung ✓", L"commandStack-0.txt");
        // Slashes in the name become underscores, giving ".._.._escaped.txt", so the file stays in
        // the report's folder instead of climbing two levels up.
        report.addStringFile(L"escape", L"../../escaped.txt");
        // This name is already taken, and the text attached first is the one that is sent.
        report.addStringFile(L"second", L"commandStack-0.txt");
    };
    Kv::ProblemReporter reporter(Kv::generateInfo("Error", "quote \" here"));
    reporter.compile();
    reporter.submit();

    const auto folder = Kr::toPath(Kr::FerlWrapper::get().lastReportFolder());
    ASSERT_TRUE(Kr::FileUtil::exists(folder));
    const std::string json = readFile(folder / "CallStackInfo.txt");
    // Searching backwards from position 0 can match only at the start, so this tests a prefix and
    // leaves the frames open.
    EXPECT_EQ(json.rfind("{\"exception_type\":\"Error\",\"exception_message\":\"quote \\\" here\"", 0), 0u);
    EXPECT_EQ(readFile(folder / "disk.txt"), "on disk");
    // The length is passed because a string built from the literal alone would end at the null
    // byte.
    EXPECT_EQ(readFile(folder / "bytes.bin"), std::string("a\n\0b", 4));
    EXPECT_EQ(readFile(folder / "commandStack-0.txt"), Kr::toUtf8(L"Befehl: Rundung ✓"));
    EXPECT_EQ(readFile(folder / ".._.._escaped.txt"), "escape");
    EXPECT_FALSE(Kr::FileUtil::exists(folder.parent_path().parent_path() / "escaped.txt"));
    EXPECT_FALSE(Kr::FileUtil::exists(folder.parent_path() / "escaped.txt"));
    // Sending empties the attachment list, so the next report does not inherit these files.
    EXPECT_TRUE(Kr::FerlWrapper::get().attachments().empty());
}

TEST_F(ProblemReporterTest, AReportUsedOffTheUserInterfaceThreadLivesUntilItsEventsAreDelivered)
{
    RecordingSite site;
    std::thread worker([] { Kv::ProblemReporter::createAndSendReport("type", "from a worker"); });
    worker.join();
    EXPECT_TRUE(site.heard.empty());

    Kr::DelayedEventMgr::get().fireQueuedEvents();
    EXPECT_EQ(site.heard, (std::vector<std::string>{"compiled", "submitted", "cleaning"}));
    // The messages are read from the report on delivery, after the worker has ended, so the queued
    // events must have kept the report alive.
    EXPECT_EQ(site.messages, (std::vector<std::string>{"from a worker", "from a worker"}));
}

TEST_F(ProblemReporterTest, AListenerThatDeletesTheReporterOrSubmitsAgainLeavesOneReportSentAndAnnounced)
{
    enum class Act { Delete, SubmitAgain };
    using Heard = std::vector<std::string>;
    // Deleting the reporter on "submitted" ends the run before "cleaning" is announced. Submitting
    // again adds no event on either road.
    const struct {
        const char* road;
        Act act;
        Heard heard;
    } cases[] = {
        {"submitted", Act::Delete, {"compiled", "submitted"}},
        {"cleaning", Act::Delete, {"compiled", "submitted", "cleaning"}},
        {"submitted", Act::SubmitAgain, {"compiled", "submitted", "cleaning"}},
        {"cleaning", Act::SubmitAgain, {"compiled", "submitted", "cleaning"}},
    };
    for (const auto& played : cases) {
        SCOPED_TRACE(std::string(played.act == Act::Delete ? "deleted" : "submitted again") + " on " + played.road);
        auto reporter = std::make_unique<Kv::ProblemReporter>("type", "played");
        std::wstring sentFolder;
        struct Stage : RecordingSite {
            std::function<void(const std::string&)> heardRoad;
            void reportSubmitted(Kv::ProblemReportEvent* event) override
            {
                // Noted before heardRoad is called, which may destroy the reporter; the event is
                // not touched after that.
                RecordingSite::reportSubmitted(event);
                heardRoad("submitted");
            }
            void reportCleaningUp(Kv::ProblemReportEvent* event) override
            {
                RecordingSite::reportCleaningUp(event);
                heardRoad("cleaning");
            }
        } site;
        site.heardRoad = [&](const std::string& road) {
            // Taken at the first road heard, so that a second send would show as a different
            // folder at the end.
            if (sentFolder.empty())
                sentFolder = Kr::FerlWrapper::get().lastReportFolder();
            if (road != played.road || !reporter)
                return;
            // Both acts happen while the outer submit() is still running. It must cope with its
            // reporter being destroyed, and a nested submit must not announce the report again, or
            // this would be entered once more.
            if (played.act == Act::Delete)
                reporter.reset();
            else
                reporter->submit();
        };
        reporter->compile();
        reporter->submit();

        EXPECT_EQ(site.heard, played.heard);
        EXPECT_FALSE(sentFolder.empty());
        EXPECT_EQ(Kr::FerlWrapper::get().lastReportFolder(), sentFolder) << "sent once";
        EXPECT_TRUE(!reporter || !reporter->report());
    }
}

TEST(ProblemReportCommandsTest, OnlyTheLatestCommandsAreKeptForAReport)
{
    auto& ferl = Kr::FerlWrapper::get();
    const std::size_t limit = Kr::FerlWrapper::recordedCommandLimit;
    // Goes five past the limit: commands 0 to 4 fall out, and 5 to limit + 4 remain, which is
    // exactly limit entries. Commands recorded earlier in the process are pushed out as well.
    for (std::size_t i = 0; i < limit + 5; ++i)
        ferl.recordCommand(L"Command" + std::to_wstring(i));

    const std::vector<std::wstring> kept = ferl.recordedCommands();
    ASSERT_EQ(kept.size(), limit);
    EXPECT_EQ(kept.front(), L"Command5");
    EXPECT_EQ(kept.back(), L"Command" + std::to_wstring(limit + 4));
}
