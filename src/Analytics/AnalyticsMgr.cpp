#include "Analytics/AnalyticsMgr.h"

#include "Services/ProblemReporting.h"

namespace Kv {

AnalyticsMgr& AnalyticsMgr::get()
{
    static AnalyticsMgr manager;
    return manager;
}

void AnalyticsMgr::logCommandForFerl(const std::wstring& commandId)
{
    Kr::FerlWrapper::get().recordCommand(commandId);
}

} // namespace Kv
