// How a command hands its changes to the data model.

#include "CommandFramework/CommandBase.h"

#include "CommandFramework/CommandDefinition.h"
#include "CommandFramework/CommandFrameworkServices.h"
#include "Foundation/AppLog.h"
#include "Foundation/Tasks/OperationContext.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/DocumentManagement.h"
#include "Model/Documents/EditServices.h"
#include "Model/Transactions/Request.h"

namespace Kv {

namespace {
// abortTransactionOnFailure compares against the same text as a literal of its own, so a change
// here must be made there too, or an interrupted command is no longer aborted on this code.
const char* const kOperationInterrupted = "OPERATION_INTERRUPTED";
} // namespace

// Wraps the request in a one-element list for executeRequests. A null request becomes an error in
// the status before any transaction is opened, and m_lastExecutionStatus keeps its earlier value.
void CommandBase::executeRequest(Kr::Request* request, bool preview, ExecutionOptions options, Kr::Status& status)
{
    if (!request) {
        status.addError(CommandServices::localText("nullRequest", L"NULL request cannot be executed"));
        return;
    }
    std::vector<Kr::Request*> requests{request};
    executeRequests(requests, preview, options, status);
}

// The step cache is captured before the hook runs, so it is taken ahead of anything
// onPreExecuteRequest does to the requests.
void CommandBase::preExecuteRequestNotification(std::vector<Kr::Request*>& requests, bool capture, bool preview)
{
    if (capture)
        captureStepCache(Kr::ITransactionStepCacher::eStepBegin);
    onPreExecuteRequest(requests, preview);
}

// Gives the parent of the top transaction the name and key of the active command. Each is compared
// first, so a matching value is not written again.
void CommandBase::renameParentAfterActiveInfo()
{
    const Info* info = activeCommandInfo();
    Kr::Transaction* current = transaction();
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

void CommandBase::executeRequests(std::vector<Kr::Request*>& requests, bool preview, ExecutionOptions options,
                                  Kr::Status& status)
{
    const Kr::CurrentChangeBehavior changeBehavior(
        static_cast<Kr::Change::EChangeType>(m_definition ? m_definition->changeType() : 0));
    const Kr::OperationContextSetter operation(Kr::OperationContext::DataModelOperation, "lclzExecuteRequests",
                                               CommandServices::localText("lclzExecuteRequests", L"executeRequests: ")
                                                   + CommandServices::infoKey(m_definition),
                                               this);

    // With a transaction open, a restart swaps the top, a new inner step adds one above it, and
    // other options reuse it. With none open, beginStep takes the stack from no entries to two,
    // command and step.
    if (transaction()) {
        if (options == eRestartTransaction)
            abortStepAndRestart();
        else if (options == eNewInnerStep)
            beginTransaction(true);
    } else {
        beginStep(false, false);
    }
    // The top is fetched again because the branches above may have replaced it.
    if (Kr::Transaction* top = transaction())
        top->markAsPreview(preview);

    if (!preview && m_renameParentTransaction)
        renameParentAfterActiveInfo();

    preExecuteRequestNotification(requests, m_captureStepCachePending, preview);

    // A null entry is reported and skipped, while the first error ends the loop. If the second of
    // three requests fails, the third is never processed and nothing is rolled back here.
    for (Kr::Request* request : requests) {
        if (!request) {
            Kr::bugAlertInternal(
                "Invalid request while processing requests. Please report this to data model team with workflow.",
                "Kv::CommandBase::executeRequests", __FILE__, __LINE__);
            continue;
        }
        if (Kr::CurrentChangeBehavior::get().type() == Kr::Change::eInheritCurrent)
            request->updateChangeType(Kr::Change::eInheritCurrent);
        Kr::RequestProcessor::processChangeRequest(request, preview, status);
        if (status.isError())
            break;
    }

    // This can add errors to the status, so it has to come before the success test.
    if (!preview && Kr::IConfigRulesUtil::get().configRulesApply())
        Kr::IConfigRulesUtil::get().checkConfigRules(asset(), status);

    if (status.isOk()) {
        if (m_tickMetricPostRequest)
            tickMetric();
        CommandServices::clearAllAlerts(assetSession());
        CommandServices::enableAlerts(assetSession(), false);
    }
    CommandServices::invalidateWorkspaceWindow(19);

    if (Kr::OperationInterrupter::isCanceled())
        status.addError(CommandServices::localText("TALVEX_OPERATION_INTERRUPTED", L"Operation Canceled."),
                        kOperationInterrupted);

    // commitOrAbortTransactionOnCommandEnd reads this status later to decide whether a failure
    // forces an abort.
    m_lastExecutionStatus = status;
    // beginTransaction raises this flag for each inner step; lowering it here limits the capture
    // to the first execution in that step.
    m_captureStepCachePending = false;
}

} // namespace Kv
