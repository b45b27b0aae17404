#pragma once
// What another running instance of a test program plays. A test starts the program again with the
// name of one such body in the environment; in that instance the body is the only test, and in
// the first instance it is no test at all.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>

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

/// Plays the body NAME in a new instance of this program that shares its folders, and waits for
/// it: true when it passed. For a test of what happens once a process (a file opened at the first
/// command, say), which the tests before it in a whole run would have used up.
inline bool passesInAnInstanceOfItsOwn(const char* name)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv(instanceBodyVariable, name, 1);
        char* arguments[] = {const_cast<char*>("instance"), nullptr};
        ::execv("/proc/self/exe", arguments);
        ::_exit(127);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
/// The same on the test fixture FIXTURE, written as `TEST_F`. The fixture is set up and torn down
/// around the waiting too, so that its tear-down may take away what the instance left.
#define KV_TEST_F_IN_AN_INSTANCE(FIXTURE, NAME)                                                                        \
    TEST_F(FIXTURE, NAME)                                                                                              \
    {                                                                                                                  \
        EXPECT_TRUE(::KvTest::passesInAnInstanceOfItsOwn(#FIXTURE "." #NAME));                                         \
    }                                                                                                                  \
    KV_INSTANCE_BODY_F(FIXTURE, NAME)
