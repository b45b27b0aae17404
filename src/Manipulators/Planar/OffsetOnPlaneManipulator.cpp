#include "Manipulators/Planar/OffsetOnPlaneManipulator.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Manipulators/PlacementRecordFields.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::OffsetOnPlaneManipulator);

namespace Kv {

namespace {

using Offset = OffsetOnPlaneManipulatorPlacementData;

const PlacementFields::Field<Offset> offsetFields[] = {
    {"normal", &Offset::normal},
    {"center", &Offset::center},
    {"uAsix", &Offset::uAxis},
    {"vAsix", &Offset::vAxis},
    {"radius", &Offset::radius},
    {"useNormalForPlaneCalculation", &Offset::useNormalForPlaneCalculation},
    {"extractPointRelativeToOrigin", &Offset::extractPointRelativeToOrigin},
    {"useCenterImage", &Offset::useCenterImage},
};

} // namespace

OffsetOnPlaneManipulatorPlacementData::~OffsetOnPlaneManipulatorPlacementData() = default;

void OffsetOnPlaneManipulatorPlacementData::onToJSON(Kr::JSONNode& out) const
{
    PlacementFields::writeAll(out, *this, offsetFields);
}

bool OffsetOnPlaneManipulatorPlacementData::onFromJSON(const Kr::JSONNode& in)
{
    PlacementFields::readAll(in, *this, offsetFields);
    return true;
}

OffsetOnPlaneManipulator::OffsetOnPlaneManipulator(InteractiveCommandBase* command)
    : PlanarMotionManipulator(command)
{
    queueCompanionCreation<OffsetOnPlaneManipulator>();
}

OffsetOnPlaneManipulator::OffsetOnPlaneManipulator(Manipulator* parent)
    : PlanarMotionManipulator(parent)
{
    queueCompanionCreation<OffsetOnPlaneManipulator>();
}

OffsetOnPlaneManipulator::~OffsetOnPlaneManipulator() = default;

OffsetOnPlaneManipulator* OffsetOnPlaneManipulator::make(InteractiveCommandBase* command)
{
    auto* manipulator = new OffsetOnPlaneManipulator(command);
    return manipulator->postCreation() ? manipulator : nullptr;
}

OffsetOnPlaneManipulator* OffsetOnPlaneManipulator::make(Manipulator* parent)
{
    auto* manipulator = new OffsetOnPlaneManipulator(parent);
    return manipulator->postCreation() ? manipulator : nullptr;
}

OffsetOnPlaneManipulator* OffsetOnPlaneManipulator::make(OffsetOnPlaneManipulatorPlacementData* record)
{
    // A child takes its command from its parent; a default or JSON-read record names none.
    if (!record || !record->parentManipulator)
        return nullptr;
    auto* manipulator = new OffsetOnPlaneManipulator(record->parentManipulator);
    return placedByRecord(manipulator, record);
}

void OffsetOnPlaneManipulator::requeryPlacementData()
{
    requery<OffsetOnPlaneManipulatorPlacementData>(PlacementQueryRoute::EventSourceOnly);
}

void OffsetOnPlaneManipulator::onFetchedPlacementData(ManipulatorPlacementData* record)
{
    if (const auto* offset = record ? record->query<OffsetOnPlaneManipulatorPlacementData>() : nullptr;
        offset && offset->isPlacementDataFetched) {
        if (offset->useNormalForPlaneCalculation) {
            const OvGeVector3d u = offset->normal.perpVector();
            setManipulatorPlane(offset->center, u, offset->normal.crossProduct(u));
        } else {
            setManipulatorPlane(offset->center, offset->uAxis, offset->vAxis);
        }
    }
    PlanarMotionManipulator::onFetchedPlacementData(record);
}

} // namespace Kv
