#include "Services/Analytics.h"

#include <mutex>

namespace Kr::Analytics {

namespace {

struct Tracked {
    std::mutex mutex;
    std::vector<TrackedEvent> events;
};

Tracked& tracked()
{
    static Tracked instance;
    return instance;
}

} // namespace

void Report::setOption(int index, std::wstring key, std::wstring value)
{
    options[index] = {std::move(key), std::move(value)};
}

void trackEvent(const Report& report, bool immediate)
{
    auto& t = tracked();
    std::lock_guard lock(t.mutex);
    t.events.push_back({report, immediate});
}

std::vector<TrackedEvent> trackedEvents()
{
    auto& t = tracked();
    std::lock_guard lock(t.mutex);
    return t.events;
}

void clearTrackedEvents()
{
    auto& t = tracked();
    std::lock_guard lock(t.mutex);
    t.events.clear();
}

} // namespace Kr::Analytics
