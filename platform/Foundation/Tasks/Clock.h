#pragma once

#include "Foundation/Export.h"

#include <atomic>
#include <chrono>

namespace Kr::Utility {

/// Where the platform reads the time and waits. The system clock by default; a test installs a
/// `ManualClock`, so that nothing it runs really sleeps and every time it reads is the one it set.
class KR_PLATFORM_API Clock {
public:
    using Duration = std::chrono::nanoseconds;
    using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;
    using WallTime = std::chrono::system_clock::time_point;

    virtual ~Clock();
    virtual TimePoint now() const = 0;
    virtual void sleepFor(Duration duration) = 0;
    /// The calendar time, for stamps that people read; the system's unless a clock says otherwise.
    virtual WallTime wallTime() const;

    /// The clock in force for the whole process.
    static Clock& current();
    /// Puts CLOCK in force, or the system clock again for null; the caller keeps it alive while it
    /// is in force.
    static void install(Clock* clock);
};

/// A clock that moves only when told to: by `advance`, `set`, or by whatever sleeps on it. Its
/// calendar time moves with it, from the start of 1970 unless `setWallTime` says otherwise.
class KR_PLATFORM_API ManualClock final : public Clock {
public:
    explicit ManualClock(TimePoint start = TimePoint(std::chrono::hours(1)));

    TimePoint now() const override;
    /// Moves the time on by the duration at once.
    void sleepFor(Duration duration) override;
    void advance(Duration duration) { sleepFor(duration); }
    void set(TimePoint time);
    WallTime wallTime() const override;
    /// The calendar time is TIME now, and moves on from there with the clock.
    void setWallTime(WallTime time);

private:
    std::atomic<Duration::rep> m_now;
    std::atomic<Duration::rep> m_wallOffset{0};
};

/// Puts a clock in force for a scope and restores the one before.
class KR_PLATFORM_API ScopedClock {
public:
    explicit ScopedClock(Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* m_previous;
};

/// A stopwatch on the clock in force, in seconds.
class KR_PLATFORM_API timer {
public:
    /// Running from now when START is true.
    explicit timer(bool start = false);

    void start();
    void stop();
    /// Back to zero and running.
    void restart();
    bool isRunning() const { return m_running; }
    /// Seconds counted while running.
    double elapsed() const;

private:
    Clock::TimePoint m_started{};
    Clock::Duration m_counted{};
    bool m_running = false;
};

} // namespace Kr::Utility
