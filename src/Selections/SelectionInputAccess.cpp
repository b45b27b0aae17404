#include "Selections/SelectionInputAccess.h"

#include "CommandFramework/InteractiveCommandBase.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Selection/SelectionInputEvents.h"
#include "Selections/CompositeSelectionFilter.h"

namespace Kv::SelectionInputAccess {

InteractiveCommandBase* commandOf(SelectionCommandInput* input)
{
    CommandInputSet* set = input ? input->commandInputSet() : nullptr;
    return set ? set->command() : nullptr;
}

std::vector<SelectionCommandInput*> selectionInputs(InteractiveCommandBase* command)
{
    std::vector<SelectionCommandInput*> found;
    CommandInputSet* set = command ? command->commandInputSet() : nullptr;
    if (!set)
        return found;
    std::vector<CommandInputBase*> inputs;
    set->inputs(inputs);
    for (CommandInputBase* input : inputs)
        if (SelectionCommandInput* selection = asSelectionInput(input))
            found.push_back(selection);
    return found;
}

bool enabled(const SelectionCommandInput* input)
{
    return input->enabled();
}

Kr::SelectionFilter* requiredFilter(SelectionCommandInput* input)
{
    return input->requiredFilter();
}

Kr::SelectionFilter* prioritySelectionFilter(SelectionCommandInput* input)
{
    return input->prioritySelectionFilter();
}

bool filterClosestOnly(const SelectionCommandInput* input)
{
    return input->filterClosestOnly();
}

bool preventsWindowSelection(const SelectionCommandInput* input)
{
    return input->preventsWindowSelection();
}

bool replacesCurrentSelection(const SelectionCommandInput* input)
{
    return input->replacesCurrentSelection();
}

bool containsSelection(const SelectionCommandInput* input, const Kr::StrongRef<Kr::Selection>& selection)
{
    return input->containsSelection(selection);
}

std::uint32_t enableBehavior(const SelectionCommandInput* input)
{
    return input->enableBehavior();
}

void preselectionInProgress(SelectionCommandInput* input, bool inProgress)
{
    input->preselectionInProgress(inProgress);
}

void selectionInputPreChanged(SelectionCommandInput* input, Kr::StrongRef<Kr::Selection>& selection, int context)
{
    SelectionInputPreChangeEvent event(input, selection,
                                       static_cast<SelectionInputPreChangeEvent::EventContext>(context));
    input->selectionInputPreChanged(&event);
}

void addSelections(SelectionCommandInput* input, const Kr::SelectionList& selections)
{
    input->addSelections(selections);
}

SelectionCommandInput* asSelectionInput(CommandInputBase* input)
{
    return dynamic_cast<SelectionCommandInput*>(input);
}

void enableBehavior(SelectionCommandInput* input, std::uint32_t behavior)
{
    input->enableBehavior(behavior);
}

void disableBehavior(SelectionCommandInput* input, std::uint32_t behavior)
{
    input->disableBehavior(behavior);
}

void clearInputSelectionsFromDefaultSessionSelSet(SelectionCommandInput* input)
{
    input->clearInputSelectionsFromDefaultSessionSelSet();
}

void addInputSelectionsToDefaultSessionSelSet(SelectionCommandInput* input)
{
    input->addInputSelectionsToDefaultSessionSelSet();
}

} // namespace Kv::SelectionInputAccess
