/*
 * Provides the one instantiation behind the header's extern template declaration.
 */
#include "CommandFramework/Interactive/CommandInputAccess.h"

namespace Kv {

template class InstalledHooks<CommandInputAccess, WhenNotInstalled::NoDefaults>;

} // namespace Kv
