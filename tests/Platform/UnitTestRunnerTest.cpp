/*
 * Checks how the test manager finds, runs and records cases, and two process-wide switches:
 * testing and headless mode. A case becomes known to the manager by being constructed and is
 * looked up by name, so each test builds a local case and runs it through the shared manager. The
 * result carries whether the case was found, how many checks it made and which failed. Switches
 * that a test turns on are put back for the tests after it.
 */
#include "Foundation/AddIns/AppMgr.h"
#include "Foundation/Test/TestMgr.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

/// A case whose script is given by the test.
class ScriptedCase : public Kr::UnitTest {
public:
    // The name is what find and run look for. The script receives the case itself so that it can
    // call Assert on it.
    ScriptedCase(std::wstring name, std::function<void(ScriptedCase&)> script)
        : UnitTest(L"Platform | Unit", std::move(name), __FILE__, 0.0, {}, {})
        , m_script(std::move(script))
    {
    }
    void run() override { m_script(*this); }

private:
    // Scripts here capture locals of their test by reference, so the case must run while those
    // locals live.
    std::function<void(ScriptedCase&)> m_script;
};

} // namespace

TEST(UnitTestRunnerTest, AFailedCheckIsRecordedAndTheRunGoesOn)
{
    bool reachedEnd = false;
    ScriptedCase test(L"goesOn", [&](ScriptedCase& self) {
        self.Assert(false, L"first", "a.cpp", 10);
        self.Assert(true, L"second", "a.cpp", 11);
        self.Assert(false, L"third", "a.cpp", 12);
        reachedEnd = true;
    });

    const auto result = Kr::Test::TestMgr::get().run(L"goesOn");
    EXPECT_TRUE(reachedEnd);
    EXPECT_TRUE(result.found);
    EXPECT_FALSE(result.passed());
    // Passed checks count too: three checks, of which two failed.
    EXPECT_EQ(result.checkCount, 3u);
    ASSERT_EQ(result.failures.size(), 2u);
    EXPECT_EQ(result.failures[0].message, L"first");
    EXPECT_EQ(result.failures[1].line, 12);

    // A second run starts from a clean record.
    EXPECT_EQ(Kr::Test::TestMgr::get().run(L"goesOn").checkCount, 3u);
}

TEST(UnitTestRunnerTest, CasesAreRunnableExactlyWhileTheyLive)
{
    auto& manager = Kr::Test::TestMgr::get();
    {
        // The inner scope destroys the case at its closing brace, while the manager lives on.
        ScriptedCase test(L"shortLived", [](ScriptedCase& self) { self.Assert(true, L"ok", __FILE__, __LINE__); });
        EXPECT_EQ(manager.find(L"shortLived"), &test);
        EXPECT_TRUE(manager.run(L"shortLived").passed());
    }
    // The manager holds the address of a local, so an entry outliving the case would dangle.
    EXPECT_EQ(manager.find(L"shortLived"), nullptr);
    const auto result = manager.run(L"shortLived");
    EXPECT_FALSE(result.found);
    // A run that found nothing does not count as passed, so a mistyped name cannot look like
    // success.
    EXPECT_FALSE(result.passed());
}

TEST(UnitTestRunnerTest, ACaseThatThrowsFails)
{
    // The exception must not escape run: it becomes one failure whose message contains the text of
    // what().
    ScriptedCase test(L"throws", [](ScriptedCase&) { throw std::runtime_error("broken"); });
    const auto result = Kr::Test::TestMgr::get().run(L"throws");
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_NE(result.failures[0].message.find(L"broken"), std::wstring::npos);
}

TEST(UnitTestRunnerTest, TestingIsOffUnlessTurnedOnAndRunningACaseIsATestingContext)
{
    auto& manager = Kr::Test::TestMgr::get();
    EXPECT_FALSE(Kr::Test::TestMgr::testing());
    EXPECT_FALSE(manager.inTestingContext());

    bool contextDuringRun = false;
    ScriptedCase test(L"context", [&](ScriptedCase&) { contextDuringRun = manager.inTestingContext(); });
    manager.run(L"context");
    EXPECT_TRUE(contextDuringRun);
    // Running a case makes a testing context for its duration without turning the global switch
    // on.
    EXPECT_FALSE(Kr::Test::TestMgr::testing());

    Kr::Test::TestMgr::setTesting(true);
    EXPECT_TRUE(manager.inTestingContext());
    Kr::Test::TestMgr::setTesting(false);
}

TEST(UnitTestRunnerTest, TheApplicationHasAUserInterfaceUntilToldOtherwise)
{
    EXPECT_FALSE(Kr::AppMgr::isRunningHeadlessApp());
    // Registered before the switch is changed, so that the reset is in place however the test
    // ends.
    KvTest::restoreAfterThisTest([] { Kr::AppMgr::setRunningHeadlessApp(false); });
    Kr::AppMgr::setRunningHeadlessApp(true);
    EXPECT_TRUE(Kr::AppMgr::isRunningHeadlessApp());
}
