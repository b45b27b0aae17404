/*
 * Checks that a session or update file found on disk becomes a StreamerSession report when the
 * manager initialises. Each test starts tracking, writes a file, initialises the manager and then
 * looks at the reports sent. Terminating and initialising again plays a second start within the
 * same process. Both calls last for the process, so the tests run in instances of their own.
 */
#include "Analytics/AnalyticsMgr.h"

#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/PathInfo.h"
#include "Foundation/TextConversion.h"
#include "Services/Analytics.h"
#include "Support/InstanceBodies.h"

#include <gtest/gtest.h>

namespace {

class StreamingSessionTest : public ::testing::Test {
protected:
    // Tracking starts before a test calls initialize(), since the report is expected as soon as
    // that call returns.
    void SetUp() override { Kv::AnalyticsMgr::get().startTracking(); }

    static boost::filesystem::path sessionFile()
    {
        return Kr::PathInfo::installRootDirectory() / "streamingsession.json";
    }
    static boost::filesystem::path updateFile()
    {
        return Kr::PathInfo::unbrandedUserDataDirectoryLocal(true).parent_path() / "streamingsession2.json";
    }

    // Filters by command name, so that other events the manager may send do not upset the counts.
    // The reports are copies in the order of sending, so a list taken earlier does not grow.
    static std::vector<Kr::Analytics::Report> sent()
    {
        std::vector<Kr::Analytics::Report> reports;
        for (const auto& event : Kr::Analytics::trackedEvents())
            if (event.report.commandName == L"StreamerSession")
                reports.push_back(event.report);
        return reports;
    }
};

} // namespace

KV_TEST_F_ONLY_IN_AN_INSTANCE(StreamingSessionTest, ASessionFileIsReportedOnceWithItsTextWhole)
{
    // The two bytes c3 bc are one u-umlaut in UTF-8 and have to arrive as the single wide
    // character 00fc.
    const std::string text = "{\"sessionid\":\"s1\",\"duration\":30,\"process-name\":\"Zeichnung "
                             "\xc3\xbc\",\"initiation-code\":{\"campaignid\":\"c9\"}}";
    ASSERT_TRUE(Kr::FileUtil::writeTextFile(sessionFile(), text));
    Kv::AnalyticsMgr::get().initialize();

    const auto reports = sent();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].type, L"s1");
    EXPECT_EQ(reports[0].attributes.at(L"duration"), L"30");
    EXPECT_EQ(reports[0].attributes.at(L"process-name"), L"Zeichnung \u00fc");
    // The file has no start-time, yet the attribute is there and empty; at() would throw if it
    // were left out.
    EXPECT_EQ(reports[0].attributes.at(L"start-time"), L"");
    EXPECT_EQ(reports[0].hubId, L"DUMMY");
    EXPECT_EQ(Kv::AnalyticsMgr::get().campaignId(), "c9");
    EXPECT_EQ(Kr::toUtf8(Kv::AnalyticsMgr::get().streamerJson()), text) << "a non-ASCII byte does not cut it short";
    EXPECT_FALSE(Kr::FileUtil::exists(sessionFile()));

    // The file went with the first report, so a second start finds nothing and the count stays at
    // one.
    Kv::AnalyticsMgr::get().terminate();
    Kv::AnalyticsMgr::get().initialize();
    EXPECT_EQ(sent().size(), 1u);
}

KV_TEST_F_ONLY_IN_AN_INSTANCE(StreamingSessionTest, AnUpdateFileAddsItsFieldsOnlyForAnUpdate)
{
    ASSERT_TRUE(Kr::FileUtil::writeTextFile(
        updateFile(), R"({"process-name":"Update","sessionid":"u1","error-type":"net","new-version":"2.0"})"));
    Kv::AnalyticsMgr::get().initialize();
    auto reports = sent();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].type, L"u1");
    EXPECT_EQ(reports[0].attributes.size(), 12u) << "six session and six update attributes, with the access layer";
    EXPECT_EQ(reports[0].attributes.at(L"new-version"), L"2.0");
    EXPECT_EQ(reports[0].attributes.at(L"checksum-validation"), L"");

    Kv::AnalyticsMgr::get().terminate();
    // This name has a small u, unlike the Update above. A report is still sent, but without the
    // error-type that the file does hold.
    ASSERT_TRUE(Kr::FileUtil::writeTextFile(updateFile(), R"({"process-name":"update","error-type":"net"})"));
    Kv::AnalyticsMgr::get().initialize();
    reports = sent();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].attributes.count(L"error-type"), 0u);
}

KV_TEST_F_ONLY_IN_AN_INSTANCE(StreamingSessionTest, NoFileAndAnEmptyFileReportNothing)
{
    // An empty file is removed like a full one, though it yields neither a report nor a campaign
    // id.
    ASSERT_TRUE(Kr::FileUtil::writeTextFile(sessionFile(), ""));
    Kv::AnalyticsMgr::get().initialize();
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(Kr::FileUtil::exists(sessionFile()));
    EXPECT_TRUE(Kv::AnalyticsMgr::get().campaignId().empty());
}
