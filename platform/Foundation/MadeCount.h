#pragma once

#include "Foundation/Export.h"

#include <atomic>
#include <cstdint>

namespace Kr {

/// The count a thing takes as it is made, among the things of its KIND: held as a member, it takes
/// the next count as its holder is made and as it is copied, a copy being another thing, and keeps
/// its own when assigned to. A delivery or a walk reads `now()` as it begins; a thing it meets with
/// a higher count was made since, also where it stands at the address of one that left, and the
/// walk is none of its business.
///
///     class KR_PLATFORM_API Watcher {
///         ...
///         MadeCount<Watcher> m_made;
///     };
///
///     const std::uint64_t made = MadeCount<Watcher>::now();
///     for (auto* watcher : snapshot)
///         if (isListed(watcher) && watcher->m_made.count() <= made)
///             watcher->tell(change);
///
/// The counts are relaxed: a walk compares only the things it found listed, each listed after it
/// was made, under the walk's lock or on its thread.
template <class Kind>
class KR_PLATFORM_API MadeCount {
public:
    MadeCount() noexcept
        : m_count(next())
    {
    }
    MadeCount(const MadeCount&) noexcept
        : m_count(next())
    {
    }
    MadeCount& operator=(const MadeCount&) noexcept { return *this; }

    /// How many things of the kind were made before it and with it.
    std::uint64_t count() const noexcept { return m_count; }
    /// How many things of the kind were made so far.
    static std::uint64_t now() noexcept { return s_made.load(std::memory_order_relaxed); }

private:
    static std::uint64_t next() noexcept { return s_made.fetch_add(1, std::memory_order_relaxed) + 1; }

    static inline constinit std::atomic<std::uint64_t> s_made{0};
    std::uint64_t m_count;
};

} // namespace Kr
