#pragma once

#include "Foundation/Export.h"

#include <map>
#include <mutex>
#include <string>

namespace Kr {

/// The feature switches of the maker's flag service. A flag nobody has set answers the default
/// its asker gives, so features are on or off as their code expects until the service says
/// otherwise. Safe from any thread.
class KR_PLATFORM_API FlagsManager {
public:
    static FlagsManager& get();

    bool isOn(const std::string& flag, bool defaultValue) const;
    void set(const std::string& flag, bool value);
    /// Back to the askers' defaults.
    void clear(const std::string& flag);

private:
    FlagsManager() = default;

    mutable std::mutex m_mutex;
    std::map<std::string, bool> m_flags;
};

} // namespace Kr
