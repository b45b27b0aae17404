#pragma once

#include "Common/Export.h"

namespace Kv {

class Spin;

/// The spin settings of the circular grid's instance count: disabled, 2 to 10000, starting at 3,
/// step 1. Built on the first call and kept until the library unloads; callers copy or read it,
/// never delete it. The one-direction grid's count spin sits with that handle.
KV_API const Spin& circularGridCountSpin();

} // namespace Kv
