/*
 * Starts and stops the process-wide analytics manager and checks what its tracker interface does
 * with the reports it is given. One test counts the performance log lines that initialisation
 * leaves, the other reads back the list of tracked events. The second test first initialises the
 * manager, starts tracking and names the application, because the reports it sends are expected to
 * carry that name.
 */
#include "Analytics/AnalyticsMgrTracker.h"
#include "Analytics/AnalyticItemCountsMgr.h"
#include "Analytics/AnalyticsMgr.h"

#include "Foundation/AppLog.h"
#include "Foundation/Tasks/Application.h"
#include "Services/Analytics.h"
#include "Services/Workflow.h"
#include "Support/InstanceBodies.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

Kr::Analytics::ITracker& apiTracker()
{
    Kr::Analytics::ITracker* tracker = Kr::Analytics::getAnalyticsMgrTracker();
    EXPECT_TRUE(tracker);
    return *tracker;
}

} // namespace

KV_TEST_IN_AN_INSTANCE(AnalyticsMgrTrackerTest, InitializeRegistersTheTrackersAndLogsEachOfItsFiveStagesOnce)
{
    auto& manager = Kv::AnalyticsMgr::get();
    manager.terminate();
    EXPECT_FALSE(Kr::Analytics::getAnalyticsMgrTracker());
    manager.initialize();
    // Repeated on purpose: the log must still hold 5 stage lines afterwards, where a second full
    // run would make 10.
    manager.initialize();
    EXPECT_TRUE(Kr::Analytics::getAnalyticsMgrTracker());
    EXPECT_TRUE(Kr::Analytics::getWorkflowTracker());
    const auto lines = Kr::AppLogMgr::get().perfLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::wstring& line) {
                                return line.find(L"PERF: AnalyticsMgr::initialize() - ") != std::wstring::npos;
                            }),
              5);
    manager.terminate();
    EXPECT_FALSE(Kv::AnalyticItemCountsMgr::get()->initialized());
}

KV_TEST_IN_AN_INSTANCE(AnalyticsMgrTrackerTest, ReportsThroughTheApiAreNamedForTheApplicationOrDeferred)
{
    Kv::AnalyticsMgr::get().initialize();
    Kv::AnalyticsMgr::get().startTracking();
    Kr::Application::get()->name("kvtest");

    Kr::Analytics::Report unnamed;
    // A report without a command name leaves no event, so only "Now" is in the list at the first
    // check.
    apiTracker().trackEvent(unnamed, false);
    Kr::Analytics::Report now;
    now.commandName = L"Now";
    // This name does not survive: the event sent carries the application's own name, "kvtest".
    now.appName = L"Other";
    apiTracker().trackEvent(now, false);
    Kr::Analytics::Report later;
    later.commandName = L"Later";
    apiTracker().trackEvent(later, true);
    // The deferred report must be unaffected by this change to the caller's object; the event sent
    // at idle time still says "Later".
    later.commandName = L"Changed";

    auto sent = Kr::Analytics::trackedEvents();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].report.appName, L"kvtest");
    Kr::Application::get()->runUntilIdle();
    sent = Kr::Analytics::trackedEvents();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].report.commandName, L"Later");

    apiTracker().increase(L"item", L"open");
    EXPECT_EQ(apiTracker().getItem(L"item")->count(L"open"), 1u);
    apiTracker().remove(L"item");
    EXPECT_FALSE(apiTracker().getItem(L"item"));
}
