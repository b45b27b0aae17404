// Every test program starts here: it gives the process folders of its own, so that no test reads
// or writes the user's settings, and fails any test that raises an unexpected bug alert.

#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    KvTest::installTestEnvironment();
    return RUN_ALL_TESTS();
}
