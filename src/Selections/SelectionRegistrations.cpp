/*
 * Lists, as members of two plain structs, what selection management registers at load, and emits
 * the `Registrations` code for each; members initialise in declaration order and are destroyed in
 * reverse, so their order is the registration order.
 */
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
    // Stays first so that it is initialised before the adorner identities; the result of
    // `workspaceKinds()` is dropped, the call alone matters.
    BuiltAtLoad workspaceKindNames{[] { workspaceKinds(); }};
    Kr::InterfaceRegister adorner{Kr::identityOf<Adorner>()};
    Kr::InterfaceRegister selectionAdorner{Kr::identityOf<SelectionAdornerBase>()};
};

// Must follow the complete struct. The header's `extern template` keeps other sources from
// instantiating the members implicitly, so they link against this one.
template class Registrations<AdornerItems>;

struct SelectionItems {
    Kr::InterfaceRegister adornedSelectionSession{Kr::identityOf<AdornedSelectionSession>()};
    Kr::InterfaceRegister anySelectionFilter{Kr::identityOf<AnySelectionFilter>()};
    Kr::InterfaceRegister commandSelectionFilter{Kr::identityOf<CommandSelectionFilter>()};
    Kr::InterfaceRegister compositeSelectionFilter{Kr::identityOf<CompositeSelectionFilter>()};
    Kr::InterfaceRegister interactiveCommandSelectionFilter{Kr::identityOf<InteractiveCommandSelectionFilter>()};
    Kr::InterfaceRegister selectionSession{Kr::identityOf<SelectionSession>()};
    // Being last, it is initialised after the identities above and destroyed before them.
    HookInstallation<AssetSessionSelections, SelectionManagers> assetSessionManagers;
};

template class Registrations<SelectionItems>;

} // namespace Kv
