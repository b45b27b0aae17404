#include "CommandFramework/Interactive/CommandHandleAccess.h"

namespace Kv {

namespace {
// Constant-initialised, so that the handle framework may install itself from any load-time
// constructor, whatever the order of construction.
constinit const CommandHandleAccess* s_installed = nullptr;
} // namespace

const CommandHandleAccess& CommandHandleAccess::get()
{
    return *s_installed;
}

void CommandHandleAccess::install(const CommandHandleAccess& access)
{
    s_installed = &access;
}

} // namespace Kv
