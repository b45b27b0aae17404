#pragma once

// What the common units register while the library loads, undone in reverse when it unloads.

#include "Common/Export.h"

#include <memory>

namespace Kv {

/// The start-up list's member for the common units: the menu item's identity, the wrapper
/// factories of named views, the resources, and the identities of the tour-guide task and the
/// status-alert callback, in their load order. (The set of live Qt companions is made on first use
/// and never destroyed, since companions of other libraries may leave it while this one unloads.)
struct KV_API CommonUnitRegistrations {
    CommonUnitRegistrations();
    ~CommonUnitRegistrations();
    CommonUnitRegistrations(const CommonUnitRegistrations&) = delete;
    CommonUnitRegistrations& operator=(const CommonUnitRegistrations&) = delete;

    struct Items;
    std::unique_ptr<Items> items;
};

} // namespace Kv
