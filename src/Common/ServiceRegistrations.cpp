#include "Common/ServiceRegistrations.h"

#include "Common/Animation/AnimatedTask.h"
#include "Common/Clipboard/Clipboard.h"

namespace Kv {

ServiceRegistrations::ServiceRegistrations()
    : animatedTask("Kv::AnimatedTask", &AnimatedTask::queryInterfaceOrGetInterfaces)
    , clipboard("Kv::Clipboard", &Clipboard::queryInterfaceOrGetInterfaces)
{
}

} // namespace Kv
