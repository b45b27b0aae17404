#pragma once

#include "Geometry/OvGeTol.h"

class OvGeMatrix3d;

/// A direction and length in space. A plain value: the components are public and nothing is
/// normalised behind the caller's back. Zero vectors are safe everywhere: they normalise to
/// themselves and their perpendicular is zero.
class KR_PLATFORM_API OvGeVector3d {
public:
    static const OvGeVector3d kIdentity; ///< (1, 1, 1), the neutral per-axis scale
    static const OvGeVector3d kXAxis;
    static const OvGeVector3d kYAxis;
    static const OvGeVector3d kZAxis;

    constexpr OvGeVector3d() = default;
    constexpr OvGeVector3d(double x_, double y_, double z_)
        : x(x_)
        , y(y_)
        , z(z_)
    {
    }

    double operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
    double& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }

    OvGeVector3d& set(double x_, double y_, double z_)
    {
        x = x_;
        y = y_;
        z = z_;
        return *this;
    }

    double dotProduct(const OvGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
    OvGeVector3d crossProduct(const OvGeVector3d& v) const
    {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }
    double lengthSqrd() const { return dotProduct(*this); }
    double length() const;

    /// True when no longer than the tolerance's `equalVector`.
    bool isZeroLength(const OvGeTol& tol = OvGeContext::gTol) const;
    /// A unit vector along this one, or the zero vector when this one is zero length.
    OvGeVector3d normal(const OvGeTol& tol = OvGeContext::gTol) const;
    /// Scales this vector to unit length; leaves a zero-length vector as it is.
    OvGeVector3d& normalize(const OvGeTol& tol = OvGeContext::gTol);
    /// A vector perpendicular to this one and of the same length: this one projected away from
    /// the world axis on which it leans least. Zero for a zero vector.
    OvGeVector3d perpVector() const;

    /// The unsigned angle to `v` in [0, π]; 0 when either is zero length.
    double angleTo(const OvGeVector3d& v) const;
    /// The angle from this vector to `v` about `reference`, in [0, 2π).
    double angleTo(const OvGeVector3d& v, const OvGeVector3d& reference) const;
    bool isParallelTo(const OvGeVector3d& v, const OvGeTol& tol = OvGeContext::gTol) const;
    bool isEqualTo(const OvGeVector3d& v, const OvGeTol& tol = OvGeContext::gTol) const;

    OvGeVector3d& negate()
    {
        x = -x;
        y = -y;
        z = -z;
        return *this;
    }
    /// Applies the matrix's linear part; a vector has no position, so translation is ignored.
    OvGeVector3d& transformBy(const OvGeMatrix3d& matrix);
    /// Turns the vector by `angle` radians about `axis`, right-handed; a zero axis leaves it.
    OvGeVector3d& rotateBy(double angle, const OvGeVector3d& axis);

    OvGeVector3d operator-() const { return {-x, -y, -z}; }
    OvGeVector3d operator+(const OvGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    OvGeVector3d operator-(const OvGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    OvGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
    OvGeVector3d operator/(double s) const { return {x / s, y / s, z / s}; }
    OvGeVector3d& operator+=(const OvGeVector3d& v) { return *this = *this + v; }
    OvGeVector3d& operator-=(const OvGeVector3d& v) { return *this = *this - v; }
    OvGeVector3d& operator*=(double s) { return *this = *this * s; }
    OvGeVector3d& operator/=(double s) { return *this = *this / s; }
    friend OvGeVector3d operator*(double s, const OvGeVector3d& v) { return v * s; }

    /// Equality within the global tolerance.
    bool operator==(const OvGeVector3d& v) const { return isEqualTo(v); }

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

/// The matrix's linear part applied to the vector.
KR_PLATFORM_API OvGeVector3d operator*(const OvGeMatrix3d& matrix, const OvGeVector3d& vector);
