#pragma once

#include "Foundation/Export.h"

#include <cstdint>
#include <string>

namespace Kr {
class UniqueString;
}

namespace Kr::Metrics {

/// A metric that runs between `start` and `stop` and counts the ticks it gets meanwhile.
class KR_PLATFORM_API MetricBase {
public:
    /// The display name is what reports show.
    explicit MetricBase(std::string name);
    virtual ~MetricBase();
    MetricBase(const MetricBase&) = delete;
    MetricBase& operator=(const MetricBase&) = delete;

    const std::string& name() const { return m_name; }
    void start();
    void stop();
    /// Forgets the ticks and the runs counted so far.
    void reset();
    bool isRunning() const { return m_running; }
    std::uint64_t runs() const { return m_runs; }

private:
    std::string m_name;
    bool m_running = false;
    std::uint64_t m_runs = 0;
};

/// A metric of how often something happens while it runs. A tick after `ignoreLastRecord` (true)
/// replaces the latest record instead of adding one.
class KR_PLATFORM_API RateMetric : public MetricBase {
public:
    /// The one metric of that id, made on its first call with the display name given then.
    static RateMetric* make(UniqueString* id, const std::string& displayName);

    using MetricBase::MetricBase;
    void tick();
    void ignoreLastRecord(bool value) { m_ignoreLast = value; }
    bool ignoresLastRecord() const { return m_ignoreLast; }
    std::uint64_t ticks() const { return m_ticks; }

private:
    std::uint64_t m_ticks = 0;
    bool m_ignoreLast = false;
};

} // namespace Kr::Metrics
