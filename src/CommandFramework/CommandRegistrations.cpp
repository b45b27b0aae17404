#include "CommandFramework/CommandRegistrations.h"

#include "Common/RegistrationsImpl.h"

#include "CommandFramework/Commands/Command.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Foundation/Object.h"

namespace Kv {

struct CommandItems {
    Kr::InterfaceRegister plainCommand{"Kv::Command", &Command::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister manager{"Kv::CommandMgr", &CommandMgr::queryInterfaceOrGetInterfaces};
};

template class Registrations<CommandItems>;

} // namespace Kv
