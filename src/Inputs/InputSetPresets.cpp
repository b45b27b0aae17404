/*
 * Supplies the default hook, which ignores both arguments and gives no adaptor.
 */
#include "Inputs/InputSetPresets.h"

namespace Kv {

template class InstalledHooks<InputSetPresets>;

std::shared_ptr<CommandPresetsInputsAdaptor> InputSetPresets::adaptorFor(InteractiveCommandBase*, CommandInputSet*)
{
    return nullptr;
}

} // namespace Kv
