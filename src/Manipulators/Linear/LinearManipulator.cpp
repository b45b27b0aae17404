/*
 * Holds the distance shared by the linear handles and reads and writes the geometry and flags of
 * their placement record. Setting a distance stores it and then reports it, which is where derived
 * kinds get their chance to correct it or pass it on. Record kinds that add keys call the two JSON
 * methods here for the linear part.
 */
#include "Manipulators/Linear/LinearManipulator.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Foundation/Data/JSON.h"
#include "Manipulators/PlacementRecordFields.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::LinearManipulator);

namespace Kv {

LinearManipulatorPlacementData::~LinearManipulatorPlacementData() = default;

namespace {

using Linear = LinearManipulatorPlacementData;

const PlacementFields::Field<Linear> linearFields[] = {
    {"initialPosition", &Linear::initialPosition},
    {"currentPosition", &Linear::currentPosition},
    {"direction", &Linear::direction},
    {"texturePixelOffset", &Linear::texturePixelOffset},
    {"wantsBillboard", &Linear::wantsBillboard},
    {"isAutoFlipDirection", &Linear::isAutoFlipDirection},
    {"supportsReanchor", &Linear::supportsReanchor},
};

} // namespace

void LinearManipulatorPlacementData::onToJSON(Kr::JSONNode& out) const
{
    PlacementFields::writeAll(out, *this, linearFields);
}

bool LinearManipulatorPlacementData::onFromJSON(const Kr::JSONNode& in)
{
    PlacementFields::readAll(in, *this, linearFields);
    return true;
}

LinearManipulator::LinearManipulator(InteractiveCommandBase* command, int textureOffsetX, int textureOffsetY)
    : Manipulator(command)
    , m_texturePixelOffset(textureOffsetX, textureOffsetY)
{
    // Runs before the constructor body of a derived kind, so a kind that queues its own companion
    // does so after this one.
    queueCompanionCreation<LinearManipulator>();
}

LinearManipulator::LinearManipulator(Manipulator* parent, int textureOffsetX, int textureOffsetY)
    : Manipulator(parent)
    , m_texturePixelOffset(textureOffsetX, textureOffsetY)
{
    queueCompanionCreation<LinearManipulator>();
}

LinearManipulator::~LinearManipulator() = default;

void LinearManipulator::distance(double distance)
{
    // Must precede changed, because overrides of onChanged read the distance back. No comparison
    // with the old value is made, so setting the same distance again is reported too.
    m_distance = distance;
    changed(true);
}

void LinearManipulator::requeryPlacementData()
{
    requery<LinearManipulatorPlacementData>(PlacementQueryRoute::SubscribersFirst);
}

} // namespace Kv
