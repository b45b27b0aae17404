#pragma once

// What selection management registers while the library loads, undone in reverse when it unloads.

#include "Common/Registrations.h"

namespace Kv {

/// The start-up list's first block after the command line: the kinds of workspace window, then
/// the identities of the adorners.
using AdornerRegistrations = Registrations<struct AdornerItems>;
extern template class KV_API Registrations<AdornerItems>;

/// The start-up list's member for the selection sessions and filters, in their load order, and
/// the managers that each asset session is given.
using SelectionRegistrations = Registrations<struct SelectionItems>;
extern template class KV_API Registrations<SelectionItems>;

} // namespace Kv
