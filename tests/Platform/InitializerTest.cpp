/*
 * Checks when a Kr::Initializer runs its function: at construction if the last argument is true or
 * runAll() has already run, otherwise during runAll(). Each function appends its name to runs, so
 * the order and the number of runs show in one list.
 */
#include "Foundation/AddIns/Initializer.h"
#include "Support/InstanceBodies.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The initialisers run once a process, so the test has a process of its own.
KV_TEST_IN_AN_INSTANCE(InitializerTest, FunctionsRunOnceInOrderWhenTheInitialisersRunAndLateOnesAtOnce)
{
    std::vector<std::string> runs;
    Kr::Initializer early(
        "early", [&] { runs.push_back("early"); }, true);
    EXPECT_EQ(runs, std::vector<std::string>{"early"});

    auto gone = std::make_unique<Kr::Initializer>(
        "gone", [&] { runs.push_back("gone"); }, false);
    std::unique_ptr<Kr::Initializer> made;
    Kr::Initializer first(
        "first",
        [&] {
            runs.push_back("first");
            // Made while "first" is running, this one is expected straight after it, ahead of
            // "second", which was constructed earlier.
            made = std::make_unique<Kr::Initializer>(
                "made", [&] { runs.push_back("made"); }, false);
        },
        false);
    Kr::Initializer second(
        "second", [&] { runs.push_back("second"); }, false);
    EXPECT_EQ(Kr::Initializer::find("second"), &second);
    gone.reset();
    EXPECT_EQ(Kr::Initializer::find("gone"), nullptr);
    EXPECT_EQ(runs.size(), 1u) << "waiting functions run only with the initialisers";

    Kr::Initializer::runAll();
    // The second call must add nothing to the list.
    Kr::Initializer::runAll();
    EXPECT_EQ(runs, (std::vector<std::string>{"early", "first", "made", "second"}));

    Kr::Initializer late(
        "late", [&] { runs.push_back("late"); }, false);
    EXPECT_TRUE(late.done());
    EXPECT_EQ(runs.back(), "late");
}
