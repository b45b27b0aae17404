#include "CommandFramework/Events/CommandEvents.h"

#include "CommandFramework/CommandFrameworkServices.h"
#include "CommandFramework/Commands/CommandBase.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Foundation/Events/Deliver.h"

namespace Kv {

CommandEventBase::~CommandEventBase() = default;
CommandLifeEventBase::~CommandLifeEventBase() = default;
CommandPreBeginEvent::~CommandPreBeginEvent() = default;
CommandBeginEvent::~CommandBeginEvent() = default;
CommandEndEvent::~CommandEndEvent() = default;
CommandPostEndEvent::~CommandPostEndEvent() = default;
CommandSuspendEvent::~CommandSuspendEvent() = default;
CommandResumeEvent::~CommandResumeEvent() = default;
PostBeginTxnOnAbortStepEvent::~PostBeginTxnOnAbortStepEvent() = default;
CommandPostDcFeatureEditInitializedEvent::~CommandPostDcFeatureEditInitializedEvent() = default;
CommandCreatedEvent::~CommandCreatedEvent() = default;
CommandDefinitionPreExecuteEvent::~CommandDefinitionPreExecuteEvent() = default;
CommandDefinitionOverrideStateEvent::~CommandDefinitionOverrideStateEvent() = default;
CommandManagerEvent::~CommandManagerEvent() = default;
CommandManagerDefaultCommandEvent::~CommandManagerDefaultCommandEvent() = default;
CommandToolbarLoadedEvent::~CommandToolbarLoadedEvent() = default;
NewDocumentCommandEvent::~NewDocumentCommandEvent() = default;
CommandEventSite::~CommandEventSite() = default;
CommandEventSource::~CommandEventSource() = default;

CommandDefinition* CommandManagerDefaultCommandEvent::defaultCommand() const
{
    return m_keptDefaultCommand && m_keptDefaultCommand->lives() ? m_defaultCommand : nullptr;
}

void CommandManagerDefaultCommandEvent::defaultCommand(CommandDefinition* definition)
{
    m_keptDefaultCommand = definition ? std::make_shared<const Lifetime::MaybeCall>(definition) : nullptr;
    m_defaultCommand = definition;
}

CommandDefinition* CommandLifeEventBase::commandDefinition() const
{
    return command() ? command()->commandDefinition() : nullptr;
}

AssetSession* CommandLifeEventBase::assetSession() const
{
    return command() ? command()->assetSession() : nullptr;
}

Kr::EventFilter CommandManagerEvent::onFilter() const
{
    return m_manager ? Kr::ObjectEventFilter::make(m_manager) : Kr::EventFilter();
}

CommandEventSource::CommandEventSource()
    : UIEventSource(L"CommandEventSource")
{
}

CommandEventSource& CommandEventSource::get()
{
    static CommandEventSource source;
    return source;
}

bool CommandEventSource::subscribe(CommandEventSite* site, CommandMgr* manager)
{
    return Kr::EventSource::subscribe(site, Kr::ObjectEventFilter::make(manager), true);
}

bool CommandEventSource::subscribe(CommandEventSite* site, bool verified)
{
    return UIEventSource::subscribe(site, verified);
}

bool CommandEventSource::unsubscribe(CommandEventSite* site, CommandMgr* manager)
{
    return Kr::EventSource::unsubscribe(site, Kr::ObjectEventFilter::make(manager));
}

bool CommandEventSource::unsubscribe(CommandEventSite* site)
{
    return Kr::EventSource::unsubscribe(site);
}

#define KV_COMMAND_FIRE(FIRE, HANDLER, EVENT)                                                                          \
    void CommandEventSource::FIRE(EVENT* event)                                                                        \
    {                                                                                                                  \
        Kr::deliver(*this, &CommandEventSite::HANDLER, event);                                                         \
    }

KV_COMMAND_FIRE(fireCommandManagerActivated, commandManagerActivated, CommandManagerEvent)
KV_COMMAND_FIRE(fireCommandManagerNextCommand, commandManagerNextCommand, CommandManagerDefaultCommandEvent)
KV_COMMAND_FIRE(fireCommandManagerDefaultCommand, commandManagerDefaultCommand, CommandManagerDefaultCommandEvent)
KV_COMMAND_FIRE(fireCommandCreated, commandCreated, CommandCreatedEvent)
KV_COMMAND_FIRE(fireCommandDefinitionOverrideState, commandDefinitionOverrideState, CommandDefinitionOverrideStateEvent)
KV_COMMAND_FIRE(fireCommandDefinitionPreExecute, commandDefinitionPreExecute, CommandDefinitionPreExecuteEvent)
KV_COMMAND_FIRE(fireNewDocumentCommandSelected, newDocumentCommandSelected, NewDocumentCommandEvent)
KV_COMMAND_FIRE(fireNewDocumentCommandPreCreate, newDocumentCommandPreCreate, NewDocumentCommandEvent)
KV_COMMAND_FIRE(fireNewDocumentCommandPostCreate, newDocumentCommandPostCreate, NewDocumentCommandEvent)
KV_COMMAND_FIRE(fireCommandPreBegin, commandPreBegin, CommandPreBeginEvent)
KV_COMMAND_FIRE(fireCommandBegin, commandBegin, CommandBeginEvent)
KV_COMMAND_FIRE(fireCommandPostEnd, commandPostEnd, CommandPostEndEvent)
KV_COMMAND_FIRE(fireCommandEnd, commandEnd, CommandEndEvent)
KV_COMMAND_FIRE(fireResetToDefaultLayout, commandResetToDefaultLayout, CommandManagerDefaultCommandEvent)
KV_COMMAND_FIRE(fireSuspend, commandSuspend, CommandSuspendEvent)
KV_COMMAND_FIRE(fireResume, commandResume, CommandResumeEvent)
KV_COMMAND_FIRE(firePostBeginTxnOnAbortStep, postBeginTxnOnAbortStep, PostBeginTxnOnAbortStepEvent)
KV_COMMAND_FIRE(fireToolbarLoaded, toolbarLoaded, CommandToolbarLoadedEvent)
KV_COMMAND_FIRE(fireCommandPostDcFeatureEditInitialized, dcFeatureEditInitialized,
                CommandPostDcFeatureEditInitializedEvent)

#undef KV_COMMAND_FIRE

} // namespace Kv
