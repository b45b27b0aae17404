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

RateMetric& RateMetric::get(const std::string& name)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<RateMetric>> metrics;
    const std::lock_guard lock(mutex);
    auto& slot = metrics[name];
    if (!slot)
        slot = std::make_unique<RateMetric>(name);
    return *slot;
}

void RateMetric::tick()
{
    if (m_ignoreLast && m_ticks > 0) {
        m_ignoreLast = false;
        return;
    }
    m_ignoreLast = false;
    ++m_ticks;
}

} // namespace Kr::Metrics
