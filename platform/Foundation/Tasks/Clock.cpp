/*
 * Supplies the time source for the whole process and a stopwatch that reads it. An atomic pointer
 * holds the installed clock, with null standing for the system clock, and current looks it up at
 * each call, so a change shows at the next read. The manual clock keeps its time as an atomic
 * count of nanoseconds and its calendar time as an offset from that count.
 */
#include "Foundation/Tasks/Clock.h"

#include <thread>

namespace Kr::Utility {

namespace {

class SystemClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now()); }
    void sleepFor(Duration duration) override { std::this_thread::sleep_for(duration); }
};

SystemClock& systemClock()
{
    static SystemClock clock;
    return clock;
}

std::atomic<Clock*> s_current{nullptr};

} // namespace

Clock::~Clock() = default;

Clock::WallTime Clock::wallTime() const
{
    return std::chrono::system_clock::now();
}

Clock& Clock::current()
{
    auto* clock = s_current.load(std::memory_order_acquire);
    return clock ? *clock : systemClock();
}

void Clock::install(Clock* clock)
{
    s_current.store(clock, std::memory_order_release);
}

ManualClock::ManualClock(TimePoint start)
    : m_now(start.time_since_epoch().count())
{
}

Clock::TimePoint ManualClock::now() const
{
    return TimePoint(Duration(m_now.load(std::memory_order_acquire)));
}

void ManualClock::sleepFor(Duration duration)
{
    // Zero and negative durations are ignored, so sleeping or advancing cannot turn the time back;
    // set can.
    if (duration.count() > 0)
        m_now.fetch_add(duration.count(), std::memory_order_acq_rel);
}

void ManualClock::set(TimePoint time)
{
    m_now.store(time.time_since_epoch().count(), std::memory_order_release);
}

Clock::WallTime ManualClock::wallTime() const
{
    const Duration since(m_now.load(std::memory_order_acquire) + m_wallOffset.load(std::memory_order_acquire));
    return WallTime(std::chrono::duration_cast<WallTime::duration>(since));
}

void ManualClock::setWallTime(WallTime time)
{
    const auto wanted = std::chrono::duration_cast<Duration>(time.time_since_epoch());
    // Only the distance is stored. With the clock at 1 hour and a wanted time of 10 hours, the
    // offset is 9; advancing by 2 hours then gives 3 + 9 = 12.
    m_wallOffset.store(wanted.count() - m_now.load(std::memory_order_acquire), std::memory_order_release);
}

ScopedClock::ScopedClock(Clock& clock)
    : m_previous(s_current.exchange(&clock, std::memory_order_acq_rel))
{
}

// Puts back the earlier clock without looking at which one is in force now, so nested scopes must
// end in the reverse order of their start.
ScopedClock::~ScopedClock()
{
    s_current.store(m_previous, std::memory_order_release);
}

timer::timer(bool start)
{
    if (start)
        this->start();
}

void timer::start()
{
    // A second start must not move the start point, or the time run so far would be lost.
    if (m_running)
        return;
    m_started = Clock::current().now();
    m_running = true;
}

void timer::stop()
{
    if (!m_running)
        return;
    // Runs add up: 2 seconds, a stop, then 3 more seconds count as 5. Both readings must come from
    // the same clock for the difference to mean anything.
    m_counted += Clock::current().now() - m_started;
    m_running = false;
}

void timer::restart()
{
    m_counted = {};
    // Without this, start would return early on a running stopwatch and keep the old start point.
    m_running = false;
    start();
}

double timer::elapsed() const
{
    auto total = m_counted;
    if (m_running)
        total += Clock::current().now() - m_started;
    return std::chrono::duration<double>(total).count();
}

} // namespace Kr::Utility
