#include "Common/SwitchBound.h"

#include "Foundation/AppLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr const wchar_t* kAsked = L"Switches asked by the bound's own test";

/// The lines of the application log that say the bound's switches stopped.
long stoppedLines()
{
    const std::wstring stopped =
        kAsked + std::wstring(L" stopped after ") + std::to_wstring(Kv::SwitchBound::mostSwitches);
    const std::vector<Kr::AppLogMgr::Line> log = Kr::AppLogMgr::get().lines();
    return std::count_if(log.begin(), log.end(),
                         [&stopped](const Kr::AppLogMgr::Line& line) { return line.text == stopped; });
}

} // namespace

// The switches of one outermost call, those asked inside a call within it included, are admitted up
// to the hundred and refused after it; the log says so once for that call, however many it refuses,
// and the next outermost call is counted anew and says so once again.
TEST(SwitchBoundTest, ACallRefusesEverySwitchPastTheHundredAndTheLogSaysSoOnceForIt)
{
    struct Case {
        const char* name;
        int askedInside; ///< By a call within the outermost, before the outermost's own.
        int asked;
        long lines;
    };
    const Case cases[] = {
        {"a hundred, none refused", 0, 100, 0},
        {"one refused", 0, 101, 1},
        {"fifty refused", 0, 150, 1},
        {"refused within the inner call and after it", 110, 20, 1},
        {"the inner call's hundred, the outermost's refused", 100, 3, 1},
    };
    Kv::SwitchBound bound(kAsked);
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // The log keeps only its tail: only the lines of this case are counted.
        Kr::AppLogMgr::get().clear();
        for (long call = 1; call <= 2; ++call) {
            SCOPED_TRACE("outermost call " + std::to_string(call));
            int admitted = 0;
            {
                const Kv::SwitchBound::Call outermost(bound);
                {
                    const Kv::SwitchBound::Call inner(bound);
                    for (int i = 0; i < each.askedInside; ++i)
                        admitted += bound.admits();
                }
                for (int i = 0; i < each.asked; ++i)
                    admitted += bound.admits();
            }
            EXPECT_EQ(admitted, std::min(each.askedInside + each.asked, Kv::SwitchBound::mostSwitches));
            EXPECT_EQ(stoppedLines(), each.lines * call) << "the log says once for each call that it refused";
        }
    }
}
