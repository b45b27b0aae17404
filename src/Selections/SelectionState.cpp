#include "Selections/SelectionState.h"

#include "Foundation/FirstThrow.h"
#include "Model/Selections/SelectionSet.h"
#include "Selections/CommandSelectionFilter.h"
#include "Selections/SelectionCommands.h"
#include "Selections/SelectionMgr.h"
#include "Sessions/AssetSession.h"

#include <algorithm>
#include <utility>

namespace Kv {

SelectionStateFilter::SelectionStateFilter(SelectionState* state)
    : CompositeSelectionFilter(eOr)
    , m_state(state)
{
}

SelectionStateFilter::~SelectionStateFilter() = default;

Kr::StrongRef<Kr::Selection> SelectionStateFilter::onFilter(const Kr::StrongRef<Kr::Selection>& selection,
                                                            Kr::SelectionFilterContext* context)
{
    auto result = CompositeSelectionFilter::onFilter(selection, context);
    if (!result)
        return result;
    // The running command of the session has the last word.
    SelectionMgr* manager = m_state->selectionManager();
    AssetSession* session = manager ? manager->assetSession() : nullptr;
    if (!session)
        return result;
    return SelectionCommands::get().filterSelection(session, result, context);
}

SelectionState::SelectionState(SelectionMgr* manager)
    : m_manager(manager)
    , m_activeFilter(this)
    , m_effectiveFilter(CompositeSelectionFilter::eOr)
{
    m_activeFilter.add(AnySelectionFilter::get());
}

SelectionState::~SelectionState() = default;

bool SelectionState::onRetire(bool)
{
    // Its manager took it off the stack first: nothing finds it any more.
    return true;
}

void SelectionState::initializeSelectionState()
{
    activate();
}

void SelectionState::activate()
{
    Kr::SelectionFilterList filters;
    onActivateGetEffectiveSelectionFilters(filters);
    filters.push_back(&m_activeFilter);
    m_effectiveFilter.replace(std::move(filters));
}

void SelectionState::activeSelectionFilters(std::vector<Kr::SelectionFilter*>& filters) const
{
    m_activeFilter.selectionFilters(filters);
}

void SelectionState::replaceActiveSelectionFilters(const std::vector<Kr::SelectionFilter*>& filters, bool filterNow)
{
    m_activeFilter.replace(filters);
    activate();
    if (filterNow)
        filterSets();
}

bool SelectionState::selectionEnabled() const
{
    return !m_activeFilter.selectionFilters().empty();
}

void SelectionState::lockSelections()
{
    ++m_lockCount;
    if (Kr::SelectionSet* highlight = m_manager ? m_manager->highlightSet() : nullptr)
        highlight->clear(Kr::SelectionSetClearMode::Notify);
}

void SelectionState::unlockSelections()
{
    m_lockCount = std::max(0, m_lockCount - 1);
}

void SelectionState::filterSets()
{
    if (!m_filtersRetroactive || !m_manager || m_manager->destroyed())
        return;
    // A listener of a removal may close the session's document, and a filter, client code, may pop
    // this state: the manager, and this state that it owns, are kept until the filtering stops.
    // Each set is filtered whatever a listener throws out of the other's; the first throw goes on.
    const Lifetime::Call call(*m_manager);
    const Call own(*this);
    Kr::FirstThrow thrown;
    thrown.run([this] { removeInvalidSelections(m_manager->highlightSet()); });
    if (call.lives() && own.lives())
        thrown.run([this] { removeInvalidSelections(m_manager->selectionSet()); });
    thrown.rethrow();
}

void SelectionState::removeInvalidSelections(Kr::SelectionSet* set)
{
    // The filters may pop the set or this state: the filtering stops where either went.
    const Kr::SelectionSetWatch watched(set);
    if (!watched)
        return;
    const Kr::SelectionList selections = set->selections();
    Kr::SelectionFilterContext context(Kr::SelectionFilterContext::eProgrammatic, false);
    Kr::SelectionList refused;
    for (const auto& selection : selections) {
        // A filter that answers another object (a morphed form, say) refuses this one as it is.
        const auto result = m_effectiveFilter.filter(selection, &context);
        if (!watched || destroyed())
            return;
        if (!result || result->target() != selection->target())
            refused.push_back(selection);
    }
    if (refused.empty())
        return;
    set->changeEach(std::move(refused), false, [set](const auto& selection) { set->remove(selection, true); });
}

CommandSelectionState::CommandSelectionState(SelectionMgr* manager)
    : SelectionState(manager)
    , m_commandFilter(&m_ownFilter)
{
}

CommandSelectionState::CommandSelectionState(SelectionMgr* manager, CommandSelectionFilter* filter)
    : SelectionState(manager)
    , m_givenFilter(filter)
    , m_commandFilter(filter)
{
}

CommandSelectionState::~CommandSelectionState() = default;

bool CommandSelectionState::onRetire(bool deferred)
{
    // Its holder forgets it at once, also while a call under way keeps its memory.
    if (m_holder && *m_holder == this)
        *m_holder = nullptr;
    m_holder = nullptr;
    return SelectionState::onRetire(deferred);
}

void CommandSelectionState::initFilters()
{
    // As replaceActiveSelectionFilters({m_commandFilter}, false), without a list to build: the
    // effective filter is built once, from the command's filter.
    activeFilter()->clear();
    activeFilter()->add(m_commandFilter);
    initializeSelectionState();
}

CommandSelectionFilter* CommandSelectionState::getActiveCommandSelectionFilter() const
{
    const auto& filters = activeFilter()->selectionFilters();
    return filters.empty() ? nullptr : dynamic_cast<CommandSelectionFilter*>(filters.front());
}

void CommandSelectionState::pushNormalPriorityFilter(Kr::SelectionFilter* filter)
{
    if (auto* active = getActiveCommandSelectionFilter())
        active->pushNormalPrioritySelectionFilter(filter);
}

void CommandSelectionState::popNormalPriorityFilter(Kr::SelectionFilter* filter)
{
    if (auto* active = getActiveCommandSelectionFilter())
        active->popNormalPrioritySelectionFilter(filter);
}

void CommandSelectionState::pushOverlayedPriorityFilter(Kr::SelectionFilter* filter)
{
    if (auto* active = getActiveCommandSelectionFilter())
        active->pushOverlayedPrioritySelectionFilter(filter);
}

void CommandSelectionState::popOverlayedPriorityFilter()
{
    if (auto* active = getActiveCommandSelectionFilter())
        active->popOverlayedPrioritySelectionFilter();
}

void CommandSelectionState::pushPassThroughPriorityFilter(Kr::SelectionFilter* filter)
{
    if (auto* active = getActiveCommandSelectionFilter())
        active->pushPassThroughPrioritySelectionFilter(filter);
}

void CommandSelectionState::popPassThroughPriorityFilter()
{
    if (auto* active = getActiveCommandSelectionFilter())
        active->popPassThroughPrioritySelectionFilter();
}

bool CommandSelectionState::handedOver(const Kr::StrongRef<Kr::Selection>& selection) const
{
    return m_handedOver.count(selection) != 0;
}

void CommandSelectionState::addHandedOver(const Kr::StrongRef<Kr::Selection>& selection)
{
    m_handedOver.insert(selection);
}

void CommandSelectionState::removeHandedOver(const Kr::StrongRef<Kr::Selection>& selection)
{
    m_handedOver.erase(selection);
}

void CommandSelectionState::clearHandedOver()
{
    m_handedOver.clear();
}

} // namespace Kv
