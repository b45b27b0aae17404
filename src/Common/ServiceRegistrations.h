#pragma once

#include "Foundation/Object.h"

namespace Kv {

/// What the shared services register while the library loads: the interface identities of the
/// animated task, the clipboard and the menu item, and the recent
/// documents' listener to the cloud file store.
struct ServiceRegistrations {
    ServiceRegistrations();

    Kr::InterfaceRegister animatedTask;
    Kr::InterfaceRegister clipboard;
    Kr::InterfaceRegister menuItem;
};

} // namespace Kv
