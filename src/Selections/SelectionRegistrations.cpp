#include "Selections/SelectionRegistrations.h"

#include "Common/RegistrationsImpl.h"

#include "Common/BuiltAtLoad.h"
#include "Selections/AdornedSelectionSession.h"
#include "Selections/Adorner.h"
#include "Selections/AssetSessionSelections.h"
#include "Selections/CommandSelectionFilter.h"
#include "Selections/CompositeSelectionFilter.h"
#include "Selections/InteractiveCommandSelectionFilter.h"
#include "Selections/SelectionEvents.h"
#include "Sessions/SessionRegistrations.h"

#include "Foundation/Object.h"

namespace Kv {

struct AdornerItems {
    BuiltAtLoad workspaceKindNames{[] { workspaceKinds(); }};
    Kr::InterfaceRegister adorner{"Kv::Adorner", &Adorner::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister selectionAdorner{"Kv::SelectionAdornerBase",
                                           &SelectionAdornerBase::queryInterfaceOrGetInterfaces};
};

template class Registrations<AdornerItems>;

struct SelectionItems {
    Kr::InterfaceRegister adornedSelectionSession{"Kv::AdornedSelectionSession",
                                                  &AdornedSelectionSession::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister anySelectionFilter{"Kv::AnySelectionFilter",
                                             &AnySelectionFilter::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister commandSelectionFilter{"Kv::CommandSelectionFilter",
                                                 &CommandSelectionFilter::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister compositeSelectionFilter{"Kv::CompositeSelectionFilter",
                                                   &CompositeSelectionFilter::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister interactiveCommandSelectionFilter{
        "Kv::InteractiveCommandSelectionFilter", &InteractiveCommandSelectionFilter::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister selectionSession{"Kv::SelectionSession", &SelectionSession::queryInterfaceOrGetInterfaces};
    AssetSessionSelections assetSessionManagers;
};

template class Registrations<SelectionItems>;

} // namespace Kv
