#pragma once

#include "Common/StatusAlert/StatusAlertControllerCallback.h"

#include "Foundation/Object.h"

namespace Kv {

/// The interface registration of the status-alert callback, for the library's start-up list.
struct StatusAlertRegistrations {
    Kr::InterfaceRegister statusAlertControllerCallback{"Kv::StatusAlertControllerCallback",
                                                        &StatusAlertControllerCallback::queryInterfaceOrGetInterfaces};
};

} // namespace Kv
