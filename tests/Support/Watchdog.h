#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace KvTest {

/// Ends the process, saying why, when a test runs past what it may take: a wait that never ends or
/// a run that grows without bound would otherwise hang or sink the whole program. Every `period`
/// while it lives, the watchdog asks `overrun`; a non-empty answer is written to standard error as
/// it stands, and the process ends with a failure.
class Watchdog {
public:
    using Overrun = std::function<std::string()>;

    Watchdog(std::chrono::milliseconds period, Overrun overrun)
        : m_period(period)
        , m_overrun(std::move(overrun))
        , m_thread([this] { watch(); })
    {
    }
    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_wake.wait_for(lock, m_period, [this] { return m_done; })) {
            const std::string why = m_overrun();
            if (why.empty())
                continue;
            std::fprintf(stderr, "%s\n", why.c_str());
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        }
    }

    const std::chrono::milliseconds m_period;
    const Overrun m_overrun;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace KvTest
