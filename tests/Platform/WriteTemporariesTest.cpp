// A file is written through a temporary beside it that replaces it. A writer killed on the way
// leaves its temporary behind: the next write of that file removes it, and never the temporary of
// a writer still at work, nor anything else that only looks like one.

#include "Foundation/Files/FileUtil.h"
#include "Support/InstanceBodies.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void plant(const fs::path& path, const std::string& bytes = "left behind")
{
    std::ofstream(path, std::ios::binary) << bytes;
}

/// The names in FOLDER that the writer's temporaries of FILE have.
std::set<std::string> temporariesOf(const fs::path& folder, const std::string& file)
{
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == file.size() + 7 && name.starts_with(file + ".")
            && name.find_first_not_of("0123456789abcdef", file.size() + 1) == std::string::npos)
            found.insert(name);
    }
    return found;
}

/// Holds a temporary as its writer does while it writes it.
class HeldAsWritten {
public:
    explicit HeldAsWritten(const fs::path& path)
        : m_fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        EXPECT_GE(m_fd, 0);
        EXPECT_EQ(::flock(m_fd, LOCK_EX | LOCK_NB), 0);
    }
    ~HeldAsWritten() { ::close(m_fd); }
    HeldAsWritten(const HeldAsWritten&) = delete;
    HeldAsWritten& operator=(const HeldAsWritten&) = delete;

private:
    int m_fd;
};

} // namespace

TEST(WriteTemporariesTest, AWriteRemovesOnlyTheTemporariesOfItsFileThatNoWriterHolds)
{
    const fs::path folder = KvTest::testRoot() / "options";
    fs::create_directories(folder);
    const fs::path file = folder / "Presets.json";
    const fs::path stale = folder / "Presets.json.0a1b2c";
    const fs::path live = folder / "Presets.json.fedcba";
    plant(file, "old");
    plant(stale);
    // Names that only look like a temporary of the file, and what is no regular file.
    const std::vector<fs::path> lookAlikes = {
        folder / "Presets.json.0A1B2C",      folder / "Presets.json.0a1b2",   folder / "Presets.json.0a1b2c3",
        folder / "Presets.json.0a1b2c.kept", folder / "Other.json.0a1b2c",    folder / "Presets.jsonx.0a1b2c",
        folder / "Presets.json.bak",         folder / "xPresets.json.0a1b2c",
    };
    for (const fs::path& path : lookAlikes)
        plant(path);
    const fs::path outside = KvTest::testRoot() / "outside.txt";
    plant(outside, "outside");
    // What the test planted goes with it; the folder is the process's own options folder.
    std::vector<fs::path> planted = lookAlikes;
    planted.insert(planted.end(),
                   {file, stale, live, outside, folder / "Presets.json.123456", folder / "Presets.json.abcdef"});
    KvTest::restoreAfterThisTest([planted] {
        for (const fs::path& path : planted)
            fs::remove_all(path);
    });
    fs::create_symlink(outside, folder / "Presets.json.123456");
    fs::create_directory(folder / "Presets.json.abcdef");

    {
        HeldAsWritten writing(live);
        ASSERT_TRUE(Kr::FileUtil::writeTextFile(file, "new"));
        EXPECT_FALSE(fs::exists(stale));
        EXPECT_TRUE(fs::exists(live)) << "a writer at work keeps its temporary";
        for (const fs::path& path : lookAlikes)
            EXPECT_TRUE(fs::exists(path)) << path;
        EXPECT_TRUE(fs::is_symlink(folder / "Presets.json.123456"));
        EXPECT_TRUE(fs::is_directory(folder / "Presets.json.abcdef"));
        std::string text;
        ASSERT_TRUE(Kr::FileUtil::readTextFile(outside, text));
        EXPECT_EQ(text, "outside");
        ASSERT_TRUE(Kr::FileUtil::readTextFile(file, text));
        EXPECT_EQ(text, "new");
    }
    // Its writer gone, the next write takes it away too.
    ASSERT_TRUE(Kr::FileUtil::writeTextFile(file, "newer"));
    EXPECT_FALSE(fs::exists(live));
    EXPECT_EQ(temporariesOf(folder, "Presets.json"),
              (std::set<std::string>{"Presets.json.123456", "Presets.json.abcdef"}));
}

namespace {

constexpr const char* kWrittenVariable = "KVTEST_WRITTEN_FILE";
/// The descriptor on which a writer says that it has begun.
constexpr const char* kBegunVariable = "KVTEST_WRITER_BEGUN_FD";
constexpr int kWritesEach = 60;

/// What each writer writes: large enough that a kill often finds its temporary half-written.
std::string textOf(const std::string& writer)
{
    return writer + ":" + std::string(256 * 1024, 'x') + ":" + writer;
}

} // namespace

// A writer that writes the file again and again; each of its writes must succeed, whatever the
// other writers, and their clean-ups, do meanwhile.
KV_INSTANCE_BODY(WriteTemporariesTest, WriteAgainAndAgainAsAnotherInstance)
{
    const char* path = std::getenv(kWrittenVariable);
    ASSERT_NE(path, nullptr);
    const std::string text = textOf(std::to_string(::getpid()));
    for (int i = 0; i < kWritesEach; ++i) {
        ASSERT_TRUE(Kr::FileUtil::writeTextFile(fs::path(path).string(), text)) << "write " << i;
        if (i == 0) {
            const int begun = std::atoi(std::getenv(kBegunVariable));
            ASSERT_EQ(::write(begun, "1", 1), 1);
            ::close(begun);
        }
    }
}

TEST(WriteTemporariesTest, WritersKilledOnTheWayLeaveNothingBehindTheNextWriteAndWritersAtWorkLoseNothing)
{
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const fs::path folder = KvTest::testRoot() / "shared";
    fs::create_directories(folder);
    const fs::path file = folder / "CommandPresets-shared.json";

    constexpr int kRounds = 3;
    constexpr int kWriters = 4;
    int killed = 0;
    std::set<std::string> leftBehind;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<pid_t> writers;
        std::vector<int> begun;
        for (int i = 0; i < kWriters; ++i) {
            int ends[2];
            ASSERT_EQ(::pipe(ends), 0);
            writers.push_back(
                KvTest::startInstance("WriteTemporariesTest.WriteAgainAndAgainAsAnotherInstance",
                                      {{kWrittenVariable, file.string()}, {kBegunVariable, std::to_string(ends[1])}}));
            // Only that writer holds the end it tells on; a writer that ends early ends the wait.
            ::close(ends[1]);
            begun.push_back(ends[0]);
        }
        // This process writes too, cleaning up as it goes, and kills half the writers somewhere
        // in their work, once they have begun.
        for (int i = 0; i < kWriters; ++i) {
            char told = 0;
            EXPECT_EQ(::read(begun[i], &told, 1), 1) << "writer " << i << " of round " << round << " began";
            ::close(begun[i]);
            const int writes = std::uniform_int_distribution<int>(0, 3)(random);
            for (int w = 0; w < writes; ++w)
                ASSERT_TRUE(Kr::FileUtil::writeTextFile(file, textOf("first")));
            if (i % 2 == 0) {
                ::kill(writers[i], SIGKILL);
                ++killed;
            }
        }
        for (int i = 0; i < kWriters; ++i) {
            const bool passed = KvTest::instancePassed(writers[i]);
            if (i % 2 != 0) {
                EXPECT_TRUE(passed) << "writer " << i << " of round " << round << " lost a write";
            }
        }
        leftBehind.merge(temporariesOf(folder, file.filename().string()));
    }
    ASSERT_TRUE(Kr::FileUtil::writeTextFile(file, textOf("last")));
    EXPECT_TRUE(temporariesOf(folder, file.filename().string()).empty());
    std::string text;
    ASSERT_TRUE(Kr::FileUtil::readTextFile(file, text));
    EXPECT_EQ(text, textOf("last"));
    std::printf("%d writers killed, %zu temporaries seen left behind\n", killed, leftBehind.size());
}
