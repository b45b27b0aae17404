#pragma once

// What the environments ask of the command definitions and groups they govern, which lie above
// the sessions.

#include "Common/InstalledHooks.h"

#include "Common/Export.h"

#include <functional>
#include <string>

namespace Kr {
class UniqueString;
}

namespace Kv {

class CommandDefinition;
class CommandGroup;
class EnvironmentCommands;
extern template class KV_API InstalledHooks<EnvironmentCommands>;

/// The command framework installs its answers while the library loads. Without them these default
/// ones find nothing and do nothing.
class KV_API EnvironmentCommands : public InstalledHooks<EnvironmentCommands> {
public:
    /// Says whether an environment governs the definition.
    using Governs = std::function<bool(const CommandDefinition*)>;

    /// Null for an id that no registered definition has.
    virtual CommandDefinition* findDefinition(const std::wstring& /*id*/) { return nullptr; }
    /// Null for an unknown id, unless `make` makes the group first.
    virtual CommandGroup* findGroup(Kr::UniqueString* /*id*/, bool /*make*/) { return nullptr; }
    virtual bool groupContains(const CommandGroup*, const CommandDefinition*) { return false; }
    /// Lifts the block of every governed definition that is blocked and, when `activating`, blocks
    /// every other governed one.
    virtual void applyBlocking(const Governs& /*governs*/, bool /*activating*/) {}
    /// Tells the registry of definitions that the environment changed.
    virtual void environmentChanged() {}
};

} // namespace Kv
