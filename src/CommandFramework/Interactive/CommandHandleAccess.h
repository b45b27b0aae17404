#pragma once

// What the command framework asks of the on-canvas handles, which are built on top of the
// commands and fill this interface while the library loads.

#include "Common/Export.h"
#include "Common/InstalledHooks.h"

namespace Kr {
class Object;
} // namespace Kr

namespace Kv {

class CommandInputBase;
class InteractiveCommandBase;
class Manipulator;

class CommandHandleAccess;
extern template class KV_API InstalledHooks<CommandHandleAccess, WhenNotInstalled::NoDefaults>;

class KV_API CommandHandleAccess : public InstalledHooks<CommandHandleAccess, WhenNotInstalled::NoDefaults> {
public:
    /// When the active handle belongs to COMMAND, ends its open drag where it stands and then
    /// deactivates it, unless a listener of the drag's end destroyed it meanwhile.
    virtual void releaseActiveHandle(const InteractiveCommandBase* command) const = 0;
    /// Whether the input owns handles and has one now; false for null.
    virtual bool hasHandle(const CommandInputBase* input) const = 0;
    /// Null for null.
    virtual const Kr::Object* asObject(const Manipulator* handle) const = 0;
};

} // namespace Kv
