#pragma once

#include "Geometry/OvGeVector3d.h"

/// A position in space. Differences of points are vectors; a point moves by a vector.
class KR_PLATFORM_API OvGePoint3d {
public:
    static const OvGePoint3d kOrigin;

    constexpr OvGePoint3d() = default;
    constexpr OvGePoint3d(double x_, double y_, double z_)
        : x(x_)
        , y(y_)
        , z(z_)
    {
    }

    double operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
    double& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }

    OvGePoint3d& set(double x_, double y_, double z_)
    {
        x = x_;
        y = y_;
        z = z_;
        return *this;
    }

    OvGeVector3d asVector() const { return {x, y, z}; }
    double distanceTo(const OvGePoint3d& p) const { return (*this - p).length(); }
    /// True when the two points lie within the tolerance's `equalPoint`.
    bool isEqualTo(const OvGePoint3d& p, const OvGeTol& tol = OvGeContext::gTol) const;

    /// Applies the whole matrix, translation included.
    OvGePoint3d& transformBy(const OvGeMatrix3d& matrix);
    /// Turns the point by `angle` radians about the axis through `center`; a zero axis leaves it.
    OvGePoint3d& rotateBy(double angle, const OvGeVector3d& axis, const OvGePoint3d& center = kOrigin);

    OvGePoint3d operator+(const OvGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    OvGePoint3d operator-(const OvGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    OvGeVector3d operator-(const OvGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
    OvGePoint3d& operator+=(const OvGeVector3d& v) { return *this = *this + v; }
    OvGePoint3d& operator-=(const OvGeVector3d& v) { return *this = *this - v; }

    /// Equality within the global tolerance.
    bool operator==(const OvGePoint3d& p) const { return isEqualTo(p); }

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

/// The point transformed by the whole matrix.
KR_PLATFORM_API OvGePoint3d operator*(const OvGeMatrix3d& matrix, const OvGePoint3d& point);
