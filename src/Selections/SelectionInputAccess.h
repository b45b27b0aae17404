#pragma once

// What the interactive command's selection filter and state ask of a command's selection inputs.
// Each question is one function, so that the filter and state read as their rules. The inputs lie
// above the selections: they answer through `SelectionInputAnswers`, which they fill while the
// library loads.

#include "Common/InstalledHooks.h"

#include "Common/Export.h"

#include "Foundation/RefCounted.h"
#include "Model/Selections/Selection.h"
#include "Model/Selections/SelectionFilter.h"

#include <cstdint>
#include <vector>

namespace Kv {

class CommandInputBase;
class InteractiveCommandBase;
class SelectionCommandInput;

namespace SelectionInputAccess {

/// Bit of a selection input's enable behaviour: when its filter is pushed, the input takes the
/// fitting part of the session's current selection.
constexpr std::uint32_t kTakesCurrentSelection = 1;
/// The context of the pre-change event of a selection handed over from the session's selection.
constexpr int kPreChangeFromSessionSelection = 0;

/// The command that owns the input's set; null when the input belongs to no set.
InteractiveCommandBase* commandOf(SelectionCommandInput* input);
/// The selection inputs of the command's input set, in the set's order.
std::vector<SelectionCommandInput*> selectionInputs(InteractiveCommandBase* command);

/// Whether a listener destroyed the input, which its caller keeps until it is freed.
bool destroyed(const SelectionCommandInput* input);
bool enabled(const SelectionCommandInput* input);
Kr::SelectionFilter* requiredFilter(SelectionCommandInput* input);
Kr::SelectionFilter* prioritySelectionFilter(SelectionCommandInput* input);
bool filterClosestOnly(const SelectionCommandInput* input);
bool preventsWindowSelection(const SelectionCommandInput* input);
bool replacesCurrentSelection(const SelectionCommandInput* input);
bool containsSelection(const SelectionCommandInput* input, const Kr::StrongRef<Kr::Selection>& selection);
std::uint32_t enableBehavior(const SelectionCommandInput* input);
void preselectionInProgress(SelectionCommandInput* input, bool inProgress);
/// Lets the input's listeners replace SELECTION before it joins the input.
void selectionInputPreChanged(SelectionCommandInput* input, Kr::StrongRef<Kr::Selection>& selection, int context);
void addSelections(SelectionCommandInput* input, const Kr::SelectionList& selections);

// What the interactive command asks of its selection inputs when it nests and locks.

/// The input as a selection input; null for another kind.
SelectionCommandInput* asSelectionInput(CommandInputBase* input);
void enableBehavior(SelectionCommandInput* input, std::uint32_t behavior);
void disableBehavior(SelectionCommandInput* input, std::uint32_t behavior);
void clearInputSelectionsFromDefaultSessionSelSet(SelectionCommandInput* input);
void addInputSelectionsToDefaultSessionSelSet(SelectionCommandInput* input);

} // namespace SelectionInputAccess

class SelectionInputAnswers;
extern template class KV_API InstalledHooks<SelectionInputAnswers>;

/// The answers behind the questions above, one function each; the inputs install theirs. Without
/// them these default ones know of no selection input: no input is one, and a command has none.
class KV_API SelectionInputAnswers : public InstalledHooks<SelectionInputAnswers> {
public:
    virtual InteractiveCommandBase* commandOf(SelectionCommandInput*) { return nullptr; }
    virtual std::vector<SelectionCommandInput*> selectionInputs(InteractiveCommandBase*) { return {}; }
    virtual bool destroyed(const SelectionCommandInput*) { return false; }
    virtual bool enabled(const SelectionCommandInput*) { return false; }
    virtual Kr::SelectionFilter* requiredFilter(SelectionCommandInput*) { return nullptr; }
    virtual Kr::SelectionFilter* prioritySelectionFilter(SelectionCommandInput*) { return nullptr; }
    virtual bool filterClosestOnly(const SelectionCommandInput*) { return false; }
    virtual bool preventsWindowSelection(const SelectionCommandInput*) { return false; }
    virtual bool replacesCurrentSelection(const SelectionCommandInput*) { return false; }
    virtual bool containsSelection(const SelectionCommandInput*, const Kr::StrongRef<Kr::Selection>&) { return false; }
    virtual std::uint32_t enableBehavior(const SelectionCommandInput*) { return 0; }
    virtual void preselectionInProgress(SelectionCommandInput*, bool) {}
    virtual void selectionInputPreChanged(SelectionCommandInput*, Kr::StrongRef<Kr::Selection>&, int) {}
    virtual void addSelections(SelectionCommandInput*, const Kr::SelectionList&) {}
    virtual SelectionCommandInput* asSelectionInput(CommandInputBase*) { return nullptr; }
    virtual void enableBehavior(SelectionCommandInput*, std::uint32_t) {}
    virtual void disableBehavior(SelectionCommandInput*, std::uint32_t) {}
    virtual void clearInputSelectionsFromDefaultSessionSelSet(SelectionCommandInput*) {}
    virtual void addInputSelectionsToDefaultSessionSelSet(SelectionCommandInput*) {}
};

} // namespace Kv
