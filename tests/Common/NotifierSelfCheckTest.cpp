#include "Common/SelfChecks/NotifierQtExtCompanions.h"
#include "Common/SelfChecks/NotifierSelfChecks.h"
#include "Foundation/Test/TestMgr.h"
#include "Foundation/TextConversion.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr std::size_t checksPerRun = 48;

std::string describe(const Kr::Test::TestResult& result)
{
    std::string text;
    for (const auto& failure : result.failures)
        text += failure.file + ":" + std::to_string(failure.line) + " " + Kr::toUtf8(failure.message) + "\n";
    return text;
}

} // namespace

TEST(NotifierSelfCheckTest, BothCasesPassThroughTheRunner)
{
    Kv::NotifierSelfCheckRegistrations registrations;
    auto& manager = Kr::Test::TestMgr::get();
    for (const auto* name : {L"kvRaveriVozuNotifierTest", L"kvRaveriVozuNotifierQtExtTest"}) {
        const auto result = manager.run(name);
        EXPECT_TRUE(result.passed()) << describe(result);
        EXPECT_EQ(result.checkCount, checksPerRun);
        EXPECT_EQ(manager.find(name)->categories(), L"QuorvelCore | Acceptance");
    }
    // The Qt case leaves no tracked companion behind, and a second run passes as the first did.
    EXPECT_TRUE(Kv::QTCompanionTracker::getQTCompanionSet().empty());
    EXPECT_TRUE(manager.run(L"kvRaveriVozuNotifierTest").passed());
}

TEST(NotifierSelfCheckTest, TheCasesAreWithdrawnWithTheirRegistrations)
{
    {
        Kv::NotifierSelfCheckRegistrations registrations;
        EXPECT_NE(Kr::InterfaceRegister::find("Test::NtfrLower"), nullptr);
        EXPECT_NE(Kr::InterfaceRegister::find("Test::CmpnUpperSecondQtExt"), nullptr);
    }
    EXPECT_FALSE(Kr::Test::TestMgr::get().run(L"kvRaveriVozuNotifierTest").found);
    EXPECT_EQ(Kr::InterfaceRegister::find("Test::NtfrLower"), nullptr);
}

TEST(NotifierSelfCheckTest, MissingLogLinesFailTheirChecksAndNameThisSource)
{
    // Without the creators no companion is made, so the log is shorter than the script expects.
    ::Test::TestkvRaveriVozuNotifierTest alone;
    const auto result = Kr::Test::TestMgr::get().run(L"kvRaveriVozuNotifierTest");
    EXPECT_EQ(result.checkCount, checksPerRun);
    ASSERT_FALSE(result.failures.empty());
    const auto& first = result.failures.front();
    EXPECT_EQ(Kr::toUtf8(first.message), "NtfrUpper::getLog().size()==4 => 2 == 4");
    EXPECT_EQ(first.file, "src/Common/SelfChecks/NotifierSelfChecks.cpp");
    EXPECT_GT(first.line, 0);
    const auto missing = std::find_if(result.failures.begin(), result.failures.end(), [](const auto& failure) {
        return failure.message == L"NtfrUpper::getLog()[3] == L\"CmpnUpperSecond()\"";
    });
    EXPECT_NE(missing, result.failures.end());
}

TEST(NotifierSelfCheckTest, TheDerivedQtNotifierHasOneTrackedCompanionWithItsQtName)
{
    Kv::registerNotifierSelfCheckCreators();
    auto* lower = ::Test::NtfrLowerQtExt::make();
    auto& tracked = Kv::QTCompanionTracker::getQTCompanionSet();
    ASSERT_EQ(tracked.size(), 1u);
    auto* qtCompanion = dynamic_cast<QObject*>(*tracked.begin());
    ASSERT_NE(qtCompanion, nullptr);
    EXPECT_NE(qtCompanion->qt_metacast("Test::CmpnMiddleFirstQtExt"), nullptr);
    EXPECT_EQ(qtCompanion->property("crackers").toInt(), 100);

    lower->setCheese(true);
    EXPECT_TRUE(qtCompanion->property("cheese").toBool());
    delete lower;
    EXPECT_TRUE(tracked.empty());
    ::Test::NtfrUpperQtExt::getLog().clear();
}

TEST(NotifierSelfCheckTest, QtCompanionsWithoutNotifierReadTheirDefaults)
{
    Kr::StrongRef<::Test::CmpnLowerFirstQtExt> lower(new ::Test::CmpnLowerFirstQtExt(nullptr));
    EXPECT_EQ(lower->property("initialize").toInt(), -1);
    EXPECT_FALSE(lower->property("valid").toBool());
    EXPECT_EQ(lower->property("crackers").toInt(), 0);
    EXPECT_FALSE(lower->property("cheese").toBool());
    EXPECT_TRUE(lower->subscriptions().empty());
    lower.reset();
    ::Test::NtfrUpperQtExt::getLog().clear();
}
