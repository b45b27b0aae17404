#pragma once

#include "CommandFramework/Commands/CommandContext.h"
#include "CommandFramework/Commands/CommandEditedAssets.h"
#include "Common/Export.h"
#include "Common/Lifetime.h"
#include "Common/Notification.h"
#include "Common/StateChangeNotifyUtil.h"
#include "Foundation/Object.h"
#include "Foundation/RefCounted.h"
#include "Foundation/Status.h"
#include "Model/Transactions/Request.h"
#include "Model/Transactions/Transaction.h"

#include <boost/container/small_vector.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Kr {
class Asset;
class AssetAdapter;
class Document;
class DocumentEvent;
class DocumentLocker;
class ISelectionMorpher;
class Selection;
class SelectionFilterContext;
class Task;
class TransactionMgr;
namespace Analytics {
struct Report;
class ReportV2;
} // namespace Analytics
namespace Metrics {
class RateMetric;
}
} // namespace Kr

namespace Xi::imp {
/// The add-in API object behind which a command, definition or input is exposed.
class KV_API IRAzidirode {
public:
    virtual ~IRAzidirode();
    /// The kind name under which the API exposes the object.
    virtual Kr::UniqueString* factoryId() const = 0;
    /// Tells the API that the object goes; the API drops its wrapper.
    void onPreDeletion() {}
};
} // namespace Xi::imp

namespace Kv {

class AssetSession;
class CommandAnalyticsReport;
class CommandBase;
struct HeldBackPush;
class CommandDefinition;
class CommandMgr;
class CommandRequests;
class CommandSelection;
class CommandSelectionState;
class CommandTransactionStack;
class CommandUIData;
class Info;
class SelectionMgr;
class StackingCategory;

using CompanionClassFactoryForCommandBase = CompanionClassFactoryFor<CommandBase>;

/// What `executeRequests` does first to an open transaction of the command: 0 nothing (the
/// requests join it), 1 restart it, 2 open a new inner step on top. Other values act as 0. A
/// restart never takes back steps the command committed: with no step open above them, the
/// requests get a fresh step, or join the level whose commit is telling its end.
enum ExecutionOptions : std::int32_t { eJoinTransaction = 0, eRestartTransaction = 1, eNewInnerStep = 2 };

/// The metric that times command interaction ("CommandInteractivity"): commands start, tick,
/// stop and reset it.
Kr::Metrics::RateMetric& commandInteractivityMetric();

/// The base of every command. A command is made by its definition for one run with its own copy
/// of a context, is owned and driven by the command manager of its asset session, and lives
/// through the states created, begun, active, suspended, ended and destroyed. It asks to be ended
/// only through `endCommand`; `destroy` ends its life.
///
/// The command owns one part per concern and forwards their operations: its transaction stack
/// (the command transaction at the bottom and inner steps above; `end` commits or aborts all of
/// them), its request runs with their last status, its selection state and morpher, and its
/// edited assets. Its analytics records are filled by a `CommandAnalyticsReport` made for each.
class KV_API CommandBase : public Kr::Object, public Xi::imp::IRAzidirode, public ScNotifier, public Lifetime {
    KR_INTERFACE(Kv::CommandBase, Kr::Object)

public:
    enum ETerminationReason : std::int32_t {
        eCompleted = 0,
        eCancelled = 1,
        ePreempted = 2,
        eSessionEnded = 3,
        eAborted = 4,
        /// Not ended, or just committed and restarted.
        eNotEnded = 5
    };
    enum EStackingBehavior : std::int32_t { ePushesStack = 0, eClearsStack = 1 };
    /// 1 is a non-stacking command, run in place and given no selection state.
    enum ECommandType : std::int32_t { eOrdinary = 0, eNonStacking = 1 };
    /// Flag set; the interactive commands act on 2 and 4.
    enum ECmdTxnBehaviorOnSuspend : std::int32_t { eTxnOnSuspendDefault = 1, eTxnOnSuspendAffectsParent = 2 };
    /// Flag set. 1: after a mid-command undo or redo, leave the neighbouring step's cache alone.
    /// 64: before a mid-command undo, pending changes become a step of their own.
    enum MidCommandStepCommitBehavior : std::int32_t { eNoNeighbourCacheRestore = 1, eCommitPendingBeforeUndo = 64 };
    enum EMidCommandUndoRedoContext : std::int32_t {
        eNothingToUndoRedo = 0,
        eUndoCommittedStep = 1,
        eRedoStep = 2,
        eUndoWithinStep = 3,
        eRedoWithinStep = 4
    };
    /// 0 runs to its end at once; 1 (interactive) stays on the stack after it began.
    enum ECmdCategory : std::int32_t { ePlainCategory = 0, eInteractiveCategory = 1 };

    /// "Completed", "Cancelled", "Preempted", "Session Ended", "Aborted"; "Undefined" otherwise.
    static std::wstring getCmdTermReasonStr(std::int32_t reason);
    /// The active command of the active window's command manager, or null.
    static CommandBase* getActiveCommand();

    /// Ends the command's life: nothing when `onIsReadyToDestroy` refuses or it went already; else
    /// the manager lets go of it and it is deleted at once, or later by the garbage collection. A
    /// throw of its own hooks (`onDestroy`, its end) is thrown on once it has gone. Destroyed inside
    /// one of its own calls (`Kv::Lifetime`), it is deleted when that call returns.
    void destroy(ETerminationReason reason);
    /// Asks to be ended later: Completed runs "CommitCommand", any other reason "CancelCommand".
    void endCommand(ETerminationReason reason);
    /// Queues a run of the definition with that id in this command's session, with a copy of the
    /// context's arguments and execution behaviour 68.
    void sequenceCommand(const std::wstring& commandId, const CommandContext& context, bool batchMode);

    // Virtual operations, in table order.
    virtual bool executePreCommandIfAvailable() { return false; }
    /// The descriptor a derived command names its transaction and requests after; null by default.
    virtual Info* activeCommandInfo() const { return nullptr; }
    virtual std::wstring commandTransactionName() const { return onCommandTransactionName(); }
    virtual ECommandType commandType() const = 0;
    virtual bool processDefaultMeasure() { return true; }

    // Queries and settings.
    bool isBegun() const { return m_begun.get(); }
    bool isActive() const { return m_active.get(); }
    bool isSuspended() const { return m_suspended.get(); }
    bool commandSuspendInProgress() const { return m_suspendInProgress; }
    bool commandResumeInProgress() const { return m_resumeInProgress; }
    bool commandDestroyInProgress() const { return m_destroyInProgress; }
    bool commandDeletionStarted() const { return m_deletionStarted; }
    bool commitAndRestartInProgress() const { return m_commitAndRestartInProgress; }
    ETerminationReason terminationReason() const { return m_terminationReason; }
    /// Null once the definition went, and for a command made by a definition destroyed already.
    CommandDefinition* commandDefinition() const { return m_definition; }
    /// The command's own copy; never null while the command lives.
    CommandContext* commandContext() const { return m_context; }
    /// Null unless `begin` installed one, and once it went; the selection manager owns it.
    CommandSelectionState* selectionState() const;
    CommandBase* commandCauseForSuspend() const { return m_causeForSuspend; }
    ECmdCategory commandCategory() const { return m_category; }
    bool repeatable() const { return m_repeatable; }
    void repeatable(bool value) { m_repeatable = value; }
    bool reportable() const { return m_reportable; }
    bool isReportV2() const { return m_reportV2; }
    bool trackCommandBegin() const { return m_trackCommandBegin; }
    void trackCommandBegin(bool value) { m_trackCommandBegin = value; }
    bool showTipsAndTricks() const { return m_showTipsAndTricks; }
    void showTipsAndTricks(bool value) { m_showTipsAndTricks = value; }
    bool globalCommand() const { return m_globalCommand; }
    bool markAsUnidentifiedCommand() const { return m_markAsUnidentified; }
    void clearAlertsWhenCancelCommand(bool value) { m_clearAlertsWhenCancelled = value; }
    void sequentialInputBehavior(bool sequential, bool cyclic)
    {
        m_sequentialInput = sequential;
        m_cyclicSequentialInput = cyclic;
    }
    bool isSequentialInputEnabled() const { return m_sequentialInput; }
    bool isCyclicSequentialInputEnabled() const { return m_cyclicSequentialInput; }
    bool enableCommitWhenAtLeastOneCommitAndRestartDone() const { return m_enableCommitAfterRestart; }
    void enableCommitWhenAtLeastOneCommitAndRestartDone(bool value) { m_enableCommitAfterRestart = value; }
    bool atleastOneCommitAndRestartDone() const { return m_atLeastOneCommitAndRestartDone; }
    void requestForApplyAndEndMade(bool value) { m_requestForApplyAndEndMade = value; }
    bool isRequestForApplyAndEndMade() const { return m_requestForApplyAndEndMade; }
    Kr::ISelectionMorpher* selectionMorpher() const;
    std::wstring domainIntent() const { return m_domainIntent.value_or(std::wstring()); }
    void domainIntent(std::wstring intent) { m_domainIntent = std::move(intent); }
    bool hasDomainIntent() const { return m_domainIntent.has_value(); }
    /// Made with this command on the first call; owned by the command. Its destruction tells the UI
    /// data that deletion starts, making it for that only while a companion creator could hear it.
    std::unique_ptr<CommandUIData>& getCmdUIData();

    /// Null without a context.
    AssetSession* assetSession() const;
    /// The manager that `CommandMgr::find` gives for the asset session.
    CommandMgr* commandManager() const;
    SelectionMgr* selectionManager() const;
    /// The first edited asset, or null.
    Kr::Asset* asset() const;
    Kr::AssetAdapter* assetAdapter() const;
    /// True when the session's asset differs from the first edited asset.
    bool isEIPActive() const;
    /// True when every flag of the behaviour is set in the context's execution behaviour.
    bool isExecutionBehavior(std::int32_t behavior) const;

    /// The command is kept while it is described: the stacking rule that the text asks runs the
    /// nesting hooks of the command on top, which may destroy this command.
    std::wstring toString() const
    {
        const Call call(*this);
        return onToString();
    }
    std::wstring toDetailedString(bool detailed) const
    {
        const Call call(*this);
        return onToDetailedString(detailed);
    }
    /// Runs the nesting hooks of the command on top of the manager of this command's session (of
    /// the active window's manager for a command that names no session), which may destroy this
    /// command: it is kept while it is asked, and one that went is told to clear the stack, its
    /// context left as it was.
    EStackingBehavior stackingBehavior()
    {
        const Call call(*this);
        return onStackingBehavior();
    }
    /// The category that whoever started the command set in its context, else the command's own.
    StackingCategory* stackingCategory() const
    {
        StackingCategory* fromContext = m_context ? m_context->stackingCategory() : nullptr;
        return fromContext ? fromContext : onStackingCategory();
    }
    bool affectsParentTransaction() const { return onAffectsParentTransaction(); }
    bool enablePreHighlightProcessing() { return onEnablePreHighlightProcessing(); }
    bool areInputsValid() { return onAreInputsValid(); }
    bool areInputsValidForCommit() { return onAreInputsValidForCommit(); }
    const Kr::Asset* overrideEditingAsset() const { return onOverrideEditingAsset(); }
    void updateCommandTxnBehaviorForSuspend(bool affectsParent);
    bool isCommandTxnBehaviorOnSuspend(std::int32_t value) const { return (m_txnBehaviorOnSuspend & value) == value; }
    bool isStepCommitBehavior(std::int32_t value) const { return (m_stepCommitBehavior & value) == value; }

    /// The command's last word on a selection that passed the active filters; null refuses it.
    virtual Kr::StrongRef<Kr::Selection> filterSelection(Kr::Selection* selection,
                                                         const Kr::SelectionFilterContext* filterContext);
    virtual bool isStepUndoRedoSuspended() const { return false; }
    virtual bool canCommandRunAsNested(const CommandBase* other) const;
    virtual CommandContext::ECommandExecutionBehavior
    getNestingCommandExecutionBehavior(const CommandBase* nested) const;
    virtual bool isObjectPathReadonly(const Kr::ObjectPath& path, bool check) const;
    virtual bool isSupportSuspend() const { return true; }
    virtual bool isSupportRestart() const { return true; }
    virtual std::wstring cmdIdForRepeat() const;
    virtual bool hascommandInputSet() const { return false; }
    virtual void captureStepCache(Kr::ITransactionStepCacher::CacheContext context);

    // Transactions (public part).
    /// The top of the transaction stack, or null: null too while the end of a step that was aborted,
    /// or whose commit kept nothing, is told, since that step is gone.
    Kr::Transaction* transaction() const;
    /// Tells the current transaction apart from every other: the serial under which the command
    /// holds it, 0 without one. A transaction that replaces it, even at the same address, is held
    /// under another.
    std::uint64_t transactionSerial() const;
    void abortStep();
    bool hasAnyComittedSteps() const;
    /// Undo and redo of a step do nothing while the command is suspended under another command's
    /// levels, which they would otherwise abort. A change recorded straight into the command's
    /// level after a committed step (by a listener of that step's end, or of an abort) turns the
    /// undo off for that step and the ones before it: `canUndoStep` answers false for them and
    /// `undoStep` does nothing, rather than take them back from beneath that change. With no step of
    /// the command's beside to undo, `undoStep` replays nothing, in any document: it takes back the
    /// pending step's own work, wherever it stands, and tells that as the undo, and changes and tells
    /// nothing where the pending step holds no work.
    void undoStep();
    void redoStep();
    bool canUndoStep() const;
    bool canRedoStep() const;
    EMidCommandUndoRedoContext getPossibleMidCommandUndoContext() const;
    EMidCommandUndoRedoContext getPossibleMidCommandRedoContext() const;
    /// False for null; never lists an asset twice, but adds the referenced assets when asked.
    bool addAssetForEdit(Kr::Asset* asset, bool includeReferenced = false, bool referencedFlag = false);
    void removeAssetForEdit(std::size_t index);
    Kr::Asset* editedAsset(std::size_t index) const;
    std::size_t numEditedAssets() const { return m_editedAssets.size(); }

    // Requests.
    /// A null request only adds an error to the status.
    void executeRequest(Kr::Request* request, bool preview, ExecutionOptions options, Kr::Status& status);
    /// Runs the requests in the current step (opened on demand) until one fails, and keeps the
    /// status as the last execution status.
    void executeRequests(std::vector<Kr::Request*>& requests, bool preview, ExecutionOptions options,
                         Kr::Status& status);
    Kr::Status lastExecutionStatus() const;
    void resetLastExecutionStatus();

    // Analytics reports.
    void prepareAnalyticsReport(Kr::Analytics::Report& report, ETerminationReason reason);
    void prepareAnalyticsReportV2(Kr::Analytics::ReportV2& report, ETerminationReason reason);
    void prepareCmdBeginAnalyticsReport(Kr::Analytics::Report& report);
    void prepareCmdBeginAnalyticsReportV2(Kr::Analytics::ReportV2& report);
    static void fillAlertsForCmdAnalyticReport(Kr::Analytics::Report& report, const Kr::Status& status);
    static void fillAlertsForCmdAnalyticReportV2(Kr::Analytics::ReportV2& report, const Kr::Status& status);
    static void fillDocIdForCmdAnalyticReport(Kr::Analytics::Report& report, const Kr::Document* document);
    static void fillDocIdForCmdAnalyticReportV2(Kr::Analytics::ReportV2& report, const Kr::Document* document);
    static void getDocIDs(std::wstring& documentId, std::wstring& lineage, std::wstring& version,
                          const Kr::Document* document);

    // Notifications.
    const std::shared_ptr<Notification<bool>>& begunNotification() const { return m_begunNotification; }
    const std::shared_ptr<Notification<bool>>& activeNotification() const { return m_activeNotification; }
    const std::shared_ptr<Notification<bool>>& suspendedNotification() const { return m_suspendedNotification; }
    /// Announced with true after each `commitCommandAndRestart`.
    const std::shared_ptr<Notification<bool>>& commitAndRestartNotification() const
    {
        return m_commitAndRestartNotification;
    }
    /// Announced with true during `resume`.
    const std::shared_ptr<Notification<bool>>& resumeNotification() const { return m_resumeNotification; }
    /// Announced with true during `postActivate`.
    const std::shared_ptr<Notification<bool>>& postActivationNotification() const
    {
        return m_postActivationNotification;
    }
    /// Announced by the plain command with its execution status, which subscribers may add to.
    const std::shared_ptr<Notification<Kr::Status&>>& statusNotification() const { return m_statusNotification; }

    Kr::UniqueString* factoryId() const override;

protected:
    friend class CommandMgr;
    friend class CommandGarbageCollectionTask;
    // The parts of the command that call its hooks and keep its flags.
    friend class CommandRequests;
    friend class CommandSelection;
    friend class CommandTransactionStack;

    /// The context is copied; the caller keeps its own. The creator runs `postCreation`.
    CommandBase(CommandDefinition* definition, const CommandContext* context);
    ~CommandBase() override;

    // Life cycle, driven by the command manager. A destroyed command begins, activates, suspends
    // and resumes no more; a listener of one of these steps may destroy it, and the step stops
    // there. Its `end` runs out whoever destroys it meanwhile, as its destruction's own end does.
    // A throw out of one step of its suspension, resumption or deactivation, its own or a
    // listener's, keeps it from none of the later ones: it counts suspended, resumed or inactive,
    // and the first throw goes on after.
    void begin();
    void activate();
    void postActivate();
    void suspend(CommandBase* cause);
    void resume();
    void deactivate();
    ETerminationReason end(ETerminationReason reason);

    void commandCategory(ECmdCategory category) { m_category = category; }
    void reportable(bool value) { m_reportable = value; }
    void isReportV2(bool value) { m_reportV2 = value; }
    bool isTickMetricPostRequest() const;
    void isTickMetricPostRequest(bool value);
    void globalCommand(bool value) { m_globalCommand = value; }
    void markAsUnidentifiedCommand(bool value) { m_markAsUnidentified = value; }
    /// The command owns the morpher from then on.
    void selectionMorpher(Kr::ISelectionMorpher* morpher);
    void garbageCollectionCandidate(bool value) { m_garbageCollectionCandidate = value; }
    bool garbageCollectionCandidate() const { return m_garbageCollectionCandidate; }
    void midCmdStepCommitBehavior(std::int32_t value) { m_stepCommitBehavior = value; }
    bool hasValidAsset() const { return asset() != nullptr; }
    void tickMetric();
    bool renameParentTransaction() const;
    void renameParentTransaction(bool value);
    bool captureStepCachePending() const;

    // Deferred work.
    void applyAndEndCommand();
    void cancelAndEndCommand();
    void spawnCommand(const std::wstring& commandId, bool flag);

    // Transactions.
    Kr::TransactionMgr* transactionManager() const;
    Kr::Transaction* getCommandTransaction() const;
    Kr::Transaction* beginTransaction(bool innerStep);
    void beginStep(bool notUndoable, bool nonCancellable);
    bool commitTransaction(bool notUndoable, bool nonCancellable);
    void abortTransaction();
    void abortCommandTransaction();
    void abortStepAndRestart();
    void commitCommandAndRestart();
    bool commitTransactionOnDestroy(ETerminationReason reason) { return onCommitTransactionOnDestroy(reason); }
    bool abortTransactionOnFailure(const Kr::Status& status);
    /// Whether the command level holds a step committed as non-cancellable, in any document that a
    /// global command's level spans: a cancel then keeps the command's work.
    bool hasNonCancellableComittedSteps() const;
    void preStepEndNotification(Kr::Transaction* transaction);
    /// Tells the step's end, and for a completed step records the end's caches in the current
    /// transaction, unless a listener of the end began another step or ended the command.
    void postStepEndNotification(ETerminationReason reason);
    void postStepUndoNotification();
    void postStepRedoNotification();
    void preCommandEndNotification(bool committing);
    void preExecuteRequestNotification(std::vector<Kr::Request*>& requests, bool captureStepCache, bool preview);

    // Hooks, in table order.
    virtual Kr::StrongRef<Kr::Selection> onFilterSelection(Kr::Selection* selection,
                                                           const Kr::SelectionFilterContext* filterContext);
    virtual void onPrepareAnalyticsReport(Kr::Analytics::Report&, ETerminationReason) {}
    virtual void onPrepareAnalyticsReportV2(Kr::Analytics::ReportV2&, ETerminationReason) {}
    virtual bool onEnablePreHighlightProcessing() { return true; }
    virtual void onBegin() {}
    virtual void onSuspend() {}
    virtual void onResume() {}
    virtual void onEnd(ETerminationReason reason);
    virtual void onActivate() {}
    virtual void onPostActivate() {}
    virtual void onPreExecuteRequest(std::vector<Kr::Request*>&, bool) {}
    virtual void onDeactivate() {}
    virtual void onPreDelete() {}
    virtual void onPreCommandEnd() {}
    virtual bool onAreInputsValid() { return true; }
    virtual void onDestroy(ETerminationReason) {}
    virtual bool onAreInputsValidForCommit() { return onAreInputsValid(); }
    virtual bool onIsReadyToDestroy(ETerminationReason) { return true; }
    virtual std::wstring onCommandTransactionName() const;
    virtual ECmdTxnBehaviorOnSuspend onUpdateCommandTxnBehaviorForSuspend(bool affectsParent);
    virtual bool onCommitTransactionOnDestroy(ETerminationReason reason);
    virtual const Kr::Asset* onOverrideEditingAsset() const { return nullptr; }
    virtual EStackingBehavior onStackingBehavior();
    virtual void onTerminate(ETerminationReason) {}
    virtual void onStepBegin() {}
    virtual void onPreStepAbort() {}
    virtual void onPreStepEnd() {}
    virtual void onStepEnd(ETerminationReason) {}
    virtual void onStepUndo() {}
    virtual void onStepRedo() {}
    virtual StackingCategory* onStackingCategory() const { return nullptr; }
    virtual bool onAffectsParentTransaction() const { return false; }
    virtual bool onAbortTransactionOnFailure(const Kr::Status&) { return true; }
    /// A new selection state for the session's selection manager with its filters set up; null
    /// without a selection manager.
    virtual CommandSelectionState* makeSelectionState();
    virtual bool applyStep() { return false; }
    virtual std::wstring onToString() const;
    virtual std::wstring onToDetailedString(bool detailed) const;
    virtual void onPreSuspend() {}
    virtual void onPreResume() {}
    /// A command is stacked on this one while it is suspended already, as by its manager: the
    /// suspension stands, with no cause, and this is all the command hears of the new one.
    virtual void onStackedWhileSuspended(CommandBase* /*stacked*/) {}
    virtual void onPreDestroy() {}
    virtual void onPreBegin() {}
    virtual void onPostBegin() {}
    virtual void onPostEnd() {}
    virtual void onPreCommandEndNotification(bool) {}
    virtual void onPostStepEndNotification(Kr::ITransactionStepCacher::CacheContext) {}

private:
    struct BeginGuard;
    class RequestSite;

    bool onRetire(bool deferred) override;
    /// Its companions go as it is freed, before its kind's destructor runs.
    void onFreeing() noexcept override;

    void pushSelectionState();
    void popSelectionState();
    void beginAlternateSelectionSet();
    void endAlternateSelectionSet();
    /// The resumption of a command that has not begun yet: its begin.
    void beginAsResumed();
    /// What `toString` says of the stacking; asks nothing that could change either context.
    std::wstring stackTypeText() const;
    void subscribeToRequests();
    void unsubscribeFromRequests();
    void handToGarbageCollection();
    void newDocumentAdded(Kr::DocumentEvent* event);
    ETerminationReason commitOrAbortTransactionOnCommandEnd(ETerminationReason reason);
    Kr::DocumentLocker lockEditedDocumentsAndTheirChildren(const std::wstring& reason) const;
    void queueTask(Kr::Task* task);
    /// Closes the levels that a `begin` cut short by the command's end had opened, as `end` does.
    void closeLevelsOfInterruptedBegin(ETerminationReason reason);
    /// Undoes what else a `begin` that the command's end cut short had switched on.
    void undoInterruptedBegin();
    /// True while the command is suspended and another command's levels are open above its step.
    bool stepIsUnderAnothersLevels() const;
    /// Asks whether the edited DOCUMENTS may be edited, keeping them and the edited assets across
    /// the question: its answer may close one of them, freeing its assets, or end the command.
    /// True only when the answer allows the edit, everything edited is still open and may be
    /// marked dirty, and the command lives and still has its definition.
    bool mayEditAsItBegins(const std::set<Kr::Document*>& documents);
    std::wstring prepareBasicAnalyticsReport(const std::wstring& text, Kr::Analytics::Report& report);
    std::wstring prepareBasicAnalyticsReportV2(const std::wstring& text, Kr::Analytics::ReportV2& report);

    NotificationField<bool> m_begunNotification;
    NotificationField<bool> m_activeNotification;
    NotificationField<bool> m_suspendedNotification;
    NotificationField<bool> m_commitAndRestartNotification;
    NotificationField<bool> m_resumeNotification;
    NotificationField<bool> m_postActivationNotification;
    NotificationField<Kr::Status&> m_statusNotification;
    CommandDefinition* m_definition;
    struct Parts;
    /// The stacking rule's answer for this command, which leaves its context and the one of the
    /// command on top as they stood: for a caller that asks how the command would be stacked and
    /// stacks nothing.
    EStackingBehavior stackingBehaviorAsItStands();
    /// The command's copy of its context and its parts, made in one block with the command; the
    /// context and each part below point into it.
    std::unique_ptr<Parts> m_parts;
    CommandContext* m_context;
    NotifiedValue<bool> m_begun;
    NotifiedValue<bool> m_active;
    NotifiedValue<bool> m_suspended;
    bool m_suspendInProgress = false;
    bool m_resumeInProgress = false;
    /// While the begin runs: a begin asked again meanwhile leaves the command to this one, a
    /// resumption after a suspension that the begin's own work made resumes it without beginning
    /// it, and its manager's suspension and resumption leave it to its push.
    bool m_beginInProgress = false;
    /// Set by its push when the manager was suspended, before or by a listener of its beginning,
    /// so that the begin its resumption makes writes the command's line; not set where a line that
    /// stands for the push (the text line that ran it) took the command's line already.
    bool m_lineWithheld = false;
    /// Where the push was made during another command's begin, whose line may stand for it: what
    /// became of that line, which the resumption asks before it writes the command's.
    std::shared_ptr<HeldBackPush> m_heldBackPush;
    /// Set by an end that cut the command's `begin` short.
    bool m_endedInBegin = false;
    /// Whether the command was destroyed or ended since its `begin` began: the begin stops there.
    bool beginCutShort() const { return m_deletionStarted || m_endedInBegin; }
    /// The execution behaviour that the nesting rule replaced in this command's context, for a
    /// command stacked on it that went before this one began: its begin gives the context that back,
    /// so that what its caller set stays and only what the rule gave goes.
    std::optional<CommandContext::ECommandExecutionBehavior> m_behaviorBeforeNesting;
    bool m_destroyInProgress = false;
    ETerminationReason m_destroyReason = eCompleted;
    bool m_commitAndRestartInProgress = false;
    bool m_garbageCollectionCandidate = false;
    bool m_repeatable = true;
    bool m_sequentialInput = false;
    bool m_cyclicSequentialInput = true;
    bool m_enableCommitAfterRestart = true;
    bool m_atLeastOneCommitAndRestartDone = false;
    bool m_globalCommand = false;
    std::optional<std::wstring> m_domainIntent;
    bool m_reportable = true;
    bool m_reportV2 = false;
    CommandEditedAssets m_editedAssets;
    std::int32_t m_stepCommitBehavior = eNoNeighbourCacheRestore;
    std::int32_t m_txnBehaviorOnSuspend = eTxnOnSuspendDefault;
    bool m_markAsUnidentified = false;
    bool m_showTipsAndTricks = true;
    bool m_clearAlertsWhenCancelled = true;
    bool m_trackCommandBegin = false;
    bool m_deletionStarted = false;
    ECmdCategory m_category = ePlainCategory;
    std::unique_ptr<CommandUIData> m_uiData;
    bool m_requestForApplyAndEndMade = false;
    CommandBase* m_causeForSuspend = nullptr;
    ETerminationReason m_terminationReason = eNotEnded;

    /// What a `begin` switched on, so that an `end` after the command was destroyed under its
    /// `begin` can undo exactly that.
    struct BeginTrace {
        /// Switches auto-save on again for each document of `autoSaveDisabled` that is still open.
        void enableAutoSave() const;

        /// In the order of the edited documents' set, each once; usually the one document. Each
        /// reads null once its document is gone, so that one opened at its address keeps its own
        /// switch.
        boost::container::small_vector<Kr::PassiveRef<const Kr::Document>, 1> autoSaveDisabled;
        bool alertsDisabled = false;
        bool alternateSetPushed = false;
        bool metricStarted = false;
    };
    BeginTrace m_beginTrace;
    // The command's parts: made with it, never null, gone with it; each refers back to it.
    CommandSelection* m_selection;
    CommandRequests* m_requests;
    CommandTransactionStack* m_transactionStack;
};

} // namespace Kv
