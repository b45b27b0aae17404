#pragma once

#include "Common/Export.h"

#include <memory>

namespace Kv {

/// The interface registrations of the presets' mix-ins and tasks, made while the library loads
/// and undone in reverse when it unloads.
struct KV_API PresetRegistrations {
    PresetRegistrations();
    ~PresetRegistrations();
    PresetRegistrations(const PresetRegistrations&) = delete;
    PresetRegistrations& operator=(const PresetRegistrations&) = delete;

    struct Items;
    std::unique_ptr<Items> items;
};

} // namespace Kv
