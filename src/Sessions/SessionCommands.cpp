#include "Sessions/SessionCommands.h"

namespace Kv {

template class InstalledHooks<SessionCommands>;

} // namespace Kv
