#include "Selections/SelectionInputAccess.h"

// The command inputs, the selection input among them, are not part of the library yet: until
// they are, no command has a selection input, and these answer as for an input set without one.

namespace Kv::SelectionInputAccess {

InteractiveCommandBase* commandOf(SelectionCommandInput*)
{
    return nullptr;
}

std::vector<SelectionCommandInput*> selectionInputs(InteractiveCommandBase*)
{
    return {};
}

bool enabled(const SelectionCommandInput*)
{
    return false;
}

Kr::SelectionFilter* requiredFilter(SelectionCommandInput*)
{
    return nullptr;
}

Kr::SelectionFilter* prioritySelectionFilter(SelectionCommandInput*)
{
    return nullptr;
}

bool filterClosestOnly(const SelectionCommandInput*)
{
    return false;
}

bool preventsWindowSelection(const SelectionCommandInput*)
{
    return false;
}

bool replacesCurrentSelection(const SelectionCommandInput*)
{
    return false;
}

bool containsSelection(const SelectionCommandInput*, const Kr::StrongRef<Kr::Selection>&)
{
    return false;
}

std::uint32_t enableBehavior(const SelectionCommandInput*)
{
    return 0;
}

void preselectionInProgress(SelectionCommandInput*, bool) {}

void selectionInputPreChanged(SelectionCommandInput*, Kr::StrongRef<Kr::Selection>&, int) {}

void addSelections(SelectionCommandInput*, const Kr::SelectionList&) {}

SelectionCommandInput* asSelectionInput(CommandInputBase*)
{
    return nullptr;
}

void enableBehavior(SelectionCommandInput*, std::uint32_t) {}

void disableBehavior(SelectionCommandInput*, std::uint32_t) {}

void clearInputSelectionsFromDefaultSessionSelSet(SelectionCommandInput*) {}

void addInputSelectionsToDefaultSessionSelSet(SelectionCommandInput*) {}

} // namespace Kv::SelectionInputAccess
