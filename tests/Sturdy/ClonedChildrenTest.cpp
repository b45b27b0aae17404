// Children that a test program makes with the system's clone, as a program it tests might. Under the
// thread checker the programs stand in for the checker's clone (tests/Support/TestMain.cpp), and the
// thread checker's stage (tools/test-threads) runs this program under it: a child keeps what it
// shares with its parent there as in the other builds, ends with the status its function answers,
// and a clone that the C library refuses makes none; a race after a host ran is still reported.

#include "Support/InstanceBodies.h"
#include "Support/KvhostProcess.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

struct Shared {
    int written = 0;
};

// The child writes into the parent's memory, where one made with its own copy writes into that.
// It runs on the parent's own thread state without a thread of its own, so the checker is kept
// out of it.
__attribute__((no_sanitize("thread"))) int writeAndAnswer(void* given)
{
    static_cast<Shared*>(given)->written = 42;
    return 7;
}

} // namespace

TEST(ClonedChildren, AChildEndsWithItsFunctionsStatusAndOneThatSharesMemoryLeavesWhatItWrote)
{
    struct Case {
        const char* what;
        int flags;
        int written;    // what the parent reads after the child ended
        pid_t childTid; // where the child's id is set and cleared, what is left there
    };
    const Case cases[] = {
        // Runs beside its parent, in its memory.
        {"sharing memory", CLONE_VM | SIGCHLD, 42, -1},
        // The same, its id set where the parent gave and cleared there as it ends.
        {"sharing memory, its id set and cleared", CLONE_VM | CLONE_CHILD_SETTID | CLONE_CHILD_CLEARTID | SIGCHLD, 42,
         0},
        // Exits before its parent goes on; what it writes the parent may not rely on, as after a
        // vfork, so only its status is asked here.
        {"sharing memory until it exits", CLONE_VM | CLONE_VFORK | SIGCHLD, -1, -1},
        // A copy of its own.
        {"in a copy", SIGCHLD, 0, -1},
    };
    std::vector<char> stack(256 * 1024);
    for (const Case& c : cases) {
        Shared shared;
        pid_t childTid = -1;
        const pid_t child =
            ::clone(&writeAndAnswer, stack.data() + stack.size(), c.flags, &shared, nullptr, nullptr, &childTid);
        ASSERT_GT(child, 0) << c.what;
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child) << c.what;
        ASSERT_TRUE(WIFEXITED(status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(status), 7) << c.what;
        if (c.written >= 0) {
            EXPECT_EQ(shared.written, c.written) << c.what;
        }
        EXPECT_EQ(childTid, c.childTid) << c.what;
    }

    // The checker still sees this thread's locks: a count shared under one draws no report.
    std::mutex lock;
    int counted = 0;
    std::thread other([&] {
        for (int i = 0; i < 1000; ++i) {
            std::lock_guard hold(lock);
            ++counted;
        }
    });
    for (int i = 0; i < 1000; ++i) {
        std::lock_guard hold(lock);
        ++counted;
    }
    other.join();
    EXPECT_EQ(counted, 2000);
}

TEST(ClonedChildren, ACloneThatTheCLibraryRefusesMakesNoChild)
{
    struct Case {
        const char* what;
        int flags;
        bool stack;
    };
    // The pidfd and the child's id asked for in one place, and a clone given no stack, whether it
    // shares memory until it exits, beside its parent or not at all.
    const Case cases[] = {
        {"the pidfd and the id, until it exits", CLONE_VM | CLONE_VFORK | CLONE_PIDFD | CLONE_PARENT_SETTID | SIGCHLD,
         true},
        {"the pidfd and the id, beside its parent", CLONE_VM | CLONE_PIDFD | CLONE_PARENT_SETTID | SIGCHLD, true},
        {"no stack, until it exits", CLONE_VM | CLONE_VFORK | SIGCHLD, false},
        {"no stack, beside its parent", CLONE_VM | SIGCHLD, false},
        {"no stack, in a copy", SIGCHLD, false},
    };
    std::vector<char> stack(256 * 1024);
    for (const Case& c : cases) {
        Shared shared;
        int given = -1;
        errno = 0;
        const pid_t child = ::clone(&writeAndAnswer, c.stack ? stack.data() + stack.size() : nullptr, c.flags, &shared,
                                    &given, nullptr, nullptr);
        const int error = errno;
        if (child > 0)
            ::waitpid(child, nullptr, 0);
        EXPECT_EQ(child, -1) << c.what;
        EXPECT_EQ(error, EINVAL) << c.what;
        EXPECT_EQ(given, -1) << c.what;
    }
}

// Only the thread checker reports a race, so the other builds have no test of one.
#ifdef __SANITIZE_THREAD__
namespace {
int racedOn = 0; // written by two threads without a lock
} // namespace

// Two threads write one value without a lock, after a host ran as a process of its own.
KV_INSTANCE_BODY(ClonedChildren, ARaceAfterAHostRan)
{
    ASSERT_EQ(KvTest::kvhost({"-e", "?"}).code, 0);
    std::thread other([] { racedOn = 1; });
    racedOn = 2;
    other.join();
}

// The stage of the thread checker holds a program whose tests started hosts to no race only while
// the checker still sees the races after such a start: an instance plays one, its reports kept in a
// file of its own, and must fail on it.
TEST(ClonedChildren, TheCheckerStillReportsARaceAfterAHostRanAsAProcessOfItsOwn)
{
    const auto folders = KvTest::testRoot() / "race-instance";
    const std::string reports = (KvTest::testRoot() / "race-reports").string();
    const char* given = std::getenv("TSAN_OPTIONS");
    auto variables = KvTest::testFolderVariables(folders);
    variables.emplace_back("TSAN_OPTIONS",
                           (given && *given ? std::string(given) + " " : std::string()) + "log_path=" + reports);
    const pid_t instance = KvTest::startInstance("ClonedChildren.ARaceAfterAHostRan", variables);
    ASSERT_GT(instance, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(instance, &status, 0), instance);
    std::error_code ignored;
    std::filesystem::remove_all(folders, ignored);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 66); // the checker's exit code after a report
    std::ifstream file(reports + "." + std::to_string(instance));
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("data race"), std::string::npos) << "no race in the instance's reports";
}
#endif
