/*
 * Ties a command input's selection set to the session's selection, to the life cycle of its
 * command and to the text shown for it. Picks are judged by the required filters and
 * `m_admission`, changes pass through `m_mirror`, and activation and text are left to
 * `m_activation` and `m_text`. A changed value leads to new text and to validation of the count
 * held. Listeners run inside many of these steps and may destroy the input, so such steps hold a
 * `Call` and go on only while it lives.
 */
#include "Inputs/Selection/SelectionCommandInput.h"

#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Common/CompanionClassFactoryImpl.h"
#include "Common/Info/Info.h"
#include "Common/Resources/Resources.h"
#include "Foundation/FirstThrow.h"
#include "Foundation/RaisedFlag.h"
#include "Foundation/Text/Transcript.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Selection/SelectionInputEvents.h"
#include "Inputs/Selection/SelectionInputFormats.h"
#include "Inputs/Selection/SelectionInputRevalidation.h"
#include "Inputs/Selection/SelectionInputStepCache.h"
#include "Model/Selections/WorkGeometrySelectionFilters.h"
#include "Selections/CompositeSelectionFilter.h"
#include "Selections/InteractiveCommandSelectionFilter.h"
#include "Selections/SelectionCommands.h"
#include "Selections/SelectionMgr.h"
#include "Sessions/AssetSession.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::SelectionCommandInput);

#include <utility>

namespace Kv {

// Explicit instantiation: the members of this base class are generated here, once, for the whole
// program to link against.
template class CommandInput<Kr::SelectionSet>;

namespace {

void fire(CommandInputEvent& event)
{
    CommandInputEventSource::get().fireCommandInputEvent(&event);
}

CommandBase* commandOf(const CommandInputBase* input)
{
    CommandInputSet* set = input->commandInputSet();
    return set ? set->command() : nullptr;
}

/// The execution-behaviour bit under which a resumed command keeps only what the session still holds.
constexpr std::int32_t kPruneOnResume = 0x80;

} // namespace

// A null set gives an empty list. The selection inputs keep the order in which the set reports its
// inputs.
std::vector<SelectionCommandInput*> selectionInputsOf(const CommandInputSet* set)
{
    std::vector<SelectionCommandInput*> found;
    if (!set)
        return found;
    std::vector<CommandInputBase*> inputs;
    set->inputs(inputs);
    for (CommandInputBase* input : inputs)
        if (auto* selection = dynamic_cast<SelectionCommandInput*>(input))
            found.push_back(selection);
    return found;
}

// Null as soon as one link is absent: no input set, no command, or a selection state of another
// type. Callers therefore need to test only the result.
InteractiveCommandSelectionState* interactiveSelectionState(const CommandInputBase* input)
{
    CommandInputSet* set = input->commandInputSet();
    InteractiveCommandBase* command = set ? set->command() : nullptr;
    return command ? dynamic_cast<InteractiveCommandSelectionState*>(command->selectionState()) : nullptr;
}

SelectionCommandInput* SelectionCommandInput::make(CommandInputSet* set, std::uint8_t id, Info* info,
                                                   bool isEnableValChange)
{
    auto* input = new SelectionCommandInput(set, id, info, isEnableValChange);
    return input->postCreation() ? input : nullptr;
}

SelectionCommandInput::SelectionCommandInput(CommandInputSet* set, std::uint8_t id, Info* info, bool isEnableValChange)
    : CommandInput<Kr::SelectionSet>(set, id, info)
    , m_activation(*this, m_mirror, defaultActive())
    , m_text(this)
    , m_isEnableValChange(isEnableValChange)
    , m_allowRemoveSel(false, this)
    , m_allowAdvancedDirectSelection(false, this)
{
    // An Info that already has an icon keeps it. One without gets the select icon under its
    // unchanged name.
    if (info && !info->icon())
        info->changeAppearance(info->name(), Resources::Select());
    requiresExecution(false);
    m_requiredFilter = CompositeSelectionFilter::make(CompositeSelectionFilter::eOr);
    // The subscription is bound to this composite object. `requiredFilter` therefore exchanges the
    // filters inside the composite and keeps the object, or the queries would no longer arrive
    // here.
    Kr::SelectionFilterEventSource::get().subscribe(static_cast<Kr::SelectionFilterEventSite*>(this),
                                                    m_requiredFilter.get());
    selectionDependant(false);
    m_enableBehavior = EnableDefault;
    m_disableBehavior = DisableDefault;
    enableSelectionContext(SelectionContextCount, nullptr);
    CommandEventSource::get().subscribe(static_cast<CommandEventSite*>(this), false);
    queueCompanionCreation<SelectionCommandInput>();
}

SelectionCommandInput::~SelectionCommandInput()
{
    leaveSelection();
}

// Leaves at once instead of waiting for the destructor, whose own call then finds the flag set and
// does nothing.
void SelectionCommandInput::onDestroyedInCall()
{
    leaveSelection();
}

void SelectionCommandInput::leaveSelection()
{
    // The flag is raised before any of the work, so a second call returns here, even one that
    // arrives while the steps below are still running.
    if (std::exchange(m_leftSelection, true))
        return;
    // An input can die without having ended (a removed table row): the command's filter must not
    // go on listing the input's filter, nor the pending revalidation name this input. The filter
    // itself goes with the input's memory: a child of it may end the command, and with it the
    // input, while the filter is running.
    if (InteractiveCommandSelectionState* state = interactiveSelectionState(this))
        state->popSelectionInputFilter(this);
    RevalidateSelectionStateTask::inputDestroyed(this);
    m_activation.stopListening();
    Kr::SelectionFilterEventSource::get().unsubscribe(static_cast<Kr::SelectionFilterEventSite*>(this),
                                                      m_requiredFilter.get());
    CommandEventSource::get().unsubscribe(static_cast<CommandEventSite*>(this));
}

Kr::UniqueString* SelectionCommandInput::factoryId() const
{
    static Kr::UniqueString* const id = Kr::UniqueString::find("crva::core::SelectionCommandInput::classType");
    return id;
}

SelectionMgr* SelectionCommandInput::selectionManager() const
{
    AssetSession* session = assetSession();
    return session ? session->selectionManager() : nullptr;
}

// Null without a session or without its selection manager; `onResume` treats that as a session
// that holds nothing.
Kr::SelectionSet* SelectionCommandInput::sessionSelectionSet() const
{
    SelectionMgr* manager = selectionManager();
    return manager ? manager->selectionSet() : nullptr;
}

bool SelectionCommandInput::containsSelection(const Kr::StrongRef<Kr::Selection>& selection) const
{
    return value().contains(selection);
}

// Admission and recording -----------------------------------------------------------------------

bool SelectionCommandInput::isSelectionAllowed(const Kr::StrongRef<Kr::Selection>& selection,
                                               const Kr::SelectionFilterContext* context)
{
    return m_admission.admits(*this, selection, context);
}

void SelectionCommandInput::addSelections(const Kr::SelectionList& selections)
{
    m_mirror.add(selections);
}

// A pick passes three stages: the required filters, the admission rules and the filter of
// `SelectionCommands`. SELECTION is read and written: a filter may answer with another selection,
// and the later stages judge that one. After a refusal by a later stage the caller's reference may
// thus already hold the substitute.
PickVerdict SelectionCommandInput::judgePick(Kr::StrongRef<Kr::Selection>& selection,
                                             Kr::SelectionFilterContext& context, bool replacing)
{
    // Every judge below may ask a listener, who may destroy the input or end its command: the
    // input then takes no pick.
    if (destroyed())
        return PickVerdict::eClosed;
    const Call call(*this);
    // The filters are asked one by one rather than through the composite, whose query would judge
    // the pick against what the input holds even when the change replaces it.
    if (!m_requiredFilter->selectionFilters().empty()) {
        Kr::StrongRef<Kr::Selection> kept;
        // The loop walks a copy of the list, so a listener that sets another required filter
        // meanwhile does not disturb it.
        for (Kr::SelectionFilter* filter : Kr::SelectionFilterList(m_requiredFilter->selectionFilters())) {
            if (filter)
                kept = filter->filter(selection, &context);
            if (!call.lives())
                return PickVerdict::eClosed;
            // One accepting filter is enough, in keeping with the composite's `eOr`; the filters
            // after it are not asked.
            if (kept)
                break;
        }
        if (!kept)
            return PickVerdict::eFiltered;
        selection = kept;
    }
    const PickVerdict verdict = m_admission.judge(*this, selection, &context, replacing);
    // Asked before the verdict is looked at, because the admission fires query events: when a
    // listener destroyed the input, the answer is `eClosed` whatever the verdict says.
    if (!call.lives())
        return PickVerdict::eClosed;
    if (verdict != PickVerdict::eTaken)
        return verdict;
    // Without a session this last stage is skipped and the pick counts as taken.
    if (AssetSession* session = assetSession()) {
        Kr::StrongRef<Kr::Selection> last = SelectionCommands::get().filterSelection(session, selection, &context);
        if (!call.lives())
            return PickVerdict::eClosed;
        if (!last)
            return PickVerdict::eVetoed;
        selection = last;
    }
    return PickVerdict::eTaken;
}

void SelectionCommandInput::removeSelections(const Kr::SelectionList& selections)
{
    m_mirror.remove(selections);
}

void SelectionCommandInput::clearSelections()
{
    m_mirror.clear();
}

void SelectionCommandInput::clearHighlightSelections()
{
    // The value empties whatever a listener throws as the session's change ends.
    Kr::FirstThrow thrown;
    thrown.run([this] { m_mirror.takeOutOfSession(); });
    thrown.run([this] { value(Kr::SelectionSet()); });
    thrown.rethrow();
}

void SelectionCommandInput::clearInputSelectionsFromDefaultSessionSelSet()
{
    m_mirror.takeOutOfSession();
}

void SelectionCommandInput::addInputSelectionsToDefaultSessionSelSet()
{
    m_mirror.copyToSession();
}

void SelectionCommandInput::selectionSelectedSetChanged(SelectionSetEvent* event)
{
    m_mirror.record(event);
}

void SelectionCommandInput::onSelectionInputPreChanged(SelectionInputPreChangeEvent* event)
{
    CommandInputEventSource::get().fireCommandInputEvent(event);
}

void SelectionCommandInput::fireCommandInputValueChangedEvent(CommandInputValueChangeEvent* event)
{
    CommandInputEventSource::get().fireCommandInputEvent(event);
}

// This handler can only refuse. It leaves the event as it is when it has no objection, so a
// refusal by another site stands. It objects when the behaviour is `UnselectOnlyHeldSelections`,
// the input is not suspended, the selection is not held here and the mirror does not give way for
// it.
void SelectionCommandInput::selectionUnselectPermitted(SelectionPermittedQueryEvent* event)
{
    if (m_unselectPermittedBehavior == UnselectOnlyHeldSelections && !suspended()
        && !containsSelection(event->selection()) && !m_mirror.givesWay(event->selection()))
        event->permitted(false);
}

void SelectionCommandInput::selectionFilterEvent(Kr::SelectionFilterEvent* event)
{
    // Other kinds of filter event arrive through the same subscription and are passed over
    // unanswered.
    auto* query = dynamic_cast<Kr::SecondaryFilteringQueryEvent*>(event);
    if (!query)
        return;
    const bool admitted = isSelectionAllowed(query->selection(), query->selectionFilterContext());
    // The answer is written in both cases, so it replaces whatever the query carried before. The
    // prompt is set anew only for an admitted selection.
    query->permitted(admitted);
    if (admitted)
        setCommandPrompt();
}

// Limits, filters and validation ----------------------------------------------------------------

void SelectionCommandInput::requiredMinimumQuantity(bool required, std::uint32_t count)
{
    // The bound is stored first, because `judgeHeldCount` reads it back from the admission.
    m_admission.minimum().set(required, count);
    judgeHeldCount();
}

// COUNT is written even when the minimum is not required; the result tells whether it applies.
bool SelectionCommandInput::requiredMinimumQuantity(std::uint32_t& count) const
{
    return m_admission.minimum().get(count);
}

void SelectionCommandInput::requiredMaximumQuantity(bool required, std::uint32_t count)
{
    m_admission.maximum().set(required, count);
    judgeHeldCount();
}

bool SelectionCommandInput::requiredMaximumQuantity(std::uint32_t& count) const
{
    return m_admission.maximum().get(count);
}

// Sets both bounds to one number, which asks for exactly that many. With three selections held, a
// required count of 2 meets the minimum (3 >= 2) but breaks the maximum (3 <= 2 fails), so the
// input turns invalid.
void SelectionCommandInput::requiredQuantity(bool required, std::uint32_t count)
{
    // The new minimum may change the validity of the picks held, and a listener of that may
    // destroy the input before the maximum is set.
    const Call call(*this);
    requiredMinimumQuantity(required, count);
    if (call.lives())
        requiredMaximumQuantity(required, count);
}

// Puts FILTER in place of the filters listed so far. Selections already held are not judged
// against it; only the text is refreshed.
void SelectionCommandInput::requiredFilter(Kr::SelectionFilter* filter)
{
    m_requiredFilter->replace(Kr::SelectionFilterList{filter});
    updateSelectionCommandInputText();
}

bool SelectionCommandInput::hasWorkGeometryFilter() const
{
    return m_requiredFilter->contains(Kr::Geometry::WorkPlaneSelectionFilter::get())
        || m_requiredFilter->contains(Kr::Geometry::WorkAxisSelectionFilter::get())
        || m_requiredFilter->contains(Kr::Geometry::WorkPointSelectionFilter::get());
}

// Any required maximum prevents window selection, however large its count. A disabled input
// prevents nothing, even with the explicit flag set.
bool SelectionCommandInput::preventsWindowSelection() const
{
    return enabled() && (m_explicitlyPreventWindowsSelection || m_admission.maximum().required);
}

// Moves one bit of the behaviour mask and keeps the others, so the switches can be set in any
// order.
void SelectionCommandInput::allowInitializationFromDefaultSessionSelSet(bool value)
{
    m_enableBehavior = value ? (m_enableBehavior | EnableInitializeFromSessionSelection)
                             : (m_enableBehavior & ~std::uint32_t(EnableInitializeFromSessionSelection));
}

void SelectionCommandInput::allowShowInvisibleObjects(bool value)
{
    m_enableBehavior = value ? (m_enableBehavior | EnableShowInvisibleObjects)
                             : (m_enableBehavior & ~std::uint32_t(EnableShowInvisibleObjects));
}

void SelectionCommandInput::judgeHeldCount()
{
    // Validation runs on a change of the value, and a limit that the command moves changes none:
    // the picks held are judged against it here, so that the OK button follows the new count.
    // Nothing is dropped, as trimming a single selection is a pick's.
    if (!initialized() || destroyed())
        return;
    const std::size_t held = value().size();
    // Example: with two selections held and the maximum lowered to 1, 2 <= 1 fails and the input
    // turns invalid, but both stay held. `onValidate` would drop the oldest in that state.
    const bool ok = m_admission.minimumMet(held) && m_admission.withinMaximum(held);
    // Only a change of validity goes further, so moving a limit without effect on the verdict does
    // not invalidate the commit command.
    if (ok == valid())
        return;
    valid(ok, false);
    CommandDefinitionMgr::invalidateCommitCommand("Kv::SelectionCommandInput::judgeHeldCount");
}

// Judges the count after a change and trims a single-selection input on the way. With a minimum
// and a maximum of 1, a second pick makes the size 2; the minimum is met, the oldest is dropped,
// and the maximum is then tested against the new size.
void SelectionCommandInput::onValidate()
{
    bool ok = m_admission.minimumMet(value().size());
    if (ok && m_admission.maximum().required) {
        if (m_admission.keepsOne() && value().size() > 1)
            m_mirror.dropOldest();
        // The size is read again here, since `dropOldest` may just have changed it.
        ok = m_admission.withinMaximum(value().size());
    }
    valid(ok, false);
    // The input's prompt stays up while the count is wrong, or throughout if `promptWhenValid`
    // asks for it; otherwise the previous prompt comes back.
    if (!ok || promptWhenValid())
        setCommandPrompt();
    else
        restorePreviousPrompt();
}

// Looks at the minimum alone. An input above its maximum still counts as complete here, although
// `onValidate` marks it invalid.
bool SelectionCommandInput::inputComplete()
{
    // The flag is not consulted: with no minimum set the count is 0.
    return value().size() >= m_admission.minimum().count;
}

// Activation and the command's life cycle -------------------------------------------------------

void SelectionCommandInput::setActive()
{
    m_activation.activate();
}

void SelectionCommandInput::setInactive()
{
    m_activation.deactivate();
}

// Being enabled and being active go together: this hook activates the input, and `onDisabled`
// deactivates it.
void SelectionCommandInput::onEnabled()
{
    setActive();
}

void SelectionCommandInput::onDisabled()
{
    setInactive();
}

// A site on any of the input's events may destroy the input or end its command: each step below
// that tells runs inside a call of the input and stops once it is destroyed.

void SelectionCommandInput::onSelectionChanged(bool entered)
{
    if (destroyed())
        return;
    // Entering and leaving differ: entering goes through `enableInput`, which also announces the
    // activation beforehand, while leaving is announced only after `disable`.
    if (entered) {
        enableInput();
        return;
    }
    // The question whether the input lives is put to this local object, because members may not be
    // touched once a listener has destroyed the input.
    const Call call(*this);
    disable();
    if (!call.lives())
        return;
    CommandInputActivateChangeEvent event(this, false);
    fire(event);
}

// The pre-activate event goes out before `enable` and the activate-change event after it, so a
// listener can act on either side of the step. If the input dies in between, the remaining events
// are not sent.
void SelectionCommandInput::enableInput()
{
    const Call call(*this);
    SelectionInputPreActivateEvent preActivate(this);
    fire(preActivate);
    if (!call.lives())
        return;
    enable();
    if (!call.lives())
        return;
    CommandInputActivateChangeEvent event(this, true);
    fire(event);
}

// Enables the input before it reports the click, so listeners of the click find it enabled.
// Neither of the activation events that `enableInput` fires is sent from here.
void SelectionCommandInput::onAdvancedDirectSelectionButtonClicked()
{
    if (destroyed())
        return;
    const Call call(*this);
    enable();
    if (!call.lives())
        return;
    AdvancedDirectSelectionButtonClicked event(this);
    fire(event);
}

// Schedules the revalidation, then begins, enables and shows the text. Both the base's begin and
// `enable` may run listeners, hence a check after each. If the input dies on the way,
// `leaveSelection` tells the scheduled task.
void SelectionCommandInput::onBegin()
{
    const Call call(*this);
    RevalidateSelectionStateTask::schedule(this);
    CommandInputBase::onBegin();
    if (call.lives())
        enable();
    if (call.lives())
        updateSelectionCommandInputText();
}

void SelectionCommandInput::onEnd()
{
    // The command's state lets go of the input's filter first, before the session's selection is
    // cleared and the input disabled.
    if (InteractiveCommandSelectionState* state = interactiveSelectionState(this))
        state->popSelectionInputFilter(this);
    if (m_clearSelectionOnCommandEnd)
        clearInputSelectionsFromDefaultSessionSelSet();
    disable();
    // A pending task that names no input is left in place.
    if (RevalidateSelectionStateTask* task = RevalidateSelectionStateTask::pending(); task && task->input())
        RevalidateSelectionStateTask::drop();
}

// Drops the selections that the session no longer holds, for commands with the prune bit. If A, B
// and C are held and the session has A and C, `kept` has size 2 against 3 and becomes the value.
// Without a session set nothing is kept, so the input is emptied.
void SelectionCommandInput::onResume()
{
    CommandBase* command = commandOf(this);
    if (!command || !command->isExecutionBehavior(kPruneOnResume))
        return;
    Kr::SelectionSet* session = sessionSelectionSet();
    Kr::SelectionSet kept;
    for (const auto& selection : value().selections())
        if (session && session->contains(selection))
            kept.add(selection);
    // Comparing sizes is enough, since `kept` is filled from the value alone. Equal sizes mean
    // nothing was dropped, and the value is then not set again.
    if (kept.size() != value().size())
        value(kept);
}

// Removal is offered only if there is something to remove; `updateSelectionCommandInputText`
// applies stricter conditions on later changes.
void SelectionCommandInput::onShow()
{
    if (hasAnySelections())
        m_allowRemoveSel.set(true);
}

void SelectionCommandInput::onHide()
{
    m_allowRemoveSel.set(false);
}

void SelectionCommandInput::onChanged()
{
    updateSelectionCommandInputText();
    // A change of the value ends the cleared state, but only while the text context is enabled.
    if (m_text.contextEnabled())
        m_selectionClear = false;
}

// Clears the input on the user's behalf, which a read-only input refuses. Every removal is
// announced while the value still holds the selections; only then are session and value emptied
// together. If a listener destroys the input, the clearing stops there.
void SelectionCommandInput::onClearSelectionInput()
{
    if (readOnly() || destroyed())
        return;
    const Call call(*this);
    m_selectionClear = true;
    if (!enabled())
        enable();
    if (!call.lives())
        return;
    // Raised again because `enable` may run listeners whose changes lower the flag through
    // `onChanged`.
    m_selectionClear = true;
    // A copy, so that a listener changing the value does not disturb the loop.
    const Kr::SelectionList held = value().selections();
    for (const auto& selection : held) {
        announcePreChange(*this, selection, SelectionInputPreChangeEvent::Removed, true);
        if (!call.lives())
            return;
    }
    clearHighlightSelections();
}

void SelectionCommandInput::preCommandEndNotification(bool committed)
{
    CommandInputBase::preCommandEndNotification(committed);
    CommandBase* command = commandOf(this);
    if (!command || !command->selectionMorpher())
        return;
    // The morpher takes the selections over; from here on the input records nothing.
    m_mirror.ignoring(true);
    removeSelections(value().selections());
    // Set once more, so the mirror is left ignoring whatever the removal did to the flag.
    m_mirror.ignoring(true);
}

// Has each held logical selection refresh itself after an aborted step; selections of other kinds
// are passed over.
void SelectionCommandInput::postBeginTxnOnAbortStep(PostBeginTxnOnAbortStepEvent*)
{
    for (const auto& selection : value().selections())
        if (auto* logical = dynamic_cast<Kr::LogicalSelection*>(selection.get()))
            logical->refresh();
}

// Preselection ----------------------------------------------------------------------------------

void SelectionCommandInput::selectionHighlighted(SelectionEvent* event)
{
    // Of a highlight event only the notification after the fact counts, so one highlight is not
    // reported twice.
    if (enabled() && !suspended() && event->timing() == Kr::Event::After)
        notifyPreselection(event->selection(), true);
}

void SelectionCommandInput::selectionUnhighlighted(SelectionEvent* event)
{
    if (enabled() && !suspended() && event->timing() == Kr::Event::After)
        notifyPreselection(event->selection(), false);
}

// A replay goes straight to the notification, past the tests for an enabled, unsuspended input
// that a live highlight has to pass.
void SelectionCommandInput::replayPreselection(Kr::StrongRef<Kr::Selection> selection)
{
    notifyPreselection(selection, true);
}

void SelectionCommandInput::replayUnPreselection(Kr::StrongRef<Kr::Selection> selection)
{
    notifyPreselection(selection, false);
}

void SelectionCommandInput::notifyPreselection(const Kr::StrongRef<Kr::Selection>& selection, bool highlighted)
{
    if (m_transcriptPreSelection) {
        SelectionCommandInputPreSelectionTranscriptTrigger trigger(
            this, selection,
            highlighted ? SelectionCommandInputPreSelectionTranscriptTrigger::PreSelection
                        : SelectionCommandInputPreSelectionTranscriptTrigger::PreUnSelection);
        // The transcript line is written before the event is fired, so it precedes anything the
        // listeners cause to be written.
        trigger.writeTranscriptEntry();
    }
    // A strong reference of its own keeps the selection alive through the event, even if a
    // listener releases the caller's.
    Kr::StrongRef<Kr::Selection> held = selection;
    SelectionInputPreselectionEvent event(this, held,
                                          highlighted ? SelectionInputPreselectionEvent::Highlighted
                                                      : SelectionInputPreselectionEvent::Unhighlighted);
    fire(event);
}

// Selection text --------------------------------------------------------------------------------

void SelectionCommandInput::enableSelectionContext(ESelectionContextStyle style,
                                                   IChangeSelectionInputTextHandler* handler)
{
    // Either change of the context, here or in `disableSelectionContext`, also ends the cleared
    // state.
    m_text.enable(style, handler);
    m_selectionClear = false;
}

void SelectionCommandInput::disableSelectionContext()
{
    m_text.disable();
    m_selectionClear = false;
}

void SelectionCommandInput::selectionCommandInputText(const std::wstring& text)
{
    // The configured text is stored even while the text is frozen; the update that follows then
    // shows nothing new.
    m_text.configured(text);
    updateSelectionCommandInputText();
}

std::wstring SelectionCommandInput::selectionCommandInputText() const
{
    return m_text.build(value());
}

void SelectionCommandInput::updateSelectionCommandInputText()
{
    // While frozen, neither the text nor the removal switch below is brought up to date.
    if (m_text.frozen())
        return;
    // The getter is virtual: a kind of input may build its own text.
    m_text.show(selectionCommandInputText(), this);
    // Removal needs a selection, a visible input and one that is not read-only;
    // `onClearSelectionInput` refuses read-only inputs too.
    m_allowRemoveSel.set(hasAnySelections() && visible() && !readOnly());
}

// Hands TEXT on directly, without building it from the value and without the frozen test.
void SelectionCommandInput::setSelectionCIText(const std::wstring& text)
{
    m_text.shown(text);
}

void SelectionCommandInput::updateInfo(Kr::ImageSetResource* icon)
{
    // A null icon falls back to the select icon, as in the constructor, so the input is not left
    // without one.
    CommandInputBase::updateInfo(icon ? icon : Resources::Select());
}

void SelectionCommandInput::updateInfo(const std::wstring& name)
{
    CommandInputBase::updateInfo(name);
}

// Step cache, revalidation and the written formats ----------------------------------------------

std::shared_ptr<Kr::TransactionStepUserCache> SelectionCommandInput::onCacheTransactionStep(CacheContext)
{
    return SelectionInputCommandStepCache::capture(*this);
}

void SelectionCommandInput::onRestoreCache(const std::shared_ptr<Kr::TransactionStepUserCache>& cache)
{
    // A null cache or one of another type is ignored, and the input keeps its present state.
    if (auto* stepCache = dynamic_cast<SelectionInputCommandStepCache*>(cache.get()))
        stepCache->restore(*this);
}

void SelectionCommandInput::promoteResilentSelections()
{
    promoteResilientSelections(*this);
}

void SelectionCommandInput::onCreateTranscriptEntry(std::wstring& entry)
{
    // In the pass form only what the session's own changes brought is written, never a change
    // made through the input's operations.
    if (!Kr::TranscriptMgr::get().selectThroughOnk() || m_preselectionInProgress
        || (m_mirror.ignoring() && !m_transcriptImplicitSelectionChange))
        return;
    // The full form needs no snapshot and passes an empty one. In the pass form the mirror's
    // snapshot is taken, and only here, after the tests above, so a suppressed entry leaves it
    // untouched.
    if (m_transcriptImplicitSelectionChange)
        SelectionInputFormats::writeSelectionLine(*this, entry, SelectionInputFormats::SelectionLine::Full, {});
    else
        SelectionInputFormats::writeSelectionLine(*this, entry, SelectionInputFormats::SelectionLine::Pass,
                                                  m_mirror.takeSnapshot());
}

void SelectionCommandInput::createPreSelectionTranscriptEntry(std::wstring& entry,
                                                              Kr::StrongRef<Kr::Selection> selection, bool preselection)
{
    SelectionInputFormats::writePreselectionLine(*this, entry, selection, preselection);
}

void SelectionCommandInput::onStoreValue(Kr::JSONNode& node) const
{
    SelectionInputFormats::storeValue(*this, node);
}

std::wstring SelectionCommandInput::onToString() const
{
    return CommandInputBase::onToString() + L" " + SelectionInputFormats::describeCounts(m_admission, value().size());
}

} // namespace Kv
