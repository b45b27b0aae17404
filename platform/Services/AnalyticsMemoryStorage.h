#pragma once

#include "Foundation/Export.h"

#include <mutex>
#include <string>
#include <vector>

namespace Kr::Analytics {

struct Report;
class ReportV2;

/// The analytics memory storage: while the start-up option `enableAnalyticsMemoryStorage` is on,
/// every report the analytics service receives is kept here as one JSON object of an array, so
/// that tests can check what was reported with JsonLogic conditions. Safe from any thread.
class KR_PLATFORM_API Test {
public:
    static Test& get();

    /// Keeps the report when the storage is on.
    void store(const Report& report);
    void store(const ReportV2& report);

    void clearMemoryStorage();
    /// One application-log line holding the whole array.
    void dumpMemoryStorageToAppLog() const;
    /// Whether the storage, as the data of the condition, makes the JsonLogic CONDITION true. The
    /// operators are "var", "==", "!=", "===", "!==", "<", "<=", ">", ">=", "!", "!!", "and", "or",
    /// "in", "some", "all" and "none"; a condition that is not valid JSON, nests deeper than
    /// `kMaxNesting` (Foundation/Nesting.h) or uses anything else is false, and the application log
    /// tells why.
    bool testMemoryStorage(const std::wstring& condition) const;

    /// The stored reports as a JSON array.
    std::string memoryStorageText() const;

private:
    Test() = default;

    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
};

} // namespace Kr::Analytics
