// How a command meets the selection: the selection state it installs while it runs, the
// alternate selection set, the clean-up of invalid selections and its last word on a selection.
// The selection manager's and the platform selections' operations are reached from here only.

#include "CommandFramework/CommandBase.h"

#include "CommandFramework/CommandContext.h"
#include "Foundation/Status.h"
#include "Model/Selections/Selection.h"
#include "Model/Selections/SelectionMorpher.h"
#include "Model/Selections/SelectionSet.h"
#include "Selections/SelectionMgr.h"
#include "Selections/SelectionState.h"
#include "Sessions/AssetSession.h"

#include <algorithm>
#include <vector>

namespace Kv {

namespace {

bool hasFlag(std::uint32_t behavior, CommandContext::EAlternateSelectionSetBehavior flag)
{
    return (behavior & flag) != 0;
}

// Null entries are skipped and do not count as invalid.
bool holdsInvalidSelection(const Kr::SelectionSet& set)
{
    for (const auto& selection : set.selections())
        if (selection && !selection->isValid())
            return true;
    return false;
}

// One change batch for the whole set; a handler may destroy the set under the batch.
void removeInvalidSelectionsFrom(Kr::SelectionSet* set)
{
    if (!set || set->selections().empty())
        return;
    // The loop walks a copy because remove changes the set's own list.
    const Kr::SelectionList snapshot = set->selections();
    Kr::SelectionSetChangeBatcher batch(set, true, nullptr);
    for (const auto& selection : snapshot) {
        // Once batching cannot continue the set may be gone, so this test must come before each
        // use of it.
        if (!batch.continueBatching())
            return;
        if (selection && !selection->isValid())
            set->remove(selection, false);
    }
}

} // namespace

// Only builds the state and hands it to the caller; nothing is stacked until pushSelectionState
// does so. Without a manager the result is null.
CommandSelectionState* CommandBase::makeSelectionState()
{
    SelectionMgr* manager = selectionManager();
    if (!manager)
        return nullptr;
    auto* state = new CommandSelectionState(manager);
    state->initFilters();
    return state;
}

// Remembers the pushed state in m_selectionState, which popSelectionState later uses to find it by
// identity. The field holds a single state, so each push needs its pop before the next push.
void CommandBase::pushSelectionState()
{
    SelectionMgr* manager = selectionManager();
    if (!manager)
        return;
    m_selectionState = makeSelectionState();
    if (m_selectionState)
        manager->pushSelectionState(m_selectionState);
}

void CommandBase::popSelectionState()
{
    if (!m_selectionState)
        return;
    // The manager owns the state while it is stacked; pop ours, which is normally the top. When a
    // later state lies above it the manager still deletes only its top, so ours is taken out by
    // identity to keep it from dangling there.
    if (SelectionMgr* manager = selectionManager()) {
        if (manager->selectionState() == m_selectionState)
            manager->popSelectionState();
        else
            manager->removeSelectionState(m_selectionState);
    }
    // Cleared even when there is no manager left, which makes a second pop do nothing.
    m_selectionState = nullptr;
}

// Pushing wins over clearing when both flags are set. The context's object paths are added
// afterwards in either case, on top of carried selections or into the cleared set. When the
// behavior is eNoAlternateSelectionSetBehavior, the paths are ignored as well.
void CommandBase::beginAlternateSelectionSet()
{
    if (!m_context)
        return;
    const std::uint32_t behavior = m_context->alternateSelectionSetBehavior();
    SelectionMgr* manager = selectionManager();
    if (behavior == CommandContext::eNoAlternateSelectionSetBehavior || !manager)
        return;

    if (hasFlag(behavior, CommandContext::ePushSelectionSet)) {
        const Kr::SelectionSet* previous = manager->selectionSet();
        // Copied before the push, because selectionSet() is asked again afterwards for the set
        // that receives these selections.
        const Kr::SelectionList carried = previous ? previous->selections() : Kr::SelectionList();
        // Invalid selections in the set being covered turn the allowance on;
        // endAlternateSelectionSet turns it off again.
        if (previous && holdsInvalidSelection(*previous))
            manager->allowInvalidselection(true);
        manager->pushSelectionSet();
        m_beginTrace.alternateSetPushed = true;
        if (hasFlag(behavior, CommandContext::eCarryOverSelections))
            if (Kr::SelectionSet* set = manager->selectionSet())
                for (const auto& selection : carried)
                    set->add(selection, false);
    } else if (hasFlag(behavior, CommandContext::eClearSelectionSet)) {
        if (Kr::SelectionSet* set = manager->selectionSet())
            set->clear(Kr::SelectionSetClearMode::Notify);
    }

    for (const Kr::ObjectPath& path : m_context->alternateSelectionSetObjectPaths()) {
        Kr::StrongRef<Kr::LogicalSelection> made = Kr::LogicalSelection::make(path);
        if (!made)
            continue;
        // The selection made from the path serves only to look up an equivalent that already
        // exists. A path without one adds nothing to the set.
        Kr::StrongRef<Kr::Selection> existing = made->existingEquivalentSelection();
        Kr::SelectionSet* set = manager->selectionSet();
        if (!existing || !set)
            continue;
        // Nominal hit information is filled in only for a selection that is new to the set, and
        // only if it is a logical one; the cast gives null for other kinds.
        if (!set->contains(existing))
            if (auto* logical = dynamic_cast<Kr::LogicalSelection*>(existing.get()))
                logical->populateNominalHitInfoIfNeeded(Kr::HitInfoKind::Nominal);
        set->add(existing, false);
    }
}

// Undoes a push only: a set that was cleared at the beginning is not refilled. The behavior is
// read from the context again, so it must still carry the push flag it had in
// beginAlternateSelectionSet, or the pushed set stays on the manager.
void CommandBase::endAlternateSelectionSet()
{
    if (!m_context)
        return;
    const std::uint32_t behavior = m_context->alternateSelectionSetBehavior();
    SelectionMgr* manager = selectionManager();
    if (!hasFlag(behavior, CommandContext::ePushSelectionSet) || !manager)
        return;
    manager->popSelectionSet();
    manager->allowInvalidselection(false);
    m_beginTrace.alternateSetPushed = false;
}

// The highlight set is asked for only after the selection set has been cleaned, so handlers that
// run during the first pass cannot leave a stale highlight pointer here.
void CommandBase::removeInvalidSelections()
{
    SelectionMgr* manager = selectionManager();
    if (!manager || !manager->selectionSet())
        return;
    removeInvalidSelectionsFrom(manager->selectionSet());
    removeInvalidSelectionsFrom(manager->highlightSet());
}

void CommandBase::clearHighlightSet()
{
    if (SelectionMgr* manager = selectionManager())
        if (Kr::SelectionSet* highlight = manager->highlightSet())
            highlight->clear(Kr::SelectionSetClearMode::Notify);
}

// Works in two passes: it first collects the morphed equivalents, then removes their morphs. The
// sets are therefore no longer being walked when deMorph runs, and the strong references keep the
// collected selections alive until the end.
void CommandBase::destroySelectionMorpher()
{
    if (!m_selectionMorpher)
        return;
    Kr::ISelectionMorpher* morpher = m_selectionMorpher;
    // Cleared before any deMorph call, so a nested call to this method returns at once instead of
    // deleting the same morpher twice.
    m_selectionMorpher = nullptr;
    // The morpher's records sit on the selections the session holds and on their equivalents.
    std::vector<Kr::StrongRef<Kr::Selection>> morphed;
    if (SelectionMgr* manager = selectionManager()) {
        for (const Kr::SelectionSet* set : {manager->selectionSet(), manager->highlightSet()}) {
            if (!set)
                continue;
            for (const auto& held : set->selections())
                for (const auto& equivalent : held->existingEquivalentSelections())
                    if (equivalent->morphedSelection()
                        && std::find(morphed.begin(), morphed.end(), equivalent) == morphed.end())
                        morphed.push_back(equivalent);
        }
    }
    // A failed deMorph is not reported and does not keep the remaining selections from being
    // handled or the morpher from being deleted.
    Kr::Status ignored;
    for (const auto& selection : morphed)
        morpher->deMorph(selection, ignored);
    delete morpher;
}

// The command takes ownership and later deletes the morpher. Setting the current one again must
// return early, since it would otherwise be deleted and then stored. Null just drops the current
// one.
void CommandBase::selectionMorpher(Kr::ISelectionMorpher* morpher)
{
    if (morpher == m_selectionMorpher)
        return;
    destroySelectionMorpher();
    m_selectionMorpher = morpher;
}

// Leaves the decision to onFilterSelection, whose version here accepts whatever it is given and
// ignores the filter context.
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
