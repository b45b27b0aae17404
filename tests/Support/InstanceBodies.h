#pragma once
// What another running instance of a test program plays. A test starts the program again with the
// name of one such body in the environment; in that instance the body is the only test, and in
// the first instance it is no test at all.

#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace KvTest {

/// Names the body that an instance started by a test plays.
inline constexpr const char* instanceBodyVariable = "KVTEST_INSTANCE_BODY";

using InstanceBodyFactory = std::function<testing::Test*()>;

inline std::map<std::string, InstanceBodyFactory>& instanceBodies()
{
    static std::map<std::string, InstanceBodyFactory> bodies;
    return bodies;
}

struct InstanceBodyRegistration {
    InstanceBodyRegistration(const char* name, InstanceBodyFactory factory)
    {
        instanceBodies().emplace(name, std::move(factory));
    }
};

/// True in an instance started to play a body.
inline bool inAnInstance()
{
    return std::getenv(instanceBodyVariable) != nullptr;
}

/// Starts this program again to play the body NAME, with VARIABLES set over this process's
/// environment, and answers the new instance's id (-1 when none could start). The instance does
/// not take this run's test-framework settings (the `GTEST_` variables) nor its ownership of the
/// temporary root.
inline pid_t startInstance(const char* name, std::vector<std::pair<std::string, std::string>> variables)
{
    // Made before the fork: the program may run threads, and the child only execs.
    variables.emplace_back(instanceBodyVariable, name);
    std::vector<std::string> entries = environmentWith(environ, variables, [](std::string_view variable) {
        return variable.starts_with("GTEST_") || variable == testRootOwnerVariable;
    });
    std::vector<char*> environment;
    for (std::string& entry : entries)
        environment.push_back(entry.data());
    environment.push_back(nullptr);
    char* arguments[] = {const_cast<char*>("instance"), nullptr};

    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execve("/proc/self/exe", arguments, environment.data());
        ::_exit(127);
    }
    return child;
}

/// Waits for an instance: true when it ran its body and passed.
inline bool instancePassed(pid_t child)
{
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// Plays the body NAME in a new instance of this program and waits for it: true when it passed.
/// For a test of what happens once a process (a file opened at the first command, say), which the
/// tests before it in a whole run would have used up. The instance has per-user folders of its own,
/// new and empty as a process of its own has them, which go when it ends.
/// VARIABLES are set in the instance beside its folders.
inline bool passesInAnInstanceOfItsOwn(const char* name,
                                       const std::vector<std::pair<std::string, std::string>>& variables = {})
{
    static int instances = 0;
    const std::filesystem::path root = testRoot() / ("instance-" + std::to_string(++instances));
    std::vector<std::pair<std::string, std::string>> given = testFolderVariables(root);
    given.insert(given.end(), variables.begin(), variables.end());
    const bool passed = instancePassed(startInstance(name, std::move(given)));
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return passed;
}

/// The variables under which an instance's allocator hands freed memory straight back, as the
/// optimised build's does: the address sanitiser's quarantine, which holds freed memory back so that
/// a use of it is caught, is off there (what the sanitiser is given already stays). For a test of an
/// object made where a freed one was, which only reused memory shows.
inline std::vector<std::pair<std::string, std::string>> freedMemoryHandedBack()
{
    const char* given = std::getenv("ASAN_OPTIONS");
    std::string options = given && *given ? std::string(given) + ":" : std::string();
    return {{"ASAN_OPTIONS", options + "quarantine_size_mb=0:thread_local_quarantine_size_kb=0"}};
}

} // namespace KvTest

#define KV_INSTANCE_BODY_CLASS(CLASS, BASE, NAME)                                                                      \
    class CLASS : public BASE {                                                                                        \
    public:                                                                                                            \
        void TestBody() override;                                                                                      \
    };                                                                                                                 \
    const ::KvTest::InstanceBodyRegistration CLASS##Registration(NAME,                                                 \
                                                                 []() -> ::testing::Test* { return new CLASS; });      \
    void CLASS::TestBody()

/// A body of SUITE.NAME that only an instance started to play it runs, as a plain test.
#define KV_INSTANCE_BODY(SUITE, NAME)                                                                                  \
    KV_INSTANCE_BODY_CLASS(SUITE##_##NAME##_Instance, ::testing::Test, #SUITE "." #NAME)
/// The same, on the test fixture FIXTURE.
#define KV_INSTANCE_BODY_F(FIXTURE, NAME)                                                                              \
    KV_INSTANCE_BODY_CLASS(FIXTURE##_##NAME##_Instance, FIXTURE, #FIXTURE "." #NAME)

/// A test of what a process does once (a manager built from the files at its first use, a creator
/// that stays for the process): it plays its body in an instance of the program of its own and
/// waits for it, so that it holds in a whole run as it does alone. Written as `TEST`.
#define KV_TEST_IN_AN_INSTANCE(SUITE, NAME)                                                                            \
    TEST(SUITE, NAME)                                                                                                  \
    {                                                                                                                  \
        EXPECT_TRUE(::KvTest::passesInAnInstanceOfItsOwn(#SUITE "." #NAME));                                           \
    }                                                                                                                  \
    KV_INSTANCE_BODY(SUITE, NAME)
/// The same on the test fixture FIXTURE, written as `TEST_F`, for a suite whose other tests run
/// in this process: the fixture is set up and torn down around the waiting too.
#define KV_TEST_F_IN_AN_INSTANCE(FIXTURE, NAME)                                                                        \
    TEST_F(FIXTURE, NAME)                                                                                              \
    {                                                                                                                  \
        EXPECT_TRUE(::KvTest::passesInAnInstanceOfItsOwn(#FIXTURE "." #NAME));                                         \
    }                                                                                                                  \
    KV_INSTANCE_BODY_F(FIXTURE, NAME)
/// The same, in an instance whose allocator hands freed memory straight back
/// (`freedMemoryHandedBack`): for a test of an object made where a freed one was.
#define KV_TEST_F_IN_AN_INSTANCE_THAT_HANDS_FREED_MEMORY_BACK(FIXTURE, NAME)                                           \
    TEST_F(FIXTURE, NAME)                                                                                              \
    {                                                                                                                  \
        EXPECT_TRUE(::KvTest::passesInAnInstanceOfItsOwn(#FIXTURE "." #NAME, ::KvTest::freedMemoryHandedBack()));      \
    }                                                                                                                  \
    KV_INSTANCE_BODY_F(FIXTURE, NAME)
/// The same on a test fixture FIXTURE whose set-up itself does what a process does once (starts a
/// service for the process, say): the fixture is set up only in the instance. Every test of the
/// suite is written so.
#define KV_TEST_F_ONLY_IN_AN_INSTANCE(FIXTURE, NAME)                                                                   \
    TEST(FIXTURE, NAME)                                                                                                \
    {                                                                                                                  \
        EXPECT_TRUE(::KvTest::passesInAnInstanceOfItsOwn(#FIXTURE "." #NAME));                                         \
    }                                                                                                                  \
    KV_INSTANCE_BODY_F(FIXTURE, NAME)
