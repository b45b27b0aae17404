#pragma once
// The application's live updates: what the update service offers and when.

#include "Foundation/Export.h"

#include <mutex>
#include <string>

namespace Kr {

/// What the live-update service knows of the update on offer. Hosts and tests set it.
class KR_PLATFORM_API LiveUpdateMgr {
public:
    /// What the user did with an update.
    enum class ActionType : int { None = 0, Install = 1, Postpone = 2, InstallOnRestart = 3, Skip = 4 };
    /// Where the action started.
    enum class TriggerFrom : int { Startup = 0, Notification = 1, Menu = 2 };
    /// How long the update had waited for the user, in tiers; `None` when it has not been offered.
    enum class TimeTier : int { None = 0, Day = 1, Week = 2, Month = 3, Longer = 4 };
    /// The manager's state: `Postponed` once the user put an update off.
    enum State : int { Idle = 0, Postponed = 1, Downloading = 2 };

    static LiveUpdateMgr& get();

    /// The time now, in the service's text form (UTC, ISO 8601).
    static std::string getCurrentTimeString();
    /// When the update on offer became available; empty when none is.
    static std::string getUpdateAvailableTimeString();
    static TimeTier getAvailableToActionTimeTier();

    std::string newVersion() const;
    void newVersion(std::string version);
    int state() const;
    void state(int value);
    void updateAvailable(std::string time, TimeTier tier);

private:
    LiveUpdateMgr() = default;

    mutable std::mutex m_mutex;
    std::string m_newVersion;
    std::string m_availableTime;
    TimeTier m_tier = TimeTier::None;
    int m_state = Idle;
};

} // namespace Kr
