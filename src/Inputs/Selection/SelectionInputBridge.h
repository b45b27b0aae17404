/*
 * Declares the adapter through which callers of SelectionInputAnswers reach a selection input,
 * named in the signatures by pointer only. It has no fields, so an instance carries nothing from
 * one call to the next.
 */
#pragma once

// The selection inputs' answers to what the selections and the command framework ask of them.

#include "Selections/SelectionInputAccess.h"

namespace Kv {

/// Installed by a line of the inputs' registrations.
class SelectionInputBridge final : public SelectionInputAnswers {
public:
    // Accepts a null input and answers null for it.
    InteractiveCommandBase* commandOf(SelectionCommandInput* input) override;
    std::vector<SelectionCommandInput*> selectionInputs(InteractiveCommandBase* command) override;
    bool destroyed(const SelectionCommandInput* input) override;
    bool enabled(const SelectionCommandInput* input) override;
    Kr::SelectionFilter* requiredFilter(SelectionCommandInput* input) override;
    Kr::SelectionFilter* prioritySelectionFilter(SelectionCommandInput* input) override;
    bool filterClosestOnly(const SelectionCommandInput* input) override;
    bool preventsWindowSelection(const SelectionCommandInput* input) override;
    bool replacesCurrentSelection(const SelectionCommandInput* input) override;
    bool containsSelection(const SelectionCommandInput* input, const Kr::StrongRef<Kr::Selection>& selection) override;
    // Shares its name with the setter below; the number of arguments picks between reading and
    // writing.
    std::uint32_t enableBehavior(const SelectionCommandInput* input) override;
    void preselectionInProgress(SelectionCommandInput* input, bool inProgress) override;
    // CONTEXT carries a SelectionInputPreChangeEvent::EventContext as a plain int, 0 for Added and
    // 1 for Removed. SELECTION is not const because a listener may put another selection in its
    // place.
    void selectionInputPreChanged(SelectionCommandInput* input, Kr::StrongRef<Kr::Selection>& selection,
                                  int context) override;
    void addSelections(SelectionCommandInput* input, const Kr::SelectionList& selections) override;
    // Null when INPUT is null or an input of another kind, so the result must be checked before
    // use.
    SelectionCommandInput* asSelectionInput(CommandInputBase* input) override;
    void enableBehavior(SelectionCommandInput* input, std::uint32_t behavior) override;
    void disableBehavior(SelectionCommandInput* input, std::uint32_t behavior) override;
    void clearInputSelectionsFromDefaultSessionSelSet(SelectionCommandInput* input) override;
    void addInputSelectionsToDefaultSessionSelSet(SelectionCommandInput* input) override;
};

} // namespace Kv
