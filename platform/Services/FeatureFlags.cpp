/*
 * Keeps named switches in one map behind a mutex.
 */
#include "Services/FeatureFlags.h"

namespace Kr {

FlagsManager& FlagsManager::get()
{
    static FlagsManager instance;
    return instance;
}

// Looks up with `find`, so asking never records a flag. After `set("x", false)`, `isOn("x", true)`
// is false; after `clear("x")` it is true again.
bool FlagsManager::isOn(const std::string& flag, bool defaultValue) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_flags.find(flag);
    return found == m_flags.end() ? defaultValue : found->second;
}

void FlagsManager::set(const std::string& flag, bool value)
{
    std::lock_guard lock(m_mutex);
    m_flags[flag] = value;
}

void FlagsManager::clear(const std::string& flag)
{
    std::lock_guard lock(m_mutex);
    m_flags.erase(flag);
}

} // namespace Kr
