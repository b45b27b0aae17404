#include "Manipulators/Point/FlipManipulator.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Inputs/Values/FlipCommandInput.h"
#include "Manipulators/PlacementRecordFields.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::FlipManipulator);

namespace Kv {

namespace {

using Flip = FlipManipulatorPlacementData;

const PlacementFields::Field<Flip> flipFields[] = {
    {"initialTransform", &Flip::initialTransform},
};

/// The handle listens to its input, but no value change moves it.
constexpr FollowedValueChanges noValueChanges{0u, true};

} // namespace

FlipManipulatorPlacementData::~FlipManipulatorPlacementData() = default;

void FlipManipulatorPlacementData::onToJSON(Kr::JSONNode& out) const
{
    PlacementFields::writeAll(out, *this, flipFields);
}

bool FlipManipulatorPlacementData::onFromJSON(const Kr::JSONNode& in)
{
    PlacementFields::readAll(in, *this, flipFields);
    return true;
}

FlipManipulator::FlipManipulator(InteractiveCommandBase* command, FlipCommandInput* input)
    : Manipulator(command)
    , BoundInputManipulator(noValueChanges)
{
    queueCompanionCreation<FlipManipulator>();
    bindInput(input);
}

FlipManipulator::FlipManipulator(Manipulator* parent, FlipCommandInput* input)
    : Manipulator(parent)
    , BoundInputManipulator(noValueChanges)
{
    queueCompanionCreation<FlipManipulator>();
    bindInput(input);
}

FlipManipulator::~FlipManipulator()
{
    bindInput(nullptr);
}

FlipManipulator* FlipManipulator::make(InteractiveCommandBase* command, FlipCommandInput* input)
{
    auto* manipulator = new FlipManipulator(command, input);
    return manipulator->postCreation() ? manipulator : nullptr;
}

FlipManipulator* FlipManipulator::make(Manipulator* parent, FlipCommandInput* input)
{
    auto* manipulator = new FlipManipulator(parent, input);
    return manipulator->postCreation() ? manipulator : nullptr;
}

FlipManipulator* FlipManipulator::make(FlipManipulatorPlacementData* record, FlipCommandInput* input)
{
    // A child takes its command from its parent; a record without one cannot place a handle.
    if (!record || !record->parentManipulator)
        return nullptr;
    auto* manipulator = new FlipManipulator(record->parentManipulator, input);
    return placedByRecord(manipulator, record);
}

void FlipManipulator::commandInput(FlipCommandInput* input)
{
    bindInput(input);
}

void FlipManipulator::flipped(bool flipped)
{
    if (!flipped || released())
        return;
    const AnswerScope answering(*this);
    FlipManipulatorEvent event(this);
    ManipulatorEventSource::get().fireManipulatorEvent(&event);
}

void FlipManipulator::requeryPlacementData()
{
    requery<FlipManipulatorPlacementData>(PlacementQueryRoute::EventSourceOnly);
}

void FlipManipulator::onFetchedPlacementData(ManipulatorPlacementData* record)
{
    if (const auto* flip = record ? record->query<FlipManipulatorPlacementData>() : nullptr)
        followInput(flip->commandInput);
    Manipulator::onFetchedPlacementData(record);
}

void FlipManipulator::onFollowedValueChange(FlipCommandInput& /*input*/, const CommandInputValueChangeEvent& /*event*/)
{
}

} // namespace Kv
