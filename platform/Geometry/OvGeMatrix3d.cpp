/*
 * Builds, combines, inverts and compares 4×4 transforms. Rotations, products, determinants and
 * inverses pass through glm, with toGlm and toMatrix swapping row and column order on the way in
 * and out; the other builders write the entries directly. isSingular guards inverse, and
 * alignCoordSys relies on the answer of inverse to detect a degenerate frame.
 */
#include "Geometry/OvGeMatrix3d.h"
#include "Geometry/GlmBridge.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

using OvGeGlm::toGlm;
using OvGeGlm::toMatrix;

const OvGeMatrix3d OvGeMatrix3d::kIdentity;

OvGeMatrix3d OvGeMatrix3d::translation(const OvGeVector3d& offset)
{
    OvGeMatrix3d result;
    return result.setTranslation(offset);
}

OvGeMatrix3d OvGeMatrix3d::rotation(double angle, const OvGeVector3d& axis, const OvGePoint3d& center)
{
    // The arithmetic library divides by the axis length; a zero axis would give NaN entries.
    if (axis.length() == 0.0)
        return {};
    const glm::dmat4 turn = glm::rotate(glm::dmat4(1.0), angle, toGlm(axis));
    // Read from the right: the center moves to the origin, the turn is applied, and the center
    // moves back, so it stays fixed.
    return translation(center.asVector()) * toMatrix(turn) * translation(-center.asVector());
}

OvGeMatrix3d OvGeMatrix3d::scaling(double scale, const OvGePoint3d& center)
{
    return scaling(OvGeVector3d(scale, scale, scale), center);
}

OvGeMatrix3d OvGeMatrix3d::scaling(const OvGeVector3d& scales, const OvGePoint3d& center)
{
    OvGeMatrix3d result;
    for (int i = 0; i < 3; ++i) {
        result.entry[i][i] = scales[i];
        // This offset keeps the center in place: scaling by 3 about 2 gives offset -4, and 3 · 2 -
        // 4 is 2 again.
        result.entry[i][3] = center[i] * (1.0 - scales[i]);
    }
    return result;
}

OvGeMatrix3d OvGeMatrix3d::coordSystem(const OvGePoint3d& origin, const OvGeVector3d& xAxis, const OvGeVector3d& yAxis,
                                       const OvGeVector3d& zAxis)
{
    OvGeMatrix3d result;
    for (int row = 0; row < 3; ++row) {
        result.entry[row][0] = xAxis[row];
        result.entry[row][1] = yAxis[row];
        result.entry[row][2] = zAxis[row];
        result.entry[row][3] = origin[row];
    }
    return result;
}

OvGeMatrix3d OvGeMatrix3d::alignCoordSys(const OvGePoint3d& fromOrigin, const OvGeVector3d& fromX,
                                         const OvGeVector3d& fromY, const OvGeVector3d& fromZ,
                                         const OvGePoint3d& toOrigin, const OvGeVector3d& toX, const OvGeVector3d& toY,
                                         const OvGeVector3d& toZ)
{
    OvGeMatrix3d fromInverse;
    if (!coordSystem(fromOrigin, fromX, fromY, fromZ).inverse(fromInverse))
        return {};
    // The inverse turns a point into coordinates of the first frame, and the second frame rebuilds
    // a point from those coordinates.
    return coordSystem(toOrigin, toX, toY, toZ) * fromInverse;
}

void OvGeMatrix3d::getCoordSystem(OvGePoint3d& origin, OvGeVector3d& xAxis, OvGeVector3d& yAxis,
                                  OvGeVector3d& zAxis) const
{
    origin.set(entry[0][3], entry[1][3], entry[2][3]);
    xAxis.set(entry[0][0], entry[1][0], entry[2][0]);
    yAxis.set(entry[0][1], entry[1][1], entry[2][1]);
    zAxis.set(entry[0][2], entry[1][2], entry[2][2]);
}

OvGeMatrix3d& OvGeMatrix3d::setTranslation(const OvGeVector3d& offset)
{
    entry[0][3] = offset.x;
    entry[1][3] = offset.y;
    entry[2][3] = offset.z;
    return *this;
}

OvGeMatrix3d OvGeMatrix3d::operator*(const OvGeMatrix3d& right) const
{
    return toMatrix(toGlm(*this) * toGlm(right));
}

double OvGeMatrix3d::det() const
{
    return glm::determinant(toGlm(*this));
}

bool OvGeMatrix3d::isSingular(const OvGeTol& tol) const
{
    const double value = det();
    // The finite test is needed because a NaN determinant would fail the comparison and pass as
    // invertible. The tolerance applies to the volume factor, not to lengths: a uniform scale of
    // 0.01 has determinant 0.000001.
    return !std::isfinite(value) || std::abs(value) <= tol.equalVector();
}

bool OvGeMatrix3d::inverse(OvGeMatrix3d& result, const OvGeTol& tol) const
{
    if (isSingular(tol))
        return false;
    // The inverse is complete before the assignment, so `result` may be this same matrix, as in
    // invert.
    result = toMatrix(glm::inverse(toGlm(*this)));
    return true;
}

bool OvGeMatrix3d::isEqualTo(const OvGeMatrix3d& other, const OvGeTol& tol) const
{
    // The negated comparison makes a NaN entry count as a difference.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            if (!(std::abs(entry[row][column] - other.entry[row][column]) <= tol.equalVector()))
                return false;
    return true;
}
