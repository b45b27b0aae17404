/*
 * Holds the state of the update on offer in one shared manager, whose getters and setters all take
 * the same mutex. The static getters reach it through `get`, having no object of their own.
 */
#include "Services/LiveUpdate.h"

#include <chrono>
#include <ctime>

namespace Kr {

LiveUpdateMgr& LiveUpdateMgr::get()
{
    static LiveUpdateMgr manager;
    return manager;
}

std::string LiveUpdateMgr::getCurrentTimeString()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    // The text takes 20 characters for a four-digit year, plus the terminator, so 32 are enough.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string LiveUpdateMgr::getUpdateAvailableTimeString()
{
    LiveUpdateMgr& manager = get();
    std::lock_guard lock(manager.m_mutex);
    return manager.m_availableTime;
}

LiveUpdateMgr::TimeTier LiveUpdateMgr::getAvailableToActionTimeTier()
{
    LiveUpdateMgr& manager = get();
    std::lock_guard lock(manager.m_mutex);
    return manager.m_tier;
}

std::string LiveUpdateMgr::newVersion() const
{
    std::lock_guard lock(m_mutex);
    return m_newVersion;
}

void LiveUpdateMgr::newVersion(std::string version)
{
    std::lock_guard lock(m_mutex);
    m_newVersion = std::move(version);
}

int LiveUpdateMgr::state() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

void LiveUpdateMgr::state(int value)
{
    std::lock_guard lock(m_mutex);
    m_state = value;
}

// Time and tier change under one lock, but their getters lock separately, so reading both is not
// one snapshot.
void LiveUpdateMgr::updateAvailable(std::string time, TimeTier tier)
{
    std::lock_guard lock(m_mutex);
    m_availableTime = std::move(time);
    m_tier = tier;
}

} // namespace Kr
