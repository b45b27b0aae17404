#include "CommandFramework/InteractiveCommandRegistrations.h"

#include "Common/RegistrationsImpl.h"

#include "CommandFramework/Interactive/InteractiveCommand.h"
#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "CommandFramework/Interactive/SequentialCommand.h"
#include "Foundation/Object.h"
#include "Model/Selections/Selection.h"

namespace Kv {

struct InteractiveCommandItems {
    Kr::InterfaceRegister interactiveCommandBase{"Kv::InteractiveCommandBase",
                                                 &InteractiveCommandBase::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister interactiveCommand{"Kv::InteractiveCommand",
                                             &InteractiveCommand::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister sequentialCommand{"Kv::SequentialCommand", &SequentialCommand::queryInterfaceOrGetInterfaces};
};

template class Registrations<InteractiveCommandItems>;

} // namespace Kv
