#pragma once

#include "Foundation/Files/ScopedFileLock.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace Kv::Analytics {

/// The one-byte flag that guards one analytics container: 0 free, 1 taken.
using SpinFlag = std::atomic<std::uint8_t>;

/// Holds a spin flag for its scope. A waiter backs off with 1, 2, 4, 8 and 16 processor pauses
/// before its first five retries and yields the thread before every later one.
class SpinLockGuard : public Kr::ScopedLockBase {
public:
    explicit SpinLockGuard(SpinFlag& flag)
        : Kr::ScopedLockBase(SpinLock, 0, 0)
        , m_flag(flag)
    {
        int pauses = 1;
        while (m_flag.exchange(1, std::memory_order_acquire) != 0) {
            if (pauses <= 16) {
                for (int index = 0; index < pauses; ++index)
                    pause();
                pauses *= 2;
            } else {
                std::this_thread::yield();
            }
        }
        holds(true);
    }
    ~SpinLockGuard() { m_flag.store(0, std::memory_order_release); }

private:
    static void pause()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#else
        std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
    }

    SpinFlag& m_flag;
};

} // namespace Kv::Analytics
