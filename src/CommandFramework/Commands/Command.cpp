#include "CommandFramework/Commands/Command.h"

#include "CommandFramework/CommandFrameworkServices.h"
#include "Sessions/SessionMgr.h"

namespace Kv {

Command::Command(CommandDefinition* definition, const CommandContext* context)
    : CommandBase(definition, context)
{
}

Command::~Command() = default;

void Command::execute(Kr::Status& status)
{
    const std::shared_ptr<Notification<Kr::Status&>> notification = statusNotification();
    notification->notify(status);
    onPreExecute(status);
    onExecute(status);
    onPostExecute(status);
}

void Command::onBegin()
{
    // `begin` relies on the mark for the whole of its run; a `destroy` from inside the execution
    // is deferred, and the mark gets the value it had before once the work is done.
    const bool previous = garbageCollectionCandidate();
    garbageCollectionCandidate(true);
    {
        Kr::Status status;
        const CommandServices::BusyScope busy(true, 2.0);
        execute(status);
        if (!status.isOk() && !status.reported()) {
            SessionMgr* sessions = SessionMgr::get(-1, true);
            AssetSession* session = sessions ? sessions->activeAssetSession() : nullptr;
            CommandServices::clearAllAlerts(session);
            CommandServices::pushAlert(session, status);
        }
    }
    garbageCollectionCandidate(previous);
}

} // namespace Kv
