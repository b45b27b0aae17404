/*
 * Implements the measuring, comparing and transforming of vectors and points in space and in a
 * plane. Comparisons reduce to a length held against a tolerance: equalVector for vectors,
 * equalPoint for points. Transformations and rotations end in the two matrix operators, which
 * differ in the fourth component they give the operand.
 */
#include "Geometry/OvGeVector3d.h"
#include "Geometry/GlmBridge.h"
#include "Geometry/OvGeMatrix3d.h"
#include "Geometry/OvGePoint2d.h"
#include "Geometry/OvGePoint3d.h"

#include <cmath>
#include <limits>
#include <numbers>

const OvGeVector3d OvGeVector3d::kIdentity{1.0, 1.0, 1.0};
const OvGeVector3d OvGeVector3d::kXAxis{1.0, 0.0, 0.0};
const OvGeVector3d OvGeVector3d::kYAxis{0.0, 1.0, 0.0};
const OvGeVector3d OvGeVector3d::kZAxis{0.0, 0.0, 1.0};
const OvGePoint3d OvGePoint3d::kOrigin{0.0, 0.0, 0.0};

double OvGeVector3d::length() const
{
    // The three-argument hypot of the standard library answers 0 for some vectors with a NaN
    // component, which would make them zero length and equal to everything near them.
    if (std::isnan(x) || std::isnan(y) || std::isnan(z))
        return std::numeric_limits<double>::quiet_NaN();
    // Squaring by hand would overflow for (3e200, 4e200, 0); hypot gives 5e200.
    return std::hypot(x, y, z);
}

bool OvGeVector3d::isZeroLength(const OvGeTol& tol) const
{
    // A NaN length fails this comparison, so a vector with a NaN component is not zero length.
    return length() <= tol.equalVector();
}

OvGeVector3d OvGeVector3d::normal(const OvGeTol& tol) const
{
    const double size = length();
    // A vector within the tolerance comes back unscaled, so the result has unit length only for
    // longer input.
    if (size <= tol.equalVector())
        return *this;
    return *this / size;
}

OvGeVector3d& OvGeVector3d::normalize(const OvGeTol& tol)
{
    return *this = normal(tol);
}

OvGeVector3d OvGeVector3d::perpVector() const
{
    const double size = length();
    // Compares with exact zero, not the tolerance, so a tiny vector still gets a perpendicular of
    // its own length.
    if (size == 0.0)
        return {};
    const double ax = std::abs(x), ay = std::abs(y), az = std::abs(z);
    // Ties prefer x, then y: (0, 0, 2) picks the X axis and yields (2, 0, 0).
    const OvGeVector3d& least = ax <= ay && ax <= az ? kXAxis : ay <= az ? kYAxis : kZAxis;
    // The axis least aligned with us keeps most of its length when projected onto our normal
    // plane, so the result is well conditioned for every input.
    const OvGeVector3d unit = *this / size;
    const OvGeVector3d projected = least - unit * unit.dotProduct(least);
    return projected / projected.length() * size;
}

double OvGeVector3d::angleTo(const OvGeVector3d& v) const
{
    // Both arguments carry the same factor, the product of the two lengths, so neither vector
    // needs normalising first.
    return std::atan2(crossProduct(v).length(), dotProduct(v));
}

double OvGeVector3d::angleTo(const OvGeVector3d& v, const OvGeVector3d& reference) const
{
    const double angle = angleTo(v);
    // A cross product against the reference means the turn exceeds half a circle: from X to Y
    // about -Z, π/2 becomes 3π/2.
    if (crossProduct(v).dotProduct(reference) < 0.0)
        return 2.0 * std::numbers::pi - angle;
    return angle;
}

bool OvGeVector3d::isParallelTo(const OvGeVector3d& v, const OvGeTol& tol) const
{
    if (isZeroLength(tol) || v.isZeroLength(tol))
        return false;
    // For unit vectors this length is the sine of the angle between them, so opposite directions
    // pass too.
    return normal(tol).crossProduct(v.normal(tol)).length() <= tol.equalVector();
}

bool OvGeVector3d::isEqualTo(const OvGeVector3d& v, const OvGeTol& tol) const
{
    return (*this - v).length() <= tol.equalVector();
}

OvGeVector3d& OvGeVector3d::transformBy(const OvGeMatrix3d& matrix)
{
    return *this = matrix * *this;
}

OvGeVector3d& OvGeVector3d::rotateBy(double angle, const OvGeVector3d& axis)
{
    return transformBy(OvGeMatrix3d::rotation(angle, axis));
}

OvGeVector3d operator*(const OvGeMatrix3d& matrix, const OvGeVector3d& vector)
{
    // The fourth component 0 cancels the translation.
    const glm::dvec4 result = OvGeGlm::toGlm(matrix) * glm::dvec4(OvGeGlm::toGlm(vector), 0.0);
    return {result.x, result.y, result.z};
}

bool OvGePoint3d::isEqualTo(const OvGePoint3d& p, const OvGeTol& tol) const
{
    return distanceTo(p) <= tol.equalPoint();
}

OvGePoint3d& OvGePoint3d::transformBy(const OvGeMatrix3d& matrix)
{
    return *this = matrix * *this;
}

OvGePoint3d& OvGePoint3d::rotateBy(double angle, const OvGeVector3d& axis, const OvGePoint3d& center)
{
    return transformBy(OvGeMatrix3d::rotation(angle, axis, center));
}

OvGePoint3d operator*(const OvGeMatrix3d& matrix, const OvGePoint3d& point)
{
    // Projective matrices are not used for placement; the fourth row is honoured all the same.
    const glm::dvec4 result = OvGeGlm::toGlm(matrix) * glm::dvec4(OvGeGlm::toGlm(point), 1.0);
    // Skipping 1 leaves affine results undivided, and skipping 0 avoids a division by zero; (2, 4,
    // 6) with w = 2 becomes (1, 2, 3).
    if (result.w != 1.0 && result.w != 0.0)
        return {result.x / result.w, result.y / result.w, result.z / result.w};
    return {result.x, result.y, result.z};
}

double OvGeVector2d::length() const
{
    return std::hypot(x, y);
}

bool OvGeVector2d::isEqualTo(const OvGeVector2d& v, const OvGeTol& tol) const
{
    return (*this - v).length() <= tol.equalVector();
}

bool OvGePoint2d::isEqualTo(const OvGePoint2d& p, const OvGeTol& tol) const
{
    return distanceTo(p) <= tol.equalPoint();
}
