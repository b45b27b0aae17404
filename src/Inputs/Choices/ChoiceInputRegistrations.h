#pragma once

#include "Common/Export.h"
#include "Foundation/Object.h"
#include "Inputs/Choices/ChoiceJSONFactories.h"

namespace Kv {

/// The start-up list's member for the check box, button, drop-down, message-box, multi-select and
/// range inputs: their interface registrations and the "bool" and "choice" factories.
struct KV_API ChoiceInputRegistrations {
    ChoiceInputRegistrations();
    ChoiceInputRegistrations(const ChoiceInputRegistrations&) = delete;
    ChoiceInputRegistrations& operator=(const ChoiceInputRegistrations&) = delete;

    Kr::InterfaceRegister boolValueInterface;
    JSONToBoolValueCommandInputFactory boolFactory;
    Kr::InterfaceRegister boolSelectionInterface;
    Kr::InterfaceRegister buttonInterface;
    Kr::InterfaceRegister dropDownInterface;
    Kr::InterfaceRegister beginValueChangeEventInterface;
    Kr::InterfaceRegister prepareListEventInterface;
    Kr::InterfaceRegister menuCanceledEventInterface;
    Kr::InterfaceRegister onHoverEventInterface;
    Kr::InterfaceRegister pushButtonEventInterface;
    JSONToDropDownValueCommandInputFactory choiceFactory;
    Kr::InterfaceRegister editDeleteEventInterface;
    Kr::InterfaceRegister itemAsButtonEventInterface;
    Kr::InterfaceRegister messageBoxInterface;
    Kr::InterfaceRegister multiSelectInterface;
    Kr::InterfaceRegister rangeFloatInterface;
    Kr::InterfaceRegister rangeIntInterface;
};

/// The start-up list's member for the separator, text and tab inputs: their interface registrations
/// and the "text" factory.
struct KV_API TextInputRegistrations {
    TextInputRegistrations();
    TextInputRegistrations(const TextInputRegistrations&) = delete;
    TextInputRegistrations& operator=(const TextInputRegistrations&) = delete;

    Kr::InterfaceRegister separatorInterface;
    Kr::InterfaceRegister stringBaseInterface;
    JSONToStringCommandInputFactory textFactory;
    Kr::InterfaceRegister stringInterface;
    Kr::InterfaceRegister tabInterface;
    Kr::InterfaceRegister tabBarInterface;
};

} // namespace Kv
