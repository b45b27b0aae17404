// The deferred work of a command: ending itself, starting the next command, and its deletion
// once no caller still uses it.

#include "CommandFramework/Commands/CommandTasks.h"

#include "CommandFramework/Commands/CommandBase.h"
#include "CommandFramework/Commands/CommandContext.h"
#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Foundation/RaisedFlag.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Tasks.h"
#include "Sessions/AssetSession.h"
#include "Sessions/SessionMgr.h"

#include <algorithm>

namespace Kv {

CommandGarbageCollectionTask::CommandGarbageCollectionTask(CommandBase* command)
{
    add(command);
}

CommandGarbageCollectionTask::~CommandGarbageCollectionTask() = default;

void CommandGarbageCollectionTask::add(CommandBase* command)
{
    if (!command || contains(command))
        return;
    (m_executing ? m_arrived : m_commands).push_back(command);
}

void CommandGarbageCollectionTask::remove(CommandBase* command)
{
    if (m_executing) {
        std::replace(m_commands.begin(), m_commands.end(), command, static_cast<CommandBase*>(nullptr));
        std::erase(m_arrived, command);
        return;
    }
    std::erase(m_commands, command);
}

bool CommandGarbageCollectionTask::contains(const CommandBase* command) const
{
    return std::find(m_commands.begin(), m_commands.end(), command) != m_commands.end()
        || std::find(m_arrived.begin(), m_arrived.end(), command) != m_arrived.end();
}

bool CommandGarbageCollectionTask::onExecute()
{
    {
        const Kr::RaisedFlag executing(m_executing);
        // Deleting a command may hand this task further commands or delete listed ones: those handed
        // over wait in `m_arrived`, those deleted are blanked in the list and skipped. A command kept
        // for the next run stays in the list, so that its deletion meanwhile blanks it too.
        for (std::size_t i = 0; i < m_commands.size(); ++i) {
            CommandBase* command = m_commands[i];
            if (!command || command->garbageCollectionCandidate())
                continue;
            m_commands[i] = nullptr;
            command->deactivate();
            // A caller further up may still run on it, as a run does that a modal loop of its own
            // listener collects under.
            command->freeWhenCallsReturn();
        }
        std::erase(m_commands, nullptr);
        for (CommandBase* command : m_arrived)
            if (std::find(m_commands.begin(), m_commands.end(), command) == m_commands.end())
                m_commands.push_back(command);
        m_arrived.clear();
    }
    return m_commands.empty();
}

namespace {

const std::wstring kCommitCommand = L"CommitCommand";
const std::wstring kCancelCommand = L"CancelCommand";

/// The session's manager, or null when the session went since the task was queued.
CommandMgr* liveManager(AssetSession* session)
{
    if (!session || !SessionMgr::assetSessionExists(session))
        return nullptr;
    return session->commandManager();
}

CommandDefinition* definitionById(const std::wstring& id)
{
    CommandDefinitionMgr* definitions = CommandDefinitionMgr::get();
    return definitions ? definitions->findCommandDefinitionById(id) : nullptr;
}

/// The common part of the tasks that run a command: they do nothing when the session has gone
/// since the task was queued, or when no definition has the id. Each task states only how it
/// runs the definition.
class CommandRunTask : public Kr::Task {
public:
    bool onExecute() final
    {
        CommandMgr* manager = liveManager(m_session);
        if (!manager)
            return true;
        if (CommandDefinition* definition = definitionById(m_id))
            run(*manager, definition);
        return true;
    }

protected:
    CommandRunTask(AssetSession* session, std::wstring id)
        : m_session(session)
        , m_id(std::move(id))
    {
    }

    /// Live while `run` is called.
    AssetSession* session() const { return m_session; }
    virtual void run(CommandMgr& manager, CommandDefinition* definition) = 0;

private:
    AssetSession* m_session;
    std::wstring m_id;
};

class ImplicitApplyCommandTask final : public CommandRunTask {
    KR_INTERFACE(ImplicitApplyCommandTask, Kr::Task)

public:
    ImplicitApplyCommandTask(AssetSession* session, CommandContext::ECommandExecutionBehavior behavior)
        : CommandRunTask(session, kCommitCommand)
        , m_behavior(behavior)
    {
    }

private:
    void run(CommandMgr& manager, CommandDefinition* definition) override
    {
        CommandContext context = CommandContext::activeContext(CommandContext::eSpawned);
        context.executionBehavior(m_behavior);
        manager.executeCommand(definition, context, false);
    }

    CommandContext::ECommandExecutionBehavior m_behavior;
};

class ImplicitCancelCommandTask final : public CommandRunTask {
    KR_INTERFACE(ImplicitCancelCommandTask, Kr::Task)

public:
    explicit ImplicitCancelCommandTask(AssetSession* session)
        : CommandRunTask(session, kCancelCommand)
    {
    }

private:
    void run(CommandMgr& manager, CommandDefinition* definition) override
    {
        if (session()->isClosing())
            return;
        CommandContext context = CommandContext::activeContext(CommandContext::eSpawned);
        manager.executeCommand(definition, context, false);
    }
};

/// Moves every argument object from one map to the other; the source keeps no entry.
void lendArguments(CommandContext::ArgumentMap& from, CommandContext::ArgumentMap& to)
{
    for (auto& [name, argument] : from)
        to[name] = std::move(argument);
    from.clear();
}

class SequenceCommandTask final : public CommandRunTask {
    KR_INTERFACE(SequenceCommandTask, Kr::Task)

public:
    SequenceCommandTask(AssetSession* session, std::wstring id, const CommandContext& context, bool batchMode)
        : CommandRunTask(session, std::move(id))
        , m_context(context)
        , m_batchMode(batchMode)
    {
    }

private:
    void run(CommandMgr& manager, CommandDefinition* definition) override
    {
        CommandContext context(CommandContext::eSpawned);
        context.executionBehavior(static_cast<CommandContext::ECommandExecutionBehavior>(
            CommandContext::eBehaviorChained | CommandContext::eBehaviorSequenced));
        context.runBatchMode(m_batchMode);
        // The run sees the very argument objects of the stored context, which keeps owning them.
        lendArguments(*m_context.argumentMap(), *context.argumentMap());
        manager.executeCommand(definition, context, false);
        lendArguments(*context.argumentMap(), *m_context.argumentMap());
    }

    CommandContext m_context;
    bool m_batchMode;
};

class SpawnCommandTask final : public CommandRunTask {
    KR_INTERFACE(SpawnCommandTask, Kr::Task)

public:
    SpawnCommandTask(AssetSession* session, std::wstring id, bool flag)
        : CommandRunTask(session, std::move(id))
        , m_flag(flag)
    {
    }

private:
    void run(CommandMgr& manager, CommandDefinition* definition) override
    {
        CommandContext context(CommandContext::eSpawned);
        context.executionBehavior(m_flag ? CommandContext::eBehaviorSpawned : CommandContext::eBehaviorChained);
        manager.executeCommand(definition, context, false);
    }

    bool m_flag;
};

} // namespace

Kr::InterfaceIdentity implicitApplyCommandTaskIdentity()
{
    return Kr::identityOf<ImplicitApplyCommandTask>();
}

Kr::InterfaceIdentity implicitCancelCommandTaskIdentity()
{
    return Kr::identityOf<ImplicitCancelCommandTask>();
}

Kr::InterfaceIdentity sequenceCommandTaskIdentity()
{
    return Kr::identityOf<SequenceCommandTask>();
}

Kr::InterfaceIdentity spawnCommandTaskIdentity()
{
    return Kr::identityOf<SpawnCommandTask>();
}

void CommandBase::applyAndEndCommand()
{
    queueTask(new ImplicitApplyCommandTask(assetSession(), m_context ? m_context->executionBehavior()
                                                                     : CommandContext::eNoExecutionBehavior));
}

void CommandBase::cancelAndEndCommand()
{
    queueTask(new ImplicitCancelCommandTask(assetSession()));
}

void CommandBase::sequenceCommand(const std::wstring& commandId, const CommandContext& context, bool batchMode)
{
    queueTask(new SequenceCommandTask(assetSession(), commandId, context, batchMode));
}

void CommandBase::spawnCommand(const std::wstring& commandId, bool flag)
{
    queueTask(new SpawnCommandTask(assetSession(), commandId, flag));
}

} // namespace Kv
