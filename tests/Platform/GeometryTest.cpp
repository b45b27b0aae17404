/*
 * Fixes the conventions of the geometry types with small cases that can be worked out by hand: how
 * matrices act and combine, which way turns and normals point, and how far apart equal values may
 * lie. Many cases are degenerate or malformed on purpose, such as zero vectors, flat matrices and
 * broken splines, and must give a defined answer instead of NaN. The tests share only pi and two
 * comparison helpers, whose limit of 1e-12 is stricter than the == of the types, which still
 * accepts a difference of 1e-11.
 */
#include "Geometry/OvGeCurve3d.h"
#include "Geometry/OvGePlanarEnt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// The limit is absolute, which suits the coordinates used here, none of them far from 1 in size.
// Each coordinate is checked by itself, so a failure names the one that is off.
void expectNear(const OvGePoint3d& actual, const OvGePoint3d& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
    EXPECT_NEAR(actual.z, expected.z, 1e-12);
}

void expectNear(const OvGeVector3d& actual, const OvGeVector3d& expected)
{
    expectNear(OvGePoint3d(actual.x, actual.y, actual.z), OvGePoint3d(expected.x, expected.y, expected.z));
}

} // namespace

TEST(GeometryTest, ZeroVectorNormalisesAndGivesAPerpendicularWithoutNaN)
{
    // Default construction gives the zero vector. Dividing it by its length would be 0 / 0, so
    // each operation below needs an answer of its own for it.
    const OvGeVector3d zero;
    EXPECT_EQ(zero.normal(), zero);
    OvGeVector3d inPlace = zero;
    EXPECT_EQ(inPlace.normalize(), zero);
    EXPECT_EQ(zero.perpVector(), zero);
    EXPECT_EQ(zero.angleTo(OvGeVector3d::kXAxis), 0.0);
    EXPECT_FALSE(zero.isParallelTo(OvGeVector3d::kXAxis));
    // A zero axis gives no direction to turn about, so the result is the identity. The tolerance
    // of 0 asks for exactly equal entries.
    EXPECT_TRUE(OvGeMatrix3d::rotation(1.0, zero).isEqualTo(OvGeMatrix3d::kIdentity, OvGeTol(0.0, 0.0)));
}

TEST(GeometryTest, PerpendicularIsPerpendicularAndKeepsTheLength)
{
    // Covers the axes, where a fixed helper direction could fall together with the vector, and a
    // very short vector that must not be taken for zero.
    const OvGeVector3d cases[] = {{0, 0, 1}, {1, 0, 0}, {0, -3, 0}, {1, 1, 1}, {1e-8, 2e-8, -5e-9}, {7, -2, 0.5}};
    for (const auto& v : cases) {
        SCOPED_TRACE(testing::Message() << v.x << ", " << v.y << ", " << v.z);
        // The frame check at the end of the loop rests on u × (v × u) = v(u·u) - u(u·v). With u at
        // right angles to v only the first part is left, so the product points along v.
        const OvGeVector3d u = v.perpVector();
        // A dot product grows with both lengths, so its limit follows the squared length. For the
        // short vector that is about 5e-16, and a fixed 1e-12 would let any direction pass.
        EXPECT_NEAR(u.dotProduct(v), 0.0, 1e-12 * v.lengthSqrd());
        EXPECT_NEAR(u.length(), v.length(), 1e-12 * v.length());
        // A plane frame built the way the planar handles build theirs faces along v.
        EXPECT_GT(u.crossProduct(v.crossProduct(u)).dotProduct(v), 0.0);
    }
    // Many vectors are perpendicular to Z; this settles which one is given, as plane axes derived
    // from it would otherwise turn.
    expectNear(OvGeVector3d::kZAxis.perpVector(), OvGeVector3d::kXAxis);
}

TEST(GeometryTest, MatricesActOnColumnVectorsAndTheRightFactorActsFirst)
{
    const OvGeMatrix3d move = OvGeMatrix3d::translation({10, 0, 0});
    const OvGeMatrix3d turn = OvGeMatrix3d::rotation(kPi / 2, OvGeVector3d::kZAxis);
    // The turn takes (1, 0, 0) to (0, 1, 0) and the move then adds 10 to x. In the other order the
    // move gives (11, 0, 0), which the turn takes to (0, 11, 0).
    expectNear((move * turn) * OvGePoint3d(1, 0, 0), {10, 1, 0});
    expectNear((turn * move) * OvGePoint3d(1, 0, 0), {0, 11, 0});
    EXPECT_EQ((move * turn).translation(), OvGeVector3d(10, 0, 0));

    // Vectors ignore the translation; rotations are right-handed.
    expectNear(move * OvGeVector3d::kXAxis, OvGeVector3d::kXAxis);
    expectNear(OvGeMatrix3d::rotation(kPi / 2, OvGeVector3d::kXAxis) * OvGeVector3d::kYAxis, OvGeVector3d::kZAxis);
    // The axis runs through (1, 1, 0). The point lies 1 to its right in x, so half a turn puts it
    // 1 to the left, at x = 0, and z stays 5.
    expectNear(OvGeMatrix3d::rotation(kPi, OvGeVector3d::kZAxis, {1, 1, 0}) * OvGePoint3d(2, 1, 5), {0, 1, 5});

    // Entries are [row][column]: a turn about X, then Y, then Z puts sin(y) at [0][2].
    const double ax = 0.3, ay = -0.4, az = 1.1;
    const OvGeMatrix3d m = OvGeMatrix3d::rotation(ax, OvGeVector3d::kXAxis)
                         * OvGeMatrix3d::rotation(ay, OvGeVector3d::kYAxis)
                         * OvGeMatrix3d::rotation(az, OvGeVector3d::kZAxis);
    // Entry [1][2] is -sin(ax)cos(ay) and [2][2] is cos(ax)cos(ay), so cos(ay) drops out of the
    // quotient. That works while cos(ay) is positive, as it is for -0.4; the third angle is found
    // in the same way.
    EXPECT_NEAR(std::atan2(-m[1][2], m[2][2]), ax, 1e-12);
    EXPECT_NEAR(std::asin(m[0][2]), ay, 1e-12);
    EXPECT_NEAR(std::atan2(-m[0][1], m[0][0]), az, 1e-12);

    const OvGeMatrix3d scale = OvGeMatrix3d::scaling(OvGeVector3d(2, 3, 4), {1, 1, 1});
    EXPECT_EQ(scale[1][1], 3.0);
    // The centre of the scaling stays where it is. From there (2, 2, 2) is one step away on each
    // axis, so it lands at 1 + 2, 1 + 3 and 1 + 4.
    expectNear(scale * OvGePoint3d(1, 1, 1), {1, 1, 1});
    expectNear(scale * OvGePoint3d(2, 2, 2), {3, 4, 5});
}

TEST(GeometryTest, FramesAreKeptAsGivenAndAlignmentMapsPlaneCoordinates)
{
    // A left-handed frame, x × y = -z, as the rotation handle's axis frames are.
    OvGeMatrix3d frame;
    frame.setCoordSystem({1, 2, 3}, OvGeVector3d::kZAxis, OvGeVector3d::kYAxis, OvGeVector3d::kXAxis);
    OvGePoint3d origin;
    OvGeVector3d x, y, z;
    frame.getCoordSystem(origin, x, y, z);
    // Compared without tolerance: the frame must come back exactly as it went in, neither made
    // right-handed nor normalised.
    EXPECT_TRUE(origin.isEqualTo({1, 2, 3}, OvGeTol(0, 0)));
    EXPECT_TRUE(z.isEqualTo(OvGeVector3d::kXAxis, OvGeTol(0, 0)));
    // The sign tells the handedness, so -1 shows that the frame is still left-handed.
    EXPECT_DOUBLE_EQ(frame.det(), -1.0);

    const OvGeMatrix3d toPlane = OvGeMatrix3d::alignCoordSys(
        {1, 2, 3}, OvGeVector3d::kXAxis, OvGeVector3d::kYAxis, OvGeVector3d::kZAxis, OvGePoint3d::kOrigin,
        OvGeVector3d::kXAxis, OvGeVector3d::kYAxis, OvGeVector3d::kZAxis);
    // Coordinates are counted from the first frame's origin: (4, 6, 3) less (1, 2, 3) is (3, 4,
    // 0).
    expectNear(toPlane * OvGePoint3d(4, 6, 3), {3, 4, 0});

    // Axes of length 2 and 0.5, so plane coordinates count multiples of the axes and not
    // distances. The point below is (5, 3, -1), and it must come out as 1.5 and -2.
    const OvGeVector3d u(0, 2, 0), v(0, 0, 0.5);
    const OvGeMatrix3d skewed =
        OvGeMatrix3d::alignCoordSys({5, 0, 0}, u, v, u.crossProduct(v), OvGePoint3d::kOrigin, OvGeVector3d::kXAxis,
                                    OvGeVector3d::kYAxis, OvGeVector3d::kZAxis);
    expectNear(skewed * (OvGePoint3d(5, 0, 0) + u * 1.5 + v * -2.0), {1.5, -2.0, 0});

    // A degenerate source frame gives the identity rather than NaN entries.
    EXPECT_EQ(OvGeMatrix3d::alignCoordSys({1, 1, 1}, {}, OvGeVector3d::kYAxis, {}, OvGePoint3d::kOrigin,
                                          OvGeVector3d::kXAxis, OvGeVector3d::kYAxis, OvGeVector3d::kZAxis),
              OvGeMatrix3d::kIdentity);
}

TEST(GeometryTest, ASingularMatrixIsNotInvertedAndItsTargetStaysUntouched)
{
    OvGeMatrix3d regular = OvGeMatrix3d::rotation(0.7, {1, 2, 3}, {4, 5, 6}) * OvGeMatrix3d::scaling(2.0);
    OvGeMatrix3d inverse;
    ASSERT_TRUE(regular.inverse(inverse));
    EXPECT_EQ(regular * inverse, OvGeMatrix3d::kIdentity);

    // The y axis is flattened to 0, so the determinant is 0 and nothing could bring y back.
    const OvGeMatrix3d flat = OvGeMatrix3d::scaling(OvGeVector3d(1, 0, 1));
    // Filled with something other than the identity, so that any write to it by the failed inverse
    // would show.
    OvGeMatrix3d target = regular;
    EXPECT_FALSE(flat.inverse(target));
    EXPECT_TRUE(target.isEqualTo(regular, OvGeTol(0, 0)));
    OvGeMatrix3d stays = flat;
    // Inverting in place must also leave the matrix whole when it fails, so a caller can go on
    // with the old value.
    EXPECT_FALSE(stays.invert());
    EXPECT_TRUE(stays.isEqualTo(flat, OvGeTol(0, 0)));
}

TEST(GeometryTest, EqualityFollowsTheTolerance)
{
    const OvGePoint3d p(1, 2, 3);
    // The default tolerance lies between these two cases: 1e-11 still counts as equal and 1e-9 no
    // longer does.
    EXPECT_EQ(p, OvGePoint3d(1, 2, 3 + 1e-11));
    EXPECT_NE(p, OvGePoint3d(1, 2, 3 + 1e-9));
    EXPECT_TRUE(p.isEqualTo({1, 2, 3.001}, OvGeTol(0.01, 0.01)));
    // A NaN component makes a point equal to nothing, not zero length.
    EXPECT_NE(OvGePoint3d(0, 0, std::nan("")), OvGePoint3d(0, 0, std::nan("")));
    // A comparison with NaN is false, so a test written the wrong way round could take such a
    // vector for zero.
    EXPECT_FALSE(OvGeVector3d(std::nan(""), 0, 0).isZeroLength());

    // A new matrix is the identity; entry [2][3] is the z part of its translation.
    OvGeMatrix3d nearly;
    nearly[2][3] = 1e-11;
    EXPECT_EQ(nearly, OvGeMatrix3d::kIdentity);
    nearly[2][3] = 1e-6;
    EXPECT_NE(nearly, OvGeMatrix3d::kIdentity);
}

TEST(GeometryTest, PlaneNormalFollowsItsAxesAndADefaultPlaneIsXY)
{
    const OvGePlane xy;
    EXPECT_EQ(xy.normal(), OvGeVector3d::kZAxis);
    EXPECT_TRUE(xy.isOn({5, -3, 0}));

    // The normal is the first axis times the second, Y × X = -Z, so swapping the axes turns the
    // plane over.
    const OvGePlane flipped({0, 0, 2}, OvGeVector3d::kYAxis, OvGeVector3d::kXAxis);
    EXPECT_EQ(flipped.normal(), -OvGeVector3d::kZAxis);
    // The point is 3 above the plane, but the normal points down, hence the minus sign.
    EXPECT_DOUBLE_EQ(flipped.signedDistanceTo({1, 1, 5}), -3.0);
    expectNear(flipped.closestPointTo({1, 1, 5}), {1, 1, 2});

    const OvGePlane byNormal({0, 0, 2}, OvGeVector3d(0, 0, -4));
    // Equal although one plane was made from axes and the other from a normal of length 4: the
    // normal is brought to unit length, and the way of construction does not count.
    EXPECT_EQ(byNormal, flipped);
    EXPECT_NE(byNormal, xy);
    double a, b, c, d;
    byNormal.getCoefficients(a, b, c, d);
    // The plane passes through (0, 0, 2), so ax + by + cz + d must be 0 there, which leaves 2c +
    // d.
    EXPECT_DOUBLE_EQ(c * 2 + d, 0.0);

    // Without a direction there is no side to measure on, so the distance is 0 for any point and
    // not NaN.
    const OvGePlane noNormal({1, 1, 1}, OvGeVector3d{});
    EXPECT_EQ(noNormal.normal(), OvGeVector3d{});
    EXPECT_EQ(noNormal.signedDistanceTo({9, 9, 9}), 0.0);
}

TEST(GeometryTest, BoundedPlaneKeepsItsAxesUnnormalised)
{
    OvGeBoundedPlane box({1, 0, 0}, {3, 0, 0}, {0, 0, 2});
    OvGePoint3d origin;
    OvGeVector3d u, v;
    box.get(origin, u, v);
    // The lengths of the axes are the size of the box, so normalising them would lose it. The
    // normal follows from their directions, X × Z = -Y.
    EXPECT_EQ(u.length(), 3.0);
    EXPECT_EQ(v.length(), 2.0);
    EXPECT_EQ(box.normal(), -OvGeVector3d::kYAxis);
    // The parameters count whole axes: (1, 0, 0) + (3, 0, 0) + (0, 0, 2).
    expectNear(box.evalPoint(1, 1), {4, 0, 2});

    // copy() hands over a new object that the caller has to delete, so it goes straight into a
    // unique_ptr.
    std::unique_ptr<OvGeEntity3d> copy(box.copy());
    copy->transformBy(OvGeMatrix3d::translation({0, 5, 0}));
    EXPECT_EQ(copy->type(), OvGe::kBoundedPlane);
    EXPECT_TRUE(copy->isKindOf(OvGe::kPlanarEnt));
    EXPECT_FALSE(copy->isEqualTo(box));
    // The cast relies on the type checked above, because the copy is held as a pointer to the
    // base.
    expectNear(static_cast<OvGeBoundedPlane&>(*copy).pointOnPlane(), {1, 5, 0});
}

TEST(GeometryTest, CurvesEvaluateTheirEndsAndAnswerTheirKinds)
{
    struct Case {
        std::unique_ptr<OvGeCurve3d> curve;
        OvGe::EntityId type;
        OvGePoint3d start, end, middle;
        // Its meaning depends on the curve: a fraction for the segment, an angle for the two arcs,
        // and segments counted for the polyline, where 1.5 is halfway along the second one. It
        // need not be the middle of the range, as 0.5 on the elliptical arc shows.
        double middleParam;
    };
    // The circular arc is given a normal and a reference direction of length 2, yet its start is
    // (3, 1, 0): centre 1 plus radius 2. Only the direction of these vectors counts.
    Case cases[] = {
        {std::make_unique<OvGeLineSeg3d>(OvGePoint3d(0, 0, 0), OvGePoint3d(2, 4, 6)),
         OvGe::kLineSeg3d,
         {0, 0, 0},
         {2, 4, 6},
         {1, 2, 3},
         0.5},
        {std::make_unique<OvGeCircArc3d>(OvGePoint3d(1, 1, 0), OvGeVector3d(0, 0, 2), OvGeVector3d(2, 0, 0), 2.0, 0.0,
                                         kPi),
         OvGe::kCircArc3d,
         {3, 1, 0},
         {-1, 1, 0},
         {1, 3, 0},
         kPi / 2},
        {std::make_unique<OvGeEllipArc3d>(OvGePoint3d(0, 0, 0), OvGeVector3d::kXAxis, OvGeVector3d::kZAxis, 3.0, 1.0,
                                          0.0, kPi / 2),
         OvGe::kEllipArc3d,
         {3, 0, 0},
         {0, 0, 1},
         {3 * std::cos(0.5), 0, std::sin(0.5)},
         0.5},
        {std::make_unique<OvGePolyline3d>(std::vector<OvGePoint3d>{{0, 0, 0}, {1, 0, 0}, {1, 2, 0}}),
         OvGe::kPolyline3d,
         {0, 0, 0},
         {1, 2, 0},
         {1, 1, 0},
         1.5},
        // A quadratic Bézier arc as a spline: its middle lies halfway between the corner and the chord.
        {std::make_unique<OvGeNurbCurve3d>(2, std::vector<OvGePoint3d>{{0, 0, 0}, {1, 2, 0}, {2, 0, 0}},
                                           std::vector<double>{0, 0, 0, 1, 1, 1}),
         OvGe::kNurbCurve3d,
         {0, 0, 0},
         {2, 0, 0},
         {1, 1, 0},
         0.5},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(c.curve->type(), c.type);
        EXPECT_TRUE(c.curve->isKindOf(OvGe::kCurve3d));
        OvGePoint3d start, end;
        EXPECT_TRUE(c.curve->hasStartPoint(start));
        EXPECT_TRUE(c.curve->hasEndPoint(end));
        expectNear(start, c.start);
        expectNear(end, c.end);
        expectNear(c.curve->evalPoint(c.middleParam), c.middle);

        // A copy is independent and follows a transform exactly.
        std::unique_ptr<OvGeEntity3d> copy(c.curve->copy());
        EXPECT_TRUE(copy->isEqualTo(*c.curve));
        // The shift acts first and the turn second. For the segment's middle, (1, 2, 3) goes to
        // (1, 2, 10) and then to (-2, 1, 10).
        const OvGeMatrix3d move =
            OvGeMatrix3d::rotation(kPi / 2, OvGeVector3d::kZAxis) * OvGeMatrix3d::translation({0, 0, 7});
        copy->transformBy(move);
        EXPECT_FALSE(copy->isEqualTo(*c.curve));
        // The transformed curve must give the moved point at the same parameter, so a transform
        // may not change how a curve is parametrised.
        expectNear(static_cast<OvGeCurve3d&>(*copy).evalPoint(c.middleParam), move * c.middle);
    }
}

TEST(GeometryTest, RationalSplineTracesAnExactCircleAndBadSplinesStaySafe)
{
    // The middle weight of a quarter circle is the cosine of 45 degrees. At 0.5 both x and y are
    // (0.25 + 0.5w) / (0.5 + 0.5w), about 0.7071, which lies on the circle; with all weights 1 it
    // would be 0.75.
    const double w = std::sqrt(0.5);
    const OvGeNurbCurve3d quarter(2, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 0, 1, 1, 1}, {1, w, 1});
    ASSERT_TRUE(quarter.isValid());
    for (double t : {0.1, 0.25, 0.5, 0.9})
        EXPECT_NEAR(quarter.evalPoint(t).asVector().length(), 1.0, 1e-12);
    // A parameter beyond the last knot is held at the end of the curve.
    expectNear(quarter.evalPoint(5.0), {0, 1, 0});

    // Each row breaks one need of a spline: an empty curve, too few points for degree 2, knots
    // that go down, a negative weight, and knots that are all the same and so leave no range.
    const OvGeNurbCurve3d broken[] = {
        {},
        {2, {{1, 0, 0}, {2, 0, 0}}, {0, 0, 0, 1, 1}},
        {1, {{1, 0, 0}, {2, 0, 0}}, {0, 1, 0, 1}},
        {1, {{1, 0, 0}, {2, 0, 0}}, {0, 0, 1, 1}, {1, -1}},
        {1, {{1, 0, 0}, {2, 0, 0}}, {0, 0, 0, 0}},
    };
    for (const auto& curve : broken) {
        EXPECT_FALSE(curve.isValid());
        const OvGePoint3d p = curve.evalPoint(0.5);
        // Only finite numbers are asked for, so a caller should not rely on which point an invalid
        // curve gives.
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
}

TEST(GeometryTest, PolylineAnswersItsFitPointsAndToleratesEdges)
{
    const OvGePolyline3d empty;
    EXPECT_EQ(empty.numFitPoints(), 0);
    expectNear(empty.evalPoint(0.0), {0, 0, 0});
    const OvGePolyline3d line({{1, 0, 0}, {3, 0, 0}});
    EXPECT_EQ(line.numFitPoints(), 2);
    expectNear(line.fitPointAt(1), {3, 0, 0});
    // An index past the end answers with the origin, just as an empty polyline does when it is
    // evaluated.
    expectNear(line.fitPointAt(7), {0, 0, 0});
    // Unlike the spline, a polyline runs on beyond its ends: one step back along the first
    // segment, (1, 0, 0) less (2, 0, 0), gives (-1, 0, 0).
    expectNear(line.evalPoint(-1.0), {-1, 0, 0});
    EXPECT_DOUBLE_EQ(line.length(), 2.0);
}
