#include "CommandFramework/InteractiveCommandRegistrations.h"

#include "Common/RegistrationsImpl.h"

#include "CommandFramework/Interactive/InteractiveCommand.h"
#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "CommandFramework/Interactive/SequentialCommand.h"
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
