#pragma once

#include "Common/Export.h"

namespace Kv {

class Spin;

/// The spin settings of the count inputs that the pattern grid handles make. Each is built on its
/// first call and lives until the library unloads; callers copy it or read it, never delete it.

/// The circular grid's instance count: disabled, 2 to 10000, starting at 3, step 1.
KV_API const Spin& circularGridCountSpin();
/// The one-direction grid's instance count: disabled, 0 to 10000, starting at 0, step 1.
KV_API const Spin& oneDGridCountSpin();

} // namespace Kv
