#include "Manipulators/Planar/PlanarMoveManipulator.h"

#include "Common/CompanionClassFactoryImpl.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::PlanarMoveManipulator);

namespace Kv {

PlanarMoveManipulatorPlacementData::~PlanarMoveManipulatorPlacementData() = default;

PlanarMoveManipulator::PlanarMoveManipulator(InteractiveCommandBase* command)
    : PlanarMotionManipulator(command)
{
    queueCompanionCreation<PlanarMoveManipulator>();
}

PlanarMoveManipulator::PlanarMoveManipulator(Manipulator* parent)
    : PlanarMotionManipulator(parent)
{
    queueCompanionCreation<PlanarMoveManipulator>();
}

PlanarMoveManipulator::~PlanarMoveManipulator() = default;

PlanarMoveManipulator* PlanarMoveManipulator::make(InteractiveCommandBase* command)
{
    auto* manipulator = new PlanarMoveManipulator(command);
    return manipulator->postCreation() ? manipulator : nullptr;
}

PlanarMoveManipulator* PlanarMoveManipulator::make(Manipulator* parent)
{
    auto* manipulator = new PlanarMoveManipulator(parent);
    return manipulator->postCreation() ? manipulator : nullptr;
}

void PlanarMoveManipulator::requeryPlacementData()
{
    requery<PlanarMoveManipulatorPlacementData>(PlacementQueryRoute::EventSourceOnly);
}

} // namespace Kv
