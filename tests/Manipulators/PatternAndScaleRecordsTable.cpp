// The records of the scale and pattern-grid handles, added to the table that takes every record
// kind through JSON and back.

#include "PlacementRecordsTable.h"

#include "Manipulators/Patterns/CircularGridManipulator.h"
#include "Manipulators/Patterns/OneDGridManipulator.h"
#include "Manipulators/Patterns/RectangularGridManipulator.h"
#include "Manipulators/Scale/NonUniformScalingManipulator.h"
#include "Manipulators/Scale/ScaleLinearManipulator.h"
#include "Manipulators/Scale/ScaleRatioManipulators.h"

using namespace KvTest;

namespace {

template <class Record>
RecordKind kind(const char* name, std::vector<std::string> keys, std::function<void(Record&)> fill)
{
    return recordKind<Record>(name, std::move(keys), [fill](Record& record) {
        record.HUDName = L"Pattern";
        record.isPlacementDataFetched = true;
        fill(record);
    });
}

const RecordTableRegistration patternAndScaleKinds{{
    kind<Kv::ScaleLinearManipulatorPlacementData>(
        "ScaleLinear", recordKeys({linearRecordKeys, {"scale", "isAllowZero", "scaleForManipulatorDrag", "maxScale"}}),
        [](auto& r) {
            r.scale = 2.5;
            r.isAllowZero = true;
            r.maxScale = 40;
        }),
    kind<Kv::ScaleNonPropManipulatorPlacementData>(
        "ScaleNonProp", recordKeys({linearRecordKeys, {"uAxis", "vAxis", "scale", "showU", "showV", "isAllowZero"}}),
        [](auto& r) {
            r.scale = 0.5;
            r.uAxis = OvGeVector3d(1, 0, 0);
            r.showV = false;
        }),
    kind<Kv::ScalePlaneManipulatorPlacementData>(
        "ScalePlane", recordKeys({linearRecordKeys, {"uAxis", "vAxis", "scale", "isAllowZero"}}),
        [](auto& r) {
            r.scale = 3;
            r.vAxis = OvGeVector3d(0, 1, 0);
        }),
    kind<Kv::ScaleUniformManipulatorPlacementData>(
        "ScaleUniform", recordKeys({linearRecordKeys, {"scale", "isAllowZero"}}), [](auto& r) { r.scale = 1.75; }),
    kind<Kv::NonUniformScalingManipulatorPlacementData>(
        "NonUniformScaling", recordKeys({{"initialTransform", "currentTransform"}}),
        [](auto& r) { r.currentTransform = OvGeMatrix3d::scaling(2.0); }),
    kind<Kv::OneDGridManipulatorPlacementData>(
        "OneDGrid", recordKeys({{"gridOrigin", "gridDirection", "gridDistance", "nGridEntryCount", "isSymmetric"}}),
        [](auto& r) {
            Kv::OneDGridData grid;
            grid.setOrigin(OvGePoint3d(1, 2, 3));
            grid.setDirection(OvGeVector3d(0, 1, 0));
            grid.accessDistanceParam().setValue(2.5);
            grid.accessCountParam().setValue(4);
            grid.setSymmetric(true);
            r.setGridData(grid);
        }),
    kind<Kv::CircularGridManipulatorPlacementData>(
        "CircularGrid",
        recordKeys({{"suppressedOccs", "circularAxisPt", "circularAxisDir", "circularStartRefPt", "circularTotalAngle",
                     "gridCount", "gridModel", "showSuppressOccurence"}}),
        [](auto& r) {
            r.setSuppressedOccurrences({4, 1});
            r.setCircularAxisDirection(OvGeVector3d(0, 0, 1));
            r.setCircularStartRefPoint(OvGePoint3d(5, 0, 0));
            r.accessTotalAngleParam().setValue(1.5);
            r.accessCountParam().setValue(6);
            r.setGridModel(Kv::eCircularGridPartial);
        }),
    kind<Kv::RectangularGridManipulatorPlacementData>(
        "RectangularGrid",
        recordKeys({{"suppressedOccs", "gridOrigin", "uDirection", "vDirection", "nUGridRowCount", "nVGridRowCount",
                     "uDistance", "vDistance", "isUSymmetric", "isVSymmetric"}}),
        [](auto& r) {
            r.setSuppressedOccurrences({0, 7});
            r.accessGridOrigin() = OvGePoint3d(1, 1, 0);
            r.accessUDirection() = OvGeVector3d(1, 0, 0);
            r.accessVGridRowCountParam().setValue(3);
            r.accessUDistanceParam().setValue(2);
            r.setVSymmetric(true);
        }),
}};

} // namespace
