#pragma once

// What the common units register while the library loads, undone in reverse when it unloads.

#include "Common/Registrations.h"

namespace Kv {

/// The start-up list's member for the common units: the resources, and the identities of the
/// tour-guide task and the status-alert callback, in their load order. The menu item's identity and
/// the named views' wrapper factories load just before it, as members of their own. (The set of live
/// Qt companions is made on first use and never destroyed, since companions of other libraries may
/// leave it while this one unloads.)
using CommonUnitRegistrations = Registrations<struct CommonUnitItems>;
extern template class KV_API Registrations<CommonUnitItems>;

} // namespace Kv
