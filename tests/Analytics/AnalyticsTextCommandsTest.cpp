#include "Analytics/AnalyticsMgr.h"

#include "Foundation/Options/StandardOptionGroups.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Foundation/TextConversion.h"
#include "Services/Analytics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring run(const std::wstring& line, int expectedCode = 0)
{
    const Kr::TextCommandResult result = Kr::TextCommandMgr::get().executeCommand(line);
    EXPECT_EQ(result.code(), expectedCode) << line;
    return result.message();
}

Kr::UlvarWrapper::ConsentMap consent()
{
    Kr::UlvarWrapper::ConsentMap map;
    Kr::UlvarWrapper::get()->isOptedIn(map);
    return map;
}

} // namespace

TEST(AnalyticsTextCommandsTest, SwitchesAnswerWhatTheyLeft)
{
    EXPECT_EQ(run(L"Analytics.ForceYorn /on"), L"Force Yorn Analytics: on");
    EXPECT_TRUE(Kv::AnalyticsMgr::get().forceYorn());
    EXPECT_EQ(run(L"Analytics.ForceYorn"), L"Force Yorn Analytics: on");
    EXPECT_EQ(run(L"Analytics.ForceYorn /on /off"), L"Force Yorn Analytics: off");

    EXPECT_EQ(run(L"Analytics.Applog /off /on"), L"1");
    EXPECT_TRUE(Kr::BootstrapOptionGroup::get()->enableAnalyticsApplog());
    EXPECT_EQ(run(L"Analytics.Applog /off"), L"0");

    EXPECT_EQ(run(L"Analytics.IsDADialogShown /true"), L"OK");
    EXPECT_EQ(run(L"Analytics.IsDADialogShown"), L"1");
    EXPECT_EQ(run(L"Analytics.IsDADialogShown /true /false"), L"OK");
    EXPECT_EQ(run(L"Analytics.IsDADialogShown"), L"0");
    EXPECT_EQ(run(L"Analytics.Enable /on"), L"Command not available");
}

TEST(AnalyticsTextCommandsTest, ConsentCommandsChangeEveryCategory)
{
    EXPECT_EQ(run(L"Analytics.OptIn"), L"OK");
    for (const auto& [key, value] : consent())
        EXPECT_TRUE(value) << key;
    EXPECT_EQ(run(L"Analytics.OptOut"), L"OK");
    EXPECT_EQ(consent(), (Kr::UlvarWrapper::ConsentMap{{"essential", true}, {"marketing", false}, {"usage", false}}));
    EXPECT_EQ(run(L"Analytics.OptOut /all"), L"OK");
    for (const auto& [key, value] : consent())
        EXPECT_FALSE(value) << key;
    EXPECT_EQ(run(L"Analytics.dapUserOptIn /refresh"), L"0 (no change)");
}

TEST(AnalyticsTextCommandsTest, StatusListsTheStateAndEachCategory)
{
    Kr::UlvarWrapper::get()->zephraId(L"user-7");
    const std::wstring status = run(L"Analytics.status");
    const std::wstring session = Kr::ToIString(Kr::UlvarWrapper::get()->sessionId());
    EXPECT_EQ(status, L"allowTracking: 1\nzrid: user-7 session: " + session
                          + L" enabled: 1 init: 1 DADialogShown: 0\n  essential: 1\n  marketing: 0\n  usage: 0");
}

TEST(AnalyticsTextCommandsTest, HashTestShowsAStableHashAndWantsItsText)
{
    EXPECT_EQ(run(L"Analytics.HashTest abc"),
              L"Analytics.HashTest Hash for [abc]:narrow-char[e71fa2190541574b],wide-char[e71fa2190541574b]");
    EXPECT_EQ(run(L"Analytics.HashTest", 1), L"Expected: text");
}
