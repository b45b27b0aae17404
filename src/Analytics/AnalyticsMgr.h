#pragma once

#include "Common/Export.h"

#include <string>

namespace Kv {

/// The analytics manager: collects usage reports and names the commands in hand for crash reports.
class KV_API AnalyticsMgr {
public:
    /// The one instance, made on first use.
    static AnalyticsMgr& get();

    /// Hands the command's name to the error-reporting component, which records it for a crash
    /// report; nothing without that component.
    void logCommandForFerl(const std::wstring& commandId);

    AnalyticsMgr(const AnalyticsMgr&) = delete;
    AnalyticsMgr& operator=(const AnalyticsMgr&) = delete;

private:
    AnalyticsMgr() = default;
    ~AnalyticsMgr() = default;
};

} // namespace Kv
