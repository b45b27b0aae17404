#include "Selections/SelectionRegistrations.h"

#include "CommandFramework/CommandInputSetEvents.h"
#include "Foundation/Text/TextCommandParameters.h"
#include "Selections/AdornedSelectionSession.h"
#include "Selections/Adorner.h"
#include "Selections/CommandSelectionFilter.h"
#include "Selections/CompositeSelectionFilter.h"
#include "Selections/DMOptionGroup.h"
#include "Selections/InteractiveCommandSelectionFilter.h"
#include "Selections/SelectionEvents.h"

namespace Kv {

Kr::TextCommandResult switchResilientSelections(const Kr::TextCommandParameters& parameters)
{
    Kr::DMOptionGroup* options = Kr::DMOptionGroup::get();
    const bool on = parameters.hasFlag(L"on");
    if (on || parameters.hasFlag(L"off"))
        options->resilientSelection(on);
    return Kr::TextCommandResult(
        0, options->resilientSelection() ? L"Resilient Selection is on" : L"Resilient Selection is off", Kr::Status());
}

SelectionRegistrations::SelectionRegistrations()
    : adornerInterface("Kv::Adorner", &Adorner::queryInterfaceOrGetInterfaces)
    , selectionAdornerInterface("Kv::SelectionAdornerBase", &SelectionAdornerBase::queryInterfaceOrGetInterfaces)
    , adornedSelectionSessionInterface("Kv::AdornedSelectionSession",
                                       &AdornedSelectionSession::queryInterfaceOrGetInterfaces)
    , anySelectionFilterInterface("Kv::AnySelectionFilter", &AnySelectionFilter::queryInterfaceOrGetInterfaces)
    , commandSelectionFilterInterface("Kv::CommandSelectionFilter",
                                      &CommandSelectionFilter::queryInterfaceOrGetInterfaces)
    , compositeSelectionFilterInterface("Kv::CompositeSelectionFilter",
                                        &CompositeSelectionFilter::queryInterfaceOrGetInterfaces)
    , interactiveCommandSelectionFilterInterface("Kv::InteractiveCommandSelectionFilter",
                                                 &InteractiveCommandSelectionFilter::queryInterfaceOrGetInterfaces)
    , selectionSessionInterface("Kv::SelectionSession", &SelectionSession::queryInterfaceOrGetInterfaces)
    , commandInputSetEventInterface("Kv::CommandInputSetEvent", &CommandInputSetEvent::queryInterfaceOrGetInterfaces)
    , resilientSelections(L"Options", L"ResilientSelections",
                          L"[/on] [/off] Switches Resilient Selections on or off or reports on the setting",
                          &switchResilientSelections, {}, false, false, Kr::MCPCmdType::Standard)
{
}

} // namespace Kv
