#pragma once

#include "Geometry/OvGeTol.h"

/// A direction and length in a plane, such as coordinates within a plane frame.
class KR_PLATFORM_API OvGeVector2d {
public:
    constexpr OvGeVector2d() = default;
    constexpr OvGeVector2d(double x_, double y_)
        : x(x_)
        , y(y_)
    {
    }

    double length() const;
    bool isEqualTo(const OvGeVector2d& v, const OvGeTol& tol = OvGeContext::gTol) const;

    OvGeVector2d operator-() const { return {-x, -y}; }
    OvGeVector2d operator+(const OvGeVector2d& v) const { return {x + v.x, y + v.y}; }
    OvGeVector2d operator-(const OvGeVector2d& v) const { return {x - v.x, y - v.y}; }
    OvGeVector2d operator*(double s) const { return {x * s, y * s}; }
    bool operator==(const OvGeVector2d& v) const { return isEqualTo(v); }

    double x = 0.0;
    double y = 0.0;
};

/// A position in a plane, such as an offset on the screen in pixels.
class KR_PLATFORM_API OvGePoint2d {
public:
    constexpr OvGePoint2d() = default;
    constexpr OvGePoint2d(double x_, double y_)
        : x(x_)
        , y(y_)
    {
    }

    double distanceTo(const OvGePoint2d& p) const { return (*this - p).length(); }
    bool isEqualTo(const OvGePoint2d& p, const OvGeTol& tol = OvGeContext::gTol) const;

    OvGePoint2d operator+(const OvGeVector2d& v) const { return {x + v.x, y + v.y}; }
    OvGeVector2d operator-(const OvGePoint2d& p) const { return {x - p.x, y - p.y}; }
    bool operator==(const OvGePoint2d& p) const { return isEqualTo(p); }

    double x = 0.0;
    double y = 0.0;
};
