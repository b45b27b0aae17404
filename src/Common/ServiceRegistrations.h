#pragma once

#include "Foundation/Object.h"

namespace Kv {

/// What the shared services register while the library loads: the interface identities of the
/// animated task, the clipboard, the menu item and the tour-guide task, and the recent documents' listener to the
/// cloud file store.
struct ServiceRegistrations {
    ServiceRegistrations();

    Kr::InterfaceRegister animatedTask;
    Kr::InterfaceRegister clipboard;
    Kr::InterfaceRegister menuItem;
    Kr::InterfaceRegister showTourGuideTask;
};

} // namespace Kv
