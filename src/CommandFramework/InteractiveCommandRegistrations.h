#pragma once

#include "Common/Registrations.h"

namespace Kv {

/// The interface registrations of the interactive and sequential commands, made while
/// the library loads and undone in reverse when it unloads.
using InteractiveCommandRegistrations = Registrations<struct InteractiveCommandItems>;
extern template class KV_API Registrations<InteractiveCommandItems>;

} // namespace Kv
