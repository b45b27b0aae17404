#pragma once

// The start-up registration of the data model's option group, which holds the resilient-selection
// setting. The "Options.ResilientSelections" text command that switches it is registered with the
// other selection registrations.

#include "Common/Export.h"

#include "Foundation/AddIns/Initializer.h"

namespace Kv {

/// The start-up list's member that hands the building of the data-model option group to the
/// application's initialisers ("dmOptionGroupInitializer"): the group is made and its stored
/// values loaded when they run, or on its first use before that.
struct KV_API DMOptionGroupRegistrations {
    DMOptionGroupRegistrations();
    DMOptionGroupRegistrations(const DMOptionGroupRegistrations&) = delete;
    DMOptionGroupRegistrations& operator=(const DMOptionGroupRegistrations&) = delete;

    Kr::Initializer dmOptionGroupInitializer;
};

} // namespace Kv
