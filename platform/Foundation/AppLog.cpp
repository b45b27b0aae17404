#include "Foundation/AppLog.h"

#include "Foundation/TextConversion.h"

#include <cstdio>

namespace Kr {

AppLogMgr& AppLogMgr::get()
{
    // Never destroyed: static destructors of other libraries may still log.
    static auto* log = new AppLogMgr;
    return *log;
}

void AppLogMgr::appLog(int infoType, const std::wstring& text)
{
    try {
        std::lock_guard lock(m_mutex);
        m_lines.push_back({infoType, text});
        if (m_echo)
            std::fprintf(stderr, "%s\n", toUtf8(text).c_str());
    } catch (...) {
        // The log is the last resort for reporting; it must not fail its caller.
    }
}

void AppLogMgr::perfLog(const std::wstring& text)
{
    try {
        std::lock_guard lock(m_mutex);
        m_perfLines.push_back(text);
    } catch (...) {
    }
}

std::vector<AppLogMgr::Line> AppLogMgr::lines() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

std::vector<std::wstring> AppLogMgr::perfLines() const
{
    std::lock_guard lock(m_mutex);
    return m_perfLines;
}

void AppLogMgr::clear()
{
    std::lock_guard lock(m_mutex);
    m_lines.clear();
    m_perfLines.clear();
}

void AppLogMgr::echo(bool value)
{
    std::lock_guard lock(m_mutex);
    m_echo = value;
}

namespace {
struct BugAlerts {
    std::mutex mutex;
    std::vector<BugAlert> alerts;
    static BugAlerts& get()
    {
        static auto* alerts = new BugAlerts;
        return *alerts;
    }
};
} // namespace

void bugAlertInternal(const char* condition, const char* function, const char* file, int line)
{
    try {
        BugAlert alert{condition ? condition : "", function ? function : "", file ? file : "", line};
        const auto text = L"Bug alert: " + fromUtf8(alert.condition) + L" in " + fromUtf8(alert.function) + L" at "
                        + fromUtf8(alert.file) + L":" + std::to_wstring(line);
        {
            auto& alerts = BugAlerts::get();
            std::lock_guard lock(alerts.mutex);
            alerts.alerts.push_back(std::move(alert));
        }
        AppLogMgr::get().appLog(AppLogMgr::Error, text);
    } catch (...) {
    }
}

std::vector<BugAlert> bugAlerts()
{
    auto& alerts = BugAlerts::get();
    std::lock_guard lock(alerts.mutex);
    return alerts.alerts;
}

void clearBugAlerts()
{
    auto& alerts = BugAlerts::get();
    std::lock_guard lock(alerts.mutex);
    alerts.alerts.clear();
}

} // namespace Kr
