// How a command meets the selection: the selection state it installs while it runs, the
// alternate selection set, the clean-up of invalid selections and its last word on a selection.
// The selection manager's and the platform selections' operations are reached from here only.

#include "CommandFramework/CommandBase.h"

#include "Model/Selections/Selection.h"

namespace Kv {

CommandSelectionState* CommandBase::makeSelectionState()
{
    return nullptr;
}

void CommandBase::pushSelectionState()
{
    m_selectionState = makeSelectionState();
}

void CommandBase::popSelectionState()
{
    m_selectionState = nullptr;
}

void CommandBase::beginAlternateSelectionSet() {}

void CommandBase::endAlternateSelectionSet() {}

void CommandBase::removeInvalidSelections() {}

void CommandBase::clearHighlightSet() {}

void CommandBase::destroySelectionMorpher() {}

void CommandBase::selectionMorpher(Kr::ISelectionMorpher* morpher)
{
    m_selectionMorpher = morpher;
}

Kr::StrongRef<Kr::Selection> CommandBase::filterSelection(Kr::Selection* selection,
                                                          const Kr::SelectionFilterContext* filterContext)
{
    return onFilterSelection(selection, filterContext);
}

Kr::StrongRef<Kr::Selection> CommandBase::onFilterSelection(Kr::Selection* selection, const Kr::SelectionFilterContext*)
{
    return Kr::StrongRef<Kr::Selection>(selection);
}

} // namespace Kv
