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
    Kr::InterfaceRegister tourGuide{"Kv::Utility::ShowTourGuideTask",
                                    &Utility::ShowTourGuideTask::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister statusAlertControllerCallback{"Kv::StatusAlertControllerCallback",
                                                        &StatusAlertControllerCallback::queryInterfaceOrGetInterfaces};
};

template class Registrations<CommonUnitItems>;

} // namespace Kv
