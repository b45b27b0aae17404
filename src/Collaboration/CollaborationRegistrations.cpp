/*
 * Ties two load-time steps to one object's lifetime: construction resolves the load-time texts and
 * installs the first-edit check, and destruction replaces that check with null.
 */
#include "Collaboration/CollaborationRegistrations.h"

#include "Collaboration/CollaborationCommon.h"
#include "Collaboration/CollaborationTexts.h"
#include "Common/FirstEditCheck.h"

namespace Kv {

CollaborationRegistrations::CollaborationRegistrations()
{
    CollaborationTexts::resolveLoadTimeTexts();
    CollaborationMsgUtil::installFirstEditCheck(&CollaborationDetail::isFirstEditBlocked);
}

CollaborationRegistrations::~CollaborationRegistrations()
{
    CollaborationMsgUtil::installFirstEditCheck(nullptr);
}

} // namespace Kv
