/*
 * Tries the file helpers on real files, links, FIFOs, threads and child processes below the test
 * root. It covers reading and replacing files, how links at a target are treated, where the user
 * folders lie, temporary files and the lock between processes. The environment, the working folder
 * and the folders that PathInfo remembers belong to the whole process, so a test that changes them
 * has to put them back. Several tests also remove what they made, because names below the root are
 * used again.
 */
#include "Foundation/Files/FileEvents.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/PathInfo.h"
#include "Foundation/Files/ScopedFileLock.h"
#include "Foundation/Files/TemporaryFile.h"
#include "Foundation/OS/OS.h"
#include "Foundation/TextConversion.h"
#include "Support/InstanceBodies.h"
#include "Support/TestEnvironment.h"

#include <boost/filesystem/operations.hpp>
#include <boost/interprocess/sync/file_lock.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = boost::filesystem;
using Kr::FileUtil;

TEST(FileTest, WritesAndReadsBytesUnderNonAsciiNamesAndTellsMissingFromUnreadable)
{
    // Nothing here makes this folder, so the first write has to make it.
    const std::wstring folder = Kr::toWidePath(fs::path(KvTest::testRoot().string())) + L"/Földer ✓";
    const std::wstring file = folder + L"/naïve 名前.json";
    // The length is passed because a string built from the bare literal would end at the \0, after
    // 12 bytes. The line ending and the two bytes of the é must also come back unchanged.
    const std::string bytes("{\"a\":\"\xc3\xa9\"}\r\n\0tail", 16);

    ASSERT_TRUE(FileUtil::writeTextFile(file, bytes));
    // Starts with other text to show that a read replaces the string and does not add to it.
    std::string read = "stale";
    EXPECT_TRUE(FileUtil::readTextFile(file, read));
    EXPECT_EQ(read, bytes);
    // Looks the file up by its narrow name, which finds it only if the wide path was turned into
    // the same bytes.
    EXPECT_TRUE(fs::exists(fs::path(KvTest::testRoot().string()) / "Földer ✓" / "naïve 名前.json"));

    // Shorter than what was there, so any old bytes left at the end would show.
    ASSERT_TRUE(FileUtil::writeTextFile(file, "short"));
    EXPECT_EQ(FileUtil::readFile(Kr::toPath(file), read), FileUtil::ReadResult::Ok);
    EXPECT_EQ(read, "short");
    // Nothing but the target is left behind by the replacement.
    EXPECT_EQ(std::distance(fs::directory_iterator(Kr::toPath(folder)), fs::directory_iterator()), 1);

    EXPECT_EQ(FileUtil::readFile(Kr::toPath(folder + L"/absent"), read), FileUtil::ReadResult::Missing);
    // A failed read empties the string, so a caller never mistakes earlier text for the file's.
    EXPECT_EQ(read, "");
    // A folder exists but has no bytes to read, which must not be taken for a missing file.
    EXPECT_EQ(FileUtil::readFile(Kr::toPath(folder), read), FileUtil::ReadResult::Unreadable);
    // Root reads a file whatever its mode is, so the check would fail for that user.
    if (::geteuid() != 0) {
        ::chmod(Kr::toPath(file).c_str(), 0);
        EXPECT_EQ(FileUtil::readFile(Kr::toPath(file), read), FileUtil::ReadResult::Unreadable);
    }
}

// The parent of the target is a plain file, so no folder can be made there. The write must say so
// and must not clear the way by replacing that file.
TEST(FileTest, AFailedWriteLeavesTheOldFileAndAnswersFalse)
{
    const auto root = fs::path(KvTest::testRoot().string());
    ASSERT_TRUE(FileUtil::writeTextFile(root / "blocker", "x"));
    // A file where a folder should be.
    EXPECT_FALSE(FileUtil::writeTextFile(root / "blocker" / "inside.txt", "y"));
    std::string read;
    EXPECT_TRUE(FileUtil::readTextFile(root / "blocker", read));
    EXPECT_EQ(read, "x");
}

TEST(FileTest, ASettingsFileThatCannotBeSavedIsToldOnceUntilItIsWrittenAgain)
{
    // The event source is handed a pointer to this object, so the destructor has to unsubscribe
    // before the object goes.
    struct Listener final : Kr::FileEventSite {
        Listener() { Kr::FileEventSource::get().subscribe(this); }
        ~Listener() override { Kr::FileEventSource::get().unsubscribe(this); }
        void onSettingsNotSaved(Kr::SettingsNotSavedEvent* event) override { reasons.push_back(event->reason()); }
        std::vector<std::wstring> reasons;
    } listener;
    const auto folder = fs::path(KvTest::testRoot().string()) / "settings";
    const auto path = folder / "options.json";
    // One failed save as a caller would handle it: the write gives the reason, which is then
    // passed on to be reported. Whether listeners hear of it is decided behind reportNotSaved.
    const auto failOnce = [&] {
        std::wstring reason;
        EXPECT_FALSE(FileUtil::writeTextFile(path, "{}", &reason));
        FileUtil::reportNotSaved(path, reason);
    };

    // A plain file under the folder's name makes each write below it fail until the file is
    // removed.
    ASSERT_TRUE(FileUtil::writeTextFile(folder, "a file where the folder belongs"));
    for (int retry = 0; retry < 3; ++retry)
        failOnce();
    // Three failures in a row, but a single event.
    ASSERT_EQ(listener.reasons.size(), 1u);
    EXPECT_NE(listener.reasons.front().find(L"its folder " + Kr::toWidePath(folder) + L" cannot be made"),
              std::wstring::npos);

    ASSERT_TRUE(FileUtil::remove(folder));
    // A successful write has to empty the reason, or an old one would look current.
    std::wstring reason = L"stale";
    // This success is what makes the next failure news again; without it the count below would
    // stay at 1.
    ASSERT_TRUE(FileUtil::writeTextFile(path, "{}", &reason));
    EXPECT_EQ(reason, L"");
    // The file goes first, so that the folder is empty when its turn comes.
    ASSERT_TRUE(FileUtil::remove(path) && FileUtil::remove(folder));
    ASSERT_TRUE(FileUtil::writeTextFile(folder, "x"));
    failOnce();
    EXPECT_EQ(listener.reasons.size(), 2u) << "told again once it was written in between";

    // Written at last, so that a run again of this test is told again.
    ASSERT_TRUE(FileUtil::remove(folder) && FileUtil::writeTextFile(path, "{}"));
    FileUtil::remove(path);
    FileUtil::remove(folder);
}

TEST(FileTest, AFileOpenedEmptiedInPlaceOfALinkIsOneOfItsOwnAndWhatTheLinkPointsToIsLeftAlone)
{
    const auto root = fs::path(KvTest::testRoot().string());
    const auto path = root / "history.txt";
    const auto elsewhere = root / "someone else's.txt";
    // Three ways in which the name can lead to another file. A hard link cannot be told by its
    // type, since both names are regular files; only the link count gives it away.
    const struct {
        const char* kind;
        bool hard;
        bool dangling;
    } links[] = {
        {"a link to a file", false, false},
        {"a dangling link", false, true},
        {"a second hard link of another file", true, false},
    };
    for (const auto& link : links) {
        SCOPED_TRACE(link.kind);
        fs::remove(path);
        fs::remove(elsewhere);
        if (!link.dangling) {
            ASSERT_TRUE(FileUtil::writeTextFile(elsewhere, "kept"));
        }
        // For the dangling case the target was removed above and not written again, so the link
        // points to nothing.
        link.hard ? fs::create_hard_link(elsewhere, path) : fs::create_symlink(elsewhere, path);
        {
            // The stream lives in a scope of its own, because the reads below need "mine" to have
            // reached the file.
            FileUtil::OutputFile opened = FileUtil::openEmptied(path);
            ASSERT_TRUE(opened);
            std::fputs("mine", opened.get());
        }
        std::string read;
        // In the dangling case a write through the link would have created the other file, so it
        // must still be missing.
        EXPECT_EQ(FileUtil::readFile(elsewhere, read),
                  link.dangling ? FileUtil::ReadResult::Missing : FileUtil::ReadResult::Ok);
        EXPECT_EQ(read, link.dangling ? "" : "kept");
        // symlink_status looks at the name itself. A plain status would follow a link that was
        // left there and report a regular file as well.
        EXPECT_EQ(fs::symlink_status(path).type(), fs::regular_file);
        // In the hard link case the count was 2 before. One means that the name now has a file to
        // itself.
        EXPECT_EQ(fs::hard_link_count(path), 1u);
        EXPECT_TRUE(FileUtil::readTextFile(path, read));
        EXPECT_EQ(read, "mine");
    }
}

TEST(FileTest, ALinkPlantedWhileASettingsFileIsWrittenIsReplacedAndWhatItPointsToIsNeverWritten)
{
    const auto root = fs::path(KvTest::testRoot().string());
    const auto path = root / "planted" / "options.json";
    const auto elsewhere = root / "someone else's.json";
    ASSERT_TRUE(FileUtil::writeTextFile(elsewhere, "kept"));
    ASSERT_TRUE(FileUtil::writeTextFile(path, "mine"));
    // Another process puts a link to the other file and a plain file in turn at the name, as fast
    // as it can, so that the link comes now before a write looks and now while it writes.
    std::atomic<bool> done = false;
    // Both the link and the plain file are made under side names and then renamed onto the target.
    // A rename replaces the old entry in one step, whereas symlink fails on a name that is taken.
    std::thread planter([&] {
        const std::string link = path.string() + ".link";
        const std::string plain = path.string() + ".plain";
        while (!done) {
            ::symlink(elsewhere.c_str(), link.c_str());
            ::rename(link.c_str(), path.c_str());
            if (std::FILE* file = std::fopen(plain.c_str(), "w"))
                std::fclose(file);
            ::rename(plain.c_str(), path.c_str());
        }
    });
    // The loop ends at 20000 writes, after three seconds or at the first damage, whichever comes
    // first, so a slow disk cannot hold up the run.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    constexpr int kWrites = 20000;
    int writes = 0;
    // Starts as the expected text, or the loop would not be entered.
    std::string read = "kept";
    for (; writes < kWrites && read == "kept" && std::chrono::steady_clock::now() < until; ++writes) {
        // The result is not looked at, since a write may fail while the name changes under it.
        // What counts is that the other file keeps its text.
        FileUtil::writeTextFile(path, "mine");
        FileUtil::readTextFile(elsewhere, read);
    }
    // Has to come before the join, which would otherwise wait for ever.
    done = true;
    planter.join();
    EXPECT_EQ(read, "kept") << "the other file was written through a link at write " << writes;
    // A handful of writes could pass without ever meeting the link, so a run that short proves
    // nothing.
    EXPECT_GT(writes, 100) << "too few writes to have met the link";
    // Takes the side names ending in .link and .plain along with the target, as they lie in the
    // same folder.
    fs::remove_all(path.parent_path());
    fs::remove(elsewhere);
}

TEST(FileTest, AFileThatTheUserNamedIsWrittenThroughTheLinksAtItsName)
{
    const auto root = fs::path(KvTest::testRoot().string());
    const auto named = root / "recording.txt";
    const auto chained = root / "chained.txt";
    const auto target = root / "kept" / "transcript.txt";
    fs::create_directories(target.parent_path());
    // In the dangling round the target does not exist, and the write has to create it at the far
    // end of the two links.
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "a dangling link" : "a link to a file");
        fs::remove(named);
        fs::remove(chained);
        fs::remove(target);
        if (!dangling) {
            ASSERT_TRUE(FileUtil::writeTextFile(target, "old"));
        }
        // Relative links, read from their own folder, one through the other.
        fs::create_symlink("kept/transcript.txt", chained);
        fs::create_symlink("chained.txt", named);

        std::wstring reason = L"stale";
        // Following links has to be asked for. The tests above show that without it a link at the
        // name is replaced.
        ASSERT_TRUE(FileUtil::writeTextFile(named, "recorded", &reason, FileUtil::Links::Followed));
        EXPECT_EQ(reason, L"");

        std::string read;
        EXPECT_TRUE(FileUtil::readTextFile(target, read));
        EXPECT_EQ(read, "recorded");
        // Both links must still be links: the write goes to the end of the chain and replaces the
        // file there, not a step on the way.
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(named)));
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(chained)));
    }
    // A link to a FIFO is still refused, and a loop of links too.
    fs::remove(named);
    // Opening a FIFO for writing normally waits until somebody reads from it, so it has to be
    // refused before it can hang the writer.
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
    fs::create_symlink("fifo", named);
    std::wstring reason;
    EXPECT_FALSE(FileUtil::writeTextFile(named, "x", &reason, FileUtil::Links::Followed));
    EXPECT_NE(reason.find(L"FIFO"), std::wstring::npos) << Kr::toUtf8(reason);
    fs::remove(named);
    // The link names itself, so following it never reaches a file.
    fs::create_symlink("recording.txt", named);
    EXPECT_FALSE(FileUtil::writeTextFile(named, "x", &reason, FileUtil::Links::Followed));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(named)));
    for (const fs::path& made : {named, chained, root / "fifo", target.parent_path()})
        fs::remove_all(made);
}

// Counts on nothing in the process having asked PathInfo for these folders before, since the first
// answer is kept.
KV_TEST_IN_AN_INSTANCE(FileTest, PathInfoFoldersFollowTheEnvironmentReadOnFirstUse)
{
    const auto root = fs::path(KvTest::testRoot().string());
    const auto redirected = root / "élsewhere" / "options";
    ::setenv("KR_OPTIONS_DIR", redirected.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);

    // With false the folder is only named; with true it is made as well, as the two checks on the
    // disk show.
    EXPECT_EQ(Kr::PathInfo::optionsDirectory(false), redirected);
    EXPECT_FALSE(fs::exists(redirected));
    EXPECT_EQ(Kr::PathInfo::optionsDirectory(true), redirected);
    EXPECT_TRUE(fs::is_directory(redirected));
    EXPECT_EQ(Kr::PathInfo::cloudCacheDirectory(false), root / "cache" / "Quorvel" / "CloudCache");
    // The first argument adds a subfolder, "10", below the same base.
    EXPECT_EQ(Kr::PathInfo::userDataDirectoryLocal(true, false),
              Kr::PathInfo::userDataDirectoryLocal(false, false) / "10");
    EXPECT_EQ(Kr::PathInfo::optionsDirectoryOld(false).parent_path(),
              fs::path(std::getenv("XDG_CONFIG_HOME")) / "Quorvel");

    // Read once: a later change of the environment does not move a folder in use.
    ::setenv("KR_OPTIONS_DIR", (root / "moved").c_str(), 1);
    EXPECT_EQ(Kr::PathInfo::optionsDirectory(false), redirected);
}

namespace {

/// Sets or unsets environment variables for its scope, and puts back what it found.
class ScopedVariables {
public:
    // An empty optional means that the variable did not exist and is unset again. One that was set
    // to an empty string is set to an empty string.
    ~ScopedVariables()
    {
        for (const auto& [name, value] : m_before)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }
    // A null value unsets the variable. The first call for a name records what was there and later
    // calls leave that record alone, so after HOME has been changed five times the destructor
    // still restores the first value.
    void set(const std::string& name, const char* value)
    {
        if (!m_before.count(name)) {
            const char* old = std::getenv(name.c_str());
            // Copied into a string at once, because the pointer from getenv may no longer hold
            // after the next setenv.
            m_before[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        value ? ::setenv(name.c_str(), value, 1) : ::unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> m_before;
};

} // namespace

TEST(FileTest, WithoutAUsableHomeTheUserFoldersAreNeitherHereNorInAMissingHome)
{
    const auto root = fs::path(KvTest::testRoot().string());
    // Neither folder exists. If the code trusted HOME blindly, it would make "gone" or give a path
    // below it.
    const auto missing = root / "gone" / "x";
    const auto here = root / "here";
    fs::create_directories(here);
    // Kept because the working folder belongs to the process and is changed below.
    const auto workingFolder = fs::current_path();
    {
        ScopedVariables variables;
        // Cleared so that HOME is left to decide where the folders are.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "KR_USER_DATA_DIR", "KR_CLOUD_CACHE_DIR"})
            variables.set(name, nullptr);
        // An empty folder to stand in: anything made through a relative path would turn up here.
        fs::current_path(here);

        variables.set("HOME", root.c_str());
        EXPECT_EQ(Kr::OS::platformGetHomeDirectory(), std::filesystem::path(root.string()));
        // Empty paths drop the remembered folders, so the next question reads the environment
        // again. Without this call the answers from before the change would be checked.
        Kr::PathInfo::moveUserFolders({}, {});
        EXPECT_EQ(Kr::PathInfo::cloudCacheDirectory(false), root / ".cache" / "Quorvel" / "CloudCache");

        variables.set("HOME", nullptr);
        // Asked with HOME unset, and then used as the measure: an empty, a relative and a missing
        // HOME must all be treated as if it were not set.
        const std::filesystem::path account = Kr::OS::platformGetHomeDirectory();
        for (const char* home : {"", "relative/home", missing.c_str()}) {
            SCOPED_TRACE(std::string("HOME=") + home);
            variables.set("HOME", home);
            EXPECT_EQ(Kr::OS::platformGetHomeDirectory(), account) << "the account's own home, or none";
            Kr::PathInfo::moveUserFolders({}, {});
            for (const fs::path& folder :
                 {Kr::PathInfo::cloudCacheDirectory(false), Kr::PathInfo::userDataDirectoryLocal(false, false)}) {
                EXPECT_TRUE(folder.is_absolute()) << folder;
                // rfind with position 0 can match only at the start, so 0 would mean that the
                // folder lies below "gone".
                EXPECT_NE(folder.string().rfind((root / "gone").string(), 0), 0u) << folder;
            }
        }
        EXPECT_FALSE(fs::exists(root / "gone"));
        EXPECT_TRUE(fs::is_empty(here));
    }
    fs::current_path(workingFolder);
    // Has to follow the end of the scope above, when the variables are back; otherwise the folders
    // could be worked out from the test's HOME.
    Kr::PathInfo::moveUserFolders({}, {});
}

TEST(FileTest, TheUserFoldersMoveWhenTheHostSaysSo)
{
    const auto root = fs::path(KvTest::testRoot().string());
    // The answers from before the move, to be compared after it has been undone.
    const auto userData = Kr::PathInfo::userDataDirectoryLocal(false, false);
    const auto cache = Kr::PathInfo::cloudCacheDirectory(false);

    // The cache folder that is asked for below is made, and goes with the test.
    KvTest::restoreAfterThisTest([root] { fs::remove_all(root / "other"); });
    // The "." in the first path must be gone from the answer below, so the given paths are tidied
    // and not kept letter by letter.
    Kr::PathInfo::moveUserFolders(root / "other" / "." / "data", root / "other" / "cache");
    EXPECT_EQ(Kr::PathInfo::userDataDirectoryLocal(false, false), root / "other" / "data");
    EXPECT_EQ(Kr::PathInfo::userDataDirectoryLocal(true, false), root / "other" / "data" / "10");
    EXPECT_EQ(Kr::PathInfo::cloudCacheDirectory(false), root / "other" / "cache");
    EXPECT_FALSE(fs::exists(root / "other")) << "moving makes nothing";
    EXPECT_TRUE(fs::is_directory(Kr::PathInfo::cloudCacheDirectory(true)));

    // Empty paths undo the move and bring back the usual folders.
    Kr::PathInfo::moveUserFolders({}, {});
    EXPECT_EQ(Kr::PathInfo::userDataDirectoryLocal(false, false), userData);
    EXPECT_EQ(Kr::PathInfo::cloudCacheDirectory(false), cache);
}

TEST(FileTest, TemporaryFilesAndFoldersGoAwayUnlessKept)
{
    // Declared outside the scope, since the checks come after the destructors have run.
    fs::path filePath, goneFolder, keptFolder, keptEmptyFolder;
    {
        Kr::TemporaryFile file(L".tmp");
        filePath = file.path();
        EXPECT_TRUE(fs::is_regular_file(filePath));
        EXPECT_EQ(Kr::toPath(file.toString()), filePath);
        EXPECT_EQ(filePath.extension(), ".tmp");

        // This folder must vanish with everything in it, unlike the two below, which are built
        // with false as the last argument.
        Kr::TemporaryFolder gone(L"", true, true);
        goneFolder = gone.path();
        FileUtil::writeTextFile(goneFolder / "a" / "b.txt", "x");

        Kr::TemporaryFolder kept(L"", true, false);
        // Without this call the folder would stay but be emptied, as happens to the last one.
        kept.deleteContents(false);
        keptFolder = kept.path();
        FileUtil::writeTextFile(keptFolder / "c.txt", "x");

        Kr::TemporaryFolder emptied(L"", true, false);
        keptEmptyFolder = emptied.path();
        FileUtil::writeTextFile(keptEmptyFolder / "d.txt", "x");
    }
    EXPECT_FALSE(fs::exists(filePath));
    EXPECT_FALSE(fs::exists(goneFolder));
    EXPECT_TRUE(fs::exists(keptFolder / "c.txt"));
    EXPECT_TRUE(fs::is_directory(keptEmptyFolder));
    EXPECT_TRUE(fs::is_empty(keptEmptyFolder));
}

namespace {
/// Whether another process could take the lock on the side file right now.
bool otherProcessCanLock(const std::string& lockFile)
{
    // A second process is needed to ask: POSIX file locks belong to a process and never stand in
    // the way of the one that holds them. The child leaves by _exit, so it runs none of the test
    // program's cleanup, and its exit code 0 means that it got the lock. That lock ends with the
    // child.
    const pid_t child = ::fork();
    if (child == 0) {
        boost::interprocess::file_lock lock(lockFile.c_str());
        ::_exit(lock.try_lock() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that was ended by a signal counts as one that did not get the lock.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

TEST(FileTest, ScopedFileLockExcludesOtherProcessesAndIsReentrantInOne)
{
    const auto path = (fs::path(KvTest::testRoot().string()) / "lock dir ✓" / "presets.json").string();
    // The lock is taken on a file beside the target, so the checks have to look at that one.
    const auto lockFile = Kr::ScopedFileLock::lockFilePath(path);
    std::atomic<bool> otherThreadGotIt = false;
    // Declared outside the scope so that it can be joined after the lock has gone.
    std::thread other;
    {
        Kr::ScopedFileLock outer(path);
        EXPECT_FALSE(otherProcessCanLock(lockFile));
        {
            // Closing any descriptor of a file drops all POSIX locks that the process holds on it.
            // An inner lock that opened and closed the side file by itself would therefore end the
            // outer hold, which the check after this scope would show.
            Kr::ScopedFileLock inner(path);
            EXPECT_FALSE(otherProcessCanLock(lockFile));
        }
        // Leaving the inner scope keeps the outer hold.
        EXPECT_FALSE(otherProcessCanLock(lockFile));

        // Another thread waits like another process would; it can only get in after this scope.
        other = std::thread([&] {
            Kr::ScopedFileLock again(path);
            otherThreadGotIt = true;
        });
        // Holds whether or not the thread has started yet, so the check does not depend on timing.
        EXPECT_FALSE(otherThreadGotIt);
    }
    // Joining inside the scope would never end, as the thread would be waiting for a lock that
    // this one still held.
    other.join();
    EXPECT_TRUE(otherThreadGotIt);
    EXPECT_TRUE(otherProcessCanLock(lockFile));
}

TEST(FileTest, ScopedFileLockThrowsWhenTheSideFileCannotBeMade)
{
    const auto root = fs::path(KvTest::testRoot().string());
    ASSERT_TRUE(FileUtil::writeTextFile(root / "plain", "x"));
    // "plain" is a file, so the folder for the side file cannot be made. The caller has to hear of
    // it and not go on without a lock.
    EXPECT_THROW(Kr::ScopedFileLock((root / "plain" / "sub" / "file.json").string()), std::runtime_error);
}

TEST(FileTest, ScopedFileLockRefusesAFifoInPlaceOfTheSideFileWithoutWaiting)
{
    const auto path = (fs::path(KvTest::testRoot().string()) / "presets.json").string();
    const auto lockFile = Kr::ScopedFileLock::lockFilePath(path);
    ASSERT_EQ(::mkfifo(lockFile.c_str(), 0600), 0);
    // Captures a copy of the name, since it runs when the variables of the test are gone.
    KvTest::restoreAfterThisTest([lockFile] { fs::remove(lockFile); });
    // In a child that the alarm ends, should taking the lock wait for a reader of the FIFO.
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(20);
        // The exit code carries the answer to the parent: 0 for a refusal by exception, 1 for a
        // lock that was taken. A wait on the FIFO ends by signal instead, so the three cases can
        // be told apart.
        try {
            Kr::ScopedFileLock lock(path);
        } catch (const std::runtime_error&) {
            ::_exit(0);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Checked before the exit code, which means nothing for a child that a signal ended.
    ASSERT_FALSE(WIFSIGNALED(status)) << "signal " << WTERMSIG(status) << " (SIGALRM: it waited on the FIFO)";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the lock was taken on a FIFO";
    struct stat info {};
    // The refusal must leave the FIFO in place. lstat looks at the name itself and would not
    // follow a link put there instead.
    ASSERT_EQ(::lstat(lockFile.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}
