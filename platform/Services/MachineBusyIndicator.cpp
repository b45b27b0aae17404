/*
 * Counts living indicators in one atomic; relaxed order is enough because the count publishes no
 * other data to the threads reading it.
 */
#include "Services/MachineBusyIndicator.h"

#include <atomic>

namespace Kr {

namespace {
std::atomic<int> s_busyCount{0};
}

MachineBusyIndicator::MachineBusyIndicator()
{
    s_busyCount.fetch_add(1, std::memory_order_relaxed);
}

MachineBusyIndicator::~MachineBusyIndicator()
{
    s_busyCount.fetch_sub(1, std::memory_order_relaxed);
}

int MachineBusyIndicator::busyCount()
{
    return s_busyCount.load(std::memory_order_relaxed);
}

} // namespace Kr
