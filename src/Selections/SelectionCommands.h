#pragma once

// What the selections ask of the command framework, which lies above them: the word of the command
// running in a session on a selection, its morpher, and whether an event site is a command definition.

#include "Common/InstalledHooks.h"

#include "Common/Export.h"

#include "Foundation/RefCounted.h"

#include <optional>
#include <string>

namespace Kr {
class EventSite;
class ISelectionMorpher;
class Selection;
class SelectionFilterContext;
} // namespace Kr

namespace Kv {

class AssetSession;
class Lifetime;
class SelectionCommands;
extern template class KV_API InstalledHooks<SelectionCommands>;

/// The command framework installs its answers while the library loads. Without them these default
/// ones know of no command: no morpher, every selection as it came, and no site a definition.
class KV_API SelectionCommands : public InstalledHooks<SelectionCommands> {
public:
    /// The morpher of the running command of the session's command manager; null without one.
    virtual Kr::ISelectionMorpher* selectionMorpher(AssetSession*) { return nullptr; }
    /// What the running command of the session makes of a selection that the filters let through;
    /// the selection itself when no command runs.
    virtual Kr::StrongRef<Kr::Selection> filterSelection(AssetSession* session,
                                                         const Kr::StrongRef<Kr::Selection>& selection,
                                                         Kr::SelectionFilterContext* context);
    /// The id of the command definition that the site is; nothing for any other site.
    virtual std::optional<std::wstring> commandDefinitionId(Kr::EventSite*) { return std::nullopt; }
    /// The running command that owns the morpher of `selectionMorpher`; null without one. What asks
    /// the morpher keeps the command by a call (`Lifetime::MaybeCall`): the morpher may end it.
    virtual const Lifetime* morpherOwner(AssetSession*) { return nullptr; }
};

} // namespace Kv
