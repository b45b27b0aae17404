#include "CommandFramework/InteractiveCommandRegistrations.h"

#include "Common/RegistrationsImpl.h"

#include "CommandFramework/InteractiveCommand.h"
#include "CommandFramework/InteractiveCommandBase.h"
#include "CommandFramework/SequentialCommand.h"
#include "Foundation/Object.h"
#include "Model/Selections/Selection.h"

namespace Kv {

struct InteractiveCommandItems {
    Kr::InterfaceRegister interactiveCommandBase{Kr::identityOf<InteractiveCommandBase>()};
    Kr::InterfaceRegister interactiveCommand{Kr::identityOf<InteractiveCommand>()};
    Kr::InterfaceRegister sequentialCommand{Kr::identityOf<SequentialCommand>()};
};

template class Registrations<InteractiveCommandItems>;

} // namespace Kv
