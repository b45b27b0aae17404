#include "CommandFramework/CommandRegistrations.h"

#include "CommandFramework/Command.h"
#include "CommandFramework/CommandMgr.h"
#include "Foundation/Object.h"

namespace Kv {

struct CommandRegistrations::Items {
    Kr::InterfaceRegister plainCommand{"Kv::Command", &Command::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister manager{"Kv::CommandMgr", &CommandMgr::queryInterfaceOrGetInterfaces};
};

CommandRegistrations::CommandRegistrations()
    : items(std::make_unique<Items>())
{
}

CommandRegistrations::~CommandRegistrations() = default;

} // namespace Kv
