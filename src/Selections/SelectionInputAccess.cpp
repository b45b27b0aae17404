#include "Selections/SelectionInputAccess.h"

namespace Kv {

template class InstalledHooks<SelectionInputAnswers>;

namespace SelectionInputAccess {

namespace {

SelectionInputAnswers& answers()
{
    return SelectionInputAnswers::get();
}

} // namespace

InteractiveCommandBase* commandOf(SelectionCommandInput* input)
{
    return answers().commandOf(input);
}

std::vector<SelectionCommandInput*> selectionInputs(InteractiveCommandBase* command)
{
    return answers().selectionInputs(command);
}

bool destroyed(const SelectionCommandInput* input)
{
    return answers().destroyed(input);
}

bool enabled(const SelectionCommandInput* input)
{
    return answers().enabled(input);
}

Kr::SelectionFilter* requiredFilter(SelectionCommandInput* input)
{
    return answers().requiredFilter(input);
}

Kr::SelectionFilter* prioritySelectionFilter(SelectionCommandInput* input)
{
    return answers().prioritySelectionFilter(input);
}

bool filterClosestOnly(const SelectionCommandInput* input)
{
    return answers().filterClosestOnly(input);
}

bool preventsWindowSelection(const SelectionCommandInput* input)
{
    return answers().preventsWindowSelection(input);
}

bool replacesCurrentSelection(const SelectionCommandInput* input)
{
    return answers().replacesCurrentSelection(input);
}

bool containsSelection(const SelectionCommandInput* input, const Kr::StrongRef<Kr::Selection>& selection)
{
    return answers().containsSelection(input, selection);
}

std::uint32_t enableBehavior(const SelectionCommandInput* input)
{
    return answers().enableBehavior(input);
}

void preselectionInProgress(SelectionCommandInput* input, bool inProgress)
{
    answers().preselectionInProgress(input, inProgress);
}

void selectionInputPreChanged(SelectionCommandInput* input, Kr::StrongRef<Kr::Selection>& selection, int context)
{
    answers().selectionInputPreChanged(input, selection, context);
}

void addSelections(SelectionCommandInput* input, const Kr::SelectionList& selections)
{
    answers().addSelections(input, selections);
}

SelectionCommandInput* asSelectionInput(CommandInputBase* input)
{
    return answers().asSelectionInput(input);
}

void enableBehavior(SelectionCommandInput* input, std::uint32_t behavior)
{
    answers().enableBehavior(input, behavior);
}

void disableBehavior(SelectionCommandInput* input, std::uint32_t behavior)
{
    answers().disableBehavior(input, behavior);
}

void clearInputSelectionsFromDefaultSessionSelSet(SelectionCommandInput* input)
{
    answers().clearInputSelectionsFromDefaultSessionSelSet(input);
}

void addInputSelectionsToDefaultSessionSelSet(SelectionCommandInput* input)
{
    answers().addInputSelectionsToDefaultSessionSelSet(input);
}

} // namespace SelectionInputAccess
} // namespace Kv
