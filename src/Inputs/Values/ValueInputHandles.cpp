/*
 * Emits the hook template's code once, matching the header's extern declaration.
 */
#include "Inputs/Values/ValueInputHandles.h"

namespace Kv {

template class InstalledHooks<ValueInputHandles, WhenNotInstalled::NoDefaults>;

} // namespace Kv
