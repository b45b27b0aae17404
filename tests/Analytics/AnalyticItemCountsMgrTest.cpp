/*
 * Drives the per-item event counters through the one manager that get() returns. Counts grow in
 * memory with increase, initialize merges in the JSON file, and terminate writes the items back
 * and drops them. The checks look at the live sets from getItem, at the file on disk and at the
 * log. Several tests put the file into a chosen state before initialize, because what that call
 * finds there decides whether terminate may write.
 */
#include "Analytics/AnalyticItemCountsMgr.h"

#include "Foundation/AppLog.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/PathInfo.h"
#include "Services/Analytics.h"
#include "Support/FailingWrites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

Kv::AnalyticItemCountsMgr& counters()
{
    return *Kv::AnalyticItemCountsMgr::get();
}

boost::filesystem::path countersFile()
{
    return Kr::PathInfo::cloudCacheDirectory(true) / "_analytic-counters.json";
}

/// Whether the log's tail holds LINE. A test that asks empties the tail first, so that only what it
/// logged counts, not what the tests before it in a whole run did.
bool logged(const std::wstring& line)
{
    const auto lines = Kr::AppLogMgr::get().lines();
    return std::any_of(lines.begin(), lines.end(), [&](const auto& entry) { return entry.text == line; });
}

} // namespace

TEST(AnalyticItemCountsMgrTest, CountersSurviveARestartAndRemovedItemsDoNot)
{
    Kr::AppLogMgr::get().clear();
    counters().initialize();
    counters().increase(L"part.f3d", L"open");
    counters().increase(L"part.f3d", L"open");
    // Keys are case-sensitive, so this is a second item. With "gone" removed, two remain: part.f3d
    // with open 2 and Part.f3d with save 1.
    counters().increase(L"Part.f3d", L"save");
    counters().increase(L"gone", L"open");
    counters().remove(L"gone");
    counters().terminate();
    EXPECT_TRUE(logged(L"AnalyticItemCounts Terminating with:2 items"));
    // Memory is empty after terminate, so whatever the next initialize brings back can only come
    // from the file.
    EXPECT_FALSE(counters().getItem(L"part.f3d"));

    counters().initialize();
    EXPECT_TRUE(logged(L"AnalyticItemCounts Initialized with:2 items"));
    ASSERT_TRUE(counters().getItem(L"part.f3d"));
    EXPECT_EQ(counters().getItem(L"part.f3d")->count(L"open"), 2u);
    EXPECT_EQ(counters().getItem(L"Part.f3d")->count(L"save"), 1u);
    EXPECT_FALSE(counters().getItem(L"gone"));
}

TEST(AnalyticItemCountsMgrTest, ItemsCountedBeforeStartWinOverTheFile)
{
    ASSERT_TRUE(Kr::FileUtil::writeTextFile(countersFile(), R"({"a":{"open":5},"b":{"open":1}})"));
    // The item "a" has 1 in memory and 5 in the file. Loading keeps the 1 and does not add up to
    // 6, while "b", known only to the file, is taken over.
    counters().increase(L"a", L"open");
    counters().initialize();
    EXPECT_EQ(counters().getItem(L"a")->count(L"open"), 1u);
    EXPECT_EQ(counters().getItem(L"b")->count(L"open"), 1u);

    const auto held = counters().getItem(L"a");
    counters().increase(L"a", L"open");
    EXPECT_EQ(held->count(L"open"), 2u) << "getItem hands out the live set";
    // Removal drops only the manager's entry. The set stays alive for whoever still holds it, with
    // its count of 2.
    counters().remove(L"a");
    EXPECT_EQ(held->count(L"open"), 2u);
}

TEST(AnalyticItemCountsMgrTest, TerminateBeforeInitializeWritesNothing)
{
    Kr::AppLogMgr::get().clear();
    counters().increase(L"a", L"open");
    // Without an earlier initialize, terminate neither creates the file nor drops the items
    // counted so far.
    counters().terminate();
    EXPECT_FALSE(Kr::FileUtil::exists(countersFile()));
    EXPECT_TRUE(counters().getItem(L"a"));

    counters().initialize();
    EXPECT_TRUE(counters().initialized());
    EXPECT_FALSE(logged(L"AnalyticItemCounts Initialized with:0 items")) << "a missing file logs nothing";
}

TEST(AnalyticItemCountsMgrTest, AFileThatCannotBeReadIsNeverOverwritten)
{
    // A folder in the file's place reads as an error, not as no counters.
    ASSERT_TRUE(Kr::FileUtil::createFolders(countersFile()));
    counters().increase(L"a", L"open");
    counters().initialize();
    EXPECT_FALSE(counters().initialized());
    counters().terminate();
    EXPECT_EQ(Kr::FileUtil::state(countersFile()), Kr::FileUtil::State::Folder);
    EXPECT_TRUE(counters().getItem(L"a"));
}

TEST(AnalyticItemCountsMgrTest, AFailedWriteLeavesTheStoredCountersWhole)
{
    const std::string stored = R"({"kept":{"open":3}})";
    ASSERT_TRUE(Kr::FileUtil::writeTextFile(countersFile(), stored));
    counters().initialize();
    counters().increase(L"new", L"open");
    {
        // The guard lives for this block only, so the read-back below works on an undisturbed file
        // system.
        KvTest::FailingWrites diskFull;
        counters().terminate();
    }
    std::string text;
    Kr::FileUtil::readFile(countersFile(), text);
    EXPECT_EQ(text, stored);
    EXPECT_FALSE(counters().initialized()) << "the items are dropped all the same at sign-out";
    EXPECT_FALSE(counters().getItem(L"new"));

    // The file cannot be replaced while a non-empty folder stands in its place.
    counters().initialize();
    counters().increase(L"new", L"open");
    // The swap has to follow initialize. Had the folder been there already, initialize would have
    // failed and terminate would not have tried to write.
    ASSERT_TRUE(Kr::FileUtil::remove(countersFile()));
    ASSERT_TRUE(Kr::FileUtil::createFolders(countersFile() / "inside"));
    counters().terminate();
    EXPECT_EQ(Kr::FileUtil::state(countersFile() / "inside"), Kr::FileUtil::State::Folder);
}

TEST(AnalyticItemCountsMgrTest, TwoThreadsCountingANewItemShareOneSet)
{
    constexpr int each = 2000;
    auto count = [] {
        for (int index = 0; index < each; ++index)
            counters().increase(L"shared", L"hit");
    };
    // Both threads start with no "shared" item and may race to create it. If each made a set of
    // its own, one set's hits would be lost and the total would fall short of 2 * 2000 = 4000.
    std::thread first(count);
    std::thread second(count);
    first.join();
    second.join();
    EXPECT_EQ(counters().getItem(L"shared")->count(L"hit"), 2u * each);
}
