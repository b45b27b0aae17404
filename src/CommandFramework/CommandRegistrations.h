#pragma once

#include "Common/Export.h"

#include <memory>

namespace Kv {

/// What the commands and their managers register while the library loads: the interface
/// registrations of the plain command and the command manager (the command base and its tasks
/// are registered with the framework's own registrations). Undone when it is destroyed.
struct KV_API CommandRegistrations {
    CommandRegistrations();
    ~CommandRegistrations();
    CommandRegistrations(const CommandRegistrations&) = delete;
    CommandRegistrations& operator=(const CommandRegistrations&) = delete;

    struct Items;
    std::unique_ptr<Items> items;
};

} // namespace Kv
