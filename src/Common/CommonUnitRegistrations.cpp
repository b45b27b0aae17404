#include "Common/CommonUnitRegistrations.h"

#include "Common/RegistrationsImpl.h"

#include "Common/Menus/MenuItem.h"
#include "Common/Resources/ResourceRegistrations.h"
#include "Common/Scene/TourGuide.h"
#include "Common/StatusAlert/StatusAlertControllerCallback.h"
#include "datamodel/ContainerDMs.h"
#include "datamodel/EntityManager.h"
#include "datamodel/RenamableDMs.h"

#include "Foundation/Object.h"
#include "Model/Design/DesignTypes.h"

namespace Kv {

struct CommonUnitItems {
    Kr::InterfaceRegister menuItem{"Kv::MenuItem", &MenuItem::queryInterfaceOrGetInterfaces};
    RegisterEntityDMFactory<Kr::NameView::NamedView, NamedViewDM> namedView;
    RegisterEntityDMFactory<Kr::NameView::NamedViews, NamedViewsDM> namedViews;
    ResourceRegistrations resources;
    // The tour-guide task's identity follows the resources and leaves before them.
    Kr::InterfaceRegister tourGuide{"Kv::Utility::ShowTourGuideTask",
                                    &Utility::ShowTourGuideTask::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister statusAlertControllerCallback{"Kv::StatusAlertControllerCallback",
                                                        &StatusAlertControllerCallback::queryInterfaceOrGetInterfaces};
};

template class Registrations<CommonUnitItems>;

} // namespace Kv
