/*
 * Checks that points, vectors and matrices survive the trip through JSON text with no bit lost,
 * and that a failed read changes nothing. Writers put each value under a key of a shared record;
 * readers look the key up and report success as a bool. The round trip goes through the printed
 * text, so both the number formatting and the parser are under test. The failure tests start from
 * distinctive target values, so that a partial write would show.
 */
#include "Geometry/TypesJSON.h"
#include "Geometry/OvGeMatrix3d.h"
#include "Geometry/OvGePoint2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Zero tolerance leaves no room for rounding, but -0.0 and 0.0 still compare equal, so a lost sign
// needs a check of its own.
const OvGeTol kExact(0.0, 0.0);

} // namespace

TEST(TypesJSONTest, FormsRoundTripExactlyThroughText)
{
    const OvGePoint3d point(1.0 / 3.0, -0.0, 1e-300);
    // 0.1 + 0.2 is 0.30000000000000004, and denorm_min is the smallest positive double; a writer
    // that cut digits or flushed tiny values to zero would fail here.
    const OvGeVector3d vector(0.1 + 0.2, std::numeric_limits<double>::denorm_min(), -1e308);
    const OvGePoint2d offset(-12, 0.5);
    const OvGeMatrix3d matrix = OvGeMatrix3d::rotation(0.987654321, {1, 2, 3}, {4, 5, 6});

    Kr::JSONNode record;
    // An unrelated member shares the record with the geometry, making five members together with
    // the four written below.
    record["isCreateHud"] = true;
    Kr::Types::Point3dToJSON(point, record, "center");
    Kr::Types::Vector3dToJSON(vector, record, "normal");
    Kr::Types::Point2dToJSON(offset, record, "texturePixelOffset");
    Kr::Types::Matrix3dToJSON(matrix, record, "initialTransform");
    EXPECT_EQ(record["texturePixelOffset"].stringify(), "[-12.0,0.5]");
    EXPECT_EQ(record["initialTransform"].size(), 4u);
    // The matrix is an array of four rows, and whole numbers keep a ".0".
    EXPECT_EQ(record["initialTransform"][3].stringify(), "[0.0,0.0,0.0,1.0]");

    const Kr::JSONNode reread(record.stringify(true));
    ASSERT_TRUE(reread.isValid());
    OvGePoint3d readPoint;
    OvGeVector3d readVector;
    OvGePoint2d readOffset;
    OvGeMatrix3d readMatrix;
    ASSERT_TRUE(Kr::Types::JSONToPoint3d(reread, readPoint, "center"));
    ASSERT_TRUE(Kr::Types::JSONToVector3d(reread, readVector, "normal"));
    ASSERT_TRUE(Kr::Types::JSONToPoint2d(reread, readOffset, "texturePixelOffset"));
    ASSERT_TRUE(Kr::Types::JSONToMatrix3d(reread, readMatrix, "initialTransform"));
    EXPECT_TRUE(readPoint.isEqualTo(point, kExact));
    EXPECT_TRUE(std::signbit(readPoint.y));
    EXPECT_TRUE(readVector.isEqualTo(vector, kExact));
    EXPECT_TRUE(readOffset.isEqualTo(offset, kExact));
    EXPECT_TRUE(readMatrix.isEqualTo(matrix, kExact));

    // Writing again replaces the member in place.
    Kr::Types::Point3dToJSON(OvGePoint3d(1, 2, 3), record, "center");
    EXPECT_EQ(record["center"].stringify(), "[1.0,2.0,3.0]");
    // Still five: the second write to "center" added no member.
    EXPECT_EQ(record.size(), 5u);
}

TEST(TypesJSONTest, AFailedReadLeavesItsTargetUntouched)
{
    // Each key but "integers" breaks the three-number form in one way: wrong length, wrong element
    // type, wrong container or wrong nesting.
    const Kr::JSONNode record(R"({
        "short": [1, 2], "long": [1, 2, 3, 4], "text": [1, "2", 3], "object": {"x": 1, "y": 2, "z": 3},
        "nested": [[1, 2, 3]], "null": [1, null, 3], "integers": [1, 2, 3],
        "matrixShort": [[1,0,0,0],[0,1,0,0],[0,0,1,0]], "matrixRow": [[1,0,0,0],[0,1,0,0],[0,0,1,0],[0,0,0]],
        "matrixFlat": [1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]
    })");
    ASSERT_TRUE(record.isValid());

    for (const char* key : {"missing", "short", "long", "text", "object", "nested", "null"}) {
        SCOPED_TRACE(key);
        // "text" begins with a valid 1, so a reader that stored coordinates as it went would leave
        // 1 in place of 7 before failing on "2".
        OvGePoint3d point(7, 8, 9);
        EXPECT_FALSE(Kr::Types::JSONToPoint3d(record, point, key));
        EXPECT_TRUE(point.isEqualTo({7, 8, 9}, kExact));
        OvGeVector3d vector(7, 8, 9);
        EXPECT_FALSE(Kr::Types::JSONToVector3d(record, vector, key));
        EXPECT_TRUE(vector.isEqualTo({7, 8, 9}, kExact));
    }
    for (const char* key : {"missing", "integers", "matrixShort", "matrixRow", "matrixFlat"}) {
        SCOPED_TRACE(key);
        // A scaling by 3 differs from both the identity and the zero matrix, so a target reset on
        // failure would be noticed.
        OvGeMatrix3d matrix = OvGeMatrix3d::scaling(3.0);
        EXPECT_FALSE(Kr::Types::JSONToMatrix3d(record, matrix, key));
        EXPECT_TRUE(matrix.isEqualTo(OvGeMatrix3d::scaling(3.0), kExact));
    }
    OvGePoint2d offset(4, 5);
    // Three numbers are too many for a 2D point; the surplus is not ignored.
    EXPECT_FALSE(Kr::Types::JSONToPoint2d(record, offset, "integers"));
    EXPECT_TRUE(offset.isEqualTo({4, 5}, kExact));

    // Integers are numbers too.
    OvGePoint3d point;
    EXPECT_TRUE(Kr::Types::JSONToPoint3d(record, point, "integers"));
    EXPECT_TRUE(point.isEqualTo({1, 2, 3}, kExact));
}

TEST(TypesJSONTest, NonFiniteCoordinatesAreWrittenAsNullAndDoNotReadBack)
{
    Kr::JSONNode record;
    // JSON has no notation for infinity or NaN, so both become null, which the reader then refuses
    // as it does any other non-number.
    Kr::Types::Point3dToJSON(OvGePoint3d(1, std::numeric_limits<double>::infinity(), std::nan("")), record, "p");
    EXPECT_EQ(record["p"].stringify(), "[1.0,null,null]");
    OvGePoint3d point(1, 1, 1);
    EXPECT_FALSE(Kr::Types::JSONToPoint3d(record, point, "p"));
    EXPECT_TRUE(point.isEqualTo({1, 1, 1}, kExact));
}
