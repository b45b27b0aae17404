#pragma once

#include "Foundation/Export.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace Kr {

/// The application log. Lines are kept in memory so that they can be read back, and optionally
/// echoed to standard error. Never throws, never aborts; safe from any thread.
class KR_PLATFORM_API AppLogMgr {
public:
    /// Information types of the log: 1 error, 2 warning, 3 information.
    enum InfoType { Error = 1, Warning = 2, Information = 3 };

    struct Line {
        int infoType;
        std::wstring text;
    };

    static AppLogMgr& get();

    void appLog(int infoType, const std::wstring& text);
    void appLogEx(int infoType, const std::wstring& text) { appLog(infoType, text); }
    void perfLog(const std::wstring& text);

    std::vector<Line> lines() const;
    std::vector<std::wstring> perfLines() const;
    void clear();
    /// Echo every line to standard error as it is logged.
    void echo(bool value);

private:
    AppLogMgr() = default;

    mutable std::mutex m_mutex;
    std::vector<Line> m_lines;
    std::vector<std::wstring> m_perfLines;
    bool m_echo = false;
};

/// One report of an internal inconsistency.
struct BugAlert {
    std::string condition;
    std::string function;
    std::string file;
    int line = 0;
};

/// Reports an internal inconsistency: recorded, logged as an error, and execution goes on.
KR_PLATFORM_API void bugAlertInternal(const char* condition, const char* function, const char* file, int line);
/// The alerts raised since start or the last clear.
KR_PLATFORM_API std::vector<BugAlert> bugAlerts();
KR_PLATFORM_API void clearBugAlerts();

} // namespace Kr

/// Raises a bug alert naming this source's repository-relative file and line when COND is false.
#define KR_BUG_ALERT_IF_NOT(COND)                                                                                      \
    do {                                                                                                               \
        if (!(COND))                                                                                                   \
            ::Kr::bugAlertInternal(#COND, __func__, __FILE__, __LINE__);                                               \
    } while (false)

/// Raises a bug alert with MESSAGE, naming this source's file and line.
#define KR_BUG_ALERT(MESSAGE) ::Kr::bugAlertInternal(MESSAGE, __func__, __FILE__, __LINE__)
