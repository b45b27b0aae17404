#include "Inputs/Values/InputHandleAccess.h"

namespace Kv {

namespace {
// Constant-initialised, so that the handle framework may install itself from any load-time
// constructor, whatever the order of construction.
constinit const InputHandleAccess* s_installed = nullptr;
} // namespace

const InputHandleAccess& InputHandleAccess::get()
{
    return *s_installed;
}

void InputHandleAccess::install(const InputHandleAccess& access)
{
    s_installed = &access;
}

} // namespace Kv
