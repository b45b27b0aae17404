/*
 * Lets the selection inputs of an interactive command take part in filtering and fills them from
 * what the session already has selected. The filter runs the priority filtering of its base first
 * and, when that takes no decision, offers the pick to the filters of the pushed inputs. The state
 * owns the flow around it: pushing an input adds its filter, then extracts matching selections
 * from the session's set and hands them to that input. Selections handed over are remembered until
 * the pass ends, so one does not go to two inputs. Much of this calls client code, hence the
 * repeated checks that state, set and input still exist.
 */
#include "Selections/InteractiveCommandSelectionFilter.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Model/Selections/SelectionSet.h"
#include "Selections/SelectionInputAccess.h"
#include "Selections/SelectionMgr.h"
#include "Sessions/SessionMgr.h"
#include "Sessions/Views/ViewUtility.h"

#include <algorithm>
#include <unordered_set>

namespace Kv {

KV_COMPANION_CLASS_FACTORY_INSTANCE(InteractiveCommandSelectionState);

namespace Inputs = SelectionInputAccess;

namespace {

/// The context in which an input filter is asked whether it would take a selection: a user pick,
/// only checked, as for a preselection.
constexpr std::uint32_t kInputFilterProbe =
    Kr::SelectionFilterContext::eUserPick | Kr::SelectionFilterContext::eCheckOnly;

/// Marks the input as being filled from the session's selection while it lives, and lifts the mark
/// on every way out, a throw included: a marked input admits picks even when disabled, and no input
/// of its set records the session's changes. The input is kept by the caller until then.
class BeingFilled {
public:
    explicit BeingFilled(SelectionCommandInput* input)
        : m_input(input)
    {
        Inputs::preselectionInProgress(m_input, true);
    }
    ~BeingFilled() { Inputs::preselectionInProgress(m_input, false); }
    // A copy would lift the mark in its own destructor while the original is still filling the
    // input.
    BeingFilled(const BeingFilled&) = delete;
    BeingFilled& operator=(const BeingFilled&) = delete;

private:
    SelectionCommandInput* m_input;
};

bool hasActiveAssetSession()
{
    SessionMgr* sessions = SessionMgr::get(-1, true);
    return sessions && sessions->activeAssetSession();
}

} // namespace

InteractiveCommandSelectionFilter::InteractiveCommandSelectionFilter() = default;

InteractiveCommandSelectionFilter::~InteractiveCommandSelectionFilter() = default;

std::vector<SelectionCommandInput*> InteractiveCommandSelectionFilter::selectionInputs() const
{
    return m_command ? Inputs::selectionInputs(m_command) : std::vector<SelectionCommandInput*>();
}

// Asked afresh at each call, so enabling or disabling an input takes effect without a new push.
std::vector<SelectionCommandInput*> InteractiveCommandSelectionFilter::enabledSelectionInputs() const
{
    std::vector<SelectionCommandInput*> inputs = selectionInputs();
    std::erase_if(inputs, [](const SelectionCommandInput* input) { return !Inputs::enabled(input); });
    return inputs;
}

void InteractiveCommandSelectionFilter::pushCommandInputSelectionFilter(SelectionCommandInput* input)
{
    // The command is taken from the first input pushed and kept for later ones; until then the
    // methods here find no inputs.
    if (!m_command)
        m_command = Inputs::commandOf(input);
    Kr::SelectionFilter* filter = Inputs::requiredFilter(input);
    // Inputs that share a filter give one entry, so the filter is not asked twice for a pick.
    if (std::find(m_inputFilters.begin(), m_inputFilters.end(), filter) != m_inputFilters.end())
        return;
    m_inputFilters.push_back(filter);
    setFlags(flags() | eCommandInputFiltersActive);
}

// The flag stays set even when the list runs empty; onFilter then finds no filter to ask and
// refuses the pick.
void InteractiveCommandSelectionFilter::popCommandInputSelectionFilter(SelectionCommandInput* input)
{
    const auto found = std::find(m_inputFilters.begin(), m_inputFilters.end(), Inputs::requiredFilter(input));
    if (found != m_inputFilters.end())
        m_inputFilters.erase(found);
}

void InteractiveCommandSelectionFilter::lockCommandInputSelections()
{
    // A second lock must not save again: it would record flags that already lack the input bit,
    // and unlocking could not bring it back.
    if (!isAllowedByContext(eCommandInputFiltersActive))
        return;
    m_savedFlags = flags();
    setFlags(flags() & ~eCommandInputFiltersActive);
}

// With the overlayed (1) and input (4) bits set, locking saves 5 and leaves 1. If the overlayed
// filter is popped meanwhile the flags are 0, and unlocking gives 0 | (5 & 4) = 4, not the saved
// 5.
void InteractiveCommandSelectionFilter::unlockCommandInputSelections()
{
    if (isAllowedByContext(eCommandInputFiltersActive))
        return;
    // Only what the lock took comes back: an overlayed filter popped meanwhile must stay gone, or
    // its empty slot would refuse every pick.
    setFlags(flags() | (m_savedFlags & eCommandInputFiltersActive));
}

bool InteractiveCommandSelectionFilter::filterClosestOnly() const
{
    const auto inputs = enabledSelectionInputs();
    return std::any_of(inputs.begin(), inputs.end(), Inputs::filterClosestOnly);
}

bool InteractiveCommandSelectionFilter::isWindowSelectionPermitted() const
{
    const auto inputs = enabledSelectionInputs();
    // A single enabled input can forbid window selection for the whole command, and with no
    // enabled input it is refused as well.
    if (std::any_of(inputs.begin(), inputs.end(), Inputs::preventsWindowSelection))
        return false;
    return !inputs.empty();
}

bool InteractiveCommandSelectionFilter::replacesCurrentSelection() const
{
    if (!m_command)
        return true;
    // Disabled inputs count here, unlike in the two queries above. Without a command or inputs the
    // answer is true.
    const auto inputs = selectionInputs();
    return inputs.empty() || std::any_of(inputs.begin(), inputs.end(), Inputs::replacesCurrentSelection);
}

void InteractiveCommandSelectionFilter::onGetPrioritySelectionFilters(Kr::SelectionFilterList& filters) const
{
    if (!isAllowedByContext(eCommandInputFiltersActive) || !m_command)
        return;
    for (SelectionCommandInput* input : enabledSelectionInputs())
        if (Kr::SelectionFilter* priority = Inputs::prioritySelectionFilter(input))
            filters.push_back(priority);
}

// Lists the filters of the inputs enabled now, read from the command, rather than the pushed list
// that onFilter walks.
void InteractiveCommandSelectionFilter::addExtraChildSelectionFilters(Kr::SelectionFilterList& filters) const
{
    if (!isAllowedByContext(eCommandInputFiltersActive) || !m_command)
        return;
    for (SelectionCommandInput* input : enabledSelectionInputs())
        if (Kr::SelectionFilter* required = Inputs::requiredFilter(input))
            filters.push_back(required);
}

// Answering true makes tryFilters skip the normal filters and report no decision, which sends
// onFilter on to the input filters. That happens for a selection an input already holds, or one
// that a pushed input filter would take.
bool InteractiveCommandSelectionFilter::shouldSelCmdInputHandleSelByPassingNormPrtyFilter(
    const Kr::StrongRef<Kr::Selection>& selection, Kr::SelectionFilterContext* context)
{
    if (!m_command)
        return false;
    const auto inputs = selectionInputs();
    const bool held = std::any_of(inputs.begin(), inputs.end(), [&](const SelectionCommandInput* input) {
        return Inputs::containsSelection(input, selection);
    });
    if (!isAllowedByContext(eCommandInputFiltersActive))
        return false;
    if (held)
        return true;
    for (Kr::SelectionFilter* filter : Kr::SelectionFilterList(m_inputFilters)) {
        // A fresh context for each filter keeps the trial from leaving marks on the context of the
        // real pick.
        Kr::SelectionFilterContext probe(kInputFilterProbe, true);
        if (filter && filter->filter(selection, &probe))
            return true;
        if (context && context->selectionsProcessed())
            return true;
    }
    return false;
}

Kr::StrongRef<Kr::Selection> InteractiveCommandSelectionFilter::onFilter(const Kr::StrongRef<Kr::Selection>& selection,
                                                                         Kr::SelectionFilterContext* context)
{
    // Checked before any filter runs, so without an active session, or where the view allows no
    // selection, even an overlayed filter is not asked.
    if (!hasActiveAssetSession() || !ViewUtility().isSelectionAllowed())
        return {};
    bool handled = false;
    auto result = tryFilters(selection, context, handled);
    // A decision may be a refusal: a null result with handled set ends here and the input filters
    // are not tried.
    if (handled)
        return result;
    if (!isAllowedByContext(eCommandInputFiltersActive))
        return {};
    const bool preselection = context && context->filteringForPreselection();
    for (Kr::SelectionFilter* filter : Kr::SelectionFilterList(m_inputFilters)) {
        if (!filter)
            continue;
        if (auto accepted = filter->filter(selection, context))
            return accepted;
        // The filter just asked may have made the selection invalid, and neither a morph nor
        // another filter can use it then.
        if (!selection || !selection->isValid())
            return {};
        Kr::StrongRef<Kr::Selection> morphed;
        if (!canMorphedSelectionBeFiltered(selection, morphed, filter, preselection))
            continue;
        const Kr::StrongRef<Kr::Selection> candidate = morphed ? morphed : selection;
        // The listeners can turn down the candidate for this input only; the loop then moves on to
        // the next filter.
        if (auto kept = secondaryFilteringQuery(filter, context, selection, candidate))
            return kept;
    }
    return {};
}

// The filter made here is what lets getInteractiveCommandSelectionFilter cast without a check.
InteractiveCommandSelectionState::InteractiveCommandSelectionState(SelectionMgr* manager)
    : CommandSelectionState(manager, new InteractiveCommandSelectionFilter)
    , m_effectiveFilters(EffectiveFiltersNotification::make())
{
    queueCompanionCreation<InteractiveCommandSelectionState>();
    postCreation();
}

InteractiveCommandSelectionState::~InteractiveCommandSelectionState()
{
    notifyDestruction();
    // Its companions go once they heard the goodbye, while the state is whole: one may read it as
    // it goes, or delete it, which then does nothing.
    releaseCompanions();
}

bool InteractiveCommandSelectionState::onRetire(bool deferred)
{
    // Freed once its running call returns: its companions hear it go now.
    if (deferred)
        notifyDestruction();
    return CommandSelectionState::onRetire(deferred);
}

// Keeps the order of the destructor, goodbye first and release second. Being noexcept, it ends the
// process if either call throws.
void InteractiveCommandSelectionState::onFreeing() noexcept
{
    notifyDestruction();
    releaseCompanions();
}

InteractiveCommandSelectionFilter* InteractiveCommandSelectionState::getInteractiveCommandSelectionFilter() const
{
    return static_cast<InteractiveCommandSelectionFilter*>(getCommandSelectionFilter());
}

// The active filter may be of another kind, so this cast is checked and callers must expect null.
InteractiveCommandSelectionFilter* InteractiveCommandSelectionState::getActiveInteractiveCommandSelectionFilter() const
{
    return dynamic_cast<InteractiveCommandSelectionFilter*>(getActiveCommandSelectionFilter());
}

bool InteractiveCommandSelectionState::onIsWindowSelectionPermitted() const
{
    return getInteractiveCommandSelectionFilter()->isWindowSelectionPermitted();
}

bool InteractiveCommandSelectionState::onFilterClosestOnly() const
{
    return getInteractiveCommandSelectionFilter()->filterClosestOnly();
}

bool InteractiveCommandSelectionState::onReplacesCurrentSelection() const
{
    return getInteractiveCommandSelectionFilter()->replacesCurrentSelection();
}

void InteractiveCommandSelectionState::onActivateGetEffectiveSelectionFilters(Kr::SelectionFilterList& filters)
{
    m_effectiveFilters->notify(filters);
}

void InteractiveCommandSelectionState::lockCommandInputSelections()
{
    if (auto* filter = getActiveInteractiveCommandSelectionFilter())
        filter->lockCommandInputSelections();
}

void InteractiveCommandSelectionState::unlockCommandInputSelections()
{
    if (auto* filter = getActiveInteractiveCommandSelectionFilter())
        filter->unlockCommandInputSelections();
}

void InteractiveCommandSelectionState::popSelectionInputFilter(SelectionCommandInput* input)
{
    if (auto* filter = getActiveInteractiveCommandSelectionFilter())
        filter->popCommandInputSelectionFilter(input);
}

// Adds the input's filter and, if the input takes the current selection, fills it. LASTOFPASS ends
// a pass over several inputs: each way out with the state alive then clears the handed-over list,
// so the next pass can offer the same selections again.
void InteractiveCommandSelectionState::pushSelectionInputFilter(SelectionCommandInput* input, bool lastOfPass)
{
    auto* filter = getActiveInteractiveCommandSelectionFilter();
    if (!filter)
        return;
    filter->pushCommandInputSelectionFilter(input);
    if (!(Inputs::enableBehavior(input) & Inputs::kTakesCurrentSelection)) {
        if (lastOfPass)
            clearHandedOver();
        return;
    }

    const Call call(*this);
    try {
        // False means that this state is gone, so nothing of it may be touched afterwards, not
        // even the handed-over list.
        if (!fillFromSessionSelection(input, call))
            return;
    } catch (...) {
        // The throw ends the pass: what was handed over in it may go to inputs again.
        clearHandedOver();
        throw;
    }
    if (lastOfPass)
        clearHandedOver();
}

bool InteractiveCommandSelectionState::fillFromSessionSelection(SelectionCommandInput* input, const Call& call)
{
    const BeingFilled filling(input);
    Kr::SelectionSet extracted;
    // The extraction also stops when only the session's set went away. That is no reason to end
    // the pass, so the answer depends on the state alone.
    if (!extractSelectionFromDefaultSet(Inputs::requiredFilter(input), extracted))
        return call.lives();
    Kr::SelectionList offered;
    Kr::SelectionList taken;
    for (const auto& selection : extracted.selections()) {
        if (handedOver(selection))
            continue;
        // Noted before the input is told, because that call may run client code that comes back
        // here.
        addHandedOver(selection);
        offered.push_back(selection);
        // A separate reference goes to the input, so the offered list keeps the session's own
        // selection, the one noted as handed over, whatever becomes of this one.
        Kr::StrongRef<Kr::Selection> handed = selection;
        Inputs::selectionInputPreChanged(input, handed, Inputs::kPreChangeFromSessionSelection);
        if (!call.lives())
            return false;
        if (Inputs::destroyed(input))
            break;
        taken.push_back(handed);
    }
    if (Inputs::destroyed(input)) {
        // An input that died took nothing, so its selections are freed for later inputs of the
        // pass. If it dies on the second of three, the first two are released and the third was
        // never noted.
        for (const auto& selection : offered)
            removeHandedOver(selection);
        return true;
    }
    if (!taken.empty())
        Inputs::addSelections(input, taken);
    return call.lives();
}

// Collects in OUT what FILTER accepts from the session's selection, as it is, replaced or morphed.
// Returns false when the set or this state went away during the walk; having no set or no filter
// is not a failure and leaves OUT as it was.
bool InteractiveCommandSelectionState::extractSelectionFromDefaultSet(Kr::SelectionFilter* filter,
                                                                      Kr::SelectionSet& out)
{
    // The filters, the morpher and the listeners of the set are client code, which may pop the
    // session's set, close its document or end the command: the walk stops where the set or this
    // state went.
    const Kr::SelectionSetWatch current(selectionManager() ? selectionManager()->selectionSet() : nullptr);
    const auto stands = [&] { return current && !destroyed(); };
    if (!current || !filter)
        return true;
    // The walk uses its own list, since client code may change the set and the group case below
    // removes from it.
    Kr::SelectionList work = current->selections();
    std::unordered_set<Kr::StrongRef<Kr::Selection>> seen;
    // One context serves the whole walk, so a filter can see what was accepted before; the marks
    // that belong to a single selection are reset on each turn.
    Kr::SelectionFilterContext context(Kr::SelectionFilterContext::eProgrammatic, false);
    CommandSelectionFilter* commandFilter = getActiveCommandSelectionFilter();

    auto accept = [&](const Kr::StrongRef<Kr::Selection>& selection) {
        out.add(selection);
        context.addAcceptedSelection(selection);
    };

    for (std::size_t i = 0; i < work.size(); ++i) {
        if (!stands())
            return false;
        // Holds its own reference, which the erase further down needs: the list entry is gone by
        // then, but the selection is not.
        const Kr::StrongRef<Kr::Selection> selection = work[i];
        context.filteringForSelExtractionFromDefaultSet(true);
        context.selectionsProcessed(false);
        context.selectionProcessedFilter(nullptr);
        context.filteringForAreaSelection(false);

        Kr::StrongRef<Kr::Selection> result = filter->filter(selection, &context);
        // The pass-through filter judges the result, not the original. A refused result counts as
        // none, so the morph below is still tried.
        if (result && commandFilter && !commandFilter->selectionHandledByPassThroughFilter(result, &context))
            result.reset();
        if (!stands())
            return false;

        if (!result) {
            Kr::StrongRef<Kr::Selection> morphed;
            if (!commandFilter
                || !CommandSelectionFilter::canMorphedSelectionBeFiltered(selection, morphed, filter, true))
                continue;
            if (!stands())
                return false;
            // The check may only have asked a lazy morpher; morph now, for what is kept.
            if (morphed) {
                // Two selections that morph to the same object are kept once: the second insert
                // fails and the turn ends before another morph.
                if (!seen.insert(morphed).second)
                    continue;
                CommandSelectionFilter::canMorphedSelectionBeFiltered(selection, morphed, filter, false);
                if (morphed)
                    accept(morphed);
            } else {
                if (!seen.insert(selection).second)
                    continue;
                // Called for the morph it makes; the answer is not read, and the selection itself
                // is what gets kept.
                CommandSelectionFilter::canMorphedSelectionBeFiltered(selection, morphed, filter, false);
                accept(selection);
            }
            continue;
        }

        // A different target means the filter put another object in place of the picked one. Only
        // a group that really contains the selection takes it out of the session's set.
        if (result->target() != selection->target()) {
            if (auto* group = Kr::queryInterface<Kr::GroupSelection>(result.get())) {
                Kr::SelectionList members;
                group->getMembers(members);
                const bool isMember = std::any_of(members.begin(), members.end(), [&](const auto& member) {
                    return member && member->compare(*selection) == 0;
                });
                if (isMember) {
                    // The group stands for the picked member, which leaves the session's
                    // selection; the next selection moves into its place in the walk.
                    current->remove(selection, false);
                    work.erase(work.begin() + static_cast<std::ptrdiff_t>(i));
                    // Makes up for the loop's increment: erasing index 1 of three moves the third
                    // entry to 1, and i goes to 0 and back to 1. At index 0 the unsigned value
                    // wraps round and the increment returns it to 0.
                    --i;
                }
            }
        }
        accept(result);
        // Noted so that a later selection morphing to this same object is not added again.
        seen.insert(result);
    }
    // Covers the client code run by the last turn, after which the loop makes no further check.
    return stands();
}

} // namespace Kv
