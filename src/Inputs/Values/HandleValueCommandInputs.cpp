#include "Inputs/Values/HandleValueCommandInputs.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Values/InputHandles.h"
#include "Manipulators/Linear/FilletManipulator.h"
#include "Manipulators/Linear/HoleDepthManipulator.h"
#include "Manipulators/Linear/LinearCountManipulator.h"
#include "Manipulators/Linear/SingleDistanceChamferManipulator.h"
#include "Manipulators/Planar/CircleSizeManipulators.h"
#include "Sessions/ActiveAssetUtils.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::FilletValueCommandInput);

namespace Kv {

namespace {

/// The first of the input's handles that is of kind T; the handles are made first when there are
/// none.
template <class T>
T* firstHandleOf(UsesManipulator& input)
{
    for (Manipulator* handle : input.getManipulators())
        if (auto* found = Kr::queryInterface<T>(handle))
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
    input->postCreation();
    return input;
}

SingleDistanceChamferManipulator* ChamferDistanceValueCommandInput::getSingleDistChamferManipulator()
{
    return firstHandleOf<SingleDistanceChamferManipulator>(*this);
}

void ChamferDistanceValueCommandInput::createManipulators(std::vector<Manipulator*>& manipulators)
{
    InputHandles::append<SingleDistanceChamferManipulator, InputHandles::Binding::unbound>(*this, manipulators);
}

void ChamferDistanceValueCommandInput::onManipulatorEventSink(ManipulatorEvent* event)
{
    followDragOf<SingleDistanceChamferManipulator>(
        event, [](const SingleDistanceChamferManipulator& handle) { return handle.chamferDistance(); });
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
    input->postCreation();
    input->inputUnits(ActiveAssetUtils::makeLengthUnit());
    return input;
}

void DiameterCommandInput::createManipulators(std::vector<Manipulator*>& manipulators)
{
    InputHandles::append<DiameterManipulator, InputHandles::Binding::unbound>(*this, manipulators);
}

void DiameterCommandInput::onManipulatorEventSink(ManipulatorEvent* event)
{
    followDragOf<DiameterManipulator>(
        event, [](const DiameterManipulator& handle) { return handle.diameter(); }, DragDrops::parameterExpression);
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
    queueCompanionCreation<FilletValueCommandInput>();
}

FilletValueCommandInput::~FilletValueCommandInput() = default;

FilletValueCommandInput* FilletValueCommandInput::make(CommandInputSet* set, std::uint8_t id, Info* info)
{
    auto* input = new FilletValueCommandInput(set, id, info);
    input->postCreation();
    input->inputUnits(ActiveAssetUtils::makeLengthUnit());
    return input;
}

FilletManipulator* FilletValueCommandInput::getFilletManipulator()
{
    return firstHandleOf<FilletManipulator>(*this);
}

void FilletValueCommandInput::onManipulatorDeactivated()
{
    fireFilletEvent(FilletValueCommandInputEvent::eReleased);
}

void FilletValueCommandInput::createManipulators(std::vector<Manipulator*>& manipulators)
{
    InputHandles::append<FilletManipulator, InputHandles::Binding::bound>(*this, manipulators);
}

void FilletValueCommandInput::onManipulatorEventSink(ManipulatorEvent* event)
{
    const bool followed =
        followDragOf<FilletManipulator>(event, [](const FilletManipulator& handle) { return handle.radius(); });
    if (followed)
        return;
    if (const auto* pick = event ? event->query<FilletManipulatorEvent>() : nullptr) {
        switch (pick->context()) {
        case FilletManipulatorEvent::ePicked: fireFilletEvent(FilletValueCommandInputEvent::ePicked); break;
        case FilletManipulatorEvent::eReleased: fireFilletEvent(FilletValueCommandInputEvent::eReleased); break;
        }
    }
}

void FilletValueCommandInput::fireFilletEvent(FilletValueCommandInputEvent::FilletValueCommandInputEventContext context)
{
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
    input->postCreation();
    input->inputUnits(ActiveAssetUtils::makeLengthUnit());
    return input;
}

void HoleDepthCommandInput::createManipulators(std::vector<Manipulator*>& manipulators)
{
    InputHandles::append<HoleDepthManipulator, InputHandles::Binding::unbound>(*this, manipulators);
}

void HoleDepthCommandInput::onManipulatorEventSink(ManipulatorEvent* event)
{
    followDragOf<HoleDepthManipulator>(event, [](const HoleDepthManipulator& handle) { return handle.depth(); });
}

// ---------------------------------------------------------------------------------------------
// Linear count

LinearCountCommandInput::LinearCountCommandInput(CommandInputSet* set, std::uint8_t id, Info* info)
    : RealValueCommandInput(set, id, info, nullptr, true)
{
    setPositiveIntValuesOnly(true);
}

LinearCountCommandInput::~LinearCountCommandInput() = default;

LinearCountCommandInput* LinearCountCommandInput::make(CommandInputSet* set, std::uint8_t id, Info* info)
{
    auto* input = new LinearCountCommandInput(set, id, info);
    input->postCreation();
    return input;
}

void LinearCountCommandInput::createManipulators(std::vector<Manipulator*>& manipulators)
{
    InputHandles::append<LinearCountManipulator, InputHandles::Binding::bound>(*this, manipulators);
}

void LinearCountCommandInput::onManipulatorEventSink(ManipulatorEvent* event)
{
    followDragOf<LinearCountManipulator>(event, [](const LinearCountManipulator& handle) { return handle.count(); });
}

} // namespace Kv
