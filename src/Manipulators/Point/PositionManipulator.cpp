#include "Manipulators/Point/PositionManipulator.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Manipulators/PlacementRecordFields.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::PositionManipulator);

namespace Kv {

namespace {

using Position = PositionManipulatorPlacementData;

const PlacementFields::Field<Position> positionFields[] = {
    {"initialTransform", &Position::initialTransform},
};

} // namespace

PositionManipulatorPlacementData::~PositionManipulatorPlacementData() = default;

void PositionManipulatorPlacementData::onToJSON(Kr::JSONNode& out) const
{
    PlacementFields::writeAll(out, *this, positionFields);
}

bool PositionManipulatorPlacementData::onFromJSON(const Kr::JSONNode& in)
{
    PlacementFields::readAll(in, *this, positionFields);
    return true;
}

PositionManipulatorSnapBeginEvent::PositionManipulatorSnapBeginEvent(Manipulator* manipulator)
    : ManipulatorEvent(manipulator)
{
}

PositionManipulatorSnapBeginEvent::~PositionManipulatorSnapBeginEvent() = default;

PositionManipulator::PositionManipulator(InteractiveCommandBase* command)
    : Manipulator(command)
{
    queueCompanionCreation<PositionManipulator>();
}

PositionManipulator::PositionManipulator(Manipulator* parent)
    : Manipulator(parent)
{
    queueCompanionCreation<PositionManipulator>();
}

PositionManipulator::~PositionManipulator() = default;

PositionManipulator* PositionManipulator::make(InteractiveCommandBase* command)
{
    auto* manipulator = new PositionManipulator(command);
    return manipulator->postCreation() ? manipulator : nullptr;
}

PositionManipulator* PositionManipulator::make(Manipulator* parent)
{
    auto* manipulator = new PositionManipulator(parent);
    return manipulator->postCreation() ? manipulator : nullptr;
}

PositionManipulator* PositionManipulator::make(PositionManipulatorPlacementData* record)
{
    // A child takes its command from its parent; a default or JSON-read record names none.
    if (!record || !record->parentManipulator)
        return nullptr;
    auto* manipulator = new PositionManipulator(record->parentManipulator);
    return placedByRecord(manipulator, record);
}

void PositionManipulator::transform(const OvGeMatrix3d& transform)
{
    m_transform = transform;
    changed(true);
}

void PositionManipulator::xInput(RealValueCommandInput* input)
{
    m_inputs.set(eXInput, input);
}

void PositionManipulator::yInput(RealValueCommandInput* input)
{
    m_inputs.set(eYInput, input);
}

void PositionManipulator::zInput(RealValueCommandInput* input)
{
    m_inputs.set(eZInput, input);
}

void PositionManipulator::onInferedPositionChanged()
{
    PositionManipulatorSnapBeginEvent event(this);
    ManipulatorEventSource::get().fireManipulatorEvent(&event);
}

void PositionManipulator::requeryPlacementData()
{
    requery<PositionManipulatorPlacementData>(PlacementQueryRoute::EventSourceOnly);
}

} // namespace Kv
