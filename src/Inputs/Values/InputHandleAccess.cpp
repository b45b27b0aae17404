/*
 * Holds the explicit instantiation that the header's extern template declaration relies on.
 */
#include "Inputs/Values/InputHandleAccess.h"

namespace Kv {

template class InstalledHooks<InputHandleAccess, WhenNotInstalled::NoDefaults>;

} // namespace Kv
