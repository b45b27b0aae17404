#pragma once

#include "Foundation/Export.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Kr::Analytics {

/// One usage report for the analytics service: the event it names, numbered options (each a key
/// and a value) and free attributes.
struct KR_PLATFORM_API Report {
    /// The event the report names.
    std::wstring eventName;
    std::map<int, std::pair<std::wstring, std::wstring>> options;
    /// Adding a key that is present keeps the earlier text.
    std::map<std::wstring, std::wstring> attributes;

    /// Sets option INDEX to the key and value, replacing what it held.
    void setOption(int index, std::wstring key, std::wstring value);
};

/// Hands the report to the analytics service. IMMEDIATE sends it without batching.
KR_PLATFORM_API void trackEvent(const Report& report, bool immediate);

/// One report as the service received it.
struct TrackedEvent {
    Report report;
    bool immediate;
};

/// The reports tracked since start or the last clear, in order; kept in memory for the host's
/// diagnostics. Safe from any thread.
KR_PLATFORM_API std::vector<TrackedEvent> trackedEvents();
KR_PLATFORM_API void clearTrackedEvents();

} // namespace Kr::Analytics
