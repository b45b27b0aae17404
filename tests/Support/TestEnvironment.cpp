#include "Support/TestEnvironment.h"

#include "Foundation/AppLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

namespace KvTest {

namespace {

bool g_alertsExpected = false;

std::filesystem::path makeRoot()
{
    std::random_device random;
    auto root = std::filesystem::temp_directory_path()
              / ("kvtest-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(root);
    return root;
}

class BugAlertListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override
    {
        g_alertsExpected = false;
        Kr::clearBugAlerts();
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        if (g_alertsExpected)
            return;
        for (const auto& alert : Kr::bugAlerts())
            ADD_FAILURE() << "Unexpected bug alert: " << alert.condition << " in " << alert.function << " at "
                          << alert.file << ":" << alert.line;
    }
};

} // namespace

const std::filesystem::path& testRoot()
{
    static const auto root = makeRoot();
    return root;
}

void installTestFolders()
{
    const auto& root = testRoot();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        auto folder = root / name;
        std::filesystem::create_directories(folder);
        ::setenv(name, folder.c_str(), 1);
    }
    ::setenv("TMPDIR", root.c_str(), 1);
}

void installTestEnvironment()
{
    installTestFolders();
    testing::UnitTest::GetInstance()->listeners().Append(new BugAlertListener);
}

void expectBugAlerts()
{
    g_alertsExpected = true;
}

} // namespace KvTest
