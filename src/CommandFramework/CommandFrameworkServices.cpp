#include "CommandFramework/CommandFrameworkServices.h"

#include "CommandFramework/CommandDefinition.h"
#include "Sessions/AssetSession.h"

namespace Kv::CommandServices {

std::wstring infoKey(const CommandDefinition* definition)
{
    return definition ? definition->id() : std::wstring();
}

std::wstring infoName(const CommandDefinition* definition)
{
    return definition ? definition->id() : std::wstring();
}

std::wstring descriptorName(const Info*)
{
    return {};
}

std::wstring descriptorKey(const Info*)
{
    return {};
}

std::wstring localText(const char*, const wchar_t* defaultText)
{
    return defaultText;
}

void clearAllAlerts(AssetSession*) {}

void enableAlerts(AssetSession* session, bool value)
{
    if (session)
        session->enableAlerts(value);
    else
        NullAssetSession::get().enableAlerts(value);
}

std::size_t numberOfAlerts(AssetSession*)
{
    return 0;
}

void pushAlert(AssetSession*, const Kr::Status&) {}

void alertsToStatus(AssetSession*, Kr::Status&) {}

void invalidateWorkspaceWindow(int) {}

bool isBlockedDueToImplicitReservation(const CommandDefinition*, const CommandContext&, AssetSession*)
{
    return false;
}

bool isConnected()
{
    return true;
}

BusyScope::BusyScope(bool, double) {}

BusyScope::~BusyScope() = default;

} // namespace Kv::CommandServices
