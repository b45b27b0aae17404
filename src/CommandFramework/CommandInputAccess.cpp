/*
 * Instantiates the InstalledHooks template for CommandInputAccess with the NoDefaults policy.
 */
#include "CommandFramework/CommandInputAccess.h"

namespace Kv {

template class InstalledHooks<CommandInputAccess, WhenNotInstalled::NoDefaults>;

} // namespace Kv
