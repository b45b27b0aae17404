#include "CommandFramework/Commands/CommandRequests.h"

#include "CommandFramework/Commands/CommandTransactionStack.h"

#include "CommandFramework/CommandFrameworkServices.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "Foundation/AppLog.h"
#include "Foundation/Tasks/OperationContext.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Model/Documents/DocumentManagement.h"
#include "Model/Documents/EditServices.h"
#include "Model/Transactions/Request.h"

#include <algorithm>
#include <cstddef>

namespace Kv {

namespace {

/// Adds the error of an interrupted run: one that stopped, or ran nothing, where what was left
/// would not be the command's work, or one that the user interrupted.
void addInterrupted(Kr::Status& status)
{
    status.addError(CommandServices::localText("TALVEX_OPERATION_INTERRUPTED", L"Operation Canceled."),
                    CommandRequests::operationInterruptedCode());
}

} // namespace

CommandRequests::CommandRequests(CommandBase& command)
    : m_command(command)
{
}

const char* CommandRequests::operationInterruptedCode()
{
    return "OPERATION_INTERRUPTED";
}

void CommandRequests::execute(Kr::Request* request, bool preview, ExecutionOptions options, Kr::Status& status)
{
    if (!request) {
        status.addError(CommandServices::localText("nullRequest", L"NULL request cannot be executed"));
        return;
    }
    std::vector<Kr::Request*> requests{request};
    execute(requests, preview, options, status);
}

void CommandRequests::beforeExecution(std::vector<Kr::Request*>& requests, bool captureStepCache, bool preview)
{
    if (captureStepCache)
        m_command.captureStepCache(Kr::ITransactionStepCacher::eStepBegin);
    m_command.onPreExecuteRequest(requests, preview);
}

void CommandRequests::renameParentAfterActiveInfo()
{
    const Info* info = m_command.activeCommandInfo();
    Kr::Transaction* current = m_command.transaction();
    if (!info || !current || !current->parent())
        return;
    Kr::Transaction* parent = current->parent();
    const std::wstring name = CommandServices::descriptorName(info);
    const std::string key = Kr::ToHString(CommandServices::descriptorKey(info));
    if (parent->userName() != name)
        parent->setUserName(name);
    if (parent->cmdKey() != key)
        parent->setCmdKey(key);
}

void CommandRequests::execute(std::vector<Kr::Request*>& requests, bool preview, ExecutionOptions options,
                              Kr::Status& status)
{
    const CommandDefinition* definition = m_command.commandDefinition();
    const Kr::CurrentChangeBehavior changeBehavior(
        static_cast<Kr::Change::EChangeType>(definition ? definition->changeType() : 0));
    const Kr::OperationContextSetter operation(Kr::OperationContext::DataModelOperation, "lclzExecuteRequests",
                                               CommandServices::localText("lclzExecuteRequests", L"executeRequests: ")
                                                   + CommandServices::infoKey(definition),
                                               &m_command);
    run(requests, preview, options, status);
    // Also after a run that stopped early: a caller who reads the last status reads this run's.
    m_lastStatus = status;
    m_captureStepCachePending = false;
}

void CommandRequests::run(std::vector<Kr::Request*>& requests, bool preview, ExecutionOptions options,
                          Kr::Status& status)
{
    // The requests change the design inside the command's step, and nowhere else. Taking the last
    // preview back or closing the step before tells the entities' observers; they, a listener of
    // the step that begins, the command's own hook, a request's change, or a listener of the alerts
    // cleared after them may close the command's document, end the command, which closes its
    // levels, or start a command that stacks it and opens levels of its own above its step. What is
    // left to run would then change the design outside the command, so the run stops there.
    Kr::TransactionMgr* transactions = m_command.transactionManager();
    const CommandTransactionStack& levels = *m_command.m_transactionStack;
    // Without a manager the command has no step to run in. Where its document went as it ends (an
    // entity observer elsewhere told as its end takes its work there back), what the requests changed
    // would stand in the design held by nothing, out of reach of any cancel: they run nowhere, and
    // the run says so. A living command that has no document runs them with no step.
    if (!transactions && (m_command.destroyed() || levels.closingEveryLevel())) {
        addInterrupted(status);
        return;
    }
    const Kr::KeptDocument kept(transactions ? transactions->document() : nullptr);
    const bool open = kept.open();
    // Heard by an entity observer of what a level's drop closes elsewhere: the requests would change
    // the parts going there, where their work would stay in the design held by nothing, or the level
    // beneath in the dropped one's place. They run nowhere, as no step opens then.
    if (levels.levelIsBeingDropped()) {
        addInterrupted(status);
        return;
    }
    const bool destroyedBefore = m_command.destroyed();
    auto inItsStep = [&] {
        // By serial too: a transaction made where the command's step was is not its step.
        const Kr::Transaction* current = transactions->currentTransaction();
        return current == levels.top() && current->serial() == levels.topSerial();
    };
    auto stopsHere = [&](bool requestsLeft) {
        const bool closed = open && !kept.open();
        // A command destroyed under the run may hold its step still, when its end threw before it
        // closed its levels: that step is no longer a living command's. (A command's end runs its
        // last requests once it is destroyed already: for those, only a later destruction counts.)
        const bool gone = !destroyedBefore && m_command.destroyed();
        if (!closed && !gone && (!transactions || inItsStep()))
            return false;
        // A run that did all it was asked says so, as one that went to its end does: every request
        // ran, and their work stands, in the step of a command that lives or in the levels that
        // its end kept. An end that did not get as far as closing the levels kept nothing.
        const CommandBase::ETerminationReason closedAs = levels.closedOnEnd();
        const bool workStands = closedAs == CommandBase::eNotEnded
                                  ? !gone && levels.top() != nullptr
                                  : closedAs != CommandBase::eCancelled && closedAs != CommandBase::eAborted;
        if (closed || requestsLeft || !workStands)
            addInterrupted(status);
        return true;
    };

    // Another command started above this one covers its step with levels of its own: whatever the
    // options, the requests would change that command's work, not this one's.
    if (levels.topIsCovered() && stopsHere(true))
        return;
    if (m_command.transaction()) {
        // What stands open above one of the command's levels elsewhere holds back a restart and a
        // new step: the requests would run on top of the preview they were to replace, or in the
        // step they were to leave. Heard as the command's end takes its step back, they come too
        // late: that end would keep what they did where it took the command's own work back. Heard
        // as a restart takes the step back, before the fresh one opens, what they did would stay in
        // the design held by no transaction. They run nowhere, and the run says so.
        const bool leavesTheStep = options == eRestartTransaction || options == eNewInnerStep;
        const bool heldBackElsewhere =
            (leavesTheStep || levels.topIsBeingReverted()) && levels.levelsAreCoveredElsewhere();
        const bool asTheEndTakesItBack = levels.topIsBeingReverted() && levels.closingEveryLevel();
        const bool beforeTheFreshStep = levels.restartIsTakingBack();
        // Heard as a commit of a level over several documents fails elsewhere, once it committed the
        // level's part in ours, they would stand on that part, which the commit then could not take
        // back from the level beneath: it would stay committed as the rest of the level went.
        const bool onAPartToBeTakenBack = levels.failedCommitTakesBackBeneath();
        // Heard once a commit-and-restart asked as a level is taken back waits for that to be over,
        // what they did would come before the restart, and be committed by it.
        const bool beforeTheRestart = levels.restartWaitsForATakingBack();
        if (heldBackElsewhere || asTheEndTakesItBack || beforeTheFreshStep || onAPartToBeTakenBack
            || beforeTheRestart) {
            addInterrupted(status);
            return;
        }
        // Heard as the command's level is taken back (an entity observer of its abort, or of its
        // commit that failed), requests that joined it or opened a step inside it would leave their
        // change in the design as the level goes, held by no transaction: they get the level
        // restarted, which no cancel then misses.
        if (options == eRestartTransaction || levels.topIsBeingReverted())
            m_command.abortStepAndRestart();
        else if (options == eNewInnerStep)
            m_command.beginTransaction(true);
    } else {
        m_command.beginStep(false, false);
    }
    // The command's hook, not told yet, may still add requests.
    if (stopsHere(true))
        return;
    if (Kr::Transaction* top = m_command.transaction())
        top->markAsPreview(preview);

    if (!preview && m_renameParentTransaction)
        renameParentAfterActiveInfo();

    beforeExecution(requests, m_captureStepCachePending, preview);
    // The list as the hook left it is the run's, and it keeps its requests: a listener that refills
    // the caller's vector (a request's change that has the command run again) shifts nothing under
    // this loop, and one that lets the old requests go frees none that is still to run.
    const std::vector<Kr::StrongRef<Kr::Request>> list(requests.begin(), requests.end());
    auto leftAfter = [&list](std::size_t done) {
        return std::any_of(list.begin() + static_cast<std::ptrdiff_t>(done), list.end(),
                           [](const Kr::StrongRef<Kr::Request>& request) { return static_cast<bool>(request); });
    };
    if (stopsHere(leftAfter(0)))
        return;

    for (std::size_t index = 0; index < list.size(); ++index) {
        Kr::Request* request = list[index].get();
        if (!request) {
            Kr::bugAlertInternal(
                "Invalid request while processing requests. Please report this to data model team with workflow.",
                "Kv::CommandBase::executeRequests", __FILE__, __LINE__);
            continue;
        }
        if (Kr::CurrentChangeBehavior::get().type() == Kr::Change::eInheritCurrent)
            request->updateChangeType(Kr::Change::eInheritCurrent);
        Kr::RequestProcessor::processChangeRequest(request, preview, status);
        // A failed request ends the run anyway: nothing is left that it would run.
        if (stopsHere(status.isOk() && leftAfter(index + 1)))
            return;
        if (status.isError())
            break;
    }

    if (!preview && Kr::IConfigRulesUtil::get().configRulesApply()) {
        Kr::IConfigRulesUtil::get().checkConfigRules(m_command.asset(), status);
        if (stopsHere(false))
            return;
    }

    if (status.isOk()) {
        if (m_tickMetricAfterRequest)
            m_command.tickMetric();
        CommandServices::clearAllAlerts(m_command.assetSession());
        if (stopsHere(false))
            return;
        CommandServices::enableAlerts(m_command.assetSession(), false);
    }
    CommandServices::invalidateWorkspaceWindow(19);
    if (stopsHere(false))
        return;

    if (Kr::OperationInterrupter::isCanceled())
        addInterrupted(status);
}

} // namespace Kv
