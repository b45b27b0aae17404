// The command's transaction stack: the command transaction at the bottom, inner steps above.

#include "CommandFramework/CommandBase.h"

#include "CommandFramework/CommandDefinition.h"
#include "CommandFramework/CommandDefinitionMgr.h"
#include "CommandFramework/CommandEvents.h"
#include "CommandFramework/CommandFrameworkServices.h"
#include "Foundation/AppLog.h"
#include "Foundation/Tasks/OperationContext.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Model/Documents/DocumentEvents.h"
#include "Model/Documents/DocumentServices.h"
#include "Model/Documents/EditServices.h"
#include "Model/Transactions/GlobalTransaction.h"
#include "Sessions/AssetSession.h"
#include "Sessions/Environments/EnvironmentDefinition.h"

#include <algorithm>

namespace Kv {

namespace {

/// Names a data-model operation of the command for crash reports.
class CommandOperation {
public:
    // The operation is described by the localized text followed by the command's key. It lasts as
    // long as the object, so callers keep it in a named local for the whole scope they want
    // reported.
    CommandOperation(const char* id, const wchar_t* defaultText, const CommandBase& command)
        : m_setter(Kr::OperationContext::DataModelOperation, id,
                   CommandServices::localText(id, defaultText) + CommandServices::infoKey(command.commandDefinition()),
                   &command)
    {
    }

private:
    Kr::OperationContextSetter m_setter;
};

} // namespace

// Brings a document that appears while the command runs into the active global transaction, so
// that it ends together with the others. Read-only commands, a missing global transaction and a
// document already enlisted leave everything as it is.
void CommandBase::newDocumentAdded(Kr::DocumentEvent* event)
{
    AssetSession* session = assetSession();
    if (!m_definition || m_definition->readonly() || !event || !event->document() || !session)
        return;
    if (!session->asset() || !session->asset()->document()) {
        Kr::bugAlertInternal("false", "Kv::CommandBase::newDocumentAdded", __FILE__, __LINE__);
        return;
    }
    Kr::TransactionMgr* manager = session->asset()->document()->transactionMgr();
    if (!manager)
        return;
    Kr::GlobalTransaction* global = manager->getActiveGlobalTransaction();
    if (!global || global->hasDocument(event->document()))
        return;
    Kr::TransactionMgr* added = event->document()->transactionMgr();
    if (!added)
        return;
    // The new document's own manager must start a transaction first, because currentTransaction()
    // below is what gets enlisted in the global one.
    added->start(m_definition->id(), std::string(), Kr::Change::eNormal, std::string(), std::wstring());
    global->addDocument(event->document());
    global->addDocumentTransaction(added->currentTransaction());
}

// Chooses whose manager the command works on. A global command prefers the overriding asset, then
// asset(), and falls back to the session's asset; other commands go straight to the session's
// asset. Without a session or session asset the result is null, which callers have to check.
Kr::TransactionMgr* CommandBase::transactionManager() const
{
    AssetSession* session = assetSession();
    if (!session || !session->asset())
        return nullptr;
    if (m_globalCommand) {
        if (const Kr::Asset* overriding = onOverrideEditingAsset())
            return overriding->transactionMgr();
        if (Kr::Asset* main = asset())
            return main->transactionMgr();
    }
    return session->asset()->transactionMgr();
}

// Opens one level and records it on m_transactions. The entry at the bottom stands for the command
// and those above it for inner steps; commitTransaction and abortTransaction tell the two apart by
// the number of entries alone.
Kr::Transaction* CommandBase::beginTransaction(bool innerStep)
{
    Kr::TransactionMgr* manager = transactionManager();
    if (!manager)
        return nullptr;
    std::wstring name = commandTransactionName();
    // A command transaction called "Move" gets inner steps called "Move Inner Step" in the default
    // text.
    if (innerStep)
        name = CommandServices::localText("CommandInnerStep", L"%1% Inner Step", {name});
    // Only the command level can be marked unidentified; inner steps are always normal changes.
    const auto type = m_markAsUnidentified && !innerStep ? Kr::Change::eUnidentified : Kr::Change::eNormal;
    std::string environmentId;
    AssetSession* session = assetSession();
    if (!innerStep)
        if (EnvironmentDefinition* environment = session->activeEnvironment())
            environmentId = Kr::ToHString(environment->id());
    const std::string commandKey = m_definition ? Kr::ToHString(m_definition->id()) : std::string();
    const std::wstring assetName = session->asset() ? session->asset()->name() : std::wstring();

    // Only the command level of a global command spans all edited documents. Its inner steps are
    // started on the single manager chosen above.
    if (!innerStep && m_globalCommand) {
        Kr::StrongRef<Kr::GlobalTransaction> global = Kr::GlobalTransaction::make(name, commandKey, type);
        for (Kr::Document* document : editedDocuments())
            global->addDocument(document);
        global->start(environmentId, assetName);
    } else {
        manager->start(name, commandKey, type, environmentId, assetName);
    }
    Kr::Transaction* pushed = manager->currentTransaction();
    // The serial is stored beside the pointer so that isOpenIn can later tell this transaction
    // from another one at the same address. A null transaction is still pushed, with serial 0.
    m_transactions.push_back({pushed, pushed ? pushed->serial() : 0});
    if (innerStep) {
        onStepBegin();
        // Makes the next executeRequests capture the step cache before it processes anything.
        m_captureStepCachePending = true;
    }
    return pushed;
}

// Leaves a fresh inner step on top. From an empty stack it opens the command and then a step; from
// command plus step it commits that step and opens the next, so the depth is two both times.
void CommandBase::beginStep(bool notUndoable, bool nonCancellable)
{
    CommandOperation operation("lclzBeginStep", L"beginStep: ", *this);
    if (transaction())
        commitTransaction(notUndoable, nonCancellable);
    else
        beginTransaction(false);
    beginTransaction(true);
}

namespace {

/// Whether the transaction is among the manager's open ones and is still the one of that serial;
/// its serial is read only once its address is known to be open.
bool isOpenIn(Kr::TransactionMgr* manager, const Kr::Transaction* transaction, std::uint64_t serial)
{
    // The order of the tests matters: isOpen has to succeed before the pointer is followed. If the
    // stored serial is 7 and the open transaction at that address has 9, the entry is stale. The
    // session's transaction never counts as the command's own.
    return manager && transaction && manager->isOpen(transaction) && transaction != manager->sessionTransaction()
        && transaction->serial() == serial;
}

} // namespace

// Closes the top level and tells whether it was really committed. For an inner step the order is
// applyStep, onPreStepEnd, the commit, onStepEnd and then the pop, so these hooks still find the
// step's entry on the stack.
bool CommandBase::commitTransaction(bool notUndoable, bool nonCancellable)
{
    Kr::Transaction* top = transaction();
    if (!top)
        return false;
    Kr::TransactionMgr* manager = transactionManager();
    if (!manager)
        return false;
    // A top that is no longer open would make the loop below close other people's transactions,
    // or never end on the session's: drop the stale entry and close nothing. A closed transaction
    // may be deleted already, so it is not asked anything (a global one's is open here as well).
    if (!isOpenIn(manager, top, m_transactions.back().serial)) {
        m_transactions.pop_back();
        return false;
    }
    // Transactions left open above ours are committed first, so that the commit further down acts
    // on our own. Stopping at the session's transaction keeps the loop finite.
    while (manager->currentTransaction() != top && manager->currentTransaction() != manager->sessionTransaction()) {
        if (manager->currentTransaction()->globalTransaction() != nullptr)
            Kr::bugAlertInternal("pTxnMgr->currentTransaction()->globalTransaction() == NULL",
                                 "Kv::CommandBase::commitTransaction", __FILE__, __LINE__);
        manager->commit(false);
    }
    // Taken before the hooks run, so the level keeps being treated as a step, or as the command,
    // even if a hook changes the stack.
    const bool innerStep = m_transactions.size() > 1;
    // The last entry is the command itself, so its end hooks run now, while the transaction is
    // still open.
    if (m_transactions.size() == 1) {
        onPreCommandEndNotification(true);
        onPreCommandEnd();
    }
    bool result = false;
    if (Kr::GlobalTransaction* global = top->globalTransaction()) {
        // Holds a reference so that the global transaction outlives its own commit or abort.
        Kr::StrongRef<Kr::GlobalTransaction> keep(global);
        // Without changes there is nothing to commit: the global transaction is aborted and the
        // result stays false.
        if (global->isChanged())
            result = global->commit(false);
        else
            global->abort(false);
    } else {
        bool stepAnswer = false;
        if (innerStep) {
            stepAnswer = applyStep();
            // The step's request may have restarted the step, which replaces the top transaction.
            top = transaction();
            top->markAsNonCancellableStepTxn(nonCancellable);
            onPreStepEnd();
            top->undoable(!notUndoable);
        }
        if (manager->currentTransaction()) {
            // An unchanged transaction is aborted rather than committed, which makes the method
            // return false and an empty step end as cancelled.
            if (manager->isChanged()) {
                // A commit that fails takes the transaction back: the step is gone, not done.
                result = manager->commit(isStepCommitBehavior(eCommitPendingBeforeUndo));
            } else {
                manager->abort(false);
                result = false;
            }
        } else {
            // Nothing is left open to commit here. For a step the answer of applyStep stands; for
            // the command level this counts as success.
            result = innerStep ? stepAnswer : true;
        }
    }
    if (innerStep) {
        onStepEnd(result ? eCompleted : eCancelled);
        if (result)
            onPostStepEndNotification(Kr::ITransactionStepCacher::eStepEnd);
    }
    m_transactions.pop_back();
    CommandDefinitionMgr::invalidate("Kv::CommandBase::commitTransaction");
    return result;
}

// Counterpart of commitTransaction for discarding the top level. A stale entry is dropped without
// touching the manager, and anything still open above ours is aborted first.
void CommandBase::abortTransaction()
{
    Kr::Transaction* top = transaction();
    if (!top)
        return;
    Kr::TransactionMgr* manager = transactionManager();
    if (!manager)
        return;
    if (!isOpenIn(manager, top, m_transactions.back().serial)) {
        m_transactions.pop_back();
        return;
    }
    while (manager->currentTransaction() != top && manager->currentTransaction() != manager->sessionTransaction())
        manager->abort(false);
    if (m_transactions.size() > 1) {
        onPreStepAbort();
    } else {
        onPreCommandEndNotification(false);
        onPreCommandEnd();
    }
    // Read before the abort and handed to whichever abort call is made, global or local.
    const bool flag = isStepCommitBehavior(eCommitPendingBeforeUndo);
    if (Kr::GlobalTransaction* global = top->globalTransaction()) {
        Kr::StrongRef<Kr::GlobalTransaction> keep(global);
        global->abort(flag);
    } else if (manager->currentTransaction()) {
        manager->abort(flag);
    }
    m_transactions.pop_back();
    // An entry that remains after the pop means that an inner step was aborted. For the command
    // level the stack is now empty and no step end is reported.
    if (!m_transactions.empty())
        onStepEnd(eAborted);
    CommandDefinitionMgr::invalidateCommitCommand("Kv::CommandBase::abortTransaction");
}

// The first abort takes the inner step and the second the command below it. If only one level was
// open, the second call finds the stack empty and returns. The documents stay locked across both.
void CommandBase::abortCommandTransaction()
{
    if (!transaction())
        return;
    CommandOperation operation("lclzAbortCommandAndRestart", L"abortCommandTransaction: ", *this);
    const Kr::DocumentLocker lock = lockEditedDocumentsAndTheirChildren(L"From CommandBase::abortCommandTransaction");
    abortTransaction();
    abortTransaction();
}

// Discards the current step but keeps the command running by opening a new step at once. The event
// is fired only after that, so its handlers find an open step.
void CommandBase::abortStep()
{
    if (!transaction())
        return;
    CommandOperation operation("lclzAbortStep", L"abortStep: ", *this);
    abortTransaction();
    beginTransaction(true);
    PostBeginTxnOnAbortStepEvent event(this);
    CommandEventSource::get().firePostBeginTxnOnAbortStep(&event);
    if (assetSession())
        clearHighlightSet();
    CommandServices::invalidateWorkspaceWindow(4);
}

// Replaces the top entry in place, so the depth stays the same and none of the step hooks is
// called here. The entry must be renewed with the new pointer and serial, or isOpenIn would take
// it for stale. Callers must not use a top they fetched before this call.
void CommandBase::abortStepAndRestart()
{
    Kr::TransactionMgr* manager = transactionManager();
    if (!transaction() || !manager)
        return;
    manager->abortAndRestart();
    m_transactions.pop_back();
    Kr::Transaction* restarted = manager->currentTransaction();
    m_transactions.push_back({restarted, restarted ? restarted->serial() : 0});
}

void CommandBase::commitCommandAndRestart()
{
    if (!transaction())
        return;
    CommandOperation operation("lclzCommitCommandAndRestart", L"commitCommandAndRestart: ", *this);
    // Stays raised through both commits and the reopening, so hooks that run in between can tell a
    // restart from a real end. It is lowered before the notification goes out.
    m_commitAndRestartInProgress = true;
    commitTransaction(false, false);
    // The first commit closes the step and the second the command; only the outcome of the second
    // decides whether a restart counts as done.
    if (commitTransaction(false, false))
        m_atLeastOneCommitAndRestartDone = true;
    beginTransaction(false);
    beginTransaction(true);
    m_commitAndRestartInProgress = false;
    m_terminationReason = eNotEnded;
    m_commitAndRestartNotification->notify(true);
}

// Empties the stack from the top down and returns the reason that matches what happened to the
// changes. With two levels, a reason of eCompleted and no wish to commit, both are aborted and the
// result is eAborted.
CommandBase::ETerminationReason CommandBase::commitOrAbortTransactionOnCommandEnd(ETerminationReason reason)
{
    // Asked once, before the locks are taken, and then applied to every level.
    const bool wishToCommit = transaction() ? onCommitTransactionOnDestroy(reason) : false;
    const Kr::DocumentLocker lock =
        lockEditedDocumentsAndTheirChildren(L"From CommandBase::commitOrAbortTransactionOnCommandEnd");
    ETerminationReason result = reason;
    if (transactionManager()) {
        while (transaction()) {
            const std::size_t before = m_transactions.size();
            const bool failed = m_lastExecutionStatus.isError() && abortTransactionOnFailure(m_lastExecutionStatus);
            // A failed execution overrides the wish to commit, but committed steps marked
            // non-cancellable override both and force a commit.
            if ((!wishToCommit || failed) && !hasNonCancellableComittedSteps()) {
                abortTransaction();
                // A cancelled command stays cancelled; other reasons turn into eAborted.
                result = reason == eCancelled ? eCancelled : eAborted;
            } else {
                // A level that holds changes and still does not commit was refused: what the
                // command did is gone, and it did not complete.
                const bool changed = isOpenIn(transactionManager(), transaction(), m_transactions.back().serial)
                                  && transaction()->isChanged();
                if (!commitTransaction(false, false) && changed)
                    result = eAborted;
            }
            // Every turn has to shrink the stack or the loop would not end. If the depth is 2
            // before and still 2 afterwards, for example because a hook opened another level, one
            // entry is dropped here.
            if (m_transactions.size() >= before)
                m_transactions.pop_back();
        }
    }
    return result;
}

// An interruption or a configuration rules violation among the top-level codes forces an abort
// without asking the command. Other statuses are left to onAbortTransactionOnFailure.
bool CommandBase::abortTransactionOnFailure(const Kr::Status& status)
{
    const std::string& violation = Kr::IConfigRulesUtil::get().configurationRulesViolationCode();
    for (const Kr::StatusCode& code : status.getTopLevelStatusCodes())
        if (code.code() == "OPERATION_INTERRUPTED" || code.code() == violation)
            return true;
    return onAbortTransactionOnFailure(status);
}

// Finds the command's own transaction by walking the parents, not by reading the bottom of
// m_transactions.
Kr::Transaction* CommandBase::getCommandTransaction() const
{
    Kr::Transaction* top = transaction();
    if (!top)
        return nullptr;
    Kr::TransactionMgr* manager = transactionManager();
    const Kr::Transaction* session = manager ? manager->sessionTransaction() : nullptr;
    const std::wstring expected = commandTransactionName();
    // A top directly below the session's transaction has no parent to climb to, so its name alone
    // decides.
    if (top->parent() == session)
        return top->userName() == expected ? top : nullptr;
    Kr::Transaction* candidate = top;
    // Climbs while the parent has the same command key. With a command A holding a command B that
    // has one step, the walk starts at B's step and stops at B, because the next parent carries
    // A's key.
    while (candidate->parent() && candidate->parent() != session && candidate->parent()->cmdKey() == top->cmdKey())
        candidate = candidate->parent();
    if (candidate->userName() == expected)
        return candidate;
    // Nested and chained commands accept the transaction found by key even though its name
    // differs; otherwise a different name means null.
    return isExecutionBehavior(CommandContext::eBehaviorNested) || isExecutionBehavior(CommandContext::eBehaviorChained)
             ? candidate
             : nullptr;
}

// Committed steps are looked up on the parent of the open step, so with no parent the answer is
// false.
bool CommandBase::hasAnyComittedSteps() const
{
    Kr::Transaction* top = transaction();
    return top && top->parent() && top->parent()->transactionToUndo(false, true);
}

// Looks for the mark that commitTransaction puts on a step when its nonCancellable argument is
// set. One such step is enough to keep commitOrAbortTransactionOnCommandEnd from aborting.
bool CommandBase::hasNonCancellableComittedSteps() const
{
    Kr::Transaction* command = getCommandTransaction();
    if (!command)
        return false;
    for (const Kr::Change* change : command->doneChanges())
        if (change->transaction() && change->transaction()->isNonCancellableStepTxn())
            return true;
    return false;
}

// Undo inside the open step is considered before undo of a committed one, the same order undoStep
// follows.
bool CommandBase::canUndoStep() const
{
    Kr::Transaction* top = transaction();
    if (!top)
        return false;
    if (top->canDoMidStepUndo())
        return true;
    return top->parent() && top->parent()->transactionToUndo(false, true);
}

bool CommandBase::canRedoStep() const
{
    Kr::Transaction* top = transaction();
    if (!top)
        return false;
    if (top->canDoMidStepRedo())
        return true;
    return top->parent() && top->parent()->transactionToRedo();
}

CommandBase::EMidCommandUndoRedoContext CommandBase::getPossibleMidCommandUndoContext() const
{
    Kr::Transaction* top = transaction();
    if (!top)
        return eNothingToUndoRedo;
    if (top->canDoMidStepUndo())
        return eUndoWithinStep;
    if (top->parent() && top->parent()->transactionToUndo(false, true))
        return eUndoCommittedStep;
    return eNothingToUndoRedo;
}

// An open step that already holds changes offers no redo here. canRedoStep does not look at that,
// so the two can answer differently for the same step.
CommandBase::EMidCommandUndoRedoContext CommandBase::getPossibleMidCommandRedoContext() const
{
    Kr::Transaction* top = transaction();
    if (!top || top->isChanged())
        return eNothingToUndoRedo;
    if (top->canDoMidStepRedo())
        return eRedoWithinStep;
    if (top->parent() && top->parent()->transactionToRedo())
        return eRedoStep;
    return eNothingToUndoRedo;
}

// Undoes within the open step if that is possible. Otherwise it aborts the open step, undoes the
// one committed before it and opens a new one. With steps 1 and 2 committed and 3 open, step 3 is
// dropped, 2 is undone and a fresh step follows.
void CommandBase::undoStep()
{
    Kr::TransactionMgr* manager = transactionManager();
    if (!manager || !transaction())
        return;
    // Pending changes become a committed step of their own, so that the undo below takes back just
    // them and not the step before.
    if (isStepCommitBehavior(eCommitPendingBeforeUndo) && transaction()->isChanged())
        beginStep(false, false);
    // `beginStep` may have closed the step we looked at: take the top again.
    Kr::Transaction* top = transaction();
    if (!top)
        return;
    if (top->canDoMidStepUndo()) {
        top->restoreStepCache(true);
        return;
    }
    // Fetched before abortTransaction, after which top must no longer be used.
    Kr::StrongRef<Kr::GlobalTransaction> global(top->globalTransaction());
    {
        const bool isGlobal = static_cast<bool>(global);
        CommandOperation operation(isGlobal ? "lclzUndoGlobalTxn" : "lclzUndoStep",
                                   isGlobal ? L"undoGlobalTxn: " : L"undoStep: ", *this);
        abortTransaction();
        if (global)
            global->undo();
        else
            manager->undo(nullptr);
    }
    // Has to run before the new step is opened, because it looks for the undone step on the
    // manager's current transaction.
    postStepUndoNotification();
    beginTransaction(true);
}

// Mirrors undoStep but has no commit of pending changes: what the open step holds is discarded by
// the abort. Within a step the cache is restored with false, where undo passes true.
void CommandBase::redoStep()
{
    Kr::TransactionMgr* manager = transactionManager();
    Kr::Transaction* top = transaction();
    if (!manager || !top)
        return;
    if (top->canDoMidStepRedo()) {
        top->restoreStepCache(false);
        return;
    }
    Kr::StrongRef<Kr::GlobalTransaction> global(top->globalTransaction());
    {
        const bool isGlobal = static_cast<bool>(global);
        CommandOperation operation(isGlobal ? "lclzRedoGlobalTxn" : "lclzRedoStep",
                                   isGlobal ? L"redoGlobalTxn: " : L"redoStep: ", *this);
        abortTransaction();
        if (global)
            global->redo();
        else
            manager->redo(nullptr);
    }
    postStepRedoNotification();
    beginTransaction(true);
}

void CommandBase::preStepEndNotification(Kr::Transaction*)
{
    onPreStepEnd();
}

// Keeps the pairing used in commitTransaction: each step reports its end, but only a completed one
// goes on to the step cache notification.
void CommandBase::postStepEndNotification(ETerminationReason reason)
{
    onStepEnd(reason);
    if (reason == eCompleted)
        onPostStepEndNotification(Kr::ITransactionStepCacher::eStepEnd);
}

// After an undo, the step just undone is the next one to redo, so that is where its cache is
// found. eNoNeighbourCacheRestore skips the restore but not the hook.
void CommandBase::postStepUndoNotification()
{
    Kr::TransactionMgr* manager = transactionManager();
    if (!isStepCommitBehavior(eNoNeighbourCacheRestore) && manager)
        if (Kr::Transaction* redo = manager->currentTransaction()->transactionToRedo())
            redo->restoreStepCache(true);
    onStepUndo();
}

void CommandBase::postStepRedoNotification()
{
    Kr::TransactionMgr* manager = transactionManager();
    // After a redo, the step just redone is the next one to undo, hence the opposite lookup and
    // flag from postStepUndoNotification.
    if (!isStepCommitBehavior(eNoNeighbourCacheRestore) && manager)
        if (Kr::Transaction* undo = manager->currentTransaction()->transactionToUndo(false, true))
            undo->restoreStepCache(false);
    onStepRedo();
}

void CommandBase::preCommandEndNotification(bool committing)
{
    onPreCommandEndNotification(committing);
    onPreCommandEnd();
}

// Keeps the list free of duplicates and in order of first addition. True means the asset is in the
// list, whether or not it was there before.
bool CommandBase::addAssetForEdit(Kr::Asset* asset, bool includeReferenced, bool referencedFlag)
{
    if (!asset)
        return false;
    if (std::find(m_editedAssets.begin(), m_editedAssets.end(), asset) == m_editedAssets.end())
        m_editedAssets.push_back(asset);
    if (includeReferenced) {
        std::vector<Kr::Asset*> referenced;
        asset->refdAssets(referenced, referencedFlag, false, false);
        // The nested call passes false for includeReferenced, so it does not ask these assets for
        // references of their own.
        for (Kr::Asset* other : referenced)
            addAssetForEdit(other, false, true);
    }
    return true;
}

// An index out of range is ignored. Later entries move down, so after removing index 1 of three
// assets the former index 2 is 1.
void CommandBase::removeAssetForEdit(std::size_t index)
{
    if (index < m_editedAssets.size())
        m_editedAssets.erase(m_editedAssets.begin() + static_cast<std::ptrdiff_t>(index));
}

Kr::Asset* CommandBase::editedAsset(std::size_t index) const
{
    return index < m_editedAssets.size() ? m_editedAssets[index] : nullptr;
}

// Locks the edited documents together with those they refer to. The lock belongs to the returned
// object, so the caller has to keep that in a local for as long as the documents must stay locked.
Kr::DocumentLocker CommandBase::lockEditedDocumentsAndTheirChildren(const std::wstring& reason) const
{
    std::set<Kr::Document*> documents = editedDocuments();
    // Walks a separate editedDocuments() result, so children inserted into the set are not
    // themselves visited by this loop.
    for (Kr::Document* document : editedDocuments())
        for (Kr::Document* child : Kr::AssetDependencyMgr::get().refdDocumentsAll(document))
            documents.insert(child);
    return Kr::DocumentLocker(reason, documents);
}

} // namespace Kv
