// Every test program starts here: it gives the process folders of its own, so that no test reads
// or writes the user's settings, and fails any test that raises an unexpected bug alert.

#include "Support/InstanceBodies.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

const char* environmentValue(char** environment, const std::string& name)
{
    for (auto** entry = environment; entry && *entry; ++entry)
        if (std::strncmp(*entry, name.c_str(), name.size()) == 0 && (*entry)[name.size()] == '=')
            return *entry + name.size() + 1;
    return nullptr;
}

// The libraries' load-time constructors already read the user's settings, and the C library takes
// its environment only after this runs: so the program starts itself again, once, with the
// per-user folders pointing into a temporary folder of its own.
void restartWithTestFolders(int, char** argv, char** environment)
{
    if (environmentValue(environment, KvTest::testRootVariable))
        return;
    auto given = KvTest::testFolderVariables();
    given.emplace_back(KvTest::testRootOwnerVariable, "1");
    std::vector<std::string> variables = KvTest::environmentWith(environment, given);
    std::vector<char*> pointers;
    for (auto& variable : variables)
        pointers.push_back(variable.data());
    pointers.push_back(nullptr);
    ::execve("/proc/self/exe", argv, pointers.data());
    // Without a restart the folders are still set in main, only after loading.
}

[[gnu::section(".preinit_array"), gnu::used]] void (*restartEarly)(int, char**, char**) = &restartWithTestFolders;

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // An instance that a test started to play one of its bodies runs that body alone.
    if (const char* body = std::getenv(KvTest::instanceBodyVariable)) {
        const auto found = KvTest::instanceBodies().find(body);
        if (found == KvTest::instanceBodies().end())
            return 2;
        testing::RegisterTest("Instance", body, nullptr, nullptr, __FILE__, __LINE__, found->second);
        testing::GTEST_FLAG(filter) = std::string("Instance.") + body;
    }
    KvTest::installTestEnvironment();
    const int result = RUN_ALL_TESTS();
    // The folders of a run that passed go with it; those of a failed run stay to be looked at.
    if (KvTest::ownsTestRoot()) {
        if (result == 0) {
            std::error_code ignored;
            std::filesystem::remove_all(KvTest::testRoot(), ignored);
        } else {
            std::printf("The test folders are kept in %s\n", KvTest::testRoot().c_str());
        }
    }
    return result;
}
