#pragma once

#include "Common/Export.h"

#include <memory>

namespace Kv {

/// The interface registrations of the interactive and sequential commands, made while
/// the library loads and undone in reverse when it unloads.
struct KV_API InteractiveCommandRegistrations {
    InteractiveCommandRegistrations();
    ~InteractiveCommandRegistrations();
    InteractiveCommandRegistrations(const InteractiveCommandRegistrations&) = delete;
    InteractiveCommandRegistrations& operator=(const InteractiveCommandRegistrations&) = delete;

    struct Items;
    std::unique_ptr<Items> items;
};

} // namespace Kv
