#include "CommandFramework/Commands/CommandRequests.h"

#include "CommandFramework/CommandFrameworkServices.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "Foundation/AppLog.h"
#include "Foundation/Tasks/OperationContext.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Model/Documents/DocumentManagement.h"
#include "Model/Documents/EditServices.h"
#include "Model/Transactions/Request.h"

namespace Kv {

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

    // Taking the last preview back, or closing the step before, tells the entities' observers, who
    // may close the command's document and end the command with it. They, a listener of the step
    // that begins, the command's own hook or a request's change may also end the command, which
    // closes its levels: the command then holds no step, and what is left to run would change the
    // design outside it. So the run stops, reported as interrupted, wherever that may have happened.
    Kr::TransactionMgr* transactions = m_command.transactionManager();
    const Kr::KeptDocument kept(transactions ? transactions->document() : nullptr);
    const bool open = kept.open();
    auto endedUnderIt = [&] {
        if (!(open && !kept.open()) && !(transactions && !m_command.transaction()))
            return false;
        status.addError(CommandServices::localText("TALVEX_OPERATION_INTERRUPTED", L"Operation Canceled."),
                        operationInterruptedCode());
        return true;
    };
    if (m_command.transaction()) {
        if (options == eRestartTransaction)
            m_command.abortStepAndRestart();
        else if (options == eNewInnerStep)
            m_command.beginTransaction(true);
    } else {
        m_command.beginStep(false, false);
    }
    if (endedUnderIt())
        return;
    if (Kr::Transaction* top = m_command.transaction())
        top->markAsPreview(preview);

    if (!preview && m_renameParentTransaction)
        renameParentAfterActiveInfo();

    beforeExecution(requests, m_captureStepCachePending, preview);
    if (endedUnderIt())
        return;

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
        if (endedUnderIt())
            return;
        if (status.isError())
            break;
    }

    if (!preview && Kr::IConfigRulesUtil::get().configRulesApply())
        Kr::IConfigRulesUtil::get().checkConfigRules(m_command.asset(), status);

    if (status.isOk()) {
        if (m_tickMetricAfterRequest)
            m_command.tickMetric();
        CommandServices::clearAllAlerts(m_command.assetSession());
        CommandServices::enableAlerts(m_command.assetSession(), false);
    }
    CommandServices::invalidateWorkspaceWindow(19);

    if (Kr::OperationInterrupter::isCanceled())
        status.addError(CommandServices::localText("TALVEX_OPERATION_INTERRUPTED", L"Operation Canceled."),
                        operationInterruptedCode());

    m_lastStatus = status;
    m_captureStepCachePending = false;
}

} // namespace Kv
