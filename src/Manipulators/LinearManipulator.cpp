/*
 * Stores a handle's distance and reports its changes, and gives the linear placement record its
 * JSON form. A new distance is reported through Manipulator::changed, while requeryPlacementData
 * offers a default record in a query. The record's writer and reader spell the same keys
 * separately, so a key changed in one must change in the other.
 */
#include "Manipulators/LinearManipulator.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Foundation/Data/JSON.h"
#include "Geometry/TypesJSON.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::LinearManipulator);

namespace Kv {

LinearManipulatorPlacementData::~LinearManipulatorPlacementData() = default;

void LinearManipulatorPlacementData::onToJSON(Kr::JSONNode& out) const
{
    Kr::Types::Point3dToJSON(initialPosition, out, "initialPosition");
    Kr::Types::Point3dToJSON(currentPosition, out, "currentPosition");
    Kr::Types::Vector3dToJSON(direction, out, "direction");
    Kr::Types::Point2dToJSON(texturePixelOffset, out, "texturePixelOffset");
    out["wantsBillboard"] = wantsBillboard;
    out["isAutoFlipDirection"] = isAutoFlipDirection;
    out["supportsReanchor"] = supportsReanchor;
}

bool LinearManipulatorPlacementData::onFromJSON(const Kr::JSONNode& in)
{
    Kr::Types::JSONToPoint3d(in, initialPosition, "initialPosition");
    Kr::Types::JSONToPoint3d(in, currentPosition, "currentPosition");
    Kr::Types::JSONToVector3d(in, direction, "direction");
    Kr::Types::JSONToPoint2d(in, texturePixelOffset, "texturePixelOffset");
    PlacementJSON::readFlag(in, "wantsBillboard", wantsBillboard);
    PlacementJSON::readFlag(in, "isAutoFlipDirection", isAutoFlipDirection);
    PlacementJSON::readFlag(in, "supportsReanchor", supportsReanchor);
    return true;
}

LinearManipulator::LinearManipulator(InteractiveCommandBase* command, int textureOffsetX, int textureOffsetY)
    : Manipulator(command)
    , m_texturePixelOffset(textureOffsetX, textureOffsetY)
{
    // Only queued, since a derived part is not constructed yet; postCreation creates the
    // companions once the handle is whole.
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
    // Stored before changed runs, so listeners read the new value. It also stays when changed
    // returns early, on a released handle or during a change already being reported.
    m_distance = distance;
    changed(true);
}

void LinearManipulator::requeryPlacementData()
{
    LinearManipulatorPlacementData record;
    queryPlacement(record);
}

} // namespace Kv
