/*
 * Checks a scope guard that keeps a bool true while it lives and then, on normal exit or during an
 * exception, lowers it or puts back its earlier value.
 */
#include "Foundation/RaisedFlag.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using OnExit = Kr::RaisedFlag::OnExit;

struct Bracket {
    OnExit onExit;
    bool before;
    bool after;
};

void raiseAndThrow(bool& flag, OnExit onExit)
{
    const Kr::RaisedFlag raised(flag, onExit);
    throw std::runtime_error("listener failed");
}

} // namespace

TEST(RaisedFlagTest, TheFlagIsUpInsideAndSetBackOnEveryWayOut)
{
    // Only Restore with a flag that was already up leaves it up. Lower ends at false even when it
    // started at true.
    const Bracket brackets[] = {
        {OnExit::Lower, false, false},
        {OnExit::Lower, true, false},
        {OnExit::Restore, false, false},
        {OnExit::Restore, true, true},
    };
    for (const auto& bracket : brackets) {
        SCOPED_TRACE(testing::Message() << "restore " << (bracket.onExit == OnExit::Restore) << ", up before "
                                        << bracket.before);
        bool flag = bracket.before;
        {
            const Kr::RaisedFlag raised(flag, bracket.onExit);
            EXPECT_TRUE(flag);
        }
        EXPECT_EQ(flag, bracket.after);

        // Start again from the same state, as the first round may have changed the flag.
        flag = bracket.before;
        EXPECT_THROW(raiseAndThrow(flag, bracket.onExit), std::runtime_error);
        EXPECT_EQ(flag, bracket.after);
    }
}
