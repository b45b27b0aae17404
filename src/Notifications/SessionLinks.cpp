#include "Notifications/SessionLinks.h"

#include "CommandFramework/CommandBase.h"
#include "CommandFramework/CommandContext.h"
#include "CommandFramework/CommandMgr.h"
#include "Sessions/AssetSession.h"

namespace Kv::MessageSessionLinks {

namespace {

bool sessionAlertsEnabled(AssetSession* session)
{
    return session ? session->enableAlerts() : NullAssetSession::get().enableAlerts();
}

void enableSessionAlerts(AssetSession* session, bool value)
{
    if (session)
        session->enableAlerts(value);
    else
        NullAssetSession::get().enableAlerts(value);
}

ActiveCommand activeCommandOfActiveWindow()
{
    const CommandMgr* manager = CommandMgr::getActiveCommandManager(-1);
    const CommandBase* command = manager ? manager->activeCommand() : nullptr;
    if (!command)
        return ActiveCommand::None;
    const CommandContext* context = command->commandContext();
    return context && context->commandAccessPoint() == CommandContext::eSessionDefault
             ? ActiveCommand::StartedAsSessionDefault
             : ActiveCommand::Other;
}

Links& links()
{
    static Links installed{&sessionAlertsEnabled, &enableSessionAlerts, &activeCommandOfActiveWindow};
    return installed;
}

} // namespace

void install(Links given)
{
    auto& current = links();
    if (given.alertsEnabled)
        current.alertsEnabled = std::move(given.alertsEnabled);
    if (given.enableAlerts)
        current.enableAlerts = std::move(given.enableAlerts);
    if (given.activeCommand)
        current.activeCommand = std::move(given.activeCommand);
}

bool alertsEnabled(AssetSession* session)
{
    return links().alertsEnabled(session);
}

void enableAlerts(AssetSession* session, bool value)
{
    links().enableAlerts(session, value);
}

ActiveCommand activeCommand()
{
    return links().activeCommand();
}

} // namespace Kv::MessageSessionLinks
