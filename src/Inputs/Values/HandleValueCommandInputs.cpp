/*
 * Gives five real-value inputs one drag handle each and turns that handle's events into value
 * changes. A factory allocates the input, runs `postCreation` and answers null when that fails;
 * the four lengths also take the active asset's length unit, while the count has none.
 * `createManipulators` asks `InputHandles` for a handle of one kind, and `onManipulatorEventSink`
 * passes that same kind to `followDragOf`, so the two must agree or drags no longer reach the
 * value. The fillet input also reports picks and releases of its handle as events of its own.
 */
#include "Inputs/Values/HandleValueCommandInputs.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Values/InputHandles.h"
#include "Sessions/ActiveAssetUtils.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::FilletValueCommandInput);

namespace Kv {

namespace {

/// The first of the input's handles that AS finds to be of its kind; the handles are made first
/// when there are none.
template <class Handle>
Handle* firstHandleOf(UsesManipulator& input, Handle* (ValueInputHandles::*as)(Manipulator*) const)
{
    // The first match in list order wins. A list without a handle of the wanted kind, such as the
    // empty one outside an interactive command, falls through to null.
    for (Manipulator* handle : input.getManipulators())
        if (Handle* found = (ValueInputHandles::get().*as)(handle))
            return found;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Chamfer distance

ChamferDistanceValueCommandInput::ChamferDistanceValueCommandInput(CommandInputSet* set, std::uint8_t id, Info* info)
    : RealValueCommandInput(set, id, info, nullptr, true)
{
}

ChamferDistanceValueCommandInput::~ChamferDistanceValueCommandInput() = default;

ChamferDistanceValueCommandInput* ChamferDistanceValueCommandInput::make(CommandInputSet* set, std::uint8_t id,
                                                                         Info* info)
{
    auto* input = new ChamferDistanceValueCommandInput(set, id, info);
    // The companions see the length unit from the start.
    input->inputUnits(ActiveAssetUtils::makeLengthUnit());
    // Callers must test for null, which stands for a failed `postCreation`.
    return input->postCreation() ? input : nullptr;
}

SingleDistanceChamferManipulator* ChamferDistanceValueCommandInput::getSingleDistChamferManipulator()
{
    return firstHandleOf(*this, &ValueInputHandles::asSingleDistanceChamfer);
}

void ChamferDistanceValueCommandInput::createManipulators(std::vector<Manipulator*>& manipulators)
{
    InputHandles::append(ValueHandleKind::singleDistanceChamfer, InputHandles::Binding::unbound, *this, manipulators);
}

void ChamferDistanceValueCommandInput::onManipulatorEventSink(ManipulatorEvent* event)
{
    followDragOf(event, ValueHandleKind::singleDistanceChamfer);
}

// ---------------------------------------------------------------------------------------------
// Diameter

DiameterCommandInput::DiameterCommandInput(CommandInputSet* set, std::uint8_t id, Info* info)
    : RealValueCommandInput(set, id, info, nullptr, true)
{
}

DiameterCommandInput::~DiameterCommandInput() = default;

DiameterCommandInput* DiameterCommandInput::make(CommandInputSet* set, std::uint8_t id, Info* info)
{
    auto* input = new DiameterCommandInput(set, id, info);
    // The unit follows only after `postCreation` has succeeded, unlike the chamfer distance above,
    // which has its unit before. If the input is already enabled, `inputUnits` then validates
    // again and rebuilds the shown text.
    if (!input->postCreation())
        return nullptr;
    input->inputUnits(ActiveAssetUtils::makeLengthUnit());
    return input;
}

void DiameterCommandInput::createManipulators(std::vector<Manipulator*>& manipulators)
{
    InputHandles::append(ValueHandleKind::diameter, InputHandles::Binding::unbound, *this, manipulators);
}

void DiameterCommandInput::onManipulatorEventSink(ManipulatorEvent* event)
{
    // With this drop mode the beginning of a drag runs `clearParameterValueExpression`, which
    // clears the value string and also has the input's name drop its expression.
    followDragOf(event, ValueHandleKind::diameter, DragDrops::parameterExpression);
}

// ---------------------------------------------------------------------------------------------
// Fillet

FilletValueCommandInputEvent::FilletValueCommandInputEvent(const CommandInputBase* input,
                                                           FilletValueCommandInputEventContext context)
    : CommandInputEvent(input)
    , m_context(context)
{
}

FilletValueCommandInputEvent::~FilletValueCommandInputEvent() = default;

FilletValueCommandInput::FilletValueCommandInput(CommandInputSet* set, std::uint8_t id, Info* info)
    : RealValueCommandInput(set, id, info, nullptr, true)
{
    // The base constructor has already queued the creation for `RealValueCommandInput`; this adds
    // the request for the fillet type, which has its own interface.
    queueCompanionCreation<FilletValueCommandInput>();
}

FilletValueCommandInput::~FilletValueCommandInput() = default;

FilletValueCommandInput* FilletValueCommandInput::make(CommandInputSet* set, std::uint8_t id, Info* info)
{
    auto* input = new FilletValueCommandInput(set, id, info);
    if (!input->postCreation())
        return nullptr;
    input->inputUnits(ActiveAssetUtils::makeLengthUnit());
    return input;
}

FilletManipulator* FilletValueCommandInput::getFilletManipulator()
{
    return firstHandleOf(*this, &ValueInputHandles::asFillet);
}

void FilletValueCommandInput::onManipulatorDeactivated()
{
    // Sends the same event as a release that arrives through the event sink, so listeners can get
    // `eReleased` by either way.
    fireFilletEvent(FilletValueCommandInputEvent::eReleased);
}

void FilletValueCommandInput::createManipulators(std::vector<Manipulator*>& manipulators)
{
    // Bound, so the handle is told of this input and moves when a typed value changes the radius.
    InputHandles::append(ValueHandleKind::fillet, InputHandles::Binding::bound, *this, manipulators);
}

void FilletValueCommandInput::onManipulatorEventSink(ManipulatorEvent* event)
{
    // The answer is true for each change event, even one from a handle of another kind, so just
    // the other events go on to the pick test.
    const bool followed = followDragOf(event, ValueHandleKind::fillet);
    if (followed)
        return;
    // A null event is answered with false by `followDragOf` and still gets here, hence the test
    // before `query`. Events of other types give null and are ignored.
    if (const auto* pick = event ? event->query<FilletManipulatorEvent>() : nullptr) {
        switch (pick->context()) {
        case FilletManipulatorEvent::ePicked: fireFilletEvent(FilletValueCommandInputEvent::ePicked); break;
        case FilletManipulatorEvent::eReleased: fireFilletEvent(FilletValueCommandInputEvent::eReleased); break;
        }
    }
}

void FilletValueCommandInput::fireFilletEvent(FilletValueCommandInputEvent::FilletValueCommandInputEventContext context)
{
    // The event lives on the stack until the fire call returns, so a listener must not keep its
    // address.
    FilletValueCommandInputEvent event(this, context);
    CommandInputEventSource::get().fireCommandInputEvent(&event);
}

// ---------------------------------------------------------------------------------------------
// Hole depth

HoleDepthCommandInput::HoleDepthCommandInput(CommandInputSet* set, std::uint8_t id, Info* info)
    : RealValueCommandInput(set, id, info, nullptr, true)
{
}

HoleDepthCommandInput::~HoleDepthCommandInput() = default;

HoleDepthCommandInput* HoleDepthCommandInput::make(CommandInputSet* set, std::uint8_t id, Info* info)
{
    auto* input = new HoleDepthCommandInput(set, id, info);
    if (!input->postCreation())
        return nullptr;
    input->inputUnits(ActiveAssetUtils::makeLengthUnit());
    return input;
}

void HoleDepthCommandInput::createManipulators(std::vector<Manipulator*>& manipulators)
{
    InputHandles::append(ValueHandleKind::holeDepth, InputHandles::Binding::unbound, *this, manipulators);
}

void HoleDepthCommandInput::onManipulatorEventSink(ManipulatorEvent* event)
{
    followDragOf(event, ValueHandleKind::holeDepth);
}

// ---------------------------------------------------------------------------------------------
// Linear count

LinearCountCommandInput::LinearCountCommandInput(CommandInputSet* set, std::uint8_t id, Info* info)
    : RealValueCommandInput(set, id, info, nullptr, true)
{
    // Makes `evaluateString` refuse a result that is not whole, such as 2.5, and makes
    // `valueChanged` round down before it stores.
    setPositiveIntValuesOnly(true);
}

LinearCountCommandInput::~LinearCountCommandInput() = default;

LinearCountCommandInput* LinearCountCommandInput::make(CommandInputSet* set, std::uint8_t id, Info* info)
{
    auto* input = new LinearCountCommandInput(set, id, info);
    // No unit is set here, since a count is a bare number.
    return input->postCreation() ? input : nullptr;
}

void LinearCountCommandInput::createManipulators(std::vector<Manipulator*>& manipulators)
{
    // Bound like the fillet's handle, so a typed count moves the handle too.
    InputHandles::append(ValueHandleKind::linearCount, InputHandles::Binding::bound, *this, manipulators);
}

void LinearCountCommandInput::onManipulatorEventSink(ManipulatorEvent* event)
{
    followDragOf(event, ValueHandleKind::linearCount);
}

} // namespace Kv
