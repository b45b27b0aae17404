#include "Sessions/EntityManagers.h"

namespace Kv {

template class InstalledHooks<EntityManagers>;

EntityManagers::~EntityManagers() = default;

} // namespace Kv
