/*
 * Gives each interface register its service class's identity, in the order the header declares
 * them.
 */
#include "Common/ServiceRegistrations.h"

#include "Common/Animation/AnimatedTask.h"
#include "Common/Clipboard/Clipboard.h"

namespace Kv {

ServiceRegistrations::ServiceRegistrations()
    : animatedTask(Kr::identityOf<AnimatedTask>())
    , clipboard(Kr::identityOf<Clipboard>())
{
}

} // namespace Kv
