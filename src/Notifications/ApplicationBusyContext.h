#pragma once

#include "Common/Export.h"

namespace Kv {

class ApplicationState;

/// Marks the application busy while at least one of these scopes lives: the first one switches
/// the published application state busy, the last one to end switches it idle. Without a published
/// application state the scopes only count. User-interface thread only.
class KV_API ApplicationBusyContext {
public:
    ApplicationBusyContext();
    ~ApplicationBusyContext();
    ApplicationBusyContext(const ApplicationBusyContext&) = delete;
    ApplicationBusyContext& operator=(const ApplicationBusyContext&) = delete;

    /// The state found in the root data catalog under "applicationState"; null until a scope finds
    /// one, and null again once that object is destroyed, so that the next scope looks again.
    static ApplicationState* applicationState;
    /// How many scopes live.
    static int counter;
};

} // namespace Kv
