#include "Inputs/Selection/SelectionCommandInput.h"

#include "CommandFramework/InteractiveCommandBase.h"
#include "Common/CompanionClassFactoryImpl.h"
#include "Common/Info/Info.h"
#include "Common/Info/LocalizedString.h"
#include "Common/Resources/Resources.h"
#include "Foundation/RaisedFlag.h"
#include "Foundation/Text/Transcript.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Selection/SelectionInputEvents.h"
#include "Inputs/Selection/SelectionInputRevalidation.h"
#include "Model/Selections/WorkGeometrySelectionFilters.h"
#include "Selections/CompositeSelectionFilter.h"
#include "Selections/InteractiveCommandSelectionFilter.h"
#include "Selections/SelectionMgr.h"
#include "Sessions/AssetSession.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::SelectionCommandInput);

namespace Kv {

template class CommandInput<Kr::SelectionSet>;

namespace {

void fire(CommandInputEvent& event)
{
    CommandInputEventSource::get().fireCommandInputEvent(&event);
}

} // namespace

const std::wstring& defaultSelectionInputText()
{
    static const std::wstring text = localizedString("DefaultSelectionInputText", "Select");
    return text;
}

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
    input->postCreation();
    return input;
}

SelectionCommandInput::SelectionCommandInput(CommandInputSet* set, std::uint8_t id, Info* info, bool isEnableValChange)
    : CommandInput<Kr::SelectionSet>(set, id, info)
    , m_active(false, this)
    , m_isEnableValChange(isEnableValChange)
    , m_configuredText(defaultSelectionInputText())
    , m_selectionCIText(defaultSelectionInputText(), this)
    , m_enableSelectionInput(false, this)
    , m_allowRemoveSel(false, this)
    , m_allowAdvancedDirectSelection(false, this)
{
    m_active.set(defaultActive());
    if (info && !info->icon())
        info->changeAppearance(info->name(), Resources::Select());
    requiresExecution(false);
    m_requiredFilter = CompositeSelectionFilter::make(CompositeSelectionFilter::eOr);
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
    // An input can die without having ended (a removed table row): the command's filter must not
    // go on listing the filter destroyed below, nor the pending revalidation name this input.
    if (InteractiveCommandSelectionState* state = interactiveSelectionState(this))
        state->popSelectionInputFilter(this);
    RevalidateSelectionStateTask::inputDestroyed(this);
    if (m_subscribedManager)
        SelectionEventSource::get().unsubscribe(static_cast<SelectionEventSite*>(this), m_subscribedManager);
    if (m_requiredFilter) {
        Kr::SelectionFilterEventSource::get().unsubscribe(static_cast<Kr::SelectionFilterEventSite*>(this),
                                                          m_requiredFilter.get());
        m_requiredFilter.reset();
    }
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

Kr::SelectionSet* SelectionCommandInput::sessionSelectionSet() const
{
    SelectionMgr* manager = selectionManager();
    return manager ? manager->selectionSet() : nullptr;
}

bool SelectionCommandInput::containsSelection(const Kr::StrongRef<Kr::Selection>& selection) const
{
    return value().contains(selection);
}

// Admission -----------------------------------------------------------------------------------

bool SelectionCommandInput::isSelectionAllowed(const Kr::StrongRef<Kr::Selection>& selection,
                                               const Kr::SelectionFilterContext* context)
{
    if ((!enabled() && !m_preselectionInProgress) || suspended())
        return false;

    if (containsSelection(selection)) {
        SelectionInputQueryUnSelectPermittedEvent query(this, selection, context);
        fire(query);
        return query.IsPermitted();
    }

    const std::size_t accepted = context ? context->acceptedSelections().size() : 0;
    const std::size_t count = accepted + value().size();
    if (m_hasMaximum) {
        // A pick that replaces the one selection of a single-selection input may arrive while that
        // selection is still held.
        constexpr std::uint32_t kUserCheck =
            Kr::SelectionFilterContext::eUserPick | Kr::SelectionFilterContext::eCheckOnly;
        const bool replacing =
            m_maximum == 1 && context
            && (context->hasFlag(kUserCheck) || context->hasFlag(Kr::SelectionFilterContext::eReplacing));
        const bool full = replacing ? count > 1 : count >= m_maximum;
        if (full)
            return false;
    }

    if (m_preventParentAndChildSelection) {
        Kr::SelectionSet scratch(value());
        if (context)
            for (const auto& held : context->acceptedSelections())
                scratch.add(held);
        if (selection->findChild(scratch) || selection->findParent(scratch))
            return false;
    }

    if (!m_needCommandLevelFiltering)
        return true;
    SelectionInputQuerySelectPermittedEvent query(this, selection, context);
    fire(query);
    return query.permitted();
}

// Recording -----------------------------------------------------------------------------------

void SelectionCommandInput::addSelections(const Kr::SelectionList& selections)
{
    if ((!enabled() && !m_preselectionInProgress) || suspended())
        return;
    const Kr::RaisedFlag ignoring(m_ignoreSelectionAddRemove);
    m_pendingAdds.clear();

    Kr::SelectionSet* session = sessionSelectionSet();
    Kr::SelectionFilterContext context(Kr::SelectionFilterContext::eProgrammatic, false);
    for (const auto& candidate : selections) {
        if (!candidate)
            continue;
        Kr::StrongRef<Kr::Selection> selection = candidate->existingEquivalentSelection();
        if (!isSelectionAllowed(selection, &context))
            continue;
        if (session)
            m_pendingAdds.push_back(selection);
        context.addAcceptedSelection(selection);
    }

    if (session && !m_pendingAdds.empty())
        session->batchChange(m_pendingAdds, {}, nullptr);

    if (!m_pendingAdds.empty() && !m_handlingSetChange) {
        Kr::SelectionSet next(value());
        for (const auto& selection : m_pendingAdds)
            next.add(selection, false);
        m_pendingAdds.clear();
        value(next);
    }
}

void SelectionCommandInput::removeSelections(const Kr::SelectionList& selections)
{
    if ((!enabled() && !m_preselectionInProgress) || suspended())
        return;
    const Kr::RaisedFlag ignoring(m_ignoreSelectionAddRemove);
    m_pendingRemoves.clear();

    Kr::SelectionSet* session = sessionSelectionSet();
    if (!selections.empty() && session) {
        Kr::SelectionSetChangeBatcher batch(session, false, nullptr);
        for (const auto& selection : selections) {
            if (!selection || !batch.continueBatching())
                continue;
            session->remove(selection, false);
            if (!session->contains(selection))
                m_pendingRemoves.push_back(selection);
        }
    }

    if (m_pendingRemoves.empty() || m_handlingSetChange)
        return;

    Kr::SelectionSet next(value());
    if (!next.empty()) {
        Kr::SelectionSetChangeBatcher batch(next);
        for (const auto& selection : m_pendingRemoves)
            next.remove(selection, true);
    }
    m_pendingRemoves.clear();
    value(next);
}

void SelectionCommandInput::clearSelections()
{
    if (enabled()) {
        removeSelections(value().selections());
        return;
    }
    const Kr::RaisedFlag ignoring(m_ignoreSelectionAddRemove);
    Kr::SelectionSet* session = sessionSelectionSet();
    if (!value().empty() && session) {
        // A disabled input's clear is the command's decision: no may-remove query applies.
        Kr::SelectionSetChangeBatcher batch(session, true, nullptr);
        const Kr::SelectionList held = value().selections();
        for (const auto& selection : held)
            if (batch.continueBatching() && session->contains(selection))
                session->remove(selection, true);
    }
    value(Kr::SelectionSet());
}

void SelectionCommandInput::clearHighlightSelections()
{
    clearInputSelectionsFromDefaultSessionSelSet();
    value(Kr::SelectionSet());
}

void SelectionCommandInput::clearInputSelectionsFromDefaultSessionSelSet()
{
    Kr::SelectionSet* session = sessionSelectionSet();
    if (!session)
        return;
    const Kr::RaisedFlag ignoring(m_ignoreSelectionAddRemove, Kr::RaisedFlag::OnExit::Restore);
    {
        Kr::SelectionSetChangeBatcher batch(session, true, nullptr);
        const Kr::SelectionList held = value().selections();
        for (const auto& selection : held)
            if (session->contains(selection) && batch.continueBatching())
                session->remove(selection, false);
    }
}

void SelectionCommandInput::addInputSelectionsToDefaultSessionSelSet()
{
    Kr::SelectionSet* session = sessionSelectionSet();
    if (!session)
        return;
    const Kr::RaisedFlag ignoring(m_ignoreSelectionAddRemove, Kr::RaisedFlag::OnExit::Restore);
    auto copyIn = [session](const SelectionCommandInput* input) {
        const Kr::SelectionList held = input->value().selections();
        for (const auto& selection : held)
            if (!session->contains(selection))
                session->add(selection, false);
    };
    copyIn(this);
    for (SelectionCommandInput* other : selectionInputsOf(commandInputSet()))
        if (other != this && (other->m_disableBehavior & DisableKeepSelectionsInSession))
            copyIn(other);
}

void SelectionCommandInput::selectionSelectedSetChanged(SelectionSetEvent* event)
{
    if (m_ignoreSelectionAddRemove || suspended() || !event->selectionSet())
        return;
    for (SelectionCommandInput* input : selectionInputsOf(commandInputSet()))
        if (input->m_preselectionInProgress)
            return;

    if (event->timing() == Kr::Event::Before) {
        m_sessionSnapshot = event->selectionSet()->selections();
        return;
    }

    bool changedSomething = false;
    Kr::SelectionSet next;
    {
        const Kr::RaisedFlag handling(m_handlingSetChange);
        Kr::SelectionList current = value().selections();
        Kr::SelectionList incoming = event->selectionSet()->selections();
        const Kr::SelectionSet before(m_sessionSnapshot);
        // The transcript's pass form needs the set as it was; it empties the snapshot itself.
        if (m_transcriptImplicitSelectionChange || !Kr::TranscriptMgr::get().recording())
            m_sessionSnapshot.clear();

        if (m_supportSelectionToggleBehavior && incoming.size() > 1) {
            Kr::StrongRef<Kr::Selection> last = incoming.back();
            incoming.pop_back();
            removeSelections(incoming);
            incoming = {last};
        }

        for (const auto& selection : incoming) {
            if (before.contains(selection))
                continue;
            Kr::StrongRef<Kr::Selection> added = selection;
            firePreChange(added, SelectionInputPreChangeEvent::Added, false);
            current.push_back(added);
            changedSomething = true;
        }

        const Kr::SelectionSet removedByUs(m_pendingRemoves);
        for (const auto& selection : current) {
            if (event->selectionSet()->contains(selection)) {
                next.add(selection, true);
                continue;
            }
            changedSomething = true;
            if (!removedByUs.contains(selection))
                firePreChange(selection, SelectionInputPreChangeEvent::Removed, false);
        }
        for (const auto& selection : m_pendingAdds)
            next.add(selection, false);
        m_pendingAdds.clear();
        for (const auto& selection : m_pendingRemoves)
            if (next.contains(selection))
                next.remove(selection, true);
        m_pendingRemoves.clear();
    }
    if (changedSomething)
        value(next);
}

void SelectionCommandInput::firePreChange(Kr::StrongRef<Kr::Selection> selection, int context, bool clearing)
{
    SelectionInputPreChangeEvent event(this, selection,
                                       static_cast<SelectionInputPreChangeEvent::EventContext>(context));
    event.clearingInput(clearing);
    onSelectionInputPreChanged(&event);
}

void SelectionCommandInput::onSelectionInputPreChanged(SelectionInputPreChangeEvent* event)
{
    CommandInputEventSource::get().fireCommandInputEvent(event);
}

void SelectionCommandInput::fireCommandInputValueChangedEvent(CommandInputValueChangeEvent* event)
{
    CommandInputEventSource::get().fireCommandInputEvent(event);
}

void SelectionCommandInput::selectionUnselectPermitted(SelectionPermittedQueryEvent* event)
{
    if (m_unselectPermittedBehavior == UnselectOnlyHeldSelections && !suspended()
        && !containsSelection(event->selection()))
        event->permitted(false);
}

void SelectionCommandInput::selectionFilterEvent(Kr::SelectionFilterEvent* event)
{
    auto* query = dynamic_cast<Kr::SecondaryFilteringQueryEvent*>(event);
    if (!query)
        return;
    const bool admitted = isSelectionAllowed(query->selection(), query->selectionFilterContext());
    query->permitted(admitted);
    if (admitted)
        setCommandPrompt();
}

// Limits and validation -----------------------------------------------------------------------

void SelectionCommandInput::requiredMinimumQuantity(bool required, std::uint32_t count)
{
    m_hasMinimum = required;
    m_minimum = count;
}

bool SelectionCommandInput::requiredMinimumQuantity(std::uint32_t& count) const
{
    count = m_minimum;
    return m_hasMinimum;
}

void SelectionCommandInput::requiredMaximumQuantity(bool required, std::uint32_t count)
{
    m_hasMaximum = required;
    m_maximum = count;
}

bool SelectionCommandInput::requiredMaximumQuantity(std::uint32_t& count) const
{
    count = m_maximum;
    return m_hasMaximum;
}

void SelectionCommandInput::requiredQuantity(bool required, std::uint32_t count)
{
    requiredMinimumQuantity(required, count);
    requiredMaximumQuantity(required, count);
}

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

bool SelectionCommandInput::preventsWindowSelection() const
{
    return enabled() && (m_explicitlyPreventWindowsSelection || m_hasMaximum);
}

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

void SelectionCommandInput::onValidate()
{
    const std::size_t count = value().size();
    bool ok = !m_hasMinimum || count >= m_minimum;
    if (ok && m_hasMaximum) {
        if (m_maximum == 1 && value().size() > 1)
            trimToLastSelection();
        ok = value().size() <= m_maximum;
    }
    valid(ok, false);
    if (!ok || promptWhenValid())
        setCommandPrompt();
    else
        restorePreviousPrompt();
}

void SelectionCommandInput::trimToLastSelection()
{
    Kr::SelectionList held = value().selections();
    const Kr::StrongRef<Kr::Selection> oldest = held.front();
    if (Kr::SelectionSet* session = sessionSelectionSet(); session && session->contains(oldest)) {
        const Kr::RaisedFlag ignoring(m_ignoreSelectionAddRemove, Kr::RaisedFlag::OnExit::Restore);
        session->remove(oldest, true);
    }
    held.erase(held.begin());
    // Validation runs inside the change bracket: a second bracket here would nest.
    initialize(Kr::SelectionSet(held));
}

bool SelectionCommandInput::inputComplete()
{
    return value().size() >= m_minimum;
}

void SelectionCommandInput::setValueIgnoringSession(const Kr::SelectionSet& set)
{
    const Kr::RaisedFlag ignoring(m_ignoreSelectionAddRemove, Kr::RaisedFlag::OnExit::Restore);
    value(set);
}

} // namespace Kv
