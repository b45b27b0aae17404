#include "Analytics/AnalyticsMgr.h"

#include "Foundation/Metrics/FerlWrapper.h"

namespace Kv {

AnalyticsMgr& AnalyticsMgr::get()
{
    static AnalyticsMgr manager;
    return manager;
}

void AnalyticsMgr::logCommandForFerl(const std::wstring& commandId)
{
    if (Kr::FerlWrapper* wrapper = Kr::FerlWrapper::get())
        wrapper->recordCommand(commandId);
}

} // namespace Kv
