#pragma once

#include "Common/Registrations.h"

namespace Kv {

/// The interface registrations of the presets' mix-ins and tasks, made while the library loads
/// and undone in reverse when it unloads.
using PresetRegistrations = Registrations<struct PresetItems>;
extern template class KV_API Registrations<PresetItems>;

} // namespace Kv
