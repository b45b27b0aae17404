#pragma once

#include "Foundation/Export.h"

#include <string>
#include <string_view>

namespace Kr {

/// The version of the running software, as "major.minor.build" text.
class KR_PLATFORM_API SoftwareVersion {
public:
    static std::string currentSoftwareVersion();
    /// Set by the host at start-up, before anyone asks.
    static void setCurrentSoftwareVersion(std::string version);

    /// Splits "major.minor.build" into its three numbers. False, with all three 0, for text that
    /// is not three dot-separated decimal numbers.
    static bool parseVersionString(std::string_view text, unsigned& major, unsigned& minor, unsigned& build);
};

} // namespace Kr
