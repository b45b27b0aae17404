#pragma once

// What selection filtering asks of the command running in a session, which lies above the
// selections.

#include "Sessions/InstalledHooks.h"

#include "Common/Export.h"

#include "Foundation/RefCounted.h"

namespace Kr {
class ISelectionMorpher;
class Selection;
class SelectionFilterContext;
} // namespace Kr

namespace Kv {

class AssetSession;
class SelectionCommands;
extern template class KV_API InstalledHooks<SelectionCommands>;

/// The command framework installs its answers while the library loads. Without them these default
/// ones know of no running command: no morpher, and every selection as it came.
class KV_API SelectionCommands : public InstalledHooks<SelectionCommands> {
public:
    SelectionCommands() = default;
    SelectionCommands(const SelectionCommands&) = delete;
    SelectionCommands& operator=(const SelectionCommands&) = delete;
    virtual ~SelectionCommands();

    /// The morpher of the running command of the session's command manager; null without one.
    virtual Kr::ISelectionMorpher* selectionMorpher(AssetSession*) { return nullptr; }
    /// What the running command of the session makes of a selection that the filters let through;
    /// the selection itself when no command runs.
    virtual Kr::StrongRef<Kr::Selection> filterSelection(AssetSession* session,
                                                         const Kr::StrongRef<Kr::Selection>& selection,
                                                         Kr::SelectionFilterContext* context);
};

} // namespace Kv
