// Activation, the life-cycle hooks, the user's clear, preselection notices and the selection text.

#include "CommandFramework/InteractiveCommandBase.h"
#include "Common/Info/LocalizedString.h"
#include "Common/Resources/Resources.h"
#include "Foundation/Text/Transcript.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Selection/SelectionInputEvents.h"
#include "Inputs/Selection/SelectionInputRevalidation.h"
#include "Selections/InteractiveCommandSelectionFilter.h"

#include <map>

namespace Kv {

InteractiveCommandSelectionState* interactiveSelectionState(const CommandInputBase* input);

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

void SelectionCommandInput::setActive()
{
    if (CommandInputSet* set = commandInputSet())
        set->onInputEnabled(this);
    if (m_enableBehavior & EnableCopySelectionsToSession)
        addInputSelectionsToDefaultSessionSelSet();
    if (!m_active && !m_subscribedManager)
        if (SelectionMgr* manager = selectionManager()) {
            SelectionEventSource::get().subscribe(static_cast<SelectionEventSite*>(this), manager);
            m_subscribedManager = manager;
        }
    m_active.set(true);
    SelectionInputStateChangeEvent event(this, SelectionInputStateChangeEvent::Activated);
    fire(event);
}

void SelectionCommandInput::setInactive()
{
    if (m_subscribedManager) {
        SelectionEventSource::get().unsubscribe(static_cast<SelectionEventSite*>(this), m_subscribedManager);
        m_subscribedManager = nullptr;
    }
    m_active.set(false);
    if (m_disableBehavior & DisableRemoveSelectionsFromSession)
        clearInputSelectionsFromDefaultSessionSelSet();
    if (m_disableBehavior & DisableClearValue)
        setValueIgnoringSession(Kr::SelectionSet());
    SelectionInputStateChangeEvent event(this, SelectionInputStateChangeEvent::Deactivated);
    fire(event);
}

void SelectionCommandInput::onEnabled()
{
    setActive();
}

void SelectionCommandInput::onDisabled()
{
    setInactive();
}

void SelectionCommandInput::onSelectionChanged(bool entered)
{
    if (entered) {
        enableInput();
        return;
    }
    disable();
    CommandInputActivateChangeEvent event(this, false);
    fire(event);
}

void SelectionCommandInput::enableInput()
{
    SelectionInputPreActivateEvent preActivate(this);
    fire(preActivate);
    enable();
    CommandInputActivateChangeEvent event(this, true);
    fire(event);
}

void SelectionCommandInput::onAdvancedDirectSelectionButtonClicked()
{
    enable();
    AdvancedDirectSelectionButtonClicked event(this);
    fire(event);
}

void SelectionCommandInput::onBegin()
{
    RevalidateSelectionStateTask::schedule(this);
    CommandInputBase::onBegin();
    enable();
    updateSelectionCommandInputText();
}

void SelectionCommandInput::onEnd()
{
    if (InteractiveCommandSelectionState* state = interactiveSelectionState(this))
        state->popSelectionInputFilter(this);
    if (m_clearSelectionOnCommandEnd)
        clearInputSelectionsFromDefaultSessionSelSet();
    disable();
    if (RevalidateSelectionStateTask* task = RevalidateSelectionStateTask::pending(); task && task->input())
        RevalidateSelectionStateTask::drop();
}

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
    if (kept.size() != value().size())
        value(kept);
}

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
    if (m_enableSelectionInput)
        m_selectionClear = false;
}

void SelectionCommandInput::onClearSelectionInput()
{
    if (readOnly())
        return;
    m_selectionClear = true;
    if (!enabled())
        enable();
    m_selectionClear = true;
    const Kr::SelectionList held = value().selections();
    for (const auto& selection : held)
        firePreChange(selection, SelectionInputPreChangeEvent::Removed, true);
    clearHighlightSelections();
}

void SelectionCommandInput::preCommandEndNotification(bool committed)
{
    CommandInputBase::preCommandEndNotification(committed);
    CommandBase* command = commandOf(this);
    if (!command || !command->selectionMorpher())
        return;
    // The morpher takes the selections over; from here on the input records nothing.
    m_ignoreSelectionAddRemove = true;
    removeSelections(value().selections());
    m_ignoreSelectionAddRemove = true;
}

void SelectionCommandInput::postBeginTxnOnAbortStep(PostBeginTxnOnAbortStepEvent*)
{
    for (const auto& selection : value().selections())
        if (auto* logical = dynamic_cast<Kr::LogicalSelection*>(selection.get()))
            logical->refresh();
}

// Preselection ----------------------------------------------------------------------------------

void SelectionCommandInput::selectionHighlighted(SelectionEvent* event)
{
    if (enabled() && !suspended() && event->timing() == Kr::Event::After)
        notifyPreselection(event->selection(), true);
}

void SelectionCommandInput::selectionUnhighlighted(SelectionEvent* event)
{
    if (enabled() && !suspended() && event->timing() == Kr::Event::After)
        notifyPreselection(event->selection(), false);
}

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
        trigger.writeTranscriptEntry();
    }
    Kr::StrongRef<Kr::Selection> held = selection;
    SelectionInputPreselectionEvent event(this, held,
                                          highlighted ? SelectionInputPreselectionEvent::Highlighted
                                                      : SelectionInputPreselectionEvent::Unhighlighted);
    fire(event);
}

// Selection text ----------------------------------------------------------------------------------

void SelectionCommandInput::enableSelectionContext(ESelectionContextStyle style,
                                                   IChangeSelectionInputTextHandler* handler)
{
    m_selectionContextStyle = style;
    m_textHandler = handler;
    m_enableSelectionInput.set(true);
    m_selectionClear = false;
}

void SelectionCommandInput::disableSelectionContext()
{
    m_selectionContextStyle = NoSelectionContext;
    m_textHandler = nullptr;
    m_enableSelectionInput.set(false);
    m_selectionClear = false;
}

void SelectionCommandInput::selectionCommandInputText(const std::wstring& text)
{
    m_configuredText = text;
    updateSelectionCommandInputText();
}

std::wstring SelectionCommandInput::selectionCommandInputText() const
{
    if (value().empty())
        return m_configuredText;
    switch (m_selectionContextStyle) {
    case SelectionContextCount:
        return std::to_wstring(value().size()) + L" " + localizedString("SelectionInputSimpleStyleTail", "selected");
    case SelectionContextByType: return selectionTextByType();
    default: return defaultSelectionInputText();
    }
}

std::wstring SelectionCommandInput::selectionTextByType() const
{
    // A name seen once counts under its singular form; the second sighting moves it to the plural.
    std::map<std::wstring, std::size_t> counts;
    for (const auto& selection : value().selections()) {
        const auto* logical = dynamic_cast<const Kr::LogicalSelection*>(selection.get());
        if (!logical)
            continue;
        const std::wstring singular = logical->typeName();
        const std::wstring plural = logical->userNamePlural();
        if (auto found = counts.find(plural); found != counts.end())
            ++found->second;
        else if (counts.erase(singular))
            counts[plural] = 2;
        else
            counts[singular] = 1;
    }
    std::wstring text;
    for (const auto& [name, count] : counts) {
        if (!text.empty())
            text += L", ";
        text += std::to_wstring(count) + L" " + name;
    }
    return text;
}

void SelectionCommandInput::updateSelectionCommandInputText()
{
    if (m_selectionContextStyle == NoSelectionContext)
        return;
    std::wstring text = selectionCommandInputText();
    if (m_textHandler)
        m_textHandler->onUpdateSelectionCommandInputText(text, this);
    setSelectionCIText(text);
    m_allowRemoveSel.set(hasAnySelections() && visible() && !readOnly());
}

void SelectionCommandInput::setSelectionCIText(const std::wstring& text)
{
    m_selectionCIText.change(text);
}

void SelectionCommandInput::updateInfo(Kr::ImageSetResource* icon)
{
    CommandInputBase::updateInfo(icon ? icon : Resources::Select());
}

void SelectionCommandInput::updateInfo(const std::wstring& name)
{
    CommandInputBase::updateInfo(name);
}

} // namespace Kv
