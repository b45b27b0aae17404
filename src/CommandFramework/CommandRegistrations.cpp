/*
 * Registers the command manager's interface identity through a single-member struct and
 * instantiates its Registrations template.
 */
#include "CommandFramework/CommandRegistrations.h"

#include "Common/RegistrationsImpl.h"

#include "CommandFramework/Manager/CommandMgr.h"
#include "Foundation/Object.h"

namespace Kv {

struct CommandItems {
    Kr::InterfaceRegister manager{Kr::identityOf<CommandMgr>()};
};

template class Registrations<CommandItems>;

} // namespace Kv
