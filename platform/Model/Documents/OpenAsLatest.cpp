/*
 * Keeps one flag, false at start, that threads may read and set without a lock.
 */
#include "Model/Documents/OpenAsLatest.h"

#include <atomic>

namespace Kr::Utility {

namespace {
std::atomic<bool> s_openAsLatest{false};
} // namespace

bool openAsLatestEnabled()
{
    return s_openAsLatest.load();
}

void openAsLatestEnabled(bool enabled)
{
    s_openAsLatest.store(enabled);
}

} // namespace Kr::Utility
