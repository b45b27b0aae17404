#include "CommandFramework/InteractiveCommandRegistrations.h"

#include "CommandFramework/InteractiveCommand.h"
#include "CommandFramework/InteractiveCommandBase.h"
#include "CommandFramework/Previews/BoundedPlanePreview.h"
#include "CommandFramework/Previews/CommandPreview.h"
#include "CommandFramework/Previews/CurvePreview.h"
#include "CommandFramework/Previews/LineListPreview.h"
#include "CommandFramework/Previews/PointPreview.h"
#include "CommandFramework/Previews/TextPreview.h"
#include "CommandFramework/Previews/TrianglePreviews.h"
#include "CommandFramework/SequentialCommand.h"
#include "Foundation/Object.h"

namespace Kv {

struct InteractiveCommandRegistrations::Items {
    Kr::InterfaceRegister interactiveCommandBase{"Kv::InteractiveCommandBase",
                                                 &InteractiveCommandBase::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister interactiveCommand{"Kv::InteractiveCommand",
                                             &InteractiveCommand::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister sequentialCommand{"Kv::SequentialCommand", &SequentialCommand::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister commandPreview{"Kv::CommandPreview", &CommandPreview::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister pointPreview{"Kv::PointPreview", &PointPreview::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister textPreview{"Kv::TextPreview", &TextPreview::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister boundedPlanePreview{"Kv::BoundedPlanePreview",
                                              &BoundedPlanePreview::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister lineListPreview{"Kv::LineListPreview", &LineListPreview::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister curvePreview{"Kv::CurvePreview", &CurvePreview::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister tiranglesPreview{"Kv::TiranglesPreview", &TiranglesPreview::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister triangleListPreview{"Kv::TriangleListPreview",
                                              &TriangleListPreview::queryInterfaceOrGetInterfaces};
};

InteractiveCommandRegistrations::InteractiveCommandRegistrations()
    : items(std::make_unique<Items>())
{
}

InteractiveCommandRegistrations::~InteractiveCommandRegistrations() = default;

} // namespace Kv
