#pragma once

#include "Common/Registrations.h"

namespace Kv {

/// What the command managers register while the library loads: the interface registration of the
/// command manager (the command base and its tasks are registered with the framework's own
/// registrations; the plain command answers as the command base). Undone when it is destroyed.
using CommandRegistrations = Registrations<struct CommandItems>;
extern template class KV_API Registrations<CommandItems>;

} // namespace Kv
