#pragma once

#include "CommandFramework/Events/CommandEvents.h"
#include "Common/Export.h"
#include "Common/Notification.h"
#include "Common/StateChangeNotifyUtil.h"
#include "Foundation/RefCounted.h"
#include "Inputs/CommandInput.h"
#include "Inputs/JSON/InputInterfaces.h"
#include "Inputs/Selection/SelectionAdmission.h"
#include "Inputs/Selection/SelectionInputActivation.h"
#include "Inputs/Selection/SelectionInputText.h"
#include "Inputs/Selection/SelectionSessionMirror.h"
#include "Model/Selections/Selection.h"
#include "Model/Selections/SelectionFilter.h"
#include "Model/Selections/SelectionFilterEvents.h"
#include "Model/Selections/SelectionSet.h"
#include "Model/Transactions/Transaction.h"
#include "Selections/SelectionEvents.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kv {

extern template class KV_API CommandInput<Kr::SelectionSet>;

class CompositeSelectionFilter;
class InteractiveCommandSelectionState;
class SelectionCommandInput;
class SelectionInputPreChangeEvent;

/// Bits of `SelectionCommandInput::enableBehavior`.
enum EEnableBehavior : std::uint32_t {
    /// Filled from the fitting part of the session selection when the command installs the filter.
    EnableInitializeFromSessionSelection = 1,
    /// Lets the revalidation prune the session set to what the selection inputs hold.
    EnablePruneSessionSelection = 2,
    /// Set while the command runs nested; the input does not read it.
    EnableNested = 4,
    /// Activation copies the input's selections into the session set.
    EnableCopySelectionsToSession = 8,
    /// Stored for the dialog and the filters.
    EnableShowInvisibleObjects = 16,
    EnableDefault = 0x13,
};

/// Bits of `SelectionCommandInput::disableBehavior`.
enum EDisableBehavior : std::uint32_t {
    /// Deactivation takes the input's selections out of the session set.
    DisableRemoveSelectionsFromSession = 1,
    /// The input's selections stay in (and are copied back to) the session set while it is disabled.
    DisableKeepSelectionsInSession = 2,
    /// Deactivation empties the value.
    DisableClearValue = 4,
    DisableDefault = 2,
};

/// Who may take a selection out of the session set while the input is active.
enum ESelectionUnselectPermittedBehavior : std::uint32_t {
    /// Only selections that this input holds may leave, while it is not suspended.
    UnselectOnlyHeldSelections = 1,
    UnselectAnything = 0,
};

/// The dialog input whose value is a set of picked objects.
///
/// The input mirrors the selection set of its command's asset session: it admits or refuses each
/// pick, copies what the session set gains and loses into its value, enforces a minimum and a
/// maximum count and carries the required filter that decides what may be picked at all. Commands
/// and the dialog may also add and remove selections through it; the session set and the value
/// then change together. Only the active input of a command listens to the session's selection
/// events.
///
/// Owned by its input set. The required filter is owned; the priority filter and the text handler
/// are not. Each concern is a class of its own, to which the operations below forward: the input
/// owns its admission rules and limits, the mirror of the session set, its activation and its
/// selection text; the step cache, the revalidation and the written formats act on it from outside.
class KV_API SelectionCommandInput : public CommandInput<Kr::SelectionSet>,
                                     public SelectionEventSite,
                                     public Kr::SelectionFilterEventSite,
                                     public Kr::ITransactionStepCacher,
                                     public IInputToJSON,
                                     public CommandEventSite {
    // Answers for itself, then as a command input, then as a step cacher and a JSON writer.
    KR_INTERFACE(Kv::SelectionCommandInput, CommandInput<Kr::SelectionSet>, Kr::ITransactionStepCacher, IInputToJSON)

public:
    /// Makes and post-creates the input in the set. IS_ENABLE_VAL_CHANGE is stored for the command.
    static SelectionCommandInput* make(CommandInputSet* set, std::uint8_t id, Info* info,
                                       bool isEnableValChange = false);

    Kr::UniqueString* factoryId() const override;

    // Recording and admission.
    /// Adds the admitted selections to the session set and the value. Nothing without a session set.
    void addSelections(const Kr::SelectionList& selections);
    /// Takes the selections out of the session set and the value; one the session set keeps stays.
    void removeSelections(const Kr::SelectionList& selections);
    /// Empties the value and takes its selections out of the session set.
    void clearSelections();
    /// How a user's pick of SELECTION would be judged in this input now, as a pick in a view is
    /// for it: by the required filter (an input without filters takes any object), by the
    /// admission rules, then by the command's last word. A taken SELECTION becomes what would join,
    /// which a filter or the command may have replaced. CONTEXT is the pass of one change: its
    /// accepted picks count as held, and with REPLACING what the input holds makes way for them.
    /// Fires the query events of the input and of its filters, and changes nothing else. A listener
    /// of them who destroys the input leaves it closed: the answer is then `PickVerdict::eClosed`,
    /// and the caller, who may find the input freed, asks it nothing more unless it holds a call.
    PickVerdict judgePick(Kr::StrongRef<Kr::Selection>& selection, Kr::SelectionFilterContext& context, bool replacing);
    /// Takes the value's selections out of the session set, then empties the value.
    void clearHighlightSelections();
    void addInputSelectionsToDefaultSessionSelSet();
    /// Takes the value's selections out of the session set; the value stays.
    void clearInputSelectionsFromDefaultSessionSelSet();
    bool hasAnySelections() const { return !value().empty(); }
    virtual bool containsSelection(const Kr::StrongRef<Kr::Selection>& selection) const;
    /// The session set of the input's asset session; null without one.
    Kr::SelectionSet* sessionSelectionSet() const;
    /// The selection manager of the input's asset session; null without one.
    SelectionMgr* selectionManager() const;

    // Limits and filters.
    void requiredMinimumQuantity(bool required, std::uint32_t count);
    bool requiredMinimumQuantity(std::uint32_t& count) const;
    void requiredMaximumQuantity(bool required, std::uint32_t count);
    bool requiredMaximumQuantity(std::uint32_t& count) const;
    void requiredQuantity(bool required, std::uint32_t count);
    /// Replaces every child of the required filter by FILTER (not owned).
    void requiredFilter(Kr::SelectionFilter* filter);
    /// The required filter itself, for adding children; never null.
    CompositeSelectionFilter* requiredFilter() const { return m_requiredFilter.get(); }
    void prioritySelectionFilter(Kr::SelectionFilter* filter) { m_prioritySelectionFilter = filter; }
    Kr::SelectionFilter* prioritySelectionFilter() const { return m_prioritySelectionFilter; }
    bool hasWorkGeometryFilter() const;

    // Flags.
    bool active() const { return m_activation.active(); }
    void active(bool value) { m_activation.active(value); }
    bool enableSelectionInput() const { return m_text.contextEnabled(); }
    void enableSelectionInput(bool value) { m_text.contextEnabled(value); }
    bool allowRemoveSel() const { return m_allowRemoveSel; }
    void allowRemoveSel(bool value) { m_allowRemoveSel.set(value); }
    virtual bool allowAdvancedDirectSelection() const { return m_allowAdvancedDirectSelection; }
    void allowAdvancedDirectSelection(bool value) { m_allowAdvancedDirectSelection.set(value); }
    bool needCommandLevelFiltering() const { return m_admission.commandLevelFiltering(); }
    void needCommandLevelFiltering(bool value) { m_admission.commandLevelFiltering(value); }
    void ignoreSelectionAddRemove(bool value) { m_mirror.ignoring(value); }
    bool preselectionInProgress() const { return m_preselectionInProgress; }
    void preselectionInProgress(bool value) { m_preselectionInProgress = value; }
    void preventParentAndChildSelection(bool value) { m_admission.preventParentAndChild(value); }
    bool preventsParentAndChildSelection() const { return m_admission.preventsParentAndChild(); }
    bool filterClosestOnly() const { return m_filterClosestOnly; }
    void filterClosestOnly(bool value) { m_filterClosestOnly = value; }
    void supportSelectionToggleBehavior(bool value) { m_mirror.toggles(value); }
    void clearSelectionOnCommandEnd(bool value) { m_clearSelectionOnCommandEnd = value; }
    void transcriptPreSelection(bool value) { m_transcriptPreSelection = value; }
    bool transcriptPreselection() const { return m_transcriptPreSelection; }
    bool transcriptImplicitSelectionChange() const { return m_transcriptImplicitSelectionChange; }
    void transcriptImplicitSelectionChange(bool value) { m_transcriptImplicitSelectionChange = value; }
    void updateSelectionClearState(bool value) { m_selectionClear = value; }
    bool isSelectionClear() const { return m_selectionClear; }
    bool isEnableValChange() const { return m_isEnableValChange; }
    std::uint32_t enableBehavior() const { return m_enableBehavior; }
    void enableBehavior(std::uint32_t value) { m_enableBehavior = value; }
    std::uint32_t disableBehavior() const { return m_disableBehavior; }
    void disableBehavior(std::uint32_t value) { m_disableBehavior = value; }
    void setSelectionUnselectPermittedBehavior(std::uint32_t value) { m_unselectPermittedBehavior = value; }
    void allowInitializationFromDefaultSessionSelSet(bool value);
    void allowShowInvisibleObjects(bool value);
    bool allowShowInvisibleObjects() const { return (m_enableBehavior & EnableShowInvisibleObjects) != 0; }
    /// Forbids window selection while the input is enabled; nothing lifts it.
    void explicitlyPreventWindowsSelection() { m_explicitlyPreventWindowsSelection = true; }
    /// Enabled, and either forbidden explicitly or limited by a maximum.
    bool preventsWindowSelection() const;
    void replacesCurrentSelection(bool value) { m_replacesCurrentSelection = value; }
    /// The stored flag while the input is enabled, else false.
    bool replacesCurrentSelection() const { return enabled() && m_replacesCurrentSelection; }

    // Activation.
    /// Makes the input the one that takes the picks; fires a state-change event. It leaves the
    /// input disabled if it was: `enable()` enables it and makes it active, as a click into it does.
    void setActive();
    void setInactive();
    /// The dialog reports that the user entered (true) or left (false) the input's control.
    void onSelectionChanged(bool entered);
    void onAdvancedDirectSelectionButtonClicked();

    // Selection text.
    void enableSelectionContext(ESelectionContextStyle style, IChangeSelectionInputTextHandler* handler);
    /// Freezes the shown text until the context is enabled again.
    void disableSelectionContext();
    ESelectionContextStyle selectionContextStyle() const { return m_text.style(); }
    /// Sets the text shown while the input holds nothing.
    virtual void selectionCommandInputText(const std::wstring& text);
    /// The text for the current value.
    virtual std::wstring selectionCommandInputText() const;
    void updateSelectionCommandInputText();
    /// Notifies only a text that differs from the shown one.
    void setSelectionCIText(const std::wstring& text);
    const std::wstring& selectionCIText() const { return m_text.shown(); }
    /// The user's clear.
    virtual void onClearSelectionInput();
    void selectionInputPreChanged(SelectionInputPreChangeEvent* event) { onSelectionInputPreChanged(event); }
    void replayPreselection(Kr::StrongRef<Kr::Selection> selection);
    void replayUnPreselection(Kr::StrongRef<Kr::Selection> selection);
    void updateInfo(Kr::ImageSetResource* icon) override;
    void updateInfo(const std::wstring& name) override;
    using CommandInputBase::updateInfo;

    // Resilient selections and revalidation.
    /// Replaces the selections the data model has promoted by their promotions.
    void promoteResilentSelections();
    /// Called at the end of every revalidation run.
    virtual void onRevalidationTaskExecuted() {}
    virtual void onVisible(bool /*visible*/) {}

    // Transcript.
    void createPreSelectionTranscriptEntry(std::wstring& entry, Kr::StrongRef<Kr::Selection> selection,
                                           bool preselection);

    bool inputComplete() override;
    void preCommandEndNotification(bool committed) override;
    void fireCommandInputValueChangedEvent(CommandInputValueChangeEvent* event) override;

    // Notifications for companions.
    const std::shared_ptr<Notification<std::wstring>>& selectionCITextNotification() const
    {
        return m_text.shownNotification();
    }
    const std::shared_ptr<Notification<bool>>& enableSelectionInputNotification() const
    {
        return m_text.contextEnabledNotification();
    }
    const std::shared_ptr<Notification<bool>>& allowRemoveSelNotification() const
    {
        return m_allowRemoveSel.notification();
    }
    const std::shared_ptr<Notification<bool>>& allowAdvancedDirectSelectionNotification() const
    {
        return m_allowAdvancedDirectSelection.notification();
    }
    const std::shared_ptr<Notification<bool>>& activeNotification() const { return m_activation.activeNotification(); }

protected:
    SelectionCommandInput(CommandInputSet* set, std::uint8_t id, Info* info, bool isEnableValChange);
    ~SelectionCommandInput() override;

    /// Fires the event; commands override it to watch selections come and go.
    virtual void onSelectionInputPreChanged(SelectionInputPreChangeEvent* event);

    void onChanged() override;
    void onValidate() override;
    void onBegin() override;
    void onEnd() override;
    void onEnabled() override;
    void onDisabled() override;
    void onResume() override;
    void onCreateTranscriptEntry(std::wstring& entry) override;
    void onShow() override;
    void onHide() override;
    std::wstring onToString() const override;
    void onDestroyedInCall() override;

    // Session events, heard while active.
    void selectionUnselectPermitted(SelectionPermittedQueryEvent* event) override;
    void selectionHighlighted(SelectionEvent* event) override;
    void selectionUnhighlighted(SelectionEvent* event) override;
    void selectionSelectedSetChanged(SelectionSetEvent* event) override;
    void selectionFilterEvent(Kr::SelectionFilterEvent* event) override;
    void postBeginTxnOnAbortStep(PostBeginTxnOnAbortStepEvent* event) override;

    std::shared_ptr<Kr::TransactionStepUserCache> onCacheTransactionStep(CacheContext context) override;
    void onRestoreCache(const std::shared_ptr<Kr::TransactionStepUserCache>& cache) override;
    void onStoreValue(Kr::JSONNode& node) const override;

private:
    // The revalidation quiets the session notices of every input of a set at once.
    friend class RevalidateSelectionStateTask;

    /// Takes the input's filter out of the command's and stops listening; once.
    void leaveSelection();
    bool isSelectionAllowed(const Kr::StrongRef<Kr::Selection>& selection, const Kr::SelectionFilterContext* context);
    void enableInput();
    /// Judges the selections held against limits that have just moved.
    void judgeHeldCount();
    void notifyPreselection(const Kr::StrongRef<Kr::Selection>& selection, bool highlighted);

    SelectionAdmission m_admission;
    SelectionSessionMirror m_mirror{*this, m_admission};
    SelectionInputActivation m_activation;
    SelectionInputText m_text;
    std::unique_ptr<CompositeSelectionFilter> m_requiredFilter;
    Kr::SelectionFilter* m_prioritySelectionFilter = nullptr;
    std::uint32_t m_enableBehavior = EnableDefault;
    std::uint32_t m_disableBehavior = DisableDefault;
    bool m_explicitlyPreventWindowsSelection = false;
    bool m_filterClosestOnly = false;
    bool m_replacesCurrentSelection = false;
    bool m_preselectionInProgress = false;
    bool m_clearSelectionOnCommandEnd = true;
    bool m_transcriptPreSelection = false;
    bool m_transcriptImplicitSelectionChange = true;
    bool m_isEnableValChange = false;
    std::uint32_t m_unselectPermittedBehavior = UnselectOnlyHeldSelections;
    bool m_selectionClear = false;
    bool m_leftSelection = false;
    NotifiedValue<bool> m_allowRemoveSel;
    NotifiedValue<bool> m_allowAdvancedDirectSelection;
};

using CompanionClassFactoryForSelectionCommandInput = CompanionClassFactoryFor<SelectionCommandInput>;

/// The selection inputs of SET, in the set's order; empty for a null set.
KV_API std::vector<SelectionCommandInput*> selectionInputsOf(const CommandInputSet* set);
/// The selection state of the input's command when it is an interactive command's; else null.
KV_API InteractiveCommandSelectionState* interactiveSelectionState(const CommandInputBase* input);

} // namespace Kv
