#include "Inputs/Values/ValueInputHandles.h"

namespace Kv {

namespace {
// Constant-initialised, so that the handle framework may install itself from any load-time
// constructor, whatever the order of construction.
constinit const ValueInputHandles* s_installed = nullptr;
} // namespace

const ValueInputHandles& ValueInputHandles::get()
{
    return *s_installed;
}

void ValueInputHandles::install(const ValueInputHandles& handles)
{
    s_installed = &handles;
}

} // namespace Kv
