#pragma once

#include "Foundation/Export.h"

namespace Kr {

/// The host's applications and how the host runs. For now it answers only whether the host runs
/// without a user interface, the console edition in which no companion library loads.
class KR_PLATFORM_API AppMgr {
public:
    /// False until the host says otherwise: an application with a user interface.
    static bool isRunningHeadlessApp();
    static void setRunningHeadlessApp(bool headless);

private:
    AppMgr() = delete;
};

} // namespace Kr
