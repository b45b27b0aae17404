/*
 * Instantiates the installed hooks that the header declares extern.
 */
#include "CommandFramework/Interactive/CommandHandleAccess.h"

namespace Kv {

template class InstalledHooks<CommandHandleAccess, WhenNotInstalled::NoDefaults>;

} // namespace Kv
