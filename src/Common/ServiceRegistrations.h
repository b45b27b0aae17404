#pragma once

#include "Foundation/Object.h"

namespace Kv {

/// What the shared services register while the library loads: the interface identities of the
/// animated task and the clipboard.
struct ServiceRegistrations {
    ServiceRegistrations();

    Kr::InterfaceRegister animatedTask;
    Kr::InterfaceRegister clipboard;
};

} // namespace Kv
