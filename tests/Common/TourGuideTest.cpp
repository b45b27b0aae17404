/*
 * Checks when the task that shows the walkthrough runs its text command and when it records the
 * current version. The session lookup hands the task a helper, which supplies the current version,
 * the last recorded one and the name of the command. The fixture holds the state behind that
 * helper and counts the runs of the command, so a test sets the fields, runs a task and reads them
 * back.
 */
#include "Common/Scene/TourGuide.h"
#include "Common/Scene/SessionLookups.h"

#include "Foundation/Test/TestMgr.h"
#include "Foundation/Text/TextCommand.h"
#include "Foundation/TextConversion.h"
#include "Services/CommandLineMgr.h"
#include "Services/SoftwareVersion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// Keeps the recorded version where the test can see it.
class Helper : public Kv::Utility::ITourGuideHelper {
public:
    Helper(std::string version, std::wstring* recorded)
        : m_version(std::move(version))
        , m_recorded(recorded)
    {
    }
    std::string tourGuideVersion() const override { return m_version; }
    void setLastVersionLaunched(const std::wstring& version) override { *m_recorded = version; }
    std::wstring lastVersionLaunched() const override { return *m_recorded; }
    std::wstring tourGuideCommand() const override { return L"Tour.Show"; }

private:
    std::string m_version;
    // Points to the fixture's string: each lookup makes a new helper, so a version kept in the
    // helper itself would be lost with it.
    std::wstring* m_recorded;
};

class TourGuideTest : public testing::Test {
protected:
    void SetUp() override
    {
        Kv::SessionLookups::install(nullptr, [this]() -> std::optional<std::unique_ptr<Kv::Utility::ITourGuideHelper>> {
            // An empty optional stands for no environment, as opposed to one that holds a helper.
            if (!hasEnvironment)
                return std::nullopt;
            return std::make_unique<Helper>(current, &recorded);
        });
    }
    // The command line and the testing flag are the process's: a test that changes them puts
    // them back.
    void TearDown() override
    {
        // The installed lookup captured this fixture, so it must be removed before the fixture is
        // destroyed.
        Kv::SessionLookups::install(nullptr, nullptr);
        Kr::CommandLineMgr::get().setArguments(m_arguments);
        Kr::Test::TestMgr::setTesting(m_testing);
    }

    /// Runs a task once; answers whether it finished.
    bool run(bool force = false)
    {
        auto* task = new Kv::Utility::ShowTourGuideTask(force);
        const bool finished = task->onExecute();
        task->destroy();
        return finished;
    }

    bool hasEnvironment = true;
    std::string current = "1.6.0";
    std::wstring recorded;
    int shown = 0;
    // Member initializers run before SetUp and the test body, so these two hold the values from
    // before the test's changes.
    const std::vector<std::wstring> m_arguments = Kr::CommandLineMgr::get().arguments();
    const bool m_testing = Kr::Test::TestMgr::testing();
    // Group and name together answer to the "Tour.Show" that the helper returns; counting here
    // shows that the command really ran.
    Kr::FunctionTextCommand show{L"Tour", L"Show", L"Shows the walkthrough", [this](const Kr::TextCommandParameters&) {
                                     ++shown;
                                     return Kr::TextCommandResult(0, L"");
                                 }};
};

} // namespace

TEST_F(TourGuideTest, TheWalkthroughIsDueForANewerMajorOrMinorNumber)
{
    struct Case {
        const char* current;
        const wchar_t* recorded;
        bool due;
    };
    // One greater number is enough, and numbers compare as numbers: 1.10.0 after 2.9.0 is due
    // because 10 > 9, although 1 < 2. A change in the third number alone, 1.6.9 after 1.6.0, is
    // not due. An empty or unreadable record counts as due, an unreadable current version does
    // not.
    const Case cases[] = {
        {"1.6.0", L"1.5.0", true},          {"1.6.9", L"1.6.0", false}, {"1.10.0", L"2.9.0", true},
        {"2.0.0", L"1.9.3", true},          {"1.6.0", L"", true},       {"1.6.0", L"damaged", true},
        {"not a version", L"1.0.0", false},
    };
    for (const auto& c : cases) {
        current = c.current;
        recorded = c.recorded;
        shown = 0;
        EXPECT_TRUE(run());
        EXPECT_EQ(shown, c.due ? 1 : 0) << c.current << " after " << Kr::ToHString(c.recorded);
        // The version is recorded whether or not the walkthrough was due, even when it cannot be
        // read as one.
        EXPECT_EQ(recorded, Kr::ToIString(c.current));
    }
}

TEST_F(TourGuideTest, WhileTestsRunTheVersionIsRecordedWithoutShowingUnlessForced)
{
    Kr::Test::TestMgr::setTesting(true);
    EXPECT_TRUE(run());
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(recorded, L"1.6.0");

    // The first run has already recorded 1.6.0, so force overrides both the testing flag and the
    // version comparison.
    EXPECT_TRUE(run(true));
    EXPECT_EQ(shown, 1);
    Kr::Test::TestMgr::setTesting(false);
}

// The empty record would make the walkthrough due, but the switch also prevents recording, unlike
// the testing flag.
TEST_F(TourGuideTest, NoLogoShowsAndRecordsNothing)
{
    Kr::CommandLineMgr::get().setArguments({L"-NoLogo"});
    EXPECT_TRUE(run());
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(recorded.empty());
}

TEST_F(TourGuideTest, WithoutAnEnvironmentOrHelperNothingHappens)
{
    hasEnvironment = false;
    // Even a forced task finishes quietly here instead of asking to run again.
    EXPECT_TRUE(run(true));
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(recorded.empty());
}

TEST(TourGuideHelperTest, TheDefaultVersionIsTheRunningSoftwares)
{
    // Overrides everything but tourGuideVersion(), so the call below reaches the base class's
    // default.
    class Minimal : public Kv::Utility::ITourGuideHelper {
    public:
        void setLastVersionLaunched(const std::wstring&) override {}
        std::wstring lastVersionLaunched() const override { return {}; }
        std::wstring tourGuideCommand() const override { return {}; }
    };
    Kr::SoftwareVersion::setCurrentSoftwareVersion("10.3.1");
    EXPECT_EQ(Minimal().tourGuideVersion(), "10.3.1");
}
