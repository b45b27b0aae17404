// The records of the linear, planar, position and rotation handles, added to the table that
// takes every record kind through JSON and back.

#include "PlacementRecordsTable.h"

#include "Manipulators/Angle/RotationManipulator.h"
#include "Manipulators/Linear/LinearManipulator.h"
#include "Manipulators/Linear/PointOnLineManipulator.h"
#include "Manipulators/Linear/StationaryManipulator.h"
#include "Manipulators/Planar/OffsetOnPlaneManipulator.h"
#include "Manipulators/Planar/PlanarMoveManipulator.h"
#include "Manipulators/Point/PositionManipulator.h"

using namespace KvTest;

namespace {

template <class Record>
RecordKind kind(const char* name, std::vector<std::string> keys, std::function<void(Record&)> fill)
{
    return recordKind<Record>(name, recordKeys({keys}), [fill](Record& record) {
        record.HUDName = L"Näme";
        record.isCreateHud = true;
        fill(record);
    });
}

const RecordTableRegistration ownKinds{{
    kind<Kv::LinearManipulatorPlacementData>("Linear", linearRecordKeys,
                                             [](auto& r) {
                                                 r.direction = OvGeVector3d(0, 0, 1);
                                                 r.texturePixelOffset = OvGePoint2d(1.5, -2);
                                                 r.wantsBillboard = false;
                                             }),
    kind<Kv::StationaryManipulatorPlacementData>("Stationary", {"maxLength", "minLength", "currentParameterValue"},
                                                 [](auto& r) {
                                                     r.maxLength = 30;
                                                     r.minLength = -2.5;
                                                     r.currentParameterValue = 10;
                                                 }),
    kind<Kv::PointOnLineManipulatorPlacementData>("PointOnLine", linearRecordKeys,
                                                  [](auto& r) {
                                                      r.currentPosition = OvGePoint3d(1, 2, 3);
                                                      r.flag = true;
                                                  }),
    kind<Kv::PlanarMotionManipulatorPlacementData>("PlanarMotion", {}, [](auto&) {}),
    kind<Kv::PlanarMoveManipulatorPlacementData>("PlanarMove", {}, [](auto&) {}),
    kind<Kv::OffsetOnPlaneManipulatorPlacementData>("OffsetOnPlane",
                                                    {"normal", "center", "uAsix", "vAsix", "radius",
                                                     "useNormalForPlaneCalculation", "extractPointRelativeToOrigin",
                                                     "useCenterImage"},
                                                    [](auto& r) {
                                                        r.radius = 4;
                                                        r.normal = OvGeVector3d(0, 0, 1);
                                                        r.uAxis = OvGeVector3d(1, 0, 0);
                                                        r.vAxis = OvGeVector3d(0, 1, 0);
                                                        r.useNormalForPlaneCalculation = false;
                                                        r.useCenterImage = true;
                                                    }),
    kind<Kv::PositionManipulatorPlacementData>("Position", {"initialTransform"},
                                               [](auto& r) {
                                                   r.initialTransform = OvGeMatrix3d::translation({1, 2, 3});
                                               }),
    kind<Kv::RotationManipulatorPlacementData>(
        "Rotation", {"initialTransform", "currentTransform", "rotValueInX", "rotValueInY", "rotValueInZ"},
        [](auto& r) {
            r.currentTransform = OvGeMatrix3d::rotation(0.5, OvGeVector3d::kZAxis);
            r.rotValueInY = -1.25;
        }),
}};

} // namespace
