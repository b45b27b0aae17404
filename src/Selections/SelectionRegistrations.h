#pragma once

// What selection management registers while the library loads, undone in reverse when it unloads.

#include "Common/Export.h"

#include <memory>

namespace Kv {

/// The start-up list's first block after the command line: the kinds of workspace window, then
/// the identities of the adorners.
struct KV_API AdornerRegistrations {
    AdornerRegistrations();
    ~AdornerRegistrations();
    AdornerRegistrations(const AdornerRegistrations&) = delete;
    AdornerRegistrations& operator=(const AdornerRegistrations&) = delete;

    struct Items;
    std::unique_ptr<Items> items;
};

/// The start-up list's member for the selection sessions and filters, and the wrapper factories of
/// selection groups, in their load order.
struct KV_API SelectionRegistrations {
    SelectionRegistrations();
    ~SelectionRegistrations();
    SelectionRegistrations(const SelectionRegistrations&) = delete;
    SelectionRegistrations& operator=(const SelectionRegistrations&) = delete;

    struct Items;
    std::unique_ptr<Items> items;
};

} // namespace Kv
