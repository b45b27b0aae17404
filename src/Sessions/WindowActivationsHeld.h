#pragma once

// A hold on the windows' activations.

#include "Common/Export.h"

namespace Kv {

/// While one lives, no window is brought forward nor activated: `SessionMgr::activate`, either
/// form, does nothing, and neither answers that it was refused: a client that must know asks
/// `held()`. The application's end, which leaves every window, holds them so for the
/// listeners of its last leaving, so that none of them runs a design again that the end has left.
/// A window's current session is left alone: one that a listener shows in a window still activated
/// runs, and is the end's to leave.
class KV_API WindowActivationsHeld {
public:
    WindowActivationsHeld();
    ~WindowActivationsHeld();
    WindowActivationsHeld(const WindowActivationsHeld&) = delete;
    WindowActivationsHeld& operator=(const WindowActivationsHeld&) = delete;

    /// Whether a hold lives.
    static bool held();
};

} // namespace Kv
