#include "PlacementRecordsTable.h"

#include "Foundation/Data/JSON.h"
#include "Manipulators/LinearManipulator.h"
#include "Manipulators/OffsetOnPlaneManipulator.h"
#include "Manipulators/PlanarMoveManipulator.h"
#include "Manipulators/PointOnLineManipulator.h"
#include "Manipulators/PositionManipulator.h"
#include "Manipulators/RotationManipulator.h"
#include "Manipulators/StationaryManipulator.h"

#include <gtest/gtest.h>

using namespace KvTest;

namespace {

std::vector<std::string> keysOf(const Kr::JSONNode& node)
{
    std::vector<std::string> keys;
    for (const auto& member : node)
        keys.push_back(member.name());
    return keys;
}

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

class PlacementRecordsTest : public ::testing::TestWithParam<RecordKind> {};

} // namespace

TEST_P(PlacementRecordsTest, ARecordWritesItsKeysInOrderAndReadsBackToTheSameJSON)
{
    const RecordKind& kind = GetParam();
    const auto filled = kind.filled();
    Kr::JSONNode written;
    filled->toJSON(written);
    EXPECT_EQ(keysOf(written), kind.keys);

    const auto read = kind.empty();
    ASSERT_TRUE(read->fromJSON(Kr::JSONNode(written.stringify())));
    Kr::JSONNode again;
    read->toJSON(again);
    EXPECT_EQ(again.stringify(), written.stringify());
}

TEST_P(PlacementRecordsTest, AnEmptyObjectKeepsEveryFieldAndUnreadableValuesReadAsZero)
{
    const RecordKind& kind = GetParam();
    const auto filled = kind.filled();
    Kr::JSONNode before;
    filled->toJSON(before);
    ASSERT_TRUE(filled->fromJSON(Kr::JSONNode("{}")));
    Kr::JSONNode after;
    filled->toJSON(after);
    EXPECT_EQ(after.stringify(), before.stringify()) << "an absent key keeps the field";

    // Every plain value of the wrong type: flags read false, numbers 0; geometry stays.
    Kr::JSONNode wrong(before.stringify());
    for (const auto& member : before)
        if (member.isBool() || member.isNumber())
            wrong[member.name()] = "text";
    ASSERT_TRUE(filled->fromJSON(wrong));
    Kr::JSONNode zeroed;
    filled->toJSON(zeroed);
    for (const auto& member : zeroed) {
        if (member.name() == "HUDName" || member.name() == "HUDItemName" || !before[member.name()].isValid())
            continue;
        if (before[member.name()].isBool())
            EXPECT_FALSE(member.asBool(true)) << member.name();
        else if (before[member.name()].isNumber())
            EXPECT_EQ(member.asDouble(1.0), 0.0) << member.name();
        else
            EXPECT_EQ(member.stringify(), before[member.name()].stringify()) << member.name();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, PlacementRecordsTest, ::testing::ValuesIn(allRecordKinds()),
                         [](const auto& info) { return std::string(info.param.name); });
