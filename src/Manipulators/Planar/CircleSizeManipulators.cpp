#include "Manipulators/Planar/CircleSizeManipulators.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Manipulators/PlacementRecordFields.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::DiameterManipulator);
KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::RadiusManipulator);

namespace Kv {

namespace {

using Diameter = DiameterManipulatorPlacementData;
using Radius = RadiusManipulatorPlacementData;

// Both records write the circle's frame first and their length last, and read in the same order.
const PlacementFields::Field<Diameter> diameterFields[] = {
    {"direction", &Diameter::direction},
    {"center", &Diameter::center},
    {"normal", &Diameter::normal},
    {"diameter", &Diameter::diameter},
};

const PlacementFields::Field<Radius> radiusFields[] = {
    {"direction", &Radius::direction},
    {"center", &Radius::center},
    {"normal", &Radius::normal},
    {"radius", &Radius::radius},
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Records

DiameterManipulatorPlacementData::~DiameterManipulatorPlacementData() = default;

void DiameterManipulatorPlacementData::onToJSON(Kr::JSONNode& out) const
{
    PlacementFields::writeAll(out, *this, diameterFields);
}

bool DiameterManipulatorPlacementData::onFromJSON(const Kr::JSONNode& in)
{
    PlacementFields::readAll(in, *this, diameterFields);
    return true;
}

RadiusManipulatorPlacementData::~RadiusManipulatorPlacementData() = default;

void RadiusManipulatorPlacementData::onToJSON(Kr::JSONNode& out) const
{
    PlacementFields::writeAll(out, *this, radiusFields);
}

bool RadiusManipulatorPlacementData::onFromJSON(const Kr::JSONNode& in)
{
    PlacementFields::readAll(in, *this, radiusFields);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The shared base

CircleSizeManipulator::CircleSizeManipulator(InteractiveCommandBase* command)
    : PlanarMotionManipulator(command)
    , BoundInputManipulator({})
{
}

CircleSizeManipulator::CircleSizeManipulator(Manipulator* parent)
    : PlanarMotionManipulator(parent)
    , BoundInputManipulator({})
{
}

CircleSizeManipulator::~CircleSizeManipulator()
{
    bindInput(nullptr);
}

void CircleSizeManipulator::size(double value)
{
    m_size = value;
    if (released())
        return;
    valueChanged->notify(value);
}

void CircleSizeManipulator::takeCircle(const OvGePoint3d& center, const OvGeVector3d& normal, double size)
{
    const OvGeVector3d u = normal.perpVector();
    const OvGeVector3d v = normal.crossProduct(u);
    setManipulatorPlane(center, u, v);
    this->size(size);
}

void CircleSizeManipulator::onFollowedValueChange(RealValueCommandInput& input,
                                                  const CommandInputValueChangeEvent& /*event*/)
{
    size(input.value());
}

// ---------------------------------------------------------------------------------------------
// Diameter

DiameterManipulator::DiameterManipulator(InteractiveCommandBase* command)
    : CircleSizeManipulator(command)
{
    queueCompanionCreation<DiameterManipulator>();
}

DiameterManipulator::DiameterManipulator(Manipulator* parent)
    : CircleSizeManipulator(parent)
{
    queueCompanionCreation<DiameterManipulator>();
}

DiameterManipulator::~DiameterManipulator() = default;

DiameterManipulator* DiameterManipulator::make(InteractiveCommandBase* command)
{
    auto* manipulator = new DiameterManipulator(command);
    return manipulator->postCreation() ? manipulator : nullptr;
}

DiameterManipulator* DiameterManipulator::make(Manipulator* parent)
{
    auto* manipulator = new DiameterManipulator(parent);
    return manipulator->postCreation() ? manipulator : nullptr;
}

void DiameterManipulator::onInferedValueChange(double radius)
{
    if (RealValueCommandInput* input = boundInput())
        input->clearParameterValueExpression();
    diameter(radius + radius);
}

void DiameterManipulator::requeryPlacementData()
{
    requery<DiameterManipulatorPlacementData>(PlacementQueryRoute::EventSourceOnly);
}

void DiameterManipulator::onFetchedPlacementData(ManipulatorPlacementData* record)
{
    CircleSizeManipulator::onFetchedPlacementData(record);
    const auto* circle = record ? record->query<DiameterManipulatorPlacementData>() : nullptr;
    if (!circle)
        return;
    takeCircle(circle->center, circle->normal, circle->diameter);
    // Binding ends the subscription to an input that an earlier record named.
    if (circle->commandInput)
        bindInput(Kr::queryInterface<RealValueCommandInput>(circle->commandInput));
}

// ---------------------------------------------------------------------------------------------
// Radius

RadiusManipulator::RadiusManipulator(InteractiveCommandBase* command)
    : CircleSizeManipulator(command)
{
    queueCompanionCreation<RadiusManipulator>();
}

RadiusManipulator::RadiusManipulator(Manipulator* parent)
    : CircleSizeManipulator(parent)
{
    queueCompanionCreation<RadiusManipulator>();
}

RadiusManipulator::~RadiusManipulator() = default;

RadiusManipulator* RadiusManipulator::make(InteractiveCommandBase* command)
{
    auto* manipulator = new RadiusManipulator(command);
    return manipulator->postCreation() ? manipulator : nullptr;
}

RadiusManipulator* RadiusManipulator::make(Manipulator* parent)
{
    auto* manipulator = new RadiusManipulator(parent);
    return manipulator->postCreation() ? manipulator : nullptr;
}

void RadiusManipulator::requeryPlacementData()
{
    requery<RadiusManipulatorPlacementData>(PlacementQueryRoute::EventSourceOnly);
}

void RadiusManipulator::onFetchedPlacementData(ManipulatorPlacementData* record)
{
    CircleSizeManipulator::onFetchedPlacementData(record);
    if (const auto* circle = record ? record->query<RadiusManipulatorPlacementData>() : nullptr) {
        takeCircle(circle->center, circle->normal, circle->radius);
        followInput(circle->commandInput);
    }
}

} // namespace Kv
