// How a command manager runs a definition: the blocked test, deferral, the pre-execute and
// created events, and the placing of the new command.

#include "CommandFramework/Manager/CommandMgr.h"

#include "CommandFramework/CommandFrameworkServices.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "CommandFramework/Definitions/CommandGroupMode.h"
#include "CommandFramework/Events/CommandEvents.h"
#include "CommandFramework/Transcripts/CommandTranscriptTriggers.h"
#include "Foundation/AppLog.h"
#include "Foundation/FirstThrow.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/OperationContext.h"
#include "Foundation/Tasks/Task.h"
#include "Foundation/Tasks/Tasks.h"
#include "Foundation/Test/TestMgr.h"
#include "Foundation/Text/PythonManager.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Sessions/AssetSession.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Kv {

namespace {

/// A run deferred to the application's task list.
class ExecuteCommandTask final : public Kr::Task {
    KR_INTERFACE(ExecuteCommandTask, Kr::Task)

public:
    ExecuteCommandTask(CommandDefinition* definition, CommandMgr* manager, const CommandContext& context)
        : m_definition(definition)
        , m_manager(manager)
        , m_context(context)
    {
        // A definition destroyed before the run leaves nothing to run.
        m_definition->destroyingNotification()->subscribe(this, [this] { m_definition = nullptr; });
    }
    ~ExecuteCommandTask() override
    {
        if (m_definition)
            m_definition->destroyingNotification()->unsubscribe(this);
    }

    CommandMgr* manager() const { return m_manager; }

    bool onExecute() override
    {
        // The line that asked for the run stands for it, and its replay asks again: a line of the
        // run's own would have the replay run it twice.
        if (m_definition)
            m_line.run([this] { m_manager->executeCommand(m_definition, m_context, nullptr, false); });
        return true;
    }

private:
    CommandDefinition* m_definition;
    CommandMgr* m_manager;
    CommandContext m_context;
    /// Noted as the run is asked for, while what asked still holds back the lines made meanwhile.
    DeferredRunLine m_line;
};

bool isTesting()
{
    return Kr::Test::TestMgr::testing();
}

void logIgnored(const CommandDefinition* definition, const wchar_t* closing)
{
    Kr::AppLogMgr::get().appLog(2, L"Ignoring command '" + definition->id() + closing);
}

} // namespace

Kr::InterfaceIdentity executeCommandTaskIdentity()
{
    return Kr::identityOf<ExecuteCommandTask>();
}

bool deferredRunBelongsTo(const Kr::Task* task, const CommandMgr* manager)
{
    const auto* run = dynamic_cast<const ExecuteCommandTask*>(task);
    return run && run->manager() == manager;
}

Kr::Status CommandMgr::executeCommand(CommandDefinition* definition, const CommandContext& context, bool noUI)
{
    return executeCommand(definition, context, nullptr, noUI);
}

Kr::Status CommandMgr::executeCommand(const std::wstring& id, const CommandContext& context,
                                      const std::vector<Kr::ObjectPath>* objectPaths, bool noUI)
{
    Kr::Status status;
    CommandDefinition* definition = getCommandDefAndStatus(id, status);
    if (!definition)
        return status;
    return executeCommand(definition, context, objectPaths, noUI);
}

Kr::Status CommandMgr::executeCommand(const std::wstring& id, const CommandContext& context, bool noUI)
{
    return executeCommand(id, context, nullptr, noUI);
}

Kr::Status CommandMgr::executeCommandWithPreferredEnvironment(const std::wstring& id, const CommandContext& context)
{
    Kr::Status status;
    CommandDefinition* definition = getCommandDefAndStatus(id, status);
    if (!definition)
        return status;
    return definition->executeCommand(context);
}

Kr::Status CommandMgr::executeCommandWithPreferredEnvironment(const std::wstring& id, CommandContext&& context)
{
    Kr::Status status;
    CommandDefinition* definition = getCommandDefAndStatus(id, status);
    if (!definition)
        return status;
    return definition->executeCommand(std::move(context));
}

CommandDefinition* CommandMgr::getCommandDefAndStatus(const std::wstring& id, Kr::Status& status)
{
    CommandDefinitionMgr* definitions = CommandDefinitionMgr::get();
    CommandDefinition* definition = definitions ? definitions->findCommandDefinitionById(id) : nullptr;
    if (!definition)
        status.addError(L"There is no command " + id + L". Use ? to get help on available commands");
    return definition;
}

bool CommandMgr::refusesAsEnded(const CommandDefinition& definition, Kr::Status& status) const
{
    // The global manager, ended as the application closes, runs nothing until it is begun again: no
    // session's end would ever end a command left on it. Nor does it before the application first
    // begins it: no session's activation would begin a command waiting on it, nor would that begin.
    // The run fails, as nothing ran.
    if (!placesNothingUntilBegun())
        return false;
    status.addError(L"Command " + definition.id() + L" not run: its command manager has "
                    + (m_endedUntilBegun ? L"ended" : L"not begun"));
    return true;
}

bool CommandMgr::admitsRun(CommandDefinition* definition, const CommandContext& context, Kr::Status& status)
{
    // The definition is asked again once the mode answered, which may have deleted it.
    return definition && definition->mayRun(status) && !refusesAsEnded(*definition, status)
        && !blocksRun(definition, context) && definition->mayRun(status);
}

bool CommandMgr::modeAdmits(const std::wstring& id, const CommandContext& context)
{
    // The mode's handler may leave the manager as it is asked, or put another mode in its place:
    // the mode, and the handler it owns, are held until it has answered.
    const std::shared_ptr<CommandGroupMode> mode = m_activeMode;
    return !mode || mode->canCmdBeExecutedInMode(id, context);
}

bool CommandMgr::canExecuteCommand(const std::wstring& id, const CommandContext& context)
{
    // The mode's handler may close the manager's document as it is asked: the manager is held
    // until the test returns, and one that went admits nothing.
    CallScope call(*this);
    // It may also end the command whose context the caller hands in, or delete the definition whose
    // id it hands in: the test asks with copies of its own.
    const std::wstring ownId(id);
    CommandContext copy(context);
    if (placesNothingUntilBegun() || !modeAdmits(ownId, copy) || wentSince(false))
        return false;
    CommandDefinitionMgr* definitions = CommandDefinitionMgr::get();
    CommandDefinition* definition = definitions ? definitions->findCommandDefinitionById(ownId) : nullptr;
    if (!definition)
        return false;
    copy.assetSession(m_assetSession);
    // So may the definition's own question.
    return definition->isApplicable(&copy) && !wentSince(false);
}

bool CommandMgr::isCommandBlocked(CommandDefinition* definition, const CommandContext& context, Kr::Status&)
{
    // The first-edit check may end the command whose context the caller hands in, and the active
    // mode is asked with it after: the test asks with its own copy. A run has one already.
    const CommandContext copy(context);
    return blocksRun(definition, copy);
}

bool CommandMgr::blocksRun(CommandDefinition* definition, const CommandContext& context)
{
    // The first-edit check and the active mode may close the manager's document, or delete the
    // definition, as they are asked: both are held until the test returns, and a manager that went
    // blocks every run.
    CallScope call(*this);
    const Lifetime::MaybeCall keptDefinition(definition);
    if (CommandServices::isBlockedDueToImplicitReservation(definition, context, m_assetSession))
        return true;
    if (definition->requiresConnection() && !CommandServices::isConnected()) {
        logIgnored(definition, L"' because talvex is offline");
        return true;
    }
    if (Kr::OperationContext::isOperationActive(Kr::OperationContext::ApplicationClosing)) {
        logIgnored(definition, L"' because app is closing");
        return true;
    }
    if (!modeAdmits(definition->id(), context)) {
        logIgnored(definition, L"' because incorrect mode");
        return true;
    }
    if (wentSince(false))
        return true;
    if (CommandBase* top = activeCommand(); top && !top->isSupportRestart() && top->commandDefinition() == definition) {
        logIgnored(definition, L"' because does not support restart");
        return true;
    }
    return false;
}

void CommandMgr::countRun()
{
    if (m_beingDestroyed.empty() && m_executing == 0)
        m_runningNotification->notify(true);
    ++m_executing;
}

void CommandMgr::uncountRun()
{
    const bool before = hasCommandRunning();
    --m_executing;
    if (before && !hasCommandRunning())
        m_runningNotification->notify(false);
}

Kr::Status CommandMgr::executeCommand(CommandDefinition* definition, const CommandContext& context,
                                      const std::vector<Kr::ObjectPath>* objectPaths, bool noUI)
{
    // The caller's context may be the running command's, which the active mode's handler, asked
    // whether the run is blocked, may end: the run is asked and made on its own copy, taken first.
    return executeCommand(definition, CommandContext(context), objectPaths, noUI);
}

Kr::Status CommandMgr::executeCommand(CommandDefinition* definition, CommandContext&& context,
                                      const std::vector<Kr::ObjectPath>* objectPaths, bool noUI)
{
    CallScope call(*this);
    Kr::Status status;
    // The active mode, asked whether the command is blocked, may delete the definition.
    const Lifetime::MaybeCall keptDefinition(definition);
    // It may also end the running command, whose paths the caller may have handed in.
    std::optional<std::vector<Kr::ObjectPath>> paths;
    if (objectPaths)
        paths.emplace(*objectPaths);
    if (!admitsRun(definition, context, status))
        return status;
    runOnOwnCopy(definition, context, paths ? &*paths : nullptr, noUI, status);
    return status;
}

void CommandMgr::runOnOwnCopy(CommandDefinition* definition, CommandContext& copy,
                              const std::vector<Kr::ObjectPath>* objectPaths, bool noUI, Kr::Status& status)
{
    // A manager destroyed already, or by a listener asked whether the run is blocked, runs nothing,
    // nor does one whose session went (a listener of the end of a command that waited on it unbegun).
    // Nor does the global manager, ended by a listener asked whether the run is blocked.
    if (refusesAsEnded(*definition, status) || wentSince(false))
        return;
    const bool begun = m_begun;
    // A listener of the run may delete the definition, which the run still reads after telling it.
    const Lifetime::Call keptDefinition(*definition);
    copy.assetSession(m_assetSession);
    if (isTesting() || Kr::TextCommandMgr::get().runningTextCmds() || Kr::PythonManager::get().runningPython()) {
        // The session's default command, which the manager starts itself once a command ends, stays
        // out of the transcript also while a line runs: the replay of what ended before starts it
        // again, as the run did.
        if (copy.commandAccessPoint() == CommandContext::eSessionDefault)
            copy.setDisableScriptingValue(true);
        copy.accessPoint(CommandContext::eTesting);
    }

    if (!copy.executeImmediately()) {
        CommandContext deferred(copy);
        deferred.executeImmediately(true);
        Kr::Application* application = Kr::Application::get();
        Kr::Tasks* list = copy.postponeToDeferQueue() ? application->tasks() : application->tasks(false);
        list->add(new ExecuteCommandTask(definition, this, deferred));
        return;
    }

    CommandDefinitionPreExecuteEvent preExecute(definition, &copy);
    CommandEventSource::get().fireCommandDefinitionPreExecute(&preExecute);
    if (preExecute.abort()) {
        if (!isTesting()) {
            status.addError(L"Aborted");
            if (!preExecute.reportError())
                status.reported(true);
        }
        return;
    }
    if (!definition->mayRun(status))
        return;

    countRun();
    copy.noUI(noUI);
    // What the command or a listener throws on the way passes to the caller, and the run ends with
    // it: it is no longer counted, so that the manager does not say for ever that a command runs,
    // nor take later runs for runs inside this one.
    bool counted = true;
    bool ran = false;
    try {
        ran = runCounted(definition, copy, objectPaths, preExecute, begun, counted, status);
    } catch (...) {
        if (counted)
            uncountRun();
        throw;
    }
    if (!ran)
        return;
    if (m_executing == 0 && m_stack.empty() && !m_launchingDefault)
        launchDefaultSessionCommand();
    CommandServices::invalidateWorkspaceWindow(255 + (idle() ? 65536 : 0));
    CommandServices::alertsToStatus(m_assetSession, status);
    CommandDefinitionMgr::invalidate("Kv::CommandMgr::executeCommand");
}

bool CommandMgr::runCounted(CommandDefinition* definition, CommandContext& copy,
                            const std::vector<Kr::ObjectPath>* objectPaths,
                            const CommandDefinitionPreExecuteEvent& preExecute, bool begun, bool& counted,
                            Kr::Status& status)
{
    // A listener of the run, or of its running notice, may have destroyed the manager or closed its
    // document: nothing is made for a manager that went, and the run goes on as for a definition that
    // made no command.
    CommandBase* command = wentSince(begun) ? nullptr : definition->createCommand(&copy);
    // Deleted on the way (a listener of the running notice, the answer to the editing question),
    // the definition made nothing: the run fails.
    if (!command && !definition->mayRun(status)) {
        counted = false;
        uncountRun();
        return false;
    }
    // Any step from here on may reach a listener that ends the new command. It is kept until the
    // run returns, so that no step holds a freed command, nor takes another made at its address
    // for it.
    const Lifetime::MaybeCall keep(command);
    if (command)
        command->postCreation();
    if (command && !keep.destroyed() && command->executePreCommandIfAvailable()) {
        command->destroy(CommandBase::eCancelled);
        command = nullptr;
    }
    // A companion may end the command as it is told it was made, and so may its pre-command: the
    // run goes on as for a definition that made no command.
    if (keep.destroyed())
        command = nullptr;
    if (command) {
        CommandCreatedEvent created(command);
        CommandEventSource::get().fireCommandCreated(&created);
        if (created.abort()) {
            command->destroy(CommandBase::eCancelled);
            counted = false;
            uncountRun();
            if (!isTesting())
                status.addError(L"Aborted");
            return false;
        }
        // A listener has destroyed it: the run goes on as for a definition that made no command.
        if (command->destroyed())
            command = nullptr;
    }
    // A tracker may leave the manager as it is told, or put another in its place: it is held
    // until it returns.
    if (const std::shared_ptr<ICmdTracker> tracker = m_tracker)
        tracker->onCommandExecuted(definition, &copy);
    // Gone on the way (a library that loads late gives it a companion that destroys it, or a listener
    // closes its document), the manager has ended its commands: the new one is neither placed nor
    // begun, and goes with them.
    const auto dropIfWent = [this, begun, &command] {
        if (command && wentSince(begun)) {
            command->destroy(CommandBase::eSessionEnded);
            command = nullptr;
        }
    };
    dropIfWent();

    if (command) {
        CommandDefinitionMgr::logExecutedCommand(command->commandDefinition() ? command->commandDefinition()->id()
                                                                              : definition->id());
        // The fill asks the stacking rule, whose nesting hooks may destroy the manager or close its
        // document. The manager is asked again here rather than in the push, since every placing
        // comes after the fill, the one beside the stack too.
        if (objectPaths) {
            fillCommandContextWithAlternateSelectionSet(command, *objectPaths);
            dropIfWent();
        }
    }

    if (command) {
        if (command->commandCategory() == CommandBase::eInteractiveCategory) {
            // A listener of the begin notice that throws leaves the command begun on top: it is made
            // active all the same, as a resumption that begins it makes it, or suspended with the
            // manager that the listener suspended, as the push would have suspended it; the throw goes
            // on then.
            try {
                pushStackingCommand(command, false);
            } catch (...) {
                Kr::FirstThrow thrown;
                thrown.keepCurrent();
                const auto leftInactiveOnTop = [this, command] {
                    return !command->destroyed() && activeCommand() == command && command->isBegun()
                        && !command->isActive() && !command->isSuspended();
                };
                if (leftInactiveOnTop() && !beginsCommands())
                    thrown.run([&] { suspendWithTheManager(command); });
                else if (leftInactiveOnTop()) {
                    thrown.run([&] { activateCommand(command); });
                    if (!command->destroyed() && activeCommand() == command && command->isActive())
                        thrown.run([&] { postActivateCommand(command); });
                }
                thrown.rethrow();
            }
            if (std::find(m_stack.begin(), m_stack.end(), command) != m_stack.end()
                && command->isRequestForApplyAndEndMade())
                endStackedRun(command, false);
        } else if (command->commandType() == CommandBase::eNonStacking || m_executing > 1) {
            std::erase_if(m_runOrder, [this](CommandBase* ran) { return !m_running.count(ran); });
            m_running.insert(command);
            m_runOrder.push_back(command);
            // A begin that throws ends the command, which is not left among the running ones,
            // never to be ended. It is destroyed while it is still among them, so that it is told
            // its end, and finished, as a command beside the stack.
            try {
                beginCommand(command);
            } catch (...) {
                if (m_running.count(command))
                    command->destroy(CommandBase::eCancelled);
                m_running.erase(command);
                throw;
            }
            // The begin may already have ended and destroyed the command; only a command that is
            // still among the running ones is ended here. One that the manager's suspension kept from
            // beginning (suspended before the run, as the run came, or by a listener of its begin)
            // ends with its run, never begun: the run fails, as nothing ran.
            if (m_running.count(command)) {
                if (!command->isBegun() && !command->destroyed() && !beginsCommands())
                    status.addError(L"Command " + definition->id() + L" not run: its command manager is suspended");
                endCommand(command, CommandBase::eCompleted);
                m_running.erase(command);
            }
        } else {
            const bool ignore = preExecute.ignoreActiveCommand();
            const std::wstring id = definition->id();
            // Nothing but its run ends a plain command: one whose begin, or a listener of its push,
            // throws once it is on the stack is destroyed there, as a command beside the stack whose
            // begin throws is, so that it does not stay on top for good over a command left
            // suspended; the throw goes on then.
            try {
                pushStackingCommand(command, ignore);
            } catch (...) {
                Kr::FirstThrow thrown;
                thrown.keepCurrent();
                thrown.run([&] { command->destroy(CommandBase::eCancelled); });
                thrown.rethrow();
            }
            // One that the manager's suspension kept from beginning (the manager not active as the
            // run came, or suspended by a listener of its begin) is taken off again, never begun:
            // the run fails, as nothing ran, as for a command beside the stack.
            if (!command->isBegun() && !command->destroyed() && !beginsCommands())
                status.addError(L"Command " + id + L" not run: its command manager is suspended");
            endStackedRun(command, ignore);
        }
    }
    // Still under the command's keeping: a listener of the end of the run may run the task list,
    // whose collector must not free the command while the run holds it.
    counted = false;
    uncountRun();
    return true;
}

void CommandMgr::fillCommandContextWithAlternateSelectionSet(CommandBase* command,
                                                             const std::vector<Kr::ObjectPath>& paths)
{
    // Only the push nests the command on the one on top: the fill asks how it would be stacked
    // and leaves both as they stood, so that a command run beside the stack, or whose push fails,
    // leaves the top unmarked as one that nests.
    CommandContext* context = command->commandContext();
    if (command->commandType() != CommandBase::eOrdinary)
        context->alternateSelectionSetBehavior(CommandContext::eClearSelectionSet);
    else if (command->stackingBehaviorAsItStands() != CommandBase::ePushesStack)
        context->alternateSelectionSetBehavior(CommandContext::eClearSelectionSet);
    else
        context->alternateSelectionSetBehavior(CommandContext::ePushSelectionSet);
    context->alternateSelectionSetObjectPaths(paths);
}

} // namespace Kv
