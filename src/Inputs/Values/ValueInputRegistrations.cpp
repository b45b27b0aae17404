/*
 * Registers the value inputs, input groups and input interfaces under their qualified names. All
 * of it happens in one constructor's initialiser list: each entry pairs a name string with the
 * class's own queryInterfaceOrGetInterfaces function, so building the object is the whole job and
 * there is no later step to call.
 */
#include "Inputs/Values/ValueInputRegistrations.h"

#include "Inputs/Groups/CommandInputGroup.h"
#include "Inputs/JSON/InputInterfaces.h"
#include "Inputs/Values/CoupledAngleValueCommandInput.h"
#include "Inputs/Values/FlipCommandInput.h"
#include "Inputs/Values/HandleValueCommandInputs.h"
#include "Inputs/Values/OneDGridCommandInput.h"
#include "Inputs/Values/RealValueCommandInput.h"

namespace Kv {

// The body is empty because the members do the work. The JSON factories and the angle event
// command are missing from this list since they are default-constructed; they still run in their
// declared place, so the three real-value factories are built after realValueInterface and before
// angleValueInterface. The compiler does not compare a name string with the class beside it, so
// renaming a class means changing both by hand.
ValueInputRegistrations::ValueInputRegistrations()
    : inputToJSONInterface("Kv::IInputToJSON", &IInputToJSON::queryInterfaceOrGetInterfaces)
    , expressionValidatorInterface("Kv::IExpressionValidator", &IExpressionValidator::queryInterfaceOrGetInterfaces)
    , groupBaseInterface("Kv::CommandInputGroupBase", &CommandInputGroupBase::queryInterfaceOrGetInterfaces)
    , groupInterface("Kv::CommandInputGroup", &CommandInputGroup::queryInterfaceOrGetInterfaces)
    , groupStartInterface("Kv::GroupStart", &GroupStart::queryInterfaceOrGetInterfaces)
    , groupEndInterface("Kv::GroupEnd", &GroupEnd::queryInterfaceOrGetInterfaces)
    , realValueInterface("Kv::RealValueCommandInput", &RealValueCommandInput::queryInterfaceOrGetInterfaces)
    , angleValueInterface("Kv::AngleValueCommandInput", &AngleValueCommandInput::queryInterfaceOrGetInterfaces)
    , angleEventInterface("Kv::AngleCommandInputEvent", &AngleCommandInputEvent::queryInterfaceOrGetInterfaces)
    , circularAngleInterface("Kv::CircularAngleCommandInput", &CircularAngleCommandInput::queryInterfaceOrGetInterfaces)
    , circularCountInterface("Kv::CircularCountCommandInput", &CircularCountCommandInput::queryInterfaceOrGetInterfaces)
    , coupledAngleInterface("Kv::CoupledAngleValueCommandInput",
                            &CoupledAngleValueCommandInput::queryInterfaceOrGetInterfaces)
    , filletValueInterface("Kv::FilletValueCommandInput", &FilletValueCommandInput::queryInterfaceOrGetInterfaces)
    , filletValueEventInterface("Kv::FilletValueCommandInputEvent",
                                &FilletValueCommandInputEvent::queryInterfaceOrGetInterfaces)
    , flipInterface("Kv::FlipCommandInput", &FlipCommandInput::queryInterfaceOrGetInterfaces)
    , oneDGridInterface("Kv::OneDGridCommandInput", &OneDGridCommandInput::queryInterfaceOrGetInterfaces)
{
}

} // namespace Kv
