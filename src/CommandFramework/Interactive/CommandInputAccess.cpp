#include "CommandFramework/Interactive/CommandInputAccess.h"

namespace Kv {

namespace {
// Constant-initialised, so that the input framework may install itself from any load-time
// constructor, whatever the order of construction.
constinit const CommandInputAccess* s_installed = nullptr;
} // namespace

const CommandInputAccess& CommandInputAccess::get()
{
    return *s_installed;
}

void CommandInputAccess::install(const CommandInputAccess& access)
{
    s_installed = &access;
}

} // namespace Kv
