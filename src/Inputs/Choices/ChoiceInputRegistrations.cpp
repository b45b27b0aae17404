/*
 * Ties the interface names of the input and event classes to the functions that answer interface
 * queries for them. The work is done by constructing members: creating one of these structs
 * creates its registrations and JSON factories, and they last as long as the struct does. Nothing
 * runs in the constructor bodies, so the order of the members in the struct is the order of
 * registration.
 */
#include "Inputs/Choices/ChoiceInputRegistrations.h"

#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Inputs/Choices/ButtonCommandInput.h"
#include "Inputs/Choices/DropDownValueCommandInput.h"
#include "Inputs/Choices/MessageBoxCommandInput.h"
#include "Inputs/Choices/MultiSelectCommandInput.h"
#include "Inputs/Ranges/RangeSliderInputs.h"
#include "Inputs/Text/SeparatorCommandInput.h"
#include "Inputs/Text/StringCommandInput.h"
#include "Inputs/Text/TabBarCommandInput.h"

namespace Kv {

// Members are built in the order of their declaration, whatever the order written here. The
// factories are not named in this list but are built in their declared places: boolFactory right
// after boolValueInterface, and choiceFactory between pushButtonEventInterface and
// editDeleteEventInterface. A new registration needs both a member and an entry here that pairs
// the class's qualified name with that same class's function.
ChoiceInputRegistrations::ChoiceInputRegistrations()
    : boolValueInterface("Kv::BoolValueCommandInput", &BoolValueCommandInput::queryInterfaceOrGetInterfaces)
    , boolSelectionInterface("Kv::BoolValueSelection", &BoolValueSelection::queryInterfaceOrGetInterfaces)
    , buttonInterface("Kv::ButtonCommandInput", &ButtonCommandInput::queryInterfaceOrGetInterfaces)
    , dropDownInterface("Kv::DropDownValueCommandInput", &DropDownValueCommandInput::queryInterfaceOrGetInterfaces)
    , beginValueChangeEventInterface("Kv::DropDownInputBeginValueChangeEvent",
                                     &DropDownInputBeginValueChangeEvent::queryInterfaceOrGetInterfaces)
    , prepareListEventInterface("Kv::DropDownInputPrepareListEvent",
                                &DropDownInputPrepareListEvent::queryInterfaceOrGetInterfaces)
    , menuCanceledEventInterface("Kv::DropDownInputMenuCanceledEvent",
                                 &DropDownInputMenuCanceledEvent::queryInterfaceOrGetInterfaces)
    , onHoverEventInterface("Kv::DropDownInputOnHoverEvent", &DropDownInputOnHoverEvent::queryInterfaceOrGetInterfaces)
    , pushButtonEventInterface("Kv::DropDownInputPushButtonStateChanged",
                               &DropDownInputPushButtonStateChanged::queryInterfaceOrGetInterfaces)
    , editDeleteEventInterface("Kv::DropDownInputEditDeleteButtonClicked",
                               &DropDownInputEditDeleteButtonClicked::queryInterfaceOrGetInterfaces)
    , itemAsButtonEventInterface("Kv::DropDownInputItemAsButtonClicked",
                                 &DropDownInputItemAsButtonClicked::queryInterfaceOrGetInterfaces)
    , messageBoxInterface("Kv::MessageBoxCommandInput", &MessageBoxCommandInput::queryInterfaceOrGetInterfaces)
    , multiSelectInterface("Kv::MultiSelectCommandInput", &MultiSelectCommandInput::queryInterfaceOrGetInterfaces)
    , rangeFloatInterface("Kv::RangeCommandFloatInput", &RangeCommandFloatInput::queryInterfaceOrGetInterfaces)
    , rangeIntInterface("Kv::RangeCommandIntInput", &RangeCommandIntInput::queryInterfaceOrGetInterfaces)
{
}

// Here too a factory is built without being named: textFactory comes after stringBaseInterface and
// before stringInterface. Destruction runs the other way round, from tabBarInterface back to
// separatorInterface.
TextInputRegistrations::TextInputRegistrations()
    : separatorInterface("Kv::SeparatorCommandInput", &SeparatorCommandInput::queryInterfaceOrGetInterfaces)
    , stringBaseInterface("Kv::StringCommandInputBase", &StringCommandInputBase::queryInterfaceOrGetInterfaces)
    , stringInterface("Kv::StringCommandInput", &StringCommandInput::queryInterfaceOrGetInterfaces)
    , tabInterface("Kv::TabCommandInput", &TabCommandInput::queryInterfaceOrGetInterfaces)
    , tabBarInterface("Kv::TabBarCommandInput", &TabBarCommandInput::queryInterfaceOrGetInterfaces)
{
}

} // namespace Kv
