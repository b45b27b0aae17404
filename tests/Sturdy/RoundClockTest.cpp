// The clock that bounds each round of the damaged-text tests shares the round with its watcher
// thread under one lock. The thread checker's stage (tools/test-threads) runs this program under
// it, in any order: a clock made after a test started the host in a process of its own must draw
// no report there.

#include "DamagedText.h"

#include "Support/KvhostProcess.h"

#include <string>

using namespace KvTest;

TEST(RoundClock, ClocksMadeAfterTheHostRanInAProcessOfItsOwnShareTheirRoundsUnderTheirLockAlone)
{
    // The transcript tests start the host so, through a child that shares this process's memory
    // until it runs the program.
    const KvhostOutcome host = kvhost({"-e", "?"});
    ASSERT_EQ(host.code, 0) << host.err;

    // Two clocks, one after the other in the same place, as the damaged-form tests make theirs.
    for (int made = 0; made < 2; ++made) {
        RoundClock clock("Rounds after the host ran", {1, 3});
        for (int round = 0; round < 3; ++round) {
            clock.start(round, "input " + std::to_string(round));
            EXPECT_NE(clock.current().find("round " + std::to_string(round) + ", input \"input "), std::string::npos)
                << clock.current();
            clock.stop();
        }
        EXPECT_NE(clock.current().find("round -1"), std::string::npos) << clock.current();
    }
}
