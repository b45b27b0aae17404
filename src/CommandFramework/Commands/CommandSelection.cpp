#include "CommandFramework/Commands/CommandSelection.h"

#include "CommandFramework/Commands/CommandBase.h"
#include "CommandFramework/Commands/CommandContext.h"
#include "Foundation/FirstThrow.h"
#include "Foundation/Status.h"
#include "Model/Selections/Selection.h"
#include "Model/Selections/SelectionMorpher.h"
#include "Model/Selections/SelectionSet.h"
#include "Selections/SelectionMgr.h"
#include "Selections/SelectionState.h"
#include "Sessions/AssetSession.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Kv {

namespace {

bool hasFlag(std::uint32_t behavior, CommandContext::EAlternateSelectionSetBehavior flag)
{
    return (behavior & flag) != 0;
}

bool holdsInvalidSelection(const Kr::SelectionSet& set)
{
    for (const auto& selection : set.selections())
        if (selection && !selection->isValid())
            return true;
    return false;
}

// One change for the whole set, each invalid selection leaving whatever a listener throws out of
// another's leaving; a handler may destroy the set under it, and the first throw comes out of here.
void removeInvalidSelectionsFrom(Kr::SelectionSet* set)
{
    if (!set || set->selections().empty())
        return;
    set->changeEach(set->selections(), true, [set](const auto& selection) {
        if (selection && !selection->isValid())
            set->remove(selection, false);
    });
}

} // namespace

CommandSelection::CommandSelection(CommandBase& command)
    : m_command(command)
{
}

CommandSelection::~CommandSelection()
{
    if (m_state)
        m_state->heldBy(nullptr);
}

SelectionMgr* CommandSelection::manager() const
{
    return m_command.selectionManager();
}

void CommandSelection::pushState()
{
    SelectionMgr* selections = manager();
    if (!selections)
        return;
    m_state = m_command.makeSelectionState();
    if (!m_state)
        return;
    m_state->heldBy(&m_state);
    selections->pushSelectionState(m_state);
}

void CommandSelection::popState()
{
    CommandSelectionState* state = std::exchange(m_state, nullptr);
    if (!state)
        return;
    state->heldBy(nullptr);
    // The manager owns the state while it is stacked; pop ours, which is normally the top. When a
    // later state lies above it the manager still deletes only its top, so ours is taken out by
    // identity to keep it from dangling there.
    if (SelectionMgr* selections = manager()) {
        if (selections->selectionState() == state)
            selections->popSelectionState();
        else
            selections->removeSelectionState(state);
    }
}

void CommandSelection::beginAlternateSet(bool& pushed)
{
    CommandContext* context = m_command.commandContext();
    if (!context)
        return;
    const std::uint32_t behavior = context->alternateSelectionSetBehavior();
    SelectionMgr* selections = manager();
    if (behavior == CommandContext::eNoAlternateSelectionSetBehavior || !selections)
        return;

    // A listener of a selection's arrival may end the command, which pops the set it pushed, or
    // close the session's document: the manager is kept until this returns, and nothing more goes
    // into a set once either happened. Each selection goes in whatever a listener throws out of
    // another's arrival; the first throw goes on.
    const Lifetime::Call call(*selections);
    Kr::FirstThrow thrown;
    const auto standingSet = [&]() -> Kr::SelectionSet* {
        return call.lives() && !m_command.beginCutShort() ? selections->selectionSet() : nullptr;
    };
    if (hasFlag(behavior, CommandContext::ePushSelectionSet)) {
        const Kr::SelectionSet* previous = selections->selectionSet();
        const Kr::SelectionList carried = previous ? previous->selections() : Kr::SelectionList();
        if (previous && holdsInvalidSelection(*previous))
            selections->allowInvalidselection(true);
        selections->pushSelectionSet();
        pushed = true;
        // A throw out of the carry ends the command, which pops the set: it goes on at once.
        if (hasFlag(behavior, CommandContext::eCarryOverSelections))
            for (const auto& selection : carried)
                if (Kr::SelectionSet* set = standingSet())
                    set->add(selection, false);
    } else if (hasFlag(behavior, CommandContext::eClearSelectionSet)) {
        if (Kr::SelectionSet* set = selections->selectionSet())
            thrown.run([set] { set->clear(Kr::SelectionSetClearMode::Notify); });
    }

    // The context lets go of the paths through what a listener takes out of the design: a copy.
    const std::vector<Kr::ObjectPath> paths = context->alternateSelectionSetObjectPaths();
    for (const Kr::ObjectPath& path : paths) {
        Kr::StrongRef<Kr::LogicalSelection> made = Kr::LogicalSelection::make(path);
        if (!made)
            continue;
        Kr::StrongRef<Kr::Selection> existing = made->existingEquivalentSelection();
        Kr::SelectionSet* set = standingSet();
        if (!existing || !set)
            continue;
        if (!set->contains(existing))
            if (auto* logical = dynamic_cast<Kr::LogicalSelection*>(existing.get()))
                logical->populateNominalHitInfoIfNeeded(Kr::HitInfoKind::Nominal);
        thrown.run([set, &existing] { set->add(existing, false); });
    }
    thrown.rethrow();
}

void CommandSelection::endAlternateSet()
{
    CommandContext* context = m_command.commandContext();
    if (!context)
        return;
    SelectionMgr* selections = manager();
    if (!hasFlag(context->alternateSelectionSetBehavior(), CommandContext::ePushSelectionSet) || !selections)
        return;
    selections->popSelectionSet();
    selections->allowInvalidselection(false);
}

void CommandSelection::removeInvalidSelections()
{
    SelectionMgr* selections = manager();
    if (!selections || !selections->selectionSet())
        return;
    // The highlight set is filtered whatever a listener throws out of the selected set's change.
    Kr::FirstThrow thrown;
    thrown.run([selections] { removeInvalidSelectionsFrom(selections->selectionSet()); });
    thrown.run([selections] { removeInvalidSelectionsFrom(selections->highlightSet()); });
    thrown.rethrow();
}

void CommandSelection::clearHighlightSet()
{
    if (SelectionMgr* selections = manager())
        if (Kr::SelectionSet* highlight = selections->highlightSet())
            highlight->clear(Kr::SelectionSetClearMode::Notify);
}

void CommandSelection::destroyMorpher()
{
    if (!m_morpher)
        return;
    const std::unique_ptr<Kr::ISelectionMorpher> morpher = std::move(m_morpher);
    // The morpher's records sit on the selections the session holds and on their equivalents.
    std::vector<Kr::StrongRef<Kr::Selection>> morphed;
    if (SelectionMgr* selections = manager()) {
        for (const Kr::SelectionSet* set : {selections->selectionSet(), selections->highlightSet()}) {
            if (!set)
                continue;
            for (const auto& held : set->selections())
                for (const auto& equivalent : held->existingEquivalentSelections())
                    if (equivalent->morphedSelection()
                        && std::find(morphed.begin(), morphed.end(), equivalent) == morphed.end())
                        morphed.push_back(equivalent);
        }
    }
    // Every record is forgotten whatever the morpher throws as it undoes another; it goes as this
    // returns, and the first throw goes on.
    Kr::Status ignored;
    Kr::FirstThrow thrown;
    for (const auto& selection : morphed)
        thrown.run([&] { morpher->deMorph(selection, ignored); });
    thrown.rethrow();
}

void CommandSelection::morpher(Kr::ISelectionMorpher* morpher)
{
    if (morpher == m_morpher.get())
        return;
    // The newcomer is held whatever the morpher it replaces throws as it goes; the throw goes on.
    // That one may destroy the command as it goes, which is freed, with the newcomer, once this
    // returns.
    const Lifetime::Call call(m_command);
    std::unique_ptr<Kr::ISelectionMorpher> incoming(morpher);
    Kr::FirstThrow thrown;
    thrown.run([this] { destroyMorpher(); });
    m_morpher = std::move(incoming);
    thrown.rethrow();
}

} // namespace Kv
