#include "CommandFramework/Definitions/CommandGroupMode.h"

#include "CommandFramework/Commands/CommandBase.h"
#include "CommandFramework/Commands/CommandContext.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Manager/CommandMgr.h"

#include <algorithm>

namespace Kv {

namespace {

std::vector<std::shared_ptr<CommandGroupMode>>& prototypes()
{
    static std::vector<std::shared_ptr<CommandGroupMode>> registered;
    return registered;
}

CommandMgr* activeManager()
{
    return CommandMgr::getActiveCommandManager(-1);
}

const CommandContext* contextOf(const CommandBase* command)
{
    return command ? command->commandContext() : nullptr;
}

const CommandDefinition* definitionOf(const CommandBase* command)
{
    return command ? command->commandDefinition() : nullptr;
}

bool isCommand(const CommandBase* command, const std::wstring& id)
{
    const CommandDefinition* definition = definitionOf(command);
    return definition && !id.empty() && definition->id() == id;
}

} // namespace

void CommandGroupModeHandler::onCommandBeginInMode(const CommandDefinition*, const CommandContext*) {}
void CommandGroupModeHandler::onCommandEndInMode(const CommandDefinition*, const CommandContext*) {}
void CommandGroupModeHandler::onCommandPreBeginInMode(const CommandDefinition*, const CommandContext*) {}

bool CommandGroupModeHandler::onCommandApplicableInMode(const CommandDefinition*, const CommandContext*)
{
    return true;
}

void CommandGroupModeHandler::onCommandDefinitionPreExecute(CommandDefinitionPreExecuteEvent*) {}

// ---------------------------------------------------------------------------------------------

CommandGroupMode::CommandGroupMode(const std::wstring& name, CommandGroupModeHandler* handler, CommandMgr* manager)
    : m_handler(handler)
    , m_manager(manager)
    , m_name(name)
{
    subscribe();
    if (m_handler)
        m_handler->getModeCommands(&m_enterCommandId, &m_exitCommandId);
}

CommandGroupMode::CommandGroupMode(const CommandGroupMode& other)
    : CommandEventSite(other)
    , m_enterCommandId(other.m_enterCommandId)
    , m_exitCommandId(other.m_exitCommandId)
    , m_handler(other.m_handler ? other.m_handler->clone() : nullptr)
    , m_manager(other.m_manager)
    , m_name(other.m_name)
    , m_active(other.m_active)
    , m_entering(other.m_entering)
    , m_leaving(other.m_leaving)
    , m_leaveRequested(other.m_leaveRequested)
{
    subscribe();
}

CommandGroupMode& CommandGroupMode::operator=(const CommandGroupMode& other)
{
    if (this == &other)
        return *this;
    unsubscribe();
    // Each mode deletes its own handler, so a copy holds a clone.
    CommandGroupModeHandler* handler = other.m_handler ? other.m_handler->clone() : nullptr;
    delete m_handler;
    m_handler = handler;
    m_enterCommandId = other.m_enterCommandId;
    m_exitCommandId = other.m_exitCommandId;
    m_manager = other.m_manager;
    m_name = other.m_name;
    m_active = other.m_active;
    m_entering = other.m_entering;
    m_leaving = other.m_leaving;
    m_leaveRequested = other.m_leaveRequested;
    subscribe();
    return *this;
}

CommandGroupMode::~CommandGroupMode()
{
    delete m_handler;
    unsubscribe();
}

void CommandGroupMode::subscribe()
{
    if (m_manager)
        CommandEventSource::get().subscribe(this, false);
}

void CommandGroupMode::unsubscribe()
{
    if (m_manager)
        CommandEventSource::get().unsubscribe(this);
}

std::shared_ptr<CommandGroupMode> CommandGroupMode::make(const std::wstring& name, CommandGroupModeHandler* handler)
{
    std::shared_ptr<CommandGroupMode> mode(new CommandGroupMode(name, handler, nullptr));
    prototypes().push_back(mode);
    return mode;
}

std::vector<std::shared_ptr<CommandGroupMode>> CommandGroupMode::registeredCommandGroupModes()
{
    return prototypes();
}

void CommandGroupMode::initialize(CommandMgr* manager)
{
    if (!m_handler || !manager)
        return;
    // A manager is activated again after every suspension; it keeps the copy it already has.
    const auto& modes = manager->commandGroupModes();
    if (std::any_of(modes.begin(), modes.end(), [this](const auto& mode) { return mode && mode->m_name == m_name; }))
        return;
    const bool begun = manager->isBegun();
    CommandGroupModeHandler* handler = m_handler->clone();
    // The client's copy may close the document of the manager's session: the manager, ended, takes
    // no copy, which would ask the handler for its commands and hear the command events for it.
    if (begun && !manager->isBegun()) {
        delete handler;
        return;
    }
    std::shared_ptr<CommandGroupMode> copy(new CommandGroupMode(m_name, handler, manager));
    registerCommandGroupMode(*manager, std::move(copy));
}

bool CommandGroupMode::canCmdBeExecutedInMode(const std::wstring& id, const CommandContext& context)
{
    if (!m_handler)
        return false;
    switch (m_handler->onCommandExecutableInMode(id, context)) {
    case CommandGroupModeHandler::eRefuse: return false;
    case CommandGroupModeHandler::eAllowAndLeave: m_leaveRequested = true; return true;
    default: return true;
    }
}

void CommandGroupMode::activate(bool runEnterCommand)
{
    if (m_entering)
        return;
    m_active = true;
    if (m_handler)
        m_handler->onModeActivated(m_name);
    if (!runEnterCommand)
        return;
    // Without a manager in the active window there is nobody to run the enter command.
    if (CommandMgr* manager = activeManager()) {
        m_entering = true;
        manager->executeCommand(m_enterCommandId, CommandContext::emptyContext(), false);
    }
}

void CommandGroupMode::deactivate(bool runExitCommand)
{
    if (runExitCommand) {
        if (CommandMgr* manager = activeManager()) {
            m_leaving = true;
            CommandContext context = CommandContext::activeContext(CommandContext::eSpawned);
            context.executionBehavior(CommandContext::eBehaviorNesting);
            context.executeImmediately(false);
            manager->executeCommand(m_exitCommandId, context, false);
        }
    } else {
        m_active = false;
        if (m_handler)
            m_handler->onModeDeactivated(m_name);
    }
    m_leaveRequested = false;
}

bool CommandGroupMode::onActiveManager() const
{
    return m_manager && m_manager == activeManager();
}

void CommandGroupMode::commandDefinitionOverrideState(CommandDefinitionOverrideStateEvent* event)
{
    if (!event || !onActiveManager() || !m_handler)
        return;
    if ((event->getOverrideInterest() & CommandDefinition::eOverrideApplicable)
        && !m_handler->onCommandApplicableInMode(event->commandDef(), event->context()))
        event->setOverrideReason(CommandDefinition::eOverrideApplicable);
}

void CommandGroupMode::commandDefinitionPreExecute(CommandDefinitionPreExecuteEvent* event)
{
    if (onActiveManager() && m_handler)
        m_handler->onCommandDefinitionPreExecute(event);
}

void CommandGroupMode::commandPreBegin(CommandPreBeginEvent* event)
{
    if (!event || !onActiveManager() || !m_handler)
        return;
    m_handler->onCommandPreBeginInMode(definitionOf(event->command()), contextOf(event->command()));
}

void CommandGroupMode::commandBegin(CommandBeginEvent* event)
{
    if (!event || !onActiveManager())
        return;
    if (isCommand(event->command(), m_enterCommandId)) {
        if (!m_entering)
            activateCommandGroupMode(*m_manager, m_name, false);
        m_entering = false;
    }
    if (m_handler)
        m_handler->onCommandBeginInMode(definitionOf(event->command()), contextOf(event->command()));
}

void CommandGroupMode::commandEnd(CommandEndEvent* event)
{
    if (!event || !onActiveManager() || !m_handler)
        return;
    const CommandBase* command = event->command();
    const int reason = event->reason();
    if (!m_active) {
        m_handler->onCommandEndOutOfMode(definitionOf(command), contextOf(command), reason);
        if (!m_active)
            return;
    }
    m_handler->onCommandEndInMode(definitionOf(command), contextOf(command));
    bool leave = m_leaveRequested
              || (isCommand(command, m_enterCommandId)
                  && (reason == CommandBase::eCancelled || reason == CommandBase::eAborted));
    if (isCommand(command, m_exitCommandId) && reason != CommandBase::eCancelled) {
        leave = !m_leaving;
        m_leaving = false;
    }
    CommandMgr* manager = activeManager();
    if (leave && manager && manager->activeCommandGroupMode())
        deactivateCommandGroupMode(*manager, m_name, false);
}

// ---------------------------------------------------------------------------------------------
// The manager's side

void CommandGroupMode::registerCommandGroupMode(CommandMgr& manager, std::shared_ptr<CommandGroupMode> mode)
{
    manager.commandGroupModes().push_back(std::move(mode));
}

void CommandGroupMode::unregisterCommandGroupMode(CommandMgr& manager, const std::wstring& name)
{
    auto& modes = manager.commandGroupModes();
    const auto it = std::find_if(modes.begin(), modes.end(), [&](const auto& mode) { return mode->m_name == name; });
    if (it != modes.end())
        modes.erase(it);
}

bool CommandGroupMode::activateCommandGroupMode(CommandMgr& manager, const std::wstring& name, bool runEnterCommand)
{
    if (const auto& active = manager.activeCommandGroupMode(); active && active->m_name == name)
        return false;
    // The mode's handlers may change the manager's modes.
    const auto modes = manager.commandGroupModes();
    const auto found = std::find_if(modes.begin(), modes.end(), [&](const auto& mode) { return mode->m_name == name; });
    if (found != modes.end()) {
        if (const auto active = manager.activeCommandGroupMode())
            active->deactivate(true);
        manager.activeCommandGroupMode(*found);
        (*found)->activate(runEnterCommand);
    }
    const auto& now = manager.activeCommandGroupMode();
    return now && now->m_name == name;
}

bool CommandGroupMode::deactivateCommandGroupMode(CommandMgr& manager, const std::wstring& name, bool runExitCommand)
{
    const auto active = manager.activeCommandGroupMode();
    if (!active || active->m_name != name)
        return false;
    active->deactivate(runExitCommand);
    if (!runExitCommand)
        manager.activeCommandGroupMode(nullptr);
    return true;
}

} // namespace Kv
