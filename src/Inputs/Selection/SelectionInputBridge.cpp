/*
 * Hands what the SelectionInputAnswers interface asks or orders on to the selection input
 * concerned, keeping no state between calls. The walks from input to command and back go through
 * the CommandInputSet and allow for a missing link, and the downcast accepts null; the other
 * methods dereference their input at once, so the caller must pass a live one.
 */
#include "Inputs/Selection/SelectionInputBridge.h"

#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Selection/SelectionInputEvents.h"
#include "Selections/CompositeSelectionFilter.h"

namespace Kv {

InteractiveCommandBase* SelectionInputBridge::commandOf(SelectionCommandInput* input)
{
    CommandInputSet* set = input ? input->commandInputSet() : nullptr;
    // Null comes back for a null input as well as for an input that belongs to no set.
    return set ? set->command() : nullptr;
}

std::vector<SelectionCommandInput*> SelectionInputBridge::selectionInputs(InteractiveCommandBase* command)
{
    // A null command is passed on as a null set, so selectionInputsOf decides the answer for both
    // cases.
    return selectionInputsOf(command ? command->commandInputSet() : nullptr);
}

bool SelectionInputBridge::destroyed(const SelectionCommandInput* input)
{
    return input->destroyed();
}

bool SelectionInputBridge::enabled(const SelectionCommandInput* input)
{
    return input->enabled();
}

Kr::SelectionFilter* SelectionInputBridge::requiredFilter(SelectionCommandInput* input)
{
    return input->requiredFilter();
}

Kr::SelectionFilter* SelectionInputBridge::prioritySelectionFilter(SelectionCommandInput* input)
{
    return input->prioritySelectionFilter();
}

bool SelectionInputBridge::filterClosestOnly(const SelectionCommandInput* input)
{
    return input->filterClosestOnly();
}

bool SelectionInputBridge::preventsWindowSelection(const SelectionCommandInput* input)
{
    return input->preventsWindowSelection();
}

bool SelectionInputBridge::replacesCurrentSelection(const SelectionCommandInput* input)
{
    return input->replacesCurrentSelection();
}

bool SelectionInputBridge::containsSelection(const SelectionCommandInput* input,
                                             const Kr::StrongRef<Kr::Selection>& selection)
{
    return input->containsSelection(selection);
}

std::uint32_t SelectionInputBridge::enableBehavior(const SelectionCommandInput* input)
{
    // The number is a set of flags: activate() tests it for EnableCopySelectionsToSession, the
    // revalidation for EnablePruneSessionSelection.
    return input->enableBehavior();
}

void SelectionInputBridge::preselectionInProgress(SelectionCommandInput* input, bool inProgress)
{
    input->preselectionInProgress(inProgress);
}

void SelectionInputBridge::selectionInputPreChanged(SelectionCommandInput* input,
                                                    Kr::StrongRef<Kr::Selection>& selection, int context)
{
    // The event keeps the address of the caller's reference, so a listener's replacement reaches
    // the caller, unlike with announcePreChange, which works on a copy. The clearing flag keeps
    // its initial false.
    SelectionInputPreChangeEvent event(input, selection,
                                       static_cast<SelectionInputPreChangeEvent::EventContext>(context));
    input->selectionInputPreChanged(&event);
}

void SelectionInputBridge::addSelections(SelectionCommandInput* input, const Kr::SelectionList& selections)
{
    input->addSelections(selections);
}

SelectionCommandInput* SelectionInputBridge::asSelectionInput(CommandInputBase* input)
{
    // The run-time check matters because a command's inputs are of several kinds: one that is no
    // selection input gives null, where a static cast would give a wrong pointer.
    return dynamic_cast<SelectionCommandInput*>(input);
}

void SelectionInputBridge::enableBehavior(SelectionCommandInput* input, std::uint32_t behavior)
{
    input->enableBehavior(behavior);
}

void SelectionInputBridge::disableBehavior(SelectionCommandInput* input, std::uint32_t behavior)
{
    // The flags are read when they are needed, by deactivate() as it runs and by pruneSession()
    // for each selection, not stored with the session.
    input->disableBehavior(behavior);
}

void SelectionInputBridge::clearInputSelectionsFromDefaultSessionSelSet(SelectionCommandInput* input)
{
    input->clearInputSelectionsFromDefaultSessionSelSet();
}

void SelectionInputBridge::addInputSelectionsToDefaultSessionSelSet(SelectionCommandInput* input)
{
    input->addInputSelectionsToDefaultSessionSelSet();
}

} // namespace Kv
