/*
 * Checks the platform layer's answers about the UI thread, environment variables and the program's
 * own path. The UI thread and the environment belong to the whole process, so the tests put back
 * or remove what they changed.
 */
#include "Foundation/OS/OS.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

TEST(OSTest, TheFirstThreadToAskIsTheUIThreadUntilTheHostNamesAnother)
{
    EXPECT_TRUE(Kr::OS::platformIsUIThread());
    std::thread([] {
        EXPECT_FALSE(Kr::OS::platformIsUIThread());
        Kr::OS::platformSetUIThread();
        EXPECT_TRUE(Kr::OS::platformIsUIThread());
    }).join();
    // Naming the other thread took the role from this one, and that thread's end does not give it
    // back.
    EXPECT_FALSE(Kr::OS::platformIsUIThread());
    Kr::OS::platformSetUIThread();
    EXPECT_TRUE(Kr::OS::platformIsUIThread());
}

TEST(OSTest, EnvironmentVariablesKeepTheirTextAndTellUnsetFromEmpty)
{
    const std::wstring value = L"caf\u00e9 \u6587\u5b57";
    ASSERT_TRUE(Kr::OS::platformSetEnvironmentVariable("KV_OS_TEST", value));
    EXPECT_EQ(Kr::OS::platformGetEnvironmentVariable("KV_OS_TEST"), value);
    EXPECT_EQ(Kr::OS::platformGetEnvironmentVariable(L"KV_OS_TEST"), value);

    Kr::OS::platformSetEnvironmentVariable("KV_OS_TEST", L"");
    // The getter returns L"" in both cases, so the has-function is needed to tell them apart.
    EXPECT_TRUE(Kr::OS::platformHasEnvironmentVariable("KV_OS_TEST"));
    Kr::OS::platformUnsetEnvironmentVariable("KV_OS_TEST");
    EXPECT_FALSE(Kr::OS::platformHasEnvironmentVariable("KV_OS_TEST"));
    EXPECT_EQ(Kr::OS::platformGetEnvironmentVariable("KV_OS_TEST"), L"");
}

TEST(OSTest, TheExecutableDirectoryHoldsTheRunningProgram)
{
    const auto program = Kr::OS::platformGetExecutablePath();
    EXPECT_EQ(program.filename(), "testPlatform");
    EXPECT_EQ(Kr::OS::platformGetExecutableDirectory(), program.parent_path());
    EXPECT_TRUE(std::filesystem::exists(program));
}
