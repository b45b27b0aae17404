#include "CommandFramework/InteractiveCommandRegistrations.h"

#include "CommandFramework/InteractiveCommand.h"
#include "CommandFramework/InteractiveCommandBase.h"
#include "CommandFramework/SequentialCommand.h"
#include "Foundation/Object.h"
#include "Model/Selections/Selection.h"

namespace Kv {

struct InteractiveCommandRegistrations::Items {
    Kr::InterfaceRegister interactiveCommandBase{"Kv::InteractiveCommandBase",
                                                 &InteractiveCommandBase::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister interactiveCommand{"Kv::InteractiveCommand",
                                             &InteractiveCommand::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister sequentialCommand{"Kv::SequentialCommand", &SequentialCommand::queryInterfaceOrGetInterfaces};
};

InteractiveCommandRegistrations::InteractiveCommandRegistrations()
    : items(std::make_unique<Items>())
{
}

InteractiveCommandRegistrations::~InteractiveCommandRegistrations() = default;

} // namespace Kv
