#include "Notifications/SessionLinks.h"

#include <map>

namespace Kv::MessageSessionLinks {

namespace {

std::map<const AssetSession*, bool>& ownFlags()
{
    static std::map<const AssetSession*, bool> flags;
    return flags;
}

Links& links()
{
    static Links installed{
        [](AssetSession* session) {
            const auto it = ownFlags().find(session);
            return it == ownFlags().end() || it->second;
        },
        [](AssetSession* session, bool value) { ownFlags()[session] = value; },
        [] { return ActiveCommand::None; },
    };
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
