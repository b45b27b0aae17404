#pragma once

// What a new input set asks of the presets. The presets are built on top of the inputs, so they
// fill this interface and install it from their member of the start-up list.

#include "Common/Export.h"
#include "Common/InstalledHooks.h"

#include <memory>

namespace Kv {

class CommandInputSet;
class CommandPresetsInputsAdaptor;
class InteractiveCommandBase;
class InputSetPresets;

extern template class KV_API InstalledHooks<InputSetPresets>;

/// Until the presets are installed, no set is connected to presets.
class KV_API InputSetPresets : public InstalledHooks<InputSetPresets> {
public:
    /// Connects the new SET to the presets of its COMMAND, which may be null; null when the command
    /// keeps none. The set shares the adaptor.
    virtual std::shared_ptr<CommandPresetsInputsAdaptor> adaptorFor(InteractiveCommandBase* command,
                                                                    CommandInputSet* set);
};

} // namespace Kv
