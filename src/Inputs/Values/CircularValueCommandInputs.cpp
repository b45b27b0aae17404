/*
 * Makes the angle and occurrence-count inputs of a circular pattern, and builds the count input
 * from a JSON description. The count input derives from the angle input, so it shares the step
 * caching and angle events, but it replaces the parts that would treat its value as radians.
 * During a drag the handle's count reaches the value through the event sink, and when a cached
 * step is restored it is read from the handle again.
 */
#include "Inputs/Values/CircularValueCommandInputs.h"

#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Foundation/TextConversion.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/JSON/DescriptionMembers.h"
#include "Inputs/Values/InputHandles.h"
#include "Inputs/Values/ManipulatorDragSink.h"

namespace Kv {

CircularAngleCommandInput::CircularAngleCommandInput(CommandInputSet* set, std::uint8_t id, Info* info)
    : AngleValueCommandInput(set, id, info)
{
}

CircularAngleCommandInput::~CircularAngleCommandInput() = default;

CircularAngleCommandInput* CircularAngleCommandInput::make(CommandInputSet* set, std::uint8_t id, Info* info)
{
    auto* input = new CircularAngleCommandInput(set, id, info);
    if (!input->postCreation())
        return nullptr;
    // An input that a listener destroys as it is limited is freed then, and not handed back.
    if (!input->destroyed() && !input->limitToFullTurn())
        return nullptr;
    // An input destroyed during postCreation skips the limits but is still returned, so a non-null
    // result can already be destroyed.
    return input;
}

void CircularAngleCommandInput::createManipulators(std::vector<Manipulator*>& manipulators)
{
    // Bound, unlike the count input's handle, so this class keeps the inherited event sink.
    InputHandles::append(ValueHandleKind::circularAngle, InputHandles::Binding::bound, *this, manipulators);
}

CircularCountCommandInput::CircularCountCommandInput(CommandInputSet* set, std::uint8_t id, Info* info)
    : CircularAngleCommandInput(set, id, info)
{
    postiveIntValuesOnly(true);
}

CircularCountCommandInput::~CircularCountCommandInput() = default;

CircularCountCommandInput* CircularCountCommandInput::make(CommandInputSet* set, std::uint8_t id, Info* info)
{
    // The count keeps the default unit and sets no limit.
    auto* input = new CircularCountCommandInput(set, id, info);
    // Calling limitToFullTurn here, as the angle input does, would set an upper limit of about
    // 6.28, which a pattern of 7 occurrences exceeds.
    return input->postCreation() ? input : nullptr;
}

void CircularCountCommandInput::onValidate()
{
    // 0 and 0.5 fail the lower bound; 2.5 passes it and is left to the whole-number check.
    setValid(value() >= 1.0 && checkPositiveIntegerValidity());
}

void CircularCountCommandInput::createManipulators(std::vector<Manipulator*>& manipulators)
{
    // Not bound: the input reads the handle's count on each change instead.
    InputHandles::append(ValueHandleKind::circularCount, InputHandles::Binding::unbound, *this, manipulators);
}

void CircularCountCommandInput::onManipulatorEventSink(ManipulatorEvent* event)
{
    // The angle input's drag flag stays clear, so its value-change hooks tell the angle events.
    ManipulatorDragSink::follow(
        event,
        [this] {
            clearValueString();
            // The result can be ignored because nothing after this call touches the input; the
            // coupled angle input tests it before firing its own event.
            beginChange();
        },
        [this](Manipulator& handle) {
            // A handle that shows no count yields an empty result, and the value stays as it was.
            if (const auto count = ValueInputHandles::get().shown(ValueHandleKind::circularCount, handle))
                parameterValue(*count);
        },
        [this] { endChange(); });
}

void CircularCountCommandInput::onStoreValue(Kr::JSONNode& node) const
{
    node[Kr::ToHString(key())] = value();
}

double CircularCountCommandInput::restoredValue(AngleManipulator& handle) const
{
    // An empty result means the handle carries no count, and the inherited answer, its angle, is
    // used instead.
    if (const auto count = ValueInputHandles::get().circularCount(handle))
        return *count;
    return AngleValueCommandInput::restoredValue(handle);
}

JSONToCircularCountCommandInputFactory::JSONToCircularCountCommandInputFactory()
    : JSONToInputFactory("circularCount")
{
}

JSONToCircularCountCommandInputFactory::~JSONToCircularCountCommandInputFactory() = default;

CommandInputBase* JSONToCircularCountCommandInputFactory::onMakeCommandInput(const Kr::JSONNode& description,
                                                                             CommandInputSet* set, std::uint32_t id,
                                                                             Info* info, std::wstring*)
{
    // A missing "value" gives one occurrence, which is valid; a non-integer is read as 0, which
    // onValidate then rejects.
    const int count = DescriptionMembers::read<int>(description, "value").value_or(1);
    return DescriptionMembers::given(
        CircularCountCommandInput::make(set, DescriptionMembers::inputId(id), info),
        [count](CircularCountCommandInput& input) { input.value(static_cast<double>(count), false); });
}

} // namespace Kv
