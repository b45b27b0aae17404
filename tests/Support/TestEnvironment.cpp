#include "Support/TestEnvironment.h"

#include "Foundation/AppLog.h"
#include "Foundation/OS/OS.h"
#include "Foundation/Text/Transcript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

namespace KvTest {

namespace {

bool g_alertsExpected = false;

std::vector<std::function<RestoredAfterEachTest::Restore()>>& notes()
{
    static std::vector<std::function<RestoredAfterEachTest::Restore()>> all;
    return all;
}

bool g_rootMadeHere = false;

/// What puts back the running test's changes, last noted first.
std::vector<RestoredAfterEachTest::Restore>& restores()
{
    static std::vector<RestoredAfterEachTest::Restore> all;
    return all;
}

std::filesystem::path makeRoot()
{
    // A restarted program keeps the root it was given.
    if (const char* given = std::getenv(testRootVariable); given && *given)
        return given;
    g_rootMadeHere = true;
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
        restores().clear();
        for (const auto& note : notes())
            restores().push_back(note());
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        if (!g_alertsExpected)
            for (const auto& alert : Kr::bugAlerts())
                ADD_FAILURE() << "Unexpected bug alert: " << alert.condition << " in " << alert.function << " at "
                              << alert.file << ":" << alert.line;
        // Last noted, first put back; the list is taken over first, so that a restore may note another.
        std::vector<RestoredAfterEachTest::Restore> noted;
        noted.swap(restores());
        for (auto restore = noted.rbegin(); restore != noted.rend(); ++restore)
            (*restore)();
    }
};

} // namespace

const std::filesystem::path& testRoot()
{
    static const auto root = makeRoot();
    return root;
}

std::vector<std::string> environmentWith(char** base, const std::vector<std::pair<std::string, std::string>>& variables,
                                         const std::function<bool(std::string_view)>& leftOut)
{
    std::vector<std::string> entries;
    for (char** entry = base; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        const bool replaced =
            std::any_of(variables.begin(), variables.end(), [&](const auto& pair) { return pair.first == name; });
        if (!replaced && !(leftOut && leftOut(name)))
            entries.emplace_back(text);
    }
    for (const auto& [name, value] : variables)
        entries.push_back(name + "=" + value);
    return entries;
}

bool ownsTestRoot()
{
    testRoot();
    return g_rootMadeHere || std::getenv(testRootOwnerVariable) != nullptr;
}

std::vector<std::pair<std::string, std::string>> testFolderVariables(const std::filesystem::path& root)
{
    std::vector<std::pair<std::string, std::string>> variables;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        auto folder = root / name;
        std::filesystem::create_directories(folder);
        variables.emplace_back(name, folder.string());
    }
    variables.emplace_back("TMPDIR", root.string());
    // The installation's folder, where a streaming session leaves the file it is reported from.
    variables.emplace_back("KR_INSTALL_ROOT_DIR", (root / "install").string());
    variables.emplace_back(testRootVariable, root.string());
    return variables;
}

void installTestEnvironment()
{
    for (const auto& [name, value] : testFolderVariables())
        ::setenv(name.c_str(), value.c_str(), 1);
    testing::UnitTest::GetInstance()->listeners().Append(new BugAlertListener);
    // The program's own thread is its UI thread, as a host's is: otherwise the first thread that
    // asks, perhaps one that a test started, would take the part for the rest of the run.
    Kr::OS::platformSetUIThread();
}

void expectBugAlerts()
{
    g_alertsExpected = true;
}

RestoredAfterEachTest::RestoredAfterEachTest(std::function<Restore()> note)
{
    notes().push_back(std::move(note));
}

void restoreAfterThisTest(RestoredAfterEachTest::Restore restore)
{
    restores().push_back(std::move(restore));
}

void restoreFileAfterThisTest(const std::filesystem::path& file)
{
    std::optional<std::string> bytes;
    if (std::ifstream in{file, std::ios::binary}; in)
        bytes = std::string(std::istreambuf_iterator<char>(in), {});
    restoreAfterThisTest([file, bytes = std::move(bytes)] {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        if (bytes) {
            std::ofstream out{file, std::ios::binary};
            out << *bytes;
            EXPECT_TRUE(out.flush()) << "could not put back " << file;
        }
    });
}

namespace {

// A test that names another thread the UI thread hands the part back to the program's own.
const RestoredAfterEachTest uiThread{[] { return [] { Kr::OS::platformSetUIThread(); }; }};

// Every program has a transcript: a test that recorded leaves it stopped and empty again.
const RestoredAfterEachTest transcript{[] {
    auto& manager = Kr::TranscriptMgr::get();
    return [wasRecording = manager.recording(), wasEmpty = manager.lineCount() == 0] {
        auto& manager = Kr::TranscriptMgr::get();
        if (!wasRecording && manager.recording())
            manager.stopRecording();
        if (wasEmpty)
            manager.clearLines();
    };
}};

} // namespace

} // namespace KvTest
