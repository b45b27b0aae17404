// The records of the value inputs' own handles, added to the table that takes every record kind
// through JSON and back.

#include "PlacementRecordsTable.h"

#include "Manipulators/Angle/AngleManipulator.h"
#include "Manipulators/Angle/CircularAngleManipulator.h"
#include "Manipulators/Linear/FilletManipulator.h"
#include "Manipulators/Linear/HoleDepthManipulator.h"
#include "Manipulators/Linear/LinearCountManipulator.h"
#include "Manipulators/Linear/SingleDistanceChamferManipulator.h"
#include "Manipulators/Planar/CircleSizeManipulators.h"
#include "Manipulators/Point/FlipManipulator.h"

using namespace KvTest;

namespace {

// Names the nine fields that the three angle kinds below share. A key that is renamed, added or
// dropped in those records has to follow here.
const std::vector<std::string> angleKeys = {
    "initialPivotOrigin", "currentPivotOrigin", "alignToStandardCoordSys", "initialPlaneNormal",  "angle",
    "wantAxis",           "want4DotsVisual",    "wantDominantPlane",       "isInferencingEnabled"};
// Added on top of angleKeys, not in place of it: CircularAngle expects 9 + 5 = 14 of these names,
// and CircularCount two more, 16.
const std::vector<std::string> circularKeys = {"axisPoint", "axisDir", "startPoint", "wantsVisualCircle",
                                               "wantsUsedAngleArc"};

// Record has to be named at the call, because a lambda does not let the compiler deduce it from
// std::function. With it given, each fill with an auto& parameter is instantiated for that record
// type.
template <class Record>
RecordKind kind(const char* name, std::vector<std::string> keys, std::function<void(Record&)> fill)
{
    // Captures fill by value, so the function handed on stays valid after this call returns. The
    // common fields are set first, so a fill could still replace them.
    return recordKind<Record>(name, std::move(keys), [fill](Record& record) {
        record.HUDItemName = L"Value";
        record.isPlacementDataFetched = true;
        fill(record);
    });
}

// Nothing here refers to this object by name: constructing it during static initialization is what
// adds the kinds. The two key lists must be defined above it, because objects in one source file
// are initialized in the order of their definitions.
const RecordTableRegistration valueHandleKinds{{
    kind<Kv::HoleDepthManipulatorPlacementData>("HoleDepth", recordKeys({linearRecordKeys, {"depth"}}),
                                                [](auto& r) {
                                                    // 12.5 has an exact binary form, as have the other
                                                    // fractions set in this table, so writing them as
                                                    // text need not cost any precision.
                                                    r.depth = 12.5;
                                                    r.direction = OvGeVector3d(0, 0, -1);
                                                }),
    kind<Kv::FilletManipulatorPlacementData>(
        "Fillet", recordKeys({linearRecordKeys, {"tangentDir", "angle", "isTipLeadingManipulator"}}),
        [](auto& r) {
            r.angle = 1.5;
            r.tangentDir = OvGeVector3d(1, 0, 0);
            // Set here, whereas ChamferDistance lists the same key and leaves the field at its
            // default.
            r.isTipLeadingManipulator = false;
        }),
    kind<Kv::ChamferDistanceManipulatorPlacementData>(
        "ChamferDistance", recordKeys({linearRecordKeys, {"tangentDir", "ratio", "isTipLeadingManipulator"}}),
        [](auto& r) {
            r.ratio = 0.5;
            r.tangentDir = OvGeVector3d(0, 1, 0);
        }),
    kind<Kv::FlipManipulatorPlacementData>("Flip", recordKeys({{"initialTransform"}}),
                                           [](auto& r) {
                                               // Three different offsets, so that a mix-up of axes
                                               // yields a different matrix.
                                               r.initialTransform = OvGeMatrix3d::translation({4, 5, 6});
                                           }),
    kind<Kv::LinearCountManipulatorPlacementData>("LinearCount",
                                                  recordKeys({{"initialPosition", "currentPosition", "direction"}}),
                                                  [](auto& r) {
                                                      r.currentPosition = OvGePoint3d(1, 2, 3);
                                                      r.direction = OvGeVector3d(0, 1, 0);
                                                  }),
    kind<Kv::DiameterManipulatorPlacementData>("Diameter", recordKeys({{"direction", "center", "normal", "diameter"}}),
                                               [](auto& r) {
                                                   // The key list expects direction as well, although
                                                   // neither this fill nor the one for Radius sets it.
                                                   r.diameter = 10;
                                                   r.center = OvGePoint3d(1, 2, 3);
                                                   r.normal = OvGeVector3d(0, 0, 1);
                                               }),
    kind<Kv::RadiusManipulatorPlacementData>("Radius", recordKeys({{"direction", "center", "normal", "radius"}}),
                                             [](auto& r) {
                                                 r.radius = 2.5;
                                                 r.normal = OvGeVector3d(1, 0, 0);
                                             }),
    kind<Kv::AngleManipulatorPlacementData>("Angle", recordKeys({angleKeys}),
                                            [](auto& r) {
                                                // The angle kinds keep their number in a parameter
                                                // object, so it is written through an accessor and
                                                // not as a plain field.
                                                r.accessAngleParam().setValue(0.75);
                                                r.setWantAxis(true);
                                                r.setWant4DotsVisual(false);
                                                r.setCurrentPivotMatrix(OvGeMatrix3d::translation({1, 0, 0}));
                                            }),
    kind<Kv::CircularAngleManipulatorPlacementData>("CircularAngle", recordKeys({angleKeys, circularKeys}),
                                                    [](auto& r) {
                                                        r.setCircularAxisPoint({0, 0, 1});
                                                        r.setCircularStartPoint({1, 0, 1});
                                                        r.setWantUsedAngleArc(true);
                                                    }),
    kind<Kv::CircularCountManipulatorPlacementData>("CircularCount",
                                                    recordKeys({angleKeys, circularKeys, {"totalAngle", "count"}}),
                                                    [](auto& r) {
                                                        r.setCircularStartPoint({1, 0, 0});
                                                        // Count and total angle are parameters too, and use
                                                        // values that differ, 6 and 3.0, so one cannot pass
                                                        // for the other.
                                                        r.accessCountParam().setValue(6);
                                                        r.accessTotalAngleParam().setValue(3.0);
                                                    }),
}};

} // namespace
