#pragma once

#include "CommandFramework/Events/CommandInputEvent.h"
#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Common/Export.h"
#include "Common/Notification.h"
#include "Common/StateChangeNotifyUtil.h"
#include "Foundation/RefCounted.h"
#include "Foundation/Status.h"
#include "Model/Selections/Selection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kr {
struct AutoCompleteData;
} // namespace Kr

namespace Kv {

class CommandInputBase;
class CommandInputEvent;
class CommandPreview;
class InteractiveCommand;

using CompanionClassFactoryForInteractiveCommand = CompanionClassFactoryFor<InteractiveCommand>;

/// The selections one interactive command leaves for the next. A command owns at most one; the
/// sequential command hands it from one child to the next.
class KV_API InterCommandTransferData {
public:
    InterCommandTransferData() = default;
    explicit InterCommandTransferData(std::vector<Kr::StrongRef<Kr::Selection>> selections)
        : m_selections(std::move(selections))
    {
    }
    InterCommandTransferData(const InterCommandTransferData&) = default;
    InterCommandTransferData& operator=(const InterCommandTransferData&) = default;
    virtual ~InterCommandTransferData();

    const std::vector<Kr::StrongRef<Kr::Selection>>& selections() const { return m_selections; }
    std::vector<Kr::StrongRef<Kr::Selection>>& selections() { return m_selections; }
    /// Empties the list, then clears the highlights of the active asset session, if any.
    void clearSelections();

private:
    std::vector<Kr::StrongRef<Kr::Selection>> m_selections;
};

/// The base of commands that show their result while the user edits the dialog. Every input
/// change runs a preview cycle: the inputs are validated, the command's request runs in preview
/// mode inside the open transaction step, the preview graphics are renewed and the commit
/// command's state is invalidated. The step is aborted only when the request fails, or when the
/// inputs become invalid (or the preview is toggled off) after a valid preview.
///
/// Applying runs the request for real (`applyStep`); the command framework commits or aborts the
/// step. A completion that the command's own check refuses commits nothing of the open step: the
/// command then ends aborted, unless earlier steps or restarts committed work of their own, which
/// it keeps. A concrete command supplies five operations: it creates its inputs, reacts to their
/// events, validates them, runs its request and forgets its requests. A command that shows
/// previews also derives from `ICreatesCommandPreviewGraphics`.
class KV_API InteractiveCommand : public InteractiveCommandBase, public CommandInputEventSite {
    KR_INTERFACE(Kv::InteractiveCommand, InteractiveCommandBase)

public:
    /// What the last preview cycle undid, handed to `onPostPreview`.
    enum PreviewStatus : std::int32_t {
        /// The inputs wait for a selection; the earlier valid preview was aborted.
        eWaitingForSelection = 0,
        /// The request failed; its step was aborted.
        eRequestFailed = 1,
        /// The inputs are invalid or the preview is toggled off; the earlier valid preview was aborted.
        eInputsInvalid = 2,
        /// Nothing was undone.
        eNothingUndone = 3,
    };
    /// Filled by `onValidateInputs`; any value but these two means not valid.
    enum CommandInputStatus : std::int32_t { eInputsValid = 0, eSelectionDependentInputsUnusable = 2 };
    /// 1 locks the selection inputs' selections while a valid preview stands; other values never do.
    enum SelectionChangeAllowMode : std::uint32_t { eLockWhileValidPreview = 1, eNeverLock = 0 };

    /// The payload of the request notification.
    struct CmdRqstData {
        bool preview;
        Kr::Status status;
    };

    void restartPreview();
    void stopPreview();
    bool previewInProgress() const { return m_previewInProgress; }
    bool isPreviewSuspendedForBatchInputChange() const { return m_previewSuspendedForBatch; }
    /// Raised by the presets while they change several inputs at once.
    void isPreviewSuspendedForBatchInputChange(bool value) { m_previewSuspendedForBatch = value; }
    bool displayOptionButton() const { return m_displayOptionButton; }
    void displayOptionButton(bool value);
    bool selectHighlightedEntityBeforeShowingContextMenu() const { return m_selectHighlightedBeforeContextMenu; }
    void selectHighlightedEntityBeforeShowingContextMenu(bool value) { m_selectHighlightedBeforeContextMenu = value; }
    std::uint32_t selectionChangeAllowMode() const { return m_selectionChangeAllowMode; }
    void selectionChangeAllowMode(std::uint32_t mode) { m_selectionChangeAllowMode = mode; }
    /// Tells the dialog's companions; nothing is stored.
    void useMiniCommandDialog(bool value);

    /// May be null; owned by the command.
    InterCommandTransferData* interCommandTransferData() const { return m_transferData; }
    /// With DELETECURRENT the data held so far is deleted first; the new data is owned either way.
    void interCommandTransferData(InterCommandTransferData* data, bool deleteCurrent);

    /// The auto-complete data of the parameter table of the command's asset, or empty.
    std::shared_ptr<Kr::AutoCompleteData> getHandlerDataImpl() const;

    /// Sets the valid-preview mark; with UPDATELOCK also locks (mode 1) or unlocks the
    /// selections of the selection inputs to match.
    void setValidPreviewStarted(bool valid, bool updateLock);
    bool canCommandRunAsNested(const CommandBase* other) const override;
    void onActiveManipulatorChanged() override;

    /// Raised while the active manipulator changes.
    const std::shared_ptr<Notification<bool>>& manipulatorChangeNotification() const
    {
        return m_manipulatorChangeNotification;
    }
    const std::shared_ptr<Notification<bool>>& miniDialogNotification() const { return m_miniDialogNotification; }
    /// Fired with true at the end of every preview cycle that got past its first checks.
    const std::shared_ptr<Notification<bool>>& previewDoneNotification() const { return m_previewDoneNotification; }
    const std::shared_ptr<Notification<bool>>& postActivateNotification() const { return m_postActivateNotification; }
    /// Fired after every request, preview or commit.
    const std::shared_ptr<Notification<CmdRqstData&>>& requestNotification() const { return m_requestNotification; }

    /// The preview adorners in insertion order.
    const std::vector<Kr::StrongRef<CommandPreview>>& commandPreviewAdorners() const { return m_previews; }

    /// Hooks, in table order.
    virtual void onStopPreview() {}
    virtual void onRestartPreview() {}
    /// False vetoes the preview cycle.
    virtual bool onPrePreview() { return true; }
    virtual void onPostPreview(bool /*valid*/, PreviewStatus) {}
    /// Called by the presets after a batch of input changes.
    virtual void onPostBatchInputChange() {}

    /// Runs one preview cycle unless previews are held back.
    void preview();
    /// Runs the cycle even when automatic preview is off.
    void manualPreview();

protected:
    InteractiveCommand(CommandDefinition* definition, const CommandContext* context);
    ~InteractiveCommand() override;

    /// The command makes and returns its input set; `commandInputSet()` is still null while it
    /// runs, so the inputs are made in the set it is making.
    virtual CommandInputSet* onCreateCommandInputs() = 0;
    /// The events of the set's inputs, as far as they concern the command: a value that changed
    /// (not the begin and the end of its change, nor enabling and visibility), the end of a
    /// handle's drag, and the other kinds (a placement query, a focus change, a click in a table,
    /// a chosen recent command). A preview follows a change that asks for one. What the command
    /// changes itself while it answers is not heard again; what it changes without an input event
    /// (inputs made or removed, values set while presets are applied) previews when it calls
    /// `preview`. Nothing is heard while a preview runs or the command is being destroyed.
    virtual void onCommandInputEventSink(CommandInputEvent* event) = 0;
    /// Answers whether the request can run, and fills the status.
    virtual bool onValidateInputs(CommandInputStatus& status, bool preview) = 0;
    /// The command forgets the requests of the ending step.
    virtual void onClearCommandRequests(bool failed) = 0;
    /// Removes every preview adorner from the session's manager and empties the list.
    virtual void releaseCommandPreview();
    virtual void preInitializeStatus(Kr::Status&) {}
    virtual bool canCommitStepOnSelChange() { return isStepCommitBehavior(eStepCommitOnSelectionChange); }
    virtual bool canCommitStepOnManipChange() { return isStepCommitBehavior(eStepCommitOnManipulatorChange); }
    virtual void onReportStatus() {}
    virtual void onAllowAutoPreviewChange(bool) {}
    /// Called instead of a preview while automatic preview is off.
    virtual void onAutoPreviewSkipped() {}
    /// False turns the preview off without invalidating the inputs.
    virtual bool isPreviewToggled() const { return true; }
    /// Runs the command's operation.
    virtual void onExecuteCommandRequest(bool preview, Kr::Status& status) = 0;

    /// Asks for the set, subscribes to each input and installs the set.
    void createCommandInputs();
    void executeCommandRequest(bool preview, Kr::Status& status);
    void reportStatus(Kr::Status& status);
    bool allowAutoPreview() const { return m_allowAutoPreview; }
    void allowAutoPreview(bool allow);
    bool validPreviewStarted() const { return m_validPreviewStarted; }
    bool previewRolledbackForSelectionChange() const { return m_previewRolledBackForSelectionChange; }
    bool processingInputEvent() const { return m_processingInputEvent; }
    void processingInputEvent(bool value) { m_processingInputEvent = value; }
    /// With cyclic sequential input, applies the step; otherwise false.
    bool commitCycle();

    /// Appends the preview (moving it to the end when listed) and shows it.
    void addCommandPreviewAdorner(const Kr::StrongRef<CommandPreview>& preview);
    void detachCommandPreviewAdorner(const Kr::StrongRef<CommandPreview>& preview);
    /// Detaches the first listed preview with that id.
    void detachCommandPreviewAdorner(const std::string& id);
    void detachAllCommandPreviewAdorners();
    void updateCommandPreview();
    /// Clears the asset session's alerts, then switches its alert messages off.
    void clearAllAlerts();

    void onPreBegin() override;
    void onBegin() override;
    void onPostActivate() override;
    void onEnd(ETerminationReason reason) override;
    void onDestroy(ETerminationReason reason) override;
    void onPreStepAbort() override;
    void onStepEnd(ETerminationReason reason) override;
    bool applyStep() override;
    bool onAreInputsValid() override;
    bool onCommitTransactionOnDestroy(ETerminationReason reason) override;
    void onForcePreviewAfterSkippedCycle() override;
    void onSuspend() override;
    void onStackedWhileSuspended(CommandBase* stacked) override;
    void onResume() override;
    ECmdTxnBehaviorOnSuspend onUpdateCommandTxnBehaviorForSuspend(bool affectsParent) override;
    void onCommandInputEvent(CommandInputEvent* event) override;

    /// Set when the transaction was aborted on suspension; the next post-activation begins a new
    /// one and previews.
    void pendingTransaction(bool value) { m_pendingTransaction = value; }

private:
    friend class SequentialCommand;

    Kr::Status getStatus();
    bool validateInputs(CommandInputStatus& status, bool preview);
    void runPreview(bool manual);
    void performAbortStep();
    void createResilientSelections();
    void removeResilientSelections();
    void lockSelections();
    void unlockSelections();
    /// Aborts a valid preview after invalid inputs or a selection wait.
    void undoValidPreview();
    void disableSelectionDependentInputs();
    /// Commits and restarts with step-commit bit 32, else begins a step.
    void commitStepOrRestart();
    /// Aborts the transaction as the command is suspended; its next post-activation begins a new one.
    void abortTransactionUntilPostActivated();
    /// Closes the open inputs under a nesting command (execution bit 2) or bit 16, to be opened
    /// again as the command resumes; under a nesting, CLEAR_CLOSED_SELECTIONS also takes the
    /// selections of closed selection inputs out of the session's. An input that this suspension
    /// has closed already is left as it is, so that the inputs can be closed again once a nested
    /// command comes after the suspension. False once a listener of an input's change ended the
    /// command.
    bool closeInputsOnSuspend(bool clearClosedSelections);

    NotificationField<bool> m_manipulatorChangeNotification;
    NotificationField<bool> m_miniDialogNotification;
    NotificationField<bool> m_previewDoneNotification;
    NotificationField<bool> m_postActivateNotification;
    NotificationField<CmdRqstData&> m_requestNotification;
    bool m_previewInProgress = false;
    bool m_processingInputEvent = false;
    bool m_validPreviewStarted = false;
    bool m_previewRolledBackForSelectionChange = false;
    bool m_pendingTransaction = false;
    /// From the suspension's `onSuspend`, which acts on the transaction, until the resumption ends.
    bool m_transactionSettledOnSuspend = false;
    NotifiedValue<bool> m_manipulatorChange;
    bool m_displayOptionButton = true;
    bool m_previewSuspendedForBatch = false;
    bool m_allowAutoPreview = true;
    bool m_manualPreview = false;
    bool m_selectHighlightedBeforeContextMenu = false;
    std::uint32_t m_selectionChangeAllowMode = eLockWhileValidPreview;
    InterCommandTransferData* m_transferData = nullptr;
    std::vector<Kr::StrongRef<CommandPreview>> m_previews;
    /// The inputs that the suspension under way closed, to be opened again as the command resumes.
    std::vector<CommandInputBase*> m_inputsDisabledOnSuspend;

    /// Forgets a closed input as it leaves the command's set for good, so that a newcomer made at
    /// its address is neither opened by the resumption nor left open under a nested command.
    class ForgetsLeavingInputs final : public CommandInputSetEventSite {
    public:
        explicit ForgetsLeavingInputs(std::vector<CommandInputBase*>& closed)
            : m_closed(closed)
        {
        }
        ForgetsLeavingInputs(const ForgetsLeavingInputs&) = delete;
        ForgetsLeavingInputs& operator=(const ForgetsLeavingInputs&) = delete;
        void onCommandInputSetEvent(CommandInputSetEvent* event) override;

    private:
        std::vector<CommandInputBase*>& m_closed;
    };
    ForgetsLeavingInputs m_forgetsLeavingInputs{m_inputsDisabledOnSuspend};
};

} // namespace Kv
