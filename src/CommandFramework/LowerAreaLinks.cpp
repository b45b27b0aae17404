#include "CommandFramework/LowerAreaLinks.h"

#include "Analytics/DocumentState.h"
#include "CommandFramework/Commands/CommandBase.h"
#include "CommandFramework/Commands/CommandContext.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Notifications/SessionLinks.h"
#include "Sessions/AssetSession.h"
#include "Sessions/DocumentSession.h"
#include "Sessions/SessionMgr.h"

namespace Kv {

namespace {

using MessageSessionLinks::ActiveCommand;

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

Kr::Document* currentDocumentOfActiveWindow()
{
    SessionMgr* sessions = SessionMgr::get(-1, true);
    DocumentSession* session = sessions ? sessions->currentDocumentSession() : nullptr;
    return session ? session->document() : nullptr;
}

} // namespace

LowerAreaLinks::LowerAreaLinks()
{
    MessageSessionLinks::install({&sessionAlertsEnabled, &enableSessionAlerts, &activeCommandOfActiveWindow});
    DocumentStateLinks::installCurrentDocument(&currentDocumentOfActiveWindow);
}

} // namespace Kv
