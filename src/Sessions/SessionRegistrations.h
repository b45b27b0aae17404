#pragma once

// What the sessions register while the library loads, undone in reverse when it unloads.

#include "Common/Export.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Kv {

/// The kinds of workspace window, by number.
KV_API const std::map<std::int32_t, std::string>& workspaceKinds();

/// The start-up list's member for sessions, their serialisable-object factories, the global
/// session registry, the transcripting helper, transitions, and the wrapper factories of the
/// settings that sessions own, in their load order.
struct KV_API SessionRegistrations {
    SessionRegistrations();
    ~SessionRegistrations();
    SessionRegistrations(const SessionRegistrations&) = delete;
    SessionRegistrations& operator=(const SessionRegistrations&) = delete;

    struct Items;
    std::unique_ptr<Items> items;
};

/// The start-up list's member for the identities of environment definitions and states, which
/// follow the browser wrappers.
struct KV_API EnvironmentRegistrations {
    EnvironmentRegistrations();
    ~EnvironmentRegistrations();
    EnvironmentRegistrations(const EnvironmentRegistrations&) = delete;
    EnvironmentRegistrations& operator=(const EnvironmentRegistrations&) = delete;

    struct Items;
    std::unique_ptr<Items> items;
};

} // namespace Kv
