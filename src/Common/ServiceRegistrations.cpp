#include "Common/ServiceRegistrations.h"

#include "Common/Animation/AnimatedTask.h"
#include "Common/Clipboard/Clipboard.h"
#include "Common/Menus/MenuItem.h"
#include "Common/RecentDocuments/RecentDocuments.h"

namespace Kv {

ServiceRegistrations::ServiceRegistrations()
    : animatedTask("Kv::AnimatedTask", &AnimatedTask::queryInterfaceOrGetInterfaces)
    , clipboard("Kv::Clipboard", &Clipboard::queryInterfaceOrGetInterfaces)
    , menuItem("Kv::MenuItem", &MenuItem::queryInterfaceOrGetInterfaces)
{
    RecentDocsCloudFSEventSite::get();
}

} // namespace Kv
