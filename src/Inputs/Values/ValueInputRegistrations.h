/*
 * Gathers registrations as plain data members, so one object's lifetime spans them all:
 * constructing it builds them from top to bottom, and destroying it takes them down in reverse.
 */
#pragma once

#include "Common/Export.h"
#include "Foundation/Object.h"
#include "Inputs/Values/AngleValueCommandInput.h"
#include "Inputs/Values/CircularValueCommandInputs.h"
#include "Inputs/Values/RealValueJSONFactories.h"

namespace Kv {

/// The start-up list's member for the value inputs, the input groups and the input interfaces:
/// their interface registrations and the JSON factories of the real-value input.
struct KV_API ValueInputRegistrations {
    ValueInputRegistrations();
    // A copy would hold a second set of registrations for the same names.
    ValueInputRegistrations(const ValueInputRegistrations&) = delete;
    ValueInputRegistrations& operator=(const ValueInputRegistrations&) = delete;

    // Declaration order decides construction order, whatever order the constructor's list has;
    // keep the two alike when adding a member.
    Kr::InterfaceRegister inputToJSONInterface;
    Kr::InterfaceRegister expressionValidatorInterface;
    Kr::InterfaceRegister groupBaseInterface;
    Kr::InterfaceRegister groupInterface;
    Kr::InterfaceRegister groupStartInterface;
    Kr::InterfaceRegister groupEndInterface;
    Kr::InterfaceRegister realValueInterface;
    // The factories follow the interface of the input they serve, so that registration is already
    // built when theirs starts.
    JSONToDoubleRealValueCommandInputFactory doubleFactory;
    JSONToIntegerRealValueCommandInputFactory integerFactory;
    JSONToLengthRealValueCommandInputFactory lengthFactory;
    Kr::InterfaceRegister angleValueInterface;
    Kr::InterfaceRegister angleEventInterface;
    // Default-constructed, after both angle interfaces above.
    AngleManipulatorEventCommandRegistration angleManipulatorEventCommand;
    Kr::InterfaceRegister circularAngleInterface;
    Kr::InterfaceRegister circularCountInterface;
    JSONToCircularCountCommandInputFactory circularCountFactory;
    Kr::InterfaceRegister coupledAngleInterface;
    Kr::InterfaceRegister filletValueInterface;
    Kr::InterfaceRegister filletValueEventInterface;
    Kr::InterfaceRegister flipInterface;
    Kr::InterfaceRegister oneDGridInterface;
};

} // namespace Kv
