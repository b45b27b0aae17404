#pragma once

#include "Common/Registrations.h"

namespace Kv {

/// What the commands and their managers register while the library loads: the interface
/// registrations of the plain command and the command manager (the command base and its tasks
/// are registered with the framework's own registrations). Undone when it is destroyed.
using CommandRegistrations = Registrations<struct CommandItems>;
extern template class KV_API Registrations<CommandItems>;

} // namespace Kv
