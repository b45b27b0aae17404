/*
 * Provides the hook members that the header's extern template stops includers instantiating.
 */
#include "Sessions/Environments/EnvironmentCommands.h"

namespace Kv {

template class InstalledHooks<EnvironmentCommands>;

} // namespace Kv
