#pragma once

#include "Inputs/Selection/SelectionCommandInput.h"

#include "Model/Documents/Entity.h"
#include "Model/Paths/ObjectPath.h"
#include "Model/Selections/Selection.h"

namespace MyCommands {

/// The one pick that `input` holds, or null when it holds none or several.
inline const Kr::LogicalSelection* onePick(const Kv::SelectionCommandInput& input)
{
    const Kr::SelectionSet& picks = input.value();
    return picks.size() == 1 ? dynamic_cast<const Kr::LogicalSelection*>(picks.selections().front().get()) : nullptr;
}

/// The entity of the one pick that `input` holds, or null.
inline Kr::Entity* pickedEntity(const Kv::SelectionCommandInput& input)
{
    const Kr::LogicalSelection* pick = onePick(input);
    return pick ? dynamic_cast<Kr::Entity*>(pick->logicalPath().leaf()) : nullptr;
}

} // namespace MyCommands
