/*
 * Emits the hooks template's one instantiation, which the header declares extern.
 */
#include "Sessions/EntityManagers.h"

namespace Kv {

template class InstalledHooks<EntityManagers>;

} // namespace Kv
