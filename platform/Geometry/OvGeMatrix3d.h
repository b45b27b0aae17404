#pragma once

#include "Geometry/OvGePoint3d.h"

/// A 4×4 transform acting on column vectors: a point p maps to M·p, so in a product A·B the
/// right-hand transform B acts first. Entries are addressed [row][column] from 0; the translation
/// is column 3. Default-constructed, a matrix is the identity. Frames are kept exactly as given:
/// nothing orthonormalises axes or turns a left-handed frame right-handed.
class KR_PLATFORM_API OvGeMatrix3d {
public:
    static const OvGeMatrix3d kIdentity;

    OvGeMatrix3d() = default;

    const double* operator[](int row) const { return entry[row]; }
    double* operator[](int row) { return entry[row]; }
    double operator()(int row, int column) const { return entry[row][column]; }
    double& operator()(int row, int column) { return entry[row][column]; }

    static OvGeMatrix3d translation(const OvGeVector3d& offset);
    /// A right-handed turn by `angle` radians about the axis through `center`; the identity for a
    /// zero axis.
    static OvGeMatrix3d rotation(double angle, const OvGeVector3d& axis,
                                 const OvGePoint3d& center = OvGePoint3d::kOrigin);
    static OvGeMatrix3d scaling(double scale, const OvGePoint3d& center = OvGePoint3d::kOrigin);
    static OvGeMatrix3d scaling(const OvGeVector3d& scales, const OvGePoint3d& center = OvGePoint3d::kOrigin);
    /// The frame whose columns are the three axes and the origin, exactly as given.
    static OvGeMatrix3d coordSystem(const OvGePoint3d& origin, const OvGeVector3d& xAxis, const OvGeVector3d& yAxis,
                                    const OvGeVector3d& zAxis);
    /// The transform that maps the first frame onto the second: the first origin goes to the
    /// second, and origin + a·x + b·y + c·z of the first to the same combination in the second.
    /// The identity when the first frame's axes do not span space.
    static OvGeMatrix3d alignCoordSys(const OvGePoint3d& fromOrigin, const OvGeVector3d& fromX,
                                      const OvGeVector3d& fromY, const OvGeVector3d& fromZ, const OvGePoint3d& toOrigin,
                                      const OvGeVector3d& toX, const OvGeVector3d& toY, const OvGeVector3d& toZ);

    OvGeMatrix3d& setCoordSystem(const OvGePoint3d& origin, const OvGeVector3d& xAxis, const OvGeVector3d& yAxis,
                                 const OvGeVector3d& zAxis)
    {
        return *this = coordSystem(origin, xAxis, yAxis, zAxis);
    }
    /// Reads the columns back as a frame.
    void getCoordSystem(OvGePoint3d& origin, OvGeVector3d& xAxis, OvGeVector3d& yAxis, OvGeVector3d& zAxis) const;

    /// Column 3 as a vector.
    OvGeVector3d translation() const { return {entry[0][3], entry[1][3], entry[2][3]}; }
    OvGeMatrix3d& setTranslation(const OvGeVector3d& offset);

    OvGeMatrix3d operator*(const OvGeMatrix3d& right) const;
    OvGeMatrix3d& operator*=(const OvGeMatrix3d& right) { return *this = *this * right; }

    double det() const;
    /// True when the determinant is within the tolerance's `equalVector` of zero.
    bool isSingular(const OvGeTol& tol = OvGeContext::gTol) const;
    /// Writes the inverse into `result` and answers true; a singular matrix answers false and
    /// leaves `result` untouched.
    bool inverse(OvGeMatrix3d& result, const OvGeTol& tol = OvGeContext::gTol) const;
    /// Inverts in place; a singular matrix answers false and stays as it was.
    bool invert(const OvGeTol& tol = OvGeContext::gTol) { return inverse(*this, tol); }

    /// True when every entry lies within the tolerance's `equalVector` of the other's.
    bool isEqualTo(const OvGeMatrix3d& other, const OvGeTol& tol = OvGeContext::gTol) const;
    /// Equality within the global tolerance.
    bool operator==(const OvGeMatrix3d& other) const { return isEqualTo(other); }

    double entry[4][4] = {{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}};
};
