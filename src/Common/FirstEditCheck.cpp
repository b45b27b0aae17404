#include "Common/FirstEditCheck.h"

namespace Kv::CollaborationMsgUtil {

namespace {

FirstEditCheck& installedCheck()
{
    static FirstEditCheck check = nullptr;
    return check;
}

} // namespace

bool isBlockedDueToImplicitReservation(const CommandDefinition* definition, const CommandContext& context,
                                       AssetSession* assetSession)
{
    const FirstEditCheck check = installedCheck();
    return check && check(definition, context, assetSession);
}

void installFirstEditCheck(FirstEditCheck check)
{
    installedCheck() = check;
}

} // namespace Kv::CollaborationMsgUtil
