/*
 * Tests the gate that reports pass on their way to the service. Before startTracking the manager
 * holds them; starting replays them in order, and later ones go straight through. Registered
 * clients watch the same stream, but plain reports and ReportV2 reach them at different moments.
 * Options, flags on the report, an absent service and the build server's environment variable can
 * each keep a report from being sent.
 */
#include "Analytics/AnalyticsMgr.h"

#include "Foundation/Data/JSON.h"
#include "Services/Analytics.h"
#include "Support/InstanceBodies.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

Kr::Analytics::Report named(const std::wstring& name)
{
    Kr::Analytics::Report report;
    report.commandName = name;
    return report;
}

std::vector<std::wstring> sentNames()
{
    std::vector<std::wstring> names;
    for (const auto& event : Kr::Analytics::trackedEvents())
        names.push_back(event.report.commandName);
    return names;
}

// The counters are plain integers without a lock, so this client suits only tests that track from
// a single thread.
struct CountingClient final : Kv::AnalyticsMgrClient {
    void onTrack(Kr::Analytics::ReportV2&) override { ++v2; }
    void onTrack(Kr::Analytics::Report&) override { ++v1; }
    int v1 = 0;
    int v2 = 0;
};

} // namespace

// Tracking, once started, goes on for the rest of the process: each of these tests runs in an
// instance of its own.
KV_TEST_IN_AN_INSTANCE(AnalyticsMgrTest, ReportsFromSeveralThreadsAroundStartTrackingAreEachSentOnce)
{
    constexpr int threads = 4;
    constexpr int perThread = 300;
    std::vector<std::thread> reporters;
    // The threads are already reporting when tracking starts, so a report may be held, sent
    // directly or arrive during the replay. Whatever the timing, 4 * 300 = 1200 must come out.
    for (int thread = 0; thread < threads; ++thread)
        reporters.emplace_back([thread] {
            for (int index = 0; index < perThread; ++index) {
                auto report = named(std::to_wstring(thread) + L"." + std::to_wstring(index));
                Kv::AnalyticsMgr::get().track(report);
            }
        });
    Kv::AnalyticsMgr::get().startTracking();
    for (auto& reporter : reporters)
        reporter.join();

    const auto names = sentNames();
    EXPECT_EQ(names.size(), std::size_t(threads * perThread));
    // Names such as "2.17" are unique, so a set as large as the list proves that nothing was sent
    // twice.
    EXPECT_EQ(std::set<std::wstring>(names.begin(), names.end()).size(), names.size());
}

KV_TEST_IN_AN_INSTANCE(AnalyticsMgrTest, HeldReportsAreReplayedInOrderOnceAndCompleted)
{
    CountingClient client;
    auto& manager = Kv::AnalyticsMgr::get();
    manager.registerClient(&client);
    // Registering twice must not make the client hear everything twice, or the plain count below
    // would be 8 instead of 4.
    manager.registerClient(&client);

    auto first = named(L"First");
    Kr::Analytics::ReportV2 second(L"Second");
    auto third = named(L"Third");
    third.addAttribute(L"accessLayer", L"Own");
    manager.track(first);
    manager.track(second);
    manager.track(third);
    EXPECT_TRUE(Kr::Analytics::trackedEvents().empty());
    EXPECT_TRUE(Kr::Analytics::trackedEventsV2().empty());

    manager.startTracking();
    // A second start finds nothing left to replay.
    manager.startTracking();
    EXPECT_EQ(sentNames(), (std::vector<std::wstring>{L"First", L"Third"}));
    ASSERT_EQ(Kr::Analytics::trackedEventsV2().size(), 1u);
    EXPECT_EQ(client.v1, 4) << "a held plain report is seen when it arrives and when replayed";
    EXPECT_EQ(client.v2, 1);
    const auto sent = Kr::Analytics::trackedEvents();
    // A missing accessLayer is filled in before sending, and one that the report already has is
    // kept.
    EXPECT_EQ(sent[0].report.attributes.at(L"accessLayer"), L"Brisolt");
    EXPECT_EQ(sent[1].report.attributes.at(L"accessLayer"), L"Own");
    // The client lives on this stack frame, so it must be unregistered before the test returns.
    // Doing it twice is allowed.
    manager.unregisterClient(&client);
    manager.unregisterClient(&client);
}

KV_TEST_IN_AN_INSTANCE(AnalyticsMgrTest, OnlyACancelledLoginNamedExactlyStartsTracking)
{
    auto& manager = Kv::AnalyticsMgr::get();
    // These names differ from the right one by case, by a trailing space and by a missing word.
    // All three are held, and they are sent once the exact name starts tracking.
    for (const wchar_t* near : {L"dovralogin cancelled", L"DovraLogin Cancelled ", L"DovraLogin"}) {
        auto report = named(near);
        manager.track(report);
        EXPECT_FALSE(manager.started()) << near;
    }
    Kr::Analytics::ReportV2 cancelled(L"DovraLogin Cancelled");
    manager.track(cancelled);
    EXPECT_TRUE(manager.started());
    EXPECT_EQ(sentNames().size(), 3u);
    EXPECT_EQ(Kr::Analytics::trackedEventsV2().size(), 1u);
}

KV_TEST_IN_AN_INSTANCE(AnalyticsMgrTest, OnlyATrueUlvarOptionReachesTheService)
{
    auto& manager = Kv::AnalyticsMgr::get();
    manager.startTracking();
    // A missing option, a number, a string and false all stop the report: only the JSON boolean
    // true lets it through.
    for (const char* options : {"{}", R"({"Ulvar":1})", R"({"Ulvar":"true"})", R"({"Ulvar":false})"}) {
        auto report = named(L"Quiet");
        manager.track(report, Kr::JSONNode(options));
    }
    auto yorn = named(L"Yorn");
    manager.trackYorn(yorn);
    EXPECT_TRUE(yorn.isYorn);
    auto hidden = named(L"Hidden");
    hidden.reportable = false;
    manager.track(hidden);
    EXPECT_TRUE(sentNames().empty());

    // A report tracked while the service is absent is dropped, not held: "NoService" does not turn
    // up once the service is back.
    Kr::UlvarWrapper::setAbsent(true);
    auto skipped = named(L"NoService");
    manager.track(skipped);
    Kr::UlvarWrapper::setAbsent(false);
    auto sent = named(L"Sent");
    manager.track(sent, Kr::JSONNode(R"({"Ulvar":true})"));
    EXPECT_EQ(sentNames(), std::vector<std::wstring>{L"Sent"});
}

KV_TEST_IN_AN_INSTANCE(AnalyticsMgrTest, NothingIsSentWhenTheBuildServerSwitchesTrackingOff)
{
    ::setenv("BUILDSERVER_DISABLE_GA", "0", 1);
    CountingClient client;
    auto& manager = Kv::AnalyticsMgr::get();
    manager.allowDebugTracking(true);
    // The variable is set to "0" and still switches tracking off, so its value is not read as a
    // yes or no.
    ASSERT_FALSE(manager.allowTracking()) << "even when debug tracking is asked for";
    manager.registerClient(&client);
    auto early = named(L"Early");
    manager.track(early);
    manager.startTracking();
    auto late = named(L"Late");
    manager.track(late);
    Kr::Analytics::ReportV2 v2(L"Late2");
    manager.track(v2);

    EXPECT_TRUE(Kr::Analytics::trackedEvents().empty());
    EXPECT_TRUE(Kr::Analytics::trackedEventsV2().empty());
    // Early and Late count once each. With tracking off there is no replay, which would have shown
    // Early a second time.
    EXPECT_EQ(client.v1, 2) << "clients still see plain reports";
    EXPECT_EQ(client.v2, 0);
    manager.unregisterClient(&client);
}

KV_TEST_IN_AN_INSTANCE(AnalyticsMgrTest, StartupTimeIsWrittenWithSixSignificantDigits)
{
    auto& manager = Kv::AnalyticsMgr::get();
    manager.startTracking();
    // Two digits before the point leave four after it, so 12.3456789 is rounded to 12.3457.
    manager.reportStartupTime(L"Sketch", 12.3456789);
    const auto sent = Kr::Analytics::trackedEventsV2();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].componentName(), L"Sketch");
    EXPECT_EQ(sent[0].exitInfo().value_or(L""), L"12.3457");
    EXPECT_EQ(sent[0].componentType().value_or(L""), L"Brisolt");
}

KV_TEST_IN_AN_INSTANCE(AnalyticsMgrTest, DeprecatedReportsCarryTheirValues)
{
    Kv::AnalyticsMgr::get().startTracking();
    Kv::AnalyticsMgrDeprecated::get()->report(L"Old", L"text");
    // With a number as third argument the text goes into type and the number into eventValue;
    // without one the text goes into misc.
    Kv::AnalyticsMgrDeprecated::get()->report(L"Older", L"kind", 7);
    const auto sent = Kr::Analytics::trackedEvents();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].report.misc, L"text");
    EXPECT_EQ(sent[1].report.type, L"kind");
    EXPECT_EQ(sent[1].report.eventValue, 7);
}
