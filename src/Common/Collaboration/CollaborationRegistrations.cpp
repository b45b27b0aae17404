/*
 * Constructing this object resolves the load-time texts of CollaborationTexts at that moment.
 */
#include "Common/Collaboration/CollaborationRegistrations.h"

#include "Common/Collaboration/CollaborationTexts.h"

namespace Kv {

CollaborationRegistrations::CollaborationRegistrations()
{
    CollaborationTexts::resolveLoadTimeTexts();
}

} // namespace Kv
