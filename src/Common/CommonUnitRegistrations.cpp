#include "Common/CommonUnitRegistrations.h"

#include "Common/RegistrationsImpl.h"

#include "Common/Resources/ResourceRegistrations.h"
#include "Common/Scene/TourGuide.h"
#include "Common/StatusAlert/StatusAlertControllerCallback.h"

#include "Foundation/Object.h"

namespace Kv {

struct CommonUnitItems {
    ResourceRegistrations resources;
    // The tour-guide task's identity follows the resources and leaves before them.
    Kr::InterfaceRegister tourGuide{Kr::identityOf<Utility::ShowTourGuideTask>()};
    Kr::InterfaceRegister statusAlertControllerCallback{Kr::identityOf<StatusAlertControllerCallback>()};
};

template class Registrations<CommonUnitItems>;

} // namespace Kv
