/*
 * Checks the process-wide log, which keeps bounded tails of lines in memory and can also append
 * each line to a file. The first test covers the limits of the tails, the second the form of the
 * file, and the others what opening does when the file has grown too large or when a link, folder
 * or FIFO stands in the way. File tests follow one order: prepare the folder, open, log, close,
 * then read the file back. Since the log outlives each test, the fixture closes and empties it
 * afterwards.
 */
#include "Support/TestEnvironment.h"

#include "Foundation/AppLog.h"
#include "Foundation/TextConversion.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace {

/// Leaves the process's log as a test found it: no file, empty tails.
class AppLogTest : public ::testing::Test {
protected:
    // Runs even when a failed ASSERT ends the test early, so later lines do not land in this
    // test's file.
    ~AppLogTest() override
    {
        log.closeFile();
        log.clear();
    }

    // Adds up the texts alone, which is the measure the tail's limit is compared with.
    static std::size_t characters(const std::vector<Kr::AppLogMgr::Line>& lines)
    {
        return std::accumulate(lines.begin(), lines.end(), std::size_t{0},
                               [](std::size_t sum, const auto& line) { return sum + line.text.size(); });
    }

    static std::vector<std::string> fileLines(const std::filesystem::path& path)
    {
        // Binary mode keeps a stray carriage return visible. Lines are split at the newline alone,
        // and a final newline adds no empty entry.
        std::ifstream in(path, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    Kr::AppLogMgr& log = Kr::AppLogMgr::get();
};

TEST_F(AppLogTest, TheTailInMemoryKeepsTheNewestLinesWithinItsLimit)
{
    log.clear();
    log.appLog(Kr::AppLogMgr::Warning, L"oldest");
    const std::wstring filler(1000, L'x');
    // Enough lines to overrun the tail whatever its limit: at 50,000 characters this gives 60
    // lines of 1,000, so the oldest line must be dropped.
    const std::size_t fillers = Kr::AppLogMgr::keptCharacters / filler.size() + 10;
    for (std::size_t i = 0; i < fillers; ++i)
        log.appLog(Kr::AppLogMgr::Information, filler);
    log.appLog(Kr::AppLogMgr::Error, L"newest");

    const auto lines = log.lines();
    EXPECT_LE(characters(lines), Kr::AppLogMgr::keptCharacters);
    // Must stop the test on failure, since the second last line is read below.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines.front().text, L"oldest");
    EXPECT_EQ(lines.back().text, L"newest");
    EXPECT_EQ(lines.back().infoType, Kr::AppLogMgr::Error);
    EXPECT_EQ(lines[lines.size() - 2].text, filler);

    // A line longer than the whole tail is the only one kept, cut to the tail.
    log.appLog(Kr::AppLogMgr::Information, std::wstring(Kr::AppLogMgr::keptCharacters + 5, L'y'));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines().front().text.size(), Kr::AppLogMgr::keptCharacters);

    for (std::size_t i = 0; i < fillers; ++i)
        log.perfLog(filler);
    log.perfLog(L"last measure");
    const auto perf = log.perfLines();
    // The last measure is shorter than a filler but is counted as a full one, so the bound allows
    // one filler more than the limit.
    EXPECT_LE(perf.size() * filler.size(), Kr::AppLogMgr::keptCharacters + filler.size());
    EXPECT_EQ(perf.back(), L"last measure");
}

TEST_F(AppLogTest, TheFileGetsEveryLineWholeOneEntryAPhysicalLine)
{
    const auto path = KvTest::testRoot() / "log" / "AppLog.txt";
    // The folder has to exist first, as opening a log in a missing folder fails.
    std::filesystem::create_directories(path.parent_path());
    // The file is appended to: a later run of the test starts without it.
    KvTest::restoreAfterThisTest([folder = path.parent_path()] { std::filesystem::remove_all(folder); });
    ASSERT_TRUE(log.openFile(path.string()));
    log.appLog(Kr::AppLogMgr::Warning, L"two\nlines");
    log.appLog(Kr::AppLogMgr::Error, L"\r\nbroken at both ends\n");
    // Longer than the tail in memory, which would cut it; the file must still get all of it.
    const std::wstring longest(Kr::AppLogMgr::keptCharacters + 10, L'z');
    log.appLog(Kr::AppLogMgr::Information, longest);
    log.perfLog(L"Step 1.5 ms");
    log.closeFile();
    // Logged after closing, so it stays out of the file and the count below remains four.
    log.appLog(Kr::AppLogMgr::Information, L"after the file closed");

    const auto lines = fileLines(path);
    ASSERT_EQ(lines.size(), 4u);
    // Line breaks are written as a backslash and a letter, so text inside an entry cannot pass for
    // another entry.
    EXPECT_EQ(lines[0], "warning: two\\nlines");
    EXPECT_EQ(lines[1], "error: \\r\\nbroken at both ends\\n");
    EXPECT_EQ(lines[2], "info: " + std::string(longest.size(), 'z'));
    EXPECT_EQ(lines[3], "perf: Step 1.5 ms");

    // Opening again appends.
    ASSERT_TRUE(log.openFile(path.string()));
    log.appLog(Kr::AppLogMgr::Error, L"again");
    log.closeFile();
    EXPECT_EQ(fileLines(path).back(), "error: again");
}

TEST_F(AppLogTest, AGrownFileBecomesThePreviousLogAndANodeThatIsNoFileIsRefused)
{
    const auto folder = KvTest::testRoot() / "rotated";
    std::filesystem::create_directories(folder);
    KvTest::restoreAfterThisTest([folder] { std::filesystem::remove_all(folder); });
    const auto path = folder / "AppLog.txt";
    {
        // The temporary stream is closed at the end of its statement, so the text is on disk
        // before the file is resized.
        std::ofstream(path) << "old run\n";
    }
    // Pads the file with zero bytes to one byte past the limit, the smallest size that must be
    // rotated.
    std::filesystem::resize_file(path, Kr::AppLogMgr::fileBytesBeforeRotation + 1);

    ASSERT_TRUE(log.openFile(path.string()));
    log.appLog(Kr::AppLogMgr::Information, L"new run");
    log.closeFile();
    EXPECT_EQ(fileLines(path), std::vector<std::string>{"info: new run"});
    // The old log keeps its full size, so it was moved aside whole and not trimmed.
    EXPECT_EQ(std::filesystem::file_size(folder / "AppLog.txt.old"), Kr::AppLogMgr::fileBytesBeforeRotation + 1);

    // Opening a FIFO for writing would block until a reader came; a folder cannot be written.
    const auto fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(log.openFile(fifo.string()));
    // A refused node must be left as it was, neither replaced nor removed.
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
    EXPECT_FALSE(log.openFile(folder.string()));
    EXPECT_FALSE(log.openFile((folder / "missing" / "AppLog.txt").string()));
}

TEST_F(AppLogTest, AGrownFileIsRotatedOverALinkAndTellsOnceWhyItCannotBeOverAFolderOrAFifo)
{
    const auto folder = KvTest::testRoot() / "rotating";
    std::filesystem::create_directories(folder);
    const auto path = folder / "AppLog.txt";
    const auto old = folder / "AppLog.txt.old";
    const auto elsewhere = KvTest::testRoot() / "elsewhere.txt";
    // Each case plants something at the name the old log would be moved to, and tells whether
    // rotation should still succeed. The last field is the reason expected in the warning, empty
    // where there is none.
    const struct {
        const char* name;
        std::function<void()> plant;
        bool rotated;
        std::wstring why;
    } cases[] = {
        {"a link to a file elsewhere", [&] { std::filesystem::create_symlink(elsewhere, old); }, true, {}},
        {"a dangling link", [&] { std::filesystem::create_symlink(folder / "gone", old); }, true, {}},
        {"a folder", [&] { std::filesystem::create_directory(old); }, false, L"a folder is there"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(old.c_str(), 0600), 0); }, false, L"something that is no file is there"},
    };
    for (const auto& planted : cases) {
        SCOPED_TRACE(planted.name);
        // Clears what the previous case planted. A link is removed itself, without touching the
        // file it points to.
        std::filesystem::remove_all(old);
        std::filesystem::remove(path);
        {
            std::ofstream(elsewhere) << "someone else's\n";
            std::ofstream(path) << "old run\n";
        }
        std::filesystem::resize_file(path, Kr::AppLogMgr::fileBytesBeforeRotation + 1);
        planted.plant();
        // The number of lines in memory is checked below, so lines of the previous case must be
        // gone.
        log.clear();

        // Opening succeeds in every case: a failed rotation costs the size limit, not the log.
        ASSERT_TRUE(log.openFile(path.string()));
        log.appLog(Kr::AppLogMgr::Information, L"new run");
        log.closeFile();

        EXPECT_EQ(fileLines(elsewhere), std::vector<std::string>{"someone else's"}) << "what a link points to";
        if (planted.rotated) {
            EXPECT_EQ(fileLines(path), std::vector<std::string>{"info: new run"});
            // symlink_status does not follow links, so a regular file here means the link itself
            // was replaced.
            EXPECT_EQ(std::filesystem::symlink_status(old).type(), std::filesystem::file_type::regular);
            EXPECT_EQ(std::filesystem::file_size(old), Kr::AppLogMgr::fileBytesBeforeRotation + 1);
            EXPECT_EQ(log.lines().size(), 1u) << "nothing to tell";
            continue;
        }
        // The log grows on, and says so in what it wrote: once for the run, before its first line.
        const auto lines = log.lines();
        // The warning and the new line, in that order.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].infoType, Kr::AppLogMgr::Warning);
        EXPECT_NE(lines[0].text.find(L"cannot be kept as " + Kr::fromUtf8(old.string()) + L" (" + planted.why + L")"),
                  std::wstring::npos)
            << Kr::toUtf8(lines[0].text);
        EXPECT_GT(std::filesystem::file_size(path), Kr::AppLogMgr::fileBytesBeforeRotation + 1);
        // Only the last line is compared, because the zero padding sits in the file ahead of what
        // this run wrote.
        EXPECT_EQ(fileLines(path).back(), "info: new run");
    }
    std::filesystem::remove_all(old);
}

TEST_F(AppLogTest, ALinkWhereTheLogBelongsIsReplacedAndWhatItPointsToIsNeverWritten)
{
    const auto folder = KvTest::testRoot() / "linked";
    std::filesystem::create_directories(folder);
    const auto path = folder / "AppLog.txt";
    const auto elsewhere = KvTest::testRoot() / "someone else's.txt";
    // Three ways for the log's path to lead to a file that is not its own. A hard link looks like
    // a regular file, so it has to be told by its link count.
    const struct {
        const char* name;
        std::function<void()> plant;
    } links[] = {
        {"a link", [&] { std::filesystem::create_symlink(elsewhere, path); }},
        {"a dangling link", [&] { std::filesystem::create_symlink(folder / "nothing here", path); }},
        {"a hard link", [&] { std::filesystem::create_hard_link(elsewhere, path); }},
    };
    for (const auto& link : links) {
        SCOPED_TRACE(link.name);
        // Removes the name alone; a linked file keeps its content and is written afresh below.
        std::filesystem::remove(path);
        {
            std::ofstream(elsewhere) << "kept\n";
        }
        link.plant();
        log.clear();

        ASSERT_TRUE(log.openFile(path.string()));
        log.appLog(Kr::AppLogMgr::Information, L"mine");
        log.closeFile();

        EXPECT_EQ(fileLines(elsewhere), std::vector<std::string>{"kept"});
        // Opening through the dangling link would have created its target.
        EXPECT_FALSE(std::filesystem::exists(folder / "nothing here"));
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), std::filesystem::file_type::regular);
        // With the hard link planted the count was 2, for the log's path and the other file; 1
        // shows that the log now has a file to itself.
        EXPECT_EQ(std::filesystem::hard_link_count(path), 1u);
        const auto written = fileLines(path);
        // Two lines, the notice and the entry: the linked file's text was not carried over into
        // the new file.
        ASSERT_EQ(written.size(), 2u);
        EXPECT_NE(written[0].find("was a link; a file of the log's own takes its place"), std::string::npos)
            << written[0];
        EXPECT_EQ(written[1], "info: mine");
    }
    // A link to what is no file is refused and left, as that node would be.
    std::filesystem::remove(path);
    std::filesystem::create_symlink("/dev/null", path);
    EXPECT_FALSE(log.openFile(path.string()));
    EXPECT_EQ(std::filesystem::read_symlink(path), "/dev/null");
}

} // namespace
