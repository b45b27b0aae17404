#include "Sessions/SwitchBound.h"

#include "Foundation/AppLog.h"

#include <cwctype>
#include <utility>

namespace Kv {

SwitchBound::SwitchBound(std::wstring switched)
    : m_switched(std::move(switched))
{
}

SwitchBound::Call::Call(SwitchBound& bound)
    : m_bound(bound)
{
    ++m_bound.m_calls;
}

SwitchBound::Call::~Call()
{
    if (--m_bound.m_calls == 0) {
        m_bound.m_made = 0;
        m_bound.m_refused = false;
    }
}

bool SwitchBound::admits()
{
    if (m_made < mostSwitches) {
        ++m_made;
        return true;
    }
    if (!std::exchange(m_refused, true)) {
        std::wstring switches = m_switched + L" switches";
        switches.front() = static_cast<wchar_t>(std::towupper(switches.front()));
        Kr::AppLogMgr::get().appLog(Kr::AppLogMgr::Warning, switches + L" asked by listeners of " + m_switched
                                                                + L" switches stopped after "
                                                                + std::to_wstring(mostSwitches));
    }
    return false;
}

} // namespace Kv
