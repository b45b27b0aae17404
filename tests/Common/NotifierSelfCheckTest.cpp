/*
 * Runs the notifier self-check cases through the test manager and checks both directions: the
 * registered cases must pass, and a deliberately short log must produce the expected failures. Two
 * further tests skip the runner and read Qt companions through their properties, once with a
 * notifier behind them and once without. The tests share the process-wide companion set and the
 * notifier log, so those two clear the log as they end.
 */
#include "Common/SelfChecks/NotifierQtExtCompanions.h"
#include "Common/SelfChecks/NotifierSelfChecks.h"
#include "Common/SelfChecks/ScriptChecks.h"
#include "Foundation/Test/TestMgr.h"
#include "Foundation/TextConversion.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr std::size_t checksPerRun = 48;

// Gives one line per failure, and an empty string when the result has none.
std::string describe(const Kr::Test::TestResult& result)
{
    std::string text;
    for (const auto& failure : result.failures)
        text += failure.file + ":" + std::to_string(failure.line) + " " + Kr::toUtf8(failure.message) + "\n";
    return text;
}

} // namespace

TEST(NotifierSelfCheckTest, BothCasesAreRegisteredAtLoadAndPassThroughTheRunner)
{
    auto& manager = Kr::Test::TestMgr::get();
    // These lookups come before the first run here, so they don't depend on a case having
    // executed.
    EXPECT_NE(Kr::InterfaceRegister::find("Test::NtfrLower"), nullptr);
    EXPECT_NE(Kr::InterfaceRegister::find("Test::CmpnUpperSecondQtExt"), nullptr);
    for (const auto* name : {L"kvRaveriVozuNotifierTest", L"kvRaveriVozuNotifierQtExtTest"}) {
        const auto result = manager.run(name);
        EXPECT_TRUE(result.passed()) << describe(result);
        // An exact count also catches a case that returns early without recording a failure.
        EXPECT_EQ(result.checkCount, checksPerRun);
        EXPECT_EQ(manager.find(name)->categories(), L"QuorvelCore | Acceptance");
    }
    // The Qt case leaves no tracked companion behind, and a second run passes as the first did.
    EXPECT_TRUE(Kv::QTCompanionTracker::getQTCompanionSet().empty());
    EXPECT_TRUE(manager.run(L"kvRaveriVozuNotifierTest").passed());
}

namespace {

/// A case whose script expects more log lines than it finds, as a run without companions would.
class ShortLogCase : public Kr::UnitTest {
public:
    ShortLogCase()
        : Kr::UnitTest(L"QuorvelCore | Acceptance", L"shortLogCase", __FILE__, 0, L"", {})
    {
    }
    void run() override
    {
        // Two entries against three checks: the count of 4 fails, index 3 lies past the end and
        // fails, and index 1 matches.
        std::vector<std::wstring> log{L"NtfrUpper()", L"NtfrLower()"};
        Kv::SelfChecks::ScriptChecks check(*this, log, L"");
        check.count(4);
        check.at(3, L"CmpnUpperSecond()");
        check.at(1, L"NtfrLower()");
    }
};

} // namespace

TEST(NotifierSelfCheckTest, MissingLogLinesFailTheirChecksAndNameThisSource)
{
    // The object must exist before the run, which finds it by name, and must outlive it.
    ShortLogCase shortLog;
    const auto result = Kr::Test::TestMgr::get().run(L"shortLogCase");
    EXPECT_EQ(result.checkCount, 3u);
    ASSERT_EQ(result.failures.size(), 2u);
    EXPECT_EQ(Kr::toUtf8(result.failures[0].message), "NtfrUpper::getLog().size()==4 => 2 == 4");
    EXPECT_EQ(result.failures[0].file, "tests/Common/NotifierSelfCheckTest.cpp");
    EXPECT_GT(result.failures[0].line, 0);
    EXPECT_EQ(result.failures[1].message, L"NtfrUpper::getLog()[3] == L\"CmpnUpperSecond()\"");
}

TEST(NotifierSelfCheckTest, TheDerivedQtNotifierHasOneTrackedCompanionWithItsQtName)
{
    Kv::registerNotifierSelfCheckCreators();
    auto* lower = ::Test::NtfrLowerQtExt::make();
    // Held by reference, so the check after the delete sees the live set.
    auto& tracked = Kv::QTCompanionTracker::getQTCompanionSet();
    ASSERT_EQ(tracked.size(), 1u);
    auto* qtCompanion = dynamic_cast<QObject*>(*tracked.begin());
    ASSERT_NE(qtCompanion, nullptr);
    // qt_metacast also accepts base class names, so a further derived companion would pass.
    EXPECT_NE(qtCompanion->qt_metacast("Test::CmpnMiddleFirstQtExt"), nullptr);
    EXPECT_EQ(qtCompanion->property("crackers").toInt(), 100);

    // Set on the notifier but read back through the companion, which shows that the two are
    // connected.
    lower->setCheese(true);
    EXPECT_TRUE(qtCompanion->property("cheese").toBool());
    delete lower;
    EXPECT_TRUE(tracked.empty());
    ::Test::NtfrUpperQtExt::getLog().clear();
}

TEST(NotifierSelfCheckTest, QtCompanionsWithoutNotifierReadTheirDefaults)
{
    Kr::StrongRef<::Test::CmpnLowerFirstQtExt> lower(new ::Test::CmpnLowerFirstQtExt(nullptr));
    // A missing property would convert to 0, so -1 must come from the companion itself.
    EXPECT_EQ(lower->property("initialize").toInt(), -1);
    EXPECT_FALSE(lower->property("valid").toBool());
    EXPECT_EQ(lower->property("crackers").toInt(), 0);
    EXPECT_FALSE(lower->property("cheese").toBool());
    EXPECT_TRUE(lower->subscriptions().empty());
    // Released before the log is cleared, so anything logged during destruction is removed too.
    lower.reset();
    ::Test::NtfrUpperQtExt::getLog().clear();
}
