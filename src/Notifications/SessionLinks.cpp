#include "Notifications/SessionLinks.h"

namespace Kv::MessageSessionLinks {

namespace {

Links& links()
{
    static Links installed{[](AssetSession*) { return false; }, [](AssetSession*, bool) {},
                           [] { return ActiveCommand::None; }};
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
