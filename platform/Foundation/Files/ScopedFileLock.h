#pragma once

#include "Foundation/Export.h"

#include <memory>
#include <string>
#include <string_view>

namespace Kr {

namespace detail {
struct FileLockEntry;
}

/// Holds the cross-process lock named by a path for its lifetime. The lock lives on a side file
/// (the path with ".lock" appended), so the guarded file itself can be replaced while it is held.
/// The constructor waits until no other process holds the lock. Within this process the lock is
/// re-entrant on the thread that holds it, and other threads wait for it as other processes do.
/// Throws `std::runtime_error` when the side file cannot be made or locked.
class KR_PLATFORM_API ScopedFileLock {
public:
    /// `path` is a native (UTF-8) path.
    explicit ScopedFileLock(std::string_view path);
    ~ScopedFileLock();
    ScopedFileLock(const ScopedFileLock&) = delete;
    ScopedFileLock& operator=(const ScopedFileLock&) = delete;

    /// The side file that carries the lock.
    static std::string lockFilePath(std::string_view path);

private:
    std::shared_ptr<detail::FileLockEntry> m_entry;
};

/// Base of scoped in-process guards: the kind of lock, whether the guard may only try once, and
/// whether locking is active at all. A derived guard takes and releases the lock itself and
/// records whether it holds it.
class KR_PLATFORM_API ScopedLockBase {
public:
    enum LockType { NoLock = 0, SpinLock = 1 };

    /// `tryOnly` non-zero: one attempt, never a wait. `inactive` non-zero: the guard does nothing.
    ScopedLockBase(int lockType, int tryOnly, int inactive)
        : m_lockType(lockType)
        , m_tryOnly(tryOnly != 0)
        , m_active(inactive == 0 && lockType != NoLock)
    {
    }
    ScopedLockBase(const ScopedLockBase&) = delete;
    ScopedLockBase& operator=(const ScopedLockBase&) = delete;

    int lockType() const { return m_lockType; }
    bool isActive() const { return m_active; }
    bool isTryMode() const { return m_tryOnly; }
    bool holds() const { return m_holds; }

protected:
    ~ScopedLockBase() = default;
    void holds(bool value) { m_holds = value; }

private:
    int m_lockType;
    bool m_tryOnly;
    bool m_active;
    bool m_holds = false;
};

} // namespace Kr
