/*
 * Writes the single warning of an outermost call whose switches ran past the bound.
 */
#include "Common/SwitchBound.h"

#include "Foundation/AppLog.h"

#include <string>
#include <utility>

namespace Kv {

void SwitchBound::refuse()
{
    // The 101st `admits` of a call is the first to get here; the flag is set before logging, so a
    // refusal from within the log call stays silent.
    if (!std::exchange(m_refused, true))
        Kr::AppLogMgr::get().appLog(Kr::AppLogMgr::Warning,
                                    m_asked + std::wstring(L" stopped after ") + std::to_wstring(mostSwitches));
}

} // namespace Kv
