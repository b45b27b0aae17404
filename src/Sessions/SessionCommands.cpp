#include "Sessions/SessionCommands.h"

namespace Kv {

template class InstalledHooks<SessionCommands>;

SessionCommands::~SessionCommands() = default;

} // namespace Kv
