#pragma once

#include "Foundation/Export.h"

namespace Kr {

/// Marks the machine busy for its lifetime, so that the host can tell the operating system and the
/// user that work is under way. Marks nest: the machine is busy while any indicator lives. Made
/// and destroyed on the user-interface thread; `busyCount` may be read from any thread.
class KR_PLATFORM_API MachineBusyIndicator {
public:
    MachineBusyIndicator();
    ~MachineBusyIndicator();
    MachineBusyIndicator(const MachineBusyIndicator&) = delete;
    MachineBusyIndicator& operator=(const MachineBusyIndicator&) = delete;

    /// How many indicators live now.
    static int busyCount();
    static bool isBusy() { return busyCount() > 0; }
};

} // namespace Kr
