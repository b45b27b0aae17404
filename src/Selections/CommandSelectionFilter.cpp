/*
 * Decides which selections a running command takes by asking its filters in order of priority. The
 * push and pop calls fill an overlayed slot, a pass-through slot and a list of normal filters,
 * each paired with a bit of m_flags that says whether it takes part. tryFilters reads those bits;
 * when a normal filter refuses a selection, it asks the command's morpher for another form and
 * then the listeners for their consent. onFilter turns an undecided outcome into a refusal, while
 * a subclass can call tryFilters itself and go on with more filters. Filters are held as raw
 * pointers, so each must be popped before it is freed.
 */
#include "Selections/CommandSelectionFilter.h"

#include "Common/Lifetime.h"
#include "Foundation/Status.h"
#include "Model/Selections/SelectionFilterEvents.h"
#include "Model/Selections/SelectionMorpher.h"
#include "Notifications/AlertMessage.h"
#include "Selections/CompositeSelectionFilter.h"
#include "Selections/SelectionCommands.h"
#include "Sessions/ActiveAssetUtils.h"

#include <algorithm>

namespace Kv {

namespace {

/// Shows a failed morph to the user as the only alert of the session.
void reportMorphFailure(AssetSession* session, Kr::Status& status)
{
    AlertMessage::enabled(session, true);
    // Clearing has to come before the push, or it would take the new alert away with the old ones.
    AlertMessage::clearAllAlerts(session);
    AlertMessage::pushAlert(session, status, Message::Sensitivity::Default);
    status.reported(true);
}

} // namespace

CommandSelectionFilter::CommandSelectionFilter() = default;

CommandSelectionFilter::~CommandSelectionFilter() = default;

// Slot and flag change together, because tryFilters reads a set flag with an empty slot as a
// refusal of every selection. To swap filters, pop the held one first.
void CommandSelectionFilter::pushOverlayedPrioritySelectionFilter(Kr::SelectionFilter* filter)
{
    if (m_overlayedFilter)
        return;
    m_overlayedFilter = filter;
    m_flags |= eOverlayedFilterActive;
}

// Drops whichever filter is held, even for a caller whose own push was ignored.
void CommandSelectionFilter::popOverlayedPrioritySelectionFilter()
{
    m_flags &= ~eOverlayedFilterActive;
    m_overlayedFilter = nullptr;
}

void CommandSelectionFilter::pushPassThroughPrioritySelectionFilter(Kr::SelectionFilter* filter)
{
    if (m_passThroughFilter)
        return;
    m_passThroughFilter = filter;
    m_flags |= ePassThroughFilterActive;
}

void CommandSelectionFilter::popPassThroughPrioritySelectionFilter()
{
    m_flags &= ~ePassThroughFilterActive;
    m_passThroughFilter = nullptr;
}

void CommandSelectionFilter::pushNormalPrioritySelectionFilter(Kr::SelectionFilter* filter)
{
    if (std::find(m_normalFilters.begin(), m_normalFilters.end(), filter) != m_normalFilters.end())
        return;
    m_normalFilters.push_back(filter);
    m_flags |= eNormalFiltersPresent;
}

void CommandSelectionFilter::popNormalPrioritySelectionFilter(Kr::SelectionFilter* filter)
{
    const auto found = std::find(m_normalFilters.begin(), m_normalFilters.end(), filter);
    if (found == m_normalFilters.end())
        return;
    m_normalFilters.erase(found);
    // The flag goes only with the last filter: of two pushed, popping the first leaves the bit set
    // and popping the second clears it.
    if (m_normalFilters.empty())
        m_flags &= ~eNormalFiltersPresent;
}

bool CommandSelectionFilter::selectionHandledByPassThroughFilter(const Kr::StrongRef<Kr::Selection>& selection,
                                                                 Kr::SelectionFilterContext* context)
{
    if (!selection)
        return false;
    if (!isAllowedByContext(ePassThroughFilterActive) || !m_passThroughFilter)
        return true;
    // Only the yes or no counts; the selection that the filter returns is dropped.
    return bool(m_passThroughFilter->filter(selection, context));
}

Kr::StrongRef<Kr::Selection>
CommandSelectionFilter::secondaryFilteringQuery(Kr::SelectionFilter* filter, Kr::SelectionFilterContext* context,
                                                const Kr::StrongRef<Kr::Selection>& selection,
                                                const Kr::StrongRef<Kr::Selection>& candidate)
{
    Kr::SecondaryFilteringQueryEvent query(filter, context, selection, candidate);
    Kr::SelectionFilterEventSource::get().fireSelectionFilterEvent(&query);
    // Permission alone is not enough: the event must still hold a selection after the listeners
    // ran, and that one is returned rather than the candidate.
    if (query.permitted() && query.selection())
        return query.selection();
    return {};
}

Kr::StrongRef<Kr::Selection> CommandSelectionFilter::tryFilters(const Kr::StrongRef<Kr::Selection>& selection,
                                                                Kr::SelectionFilterContext* context, bool& handled)
{
    // Set up front so that each early return below counts as a decision, a null result being a
    // refusal. Only falling out of the normal filters, or having none to ask, sets it back to
    // false.
    handled = true;
    // This filter can only veto: when it accepts, the later filters still get the original
    // selection, not its result.
    if (isAllowedByContext(ePassThroughFilterActive) && m_passThroughFilter
        && !m_passThroughFilter->filter(selection, context))
        return {};
    // Returns in either case, so the normal filters are not asked while the overlayed flag is set.
    if (isAllowedByContext(eOverlayedFilterActive))
        return m_overlayedFilter ? m_overlayedFilter->filter(selection, context) : Kr::StrongRef<Kr::Selection>();

    if (isAllowedByContext(eNormalFiltersPresent)
        && !shouldSelCmdInputHandleSelByPassingNormPrtyFilter(selection, context)) {
        // Filters may push or pop filters while they run.
        for (Kr::SelectionFilter* filter : Kr::SelectionFilterList(m_normalFilters)) {
            if (auto result = filter->filter(selection, context))
                return result;
            // A filter that returns null but has marked the context as processed has dealt with
            // the pick itself, so neither a morph nor the next filter is tried.
            if (context && context->selectionsProcessed())
                return {};
            Kr::StrongRef<Kr::Selection> morphed;
            // While preselecting, a lazy morpher is only asked whether it can morph, and the morph
            // itself is put off.
            const bool preselection = context && context->filteringForPreselection();
            if (!canMorphedSelectionBeFiltered(selection, morphed, filter, preselection))
                continue;
            // A null morphed form means that the selection stands for itself.
            const Kr::StrongRef<Kr::Selection> candidate = morphed ? morphed : selection;
            if (!candidate)
                continue;
            // A null answer does not end the search; the next normal filter gets its turn.
            if (auto kept = secondaryFilteringQuery(filter, context, selection, candidate))
                return kept;
        }
    }
    handled = false;
    return {};
}

Kr::StrongRef<Kr::Selection> CommandSelectionFilter::onFilter(const Kr::StrongRef<Kr::Selection>& selection,
                                                              Kr::SelectionFilterContext* context)
{
    bool handled = false;
    auto result = tryFilters(selection, context, handled);
    return handled ? result : Kr::StrongRef<Kr::Selection>();
}

void CommandSelectionFilter::onGetChildSelectionFilters(Kr::SelectionFilterList& filters) const
{
    // Follows tryFilters: while the overlayed flag is set the normal filters have no say, so they
    // are not listed.
    if (isAllowedByContext(eOverlayedFilterActive)) {
        if (m_overlayedFilter)
            filters.push_back(m_overlayedFilter);
        return;
    }
    if (isAllowedByContext(ePassThroughFilterActive) && m_passThroughFilter)
        filters.push_back(m_passThroughFilter);
    if (isAllowedByContext(eNormalFiltersPresent))
        filters.insert(filters.end(), m_normalFilters.begin(), m_normalFilters.end());
    addExtraChildSelectionFilters(filters);
}

// Answers in two stages, first the morpher's canMorph and then, unless a lazy morph may wait, the
// morph itself. After each call into the morpher the command is checked again, since the morpher
// may be gone with it.
bool CommandSelectionFilter::canMorphedSelectionBeFiltered(const Kr::StrongRef<Kr::Selection>& selection,
                                                           Kr::StrongRef<Kr::Selection>& morphed,
                                                           Kr::SelectionFilter* filter, bool checkDelayed)
{
    if (!selection || !selection->isMorphable())
        return false;
    AssetSession* session = ActiveAssetUtils::assetSession();
    Kr::ISelectionMorpher* morpher = session ? SelectionCommands::get().selectionMorpher(session) : nullptr;
    if (!morpher)
        return false;
    // The morpher is client code, which may end the command that owns it or close its document: the
    // command is kept while the morpher is asked, and its word goes no further once the command went.
    const Lifetime::MaybeCall command(SelectionCommands::get().morpherOwner(session));

    // One child that can take a morphed form is enough, whatever logic the composite uses. Nested
    // composites are reached by the recursion, and the children are copied because the morpher may
    // change them.
    if (auto* composite = Kr::queryInterface<CompositeSelectionFilter>(filter)) {
        for (Kr::SelectionFilter* child : Kr::SelectionFilterList(composite->selectionFilters())) {
            if (canMorphedSelectionBeFiltered(selection, morphed, child, checkDelayed))
                return true;
            if (command.destroyed())
                return false;
        }
        return false;
    }

    const bool verdict = morpher->canMorph(filter, selection, morphed);
    if (command.destroyed())
        return false;
    // Callers read null as "use the selection itself", so a morph to the same object is stored
    // that way.
    if (morphed == selection)
        morphed.reset();
    // Returns before any morph is made; a caller that needs the real result calls again with
    // checkDelayed false.
    if (checkDelayed && morpher->delayedMorphing())
        return verdict;
    if (!verdict)
        return false;

    Kr::Status status;
    morphed = morpher->morph(selection, status);
    if (command.destroyed())
        return false;
    if (status.isError() && !status.isOk()) {
        reportMorphFailure(session, status);
        return false;
    }
    // The final answer rests on whether the tested object carries a morphed selection, not on the
    // earlier verdict alone.
    const Kr::StrongRef<Kr::Selection>& tested = morphed ? morphed : selection;
    return bool(tested->morphedSelection());
}

} // namespace Kv
