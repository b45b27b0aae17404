// How a command meets the selection: the selection state it installs while it runs, the
// alternate selection set, the clean-up of invalid selections and its last word on a selection.
// The selection manager's and the platform selections' operations are reached from here only.

#include "CommandFramework/CommandBase.h"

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

} // namespace Kv
