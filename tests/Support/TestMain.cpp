// Every test program starts here: it gives the process folders of its own, so that no test reads
// or writes the user's settings, and fails any test that raises an unexpected bug alert.

#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Runs before any library's load-time constructors, which already read the user's settings.
void installFoldersBeforeLoading(int, char**, char**)
{
    KvTest::installTestFolders();
}

[[gnu::section(".preinit_array"), gnu::used]] void (*installFoldersEarly)(int, char**,
                                                                          char**) = &installFoldersBeforeLoading;

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    KvTest::installTestEnvironment();
    return RUN_ALL_TESTS();
}
