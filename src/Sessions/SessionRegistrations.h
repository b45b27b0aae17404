#pragma once

// What the sessions register while the library loads, undone in reverse when it unloads.

#include "Common/Registrations.h"

#include <cstdint>
#include <map>
#include <string>

namespace Kv {

/// The kinds of workspace window, by number.
KV_API const std::map<std::int32_t, std::string>& workspaceKinds();

/// The start-up list's member for sessions, their serialisable-object factories, the global
/// session registry, the transcripting helper and transitions, in their load order.
using SessionRegistrations = Registrations<struct SessionItems>;
extern template class KV_API Registrations<SessionItems>;

/// The start-up list's member for the identities of environment definitions and states, with the
/// set of live states between them, which follow the browser wrappers.
using EnvironmentRegistrations = Registrations<struct EnvironmentItems>;
extern template class KV_API Registrations<EnvironmentItems>;

} // namespace Kv
