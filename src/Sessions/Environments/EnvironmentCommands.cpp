#include "Sessions/Environments/EnvironmentCommands.h"

namespace Kv {

template class InstalledHooks<EnvironmentCommands>;

EnvironmentCommands::~EnvironmentCommands() = default;

} // namespace Kv
