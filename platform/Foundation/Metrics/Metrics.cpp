/*
 * Counts runs and ticks, and hands out one shared rate metric per id from a map under a mutex.
 */
#include "Foundation/Metrics/Metrics.h"

#include <map>
#include <memory>
#include <mutex>

namespace Kr::Metrics {

MetricBase::MetricBase(std::string name)
    : m_name(std::move(name))
{
}

MetricBase::~MetricBase() = default;

void MetricBase::start()
{
    if (!m_running)
        ++m_runs;
    m_running = true;
}

void MetricBase::stop()
{
    m_running = false;
}

void MetricBase::reset()
{
    m_running = false;
    m_runs = 0;
}

RateMetric* RateMetric::make(UniqueString* id, const std::string& displayName)
{
    static std::mutex mutex;
    static std::map<UniqueString*, std::unique_ptr<RateMetric>> metrics;
    const std::lock_guard lock(mutex);
    auto& slot = metrics[id];
    if (!slot)
        slot = std::make_unique<RateMetric>(displayName);
    return slot.get();
}

void RateMetric::tick()
{
    // With 5 ticks counted and the flag set, this tick stands for the fifth and the count stays 5.
    // With none counted there is nothing to replace, so it counts as the first.
    if (m_ignoreLast && m_ticks > 0) {
        m_ignoreLast = false;
        return;
    }
    m_ignoreLast = false;
    ++m_ticks;
}

} // namespace Kr::Metrics
