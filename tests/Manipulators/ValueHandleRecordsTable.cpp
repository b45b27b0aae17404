// The records of the value inputs' own handles, added to the table that takes every record kind
// through JSON and back.

#include "PlacementRecordsTable.h"

#include "Manipulators/Angle/AngleManipulator.h"
#include "Manipulators/Angle/CircularAngleManipulator.h"
#include "Manipulators/CircleSizeManipulators.h"
#include "Manipulators/FlipManipulator.h"
#include "Manipulators/Linear/FilletManipulator.h"
#include "Manipulators/Linear/HoleDepthManipulator.h"
#include "Manipulators/Linear/SingleDistanceChamferManipulator.h"
#include "Manipulators/LinearCountManipulator.h"

using namespace KvTest;

namespace {

const std::vector<std::string> baseKeys = {"HUDName", "HUDItemName", "isCreateHud", "isPlacementDataFetched",
                                           "isInferencingDisabled"};
const std::vector<std::string> linearKeys = {"initialPosition",    "currentPosition", "direction",
                                             "texturePixelOffset", "wantsBillboard",  "isAutoFlipDirection",
                                             "supportsReanchor"};
const std::vector<std::string> angleKeys = {
    "initialPivotOrigin", "currentPivotOrigin", "alignToStandardCoordSys", "initialPlaneNormal",  "angle",
    "wantAxis",           "want4DotsVisual",    "wantDominantPlane",       "isInferencingEnabled"};
const std::vector<std::string> circularKeys = {"axisPoint", "axisDir", "startPoint", "wantsVisualCircle",
                                               "wantsUsedAngleArc"};

std::vector<std::string> keys(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all = baseKeys;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

template <class Record>
RecordKind kind(const char* name, std::vector<std::string> keys, std::function<void(Record&)> fill)
{
    return {name, std::move(keys),
            [fill] {
                auto record = std::make_unique<Record>();
                record->HUDItemName = L"Value";
                record->isPlacementDataFetched = true;
                fill(*record);
                return std::unique_ptr<Kv::ManipulatorPlacementData>(std::move(record));
            },
            [] { return std::unique_ptr<Kv::ManipulatorPlacementData>(std::make_unique<Record>()); }};
}

const RecordTableRegistration valueHandleKinds{{
    kind<Kv::HoleDepthManipulatorPlacementData>("HoleDepth", keys({linearKeys, {"depth"}}),
                                                [](auto& r) {
                                                    r.depth = 12.5;
                                                    r.direction = OvGeVector3d(0, 0, -1);
                                                }),
    kind<Kv::FilletManipulatorPlacementData>("Fillet",
                                             keys({linearKeys, {"tangentDir", "angle", "isTipLeadingManipulator"}}),
                                             [](auto& r) {
                                                 r.angle = 1.5;
                                                 r.tangentDir = OvGeVector3d(1, 0, 0);
                                                 r.isTipLeadingManipulator = false;
                                             }),
    kind<Kv::ChamferDistanceManipulatorPlacementData>(
        "ChamferDistance", keys({linearKeys, {"tangentDir", "ratio", "isTipLeadingManipulator"}}),
        [](auto& r) {
            r.ratio = 0.5;
            r.tangentDir = OvGeVector3d(0, 1, 0);
        }),
    kind<Kv::FlipManipulatorPlacementData>("Flip", keys({{"initialTransform"}}),
                                           [](auto& r) {
                                               r.initialTransform = OvGeMatrix3d::translation({4, 5, 6});
                                           }),
    kind<Kv::LinearCountManipulatorPlacementData>("LinearCount",
                                                  keys({{"initialPosition", "currentPosition", "direction"}}),
                                                  [](auto& r) {
                                                      r.currentPosition = OvGePoint3d(1, 2, 3);
                                                      r.direction = OvGeVector3d(0, 1, 0);
                                                  }),
    kind<Kv::DiameterManipulatorPlacementData>("Diameter", keys({{"direction", "center", "normal", "diameter"}}),
                                               [](auto& r) {
                                                   r.diameter = 10;
                                                   r.center = OvGePoint3d(1, 2, 3);
                                                   r.normal = OvGeVector3d(0, 0, 1);
                                               }),
    kind<Kv::RadiusManipulatorPlacementData>("Radius", keys({{"direction", "center", "normal", "radius"}}),
                                             [](auto& r) {
                                                 r.radius = 2.5;
                                                 r.normal = OvGeVector3d(1, 0, 0);
                                             }),
    kind<Kv::AngleManipulatorPlacementData>("Angle", keys({angleKeys}),
                                            [](auto& r) {
                                                r.accessAngleParam().setValue(0.75);
                                                r.setWantAxis(true);
                                                r.setWant4DotsVisual(false);
                                                r.setCurrentPivotMatrix(OvGeMatrix3d::translation({1, 0, 0}));
                                            }),
    kind<Kv::CircularAngleManipulatorPlacementData>("CircularAngle", keys({angleKeys, circularKeys}),
                                                    [](auto& r) {
                                                        r.setCircularAxisPoint({0, 0, 1});
                                                        r.setCircularStartPoint({1, 0, 1});
                                                        r.setWantUsedAngleArc(true);
                                                    }),
    kind<Kv::CircularCountManipulatorPlacementData>("CircularCount",
                                                    keys({angleKeys, circularKeys, {"totalAngle", "count"}}),
                                                    [](auto& r) {
                                                        r.setCircularStartPoint({1, 0, 0});
                                                        r.accessCountParam().setValue(6);
                                                        r.accessTotalAngleParam().setValue(3.0);
                                                    }),
}};

} // namespace
