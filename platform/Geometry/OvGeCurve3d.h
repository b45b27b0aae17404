#pragma once

#include "Geometry/OvGeEntity3d.h"

#include <vector>

/// Base of the parametric curves. A curve maps parameters in [startParam, endParam] to points.
class KR_PLATFORM_API OvGeCurve3d : public OvGeEntity3d {
public:
    bool isKindOf(OvGe::EntityId kind) const override { return kind == OvGe::kCurve3d || OvGeEntity3d::isKindOf(kind); }

    virtual double startParam() const = 0;
    virtual double endParam() const = 0;
    /// The point at the parameter; parameters outside the interval extend the curve's formula.
    virtual OvGePoint3d evalPoint(double param) const = 0;

    /// Writes the point at the start parameter and answers true; every curve here is bounded.
    bool hasStartPoint(OvGePoint3d& point) const;
    bool hasEndPoint(OvGePoint3d& point) const;
};

/// The straight segment from a start point to an end point; parameter 0 is the start, 1 the end.
class KR_PLATFORM_API OvGeLineSeg3d : public OvGeCurve3d {
public:
    OvGeLineSeg3d() = default;
    OvGeLineSeg3d(const OvGePoint3d& start, const OvGePoint3d& end)
        : m_start(start)
        , m_end(end)
    {
    }

    OvGeLineSeg3d& set(const OvGePoint3d& start, const OvGePoint3d& end);
    const OvGePoint3d& startPoint() const { return m_start; }
    const OvGePoint3d& endPoint() const { return m_end; }
    OvGeVector3d direction() const { return m_end - m_start; }
    double length() const { return direction().length(); }

    OvGe::EntityId type() const override { return OvGe::kLineSeg3d; }
    OvGeEntity3d* copy() const override { return new OvGeLineSeg3d(*this); }
    OvGeEntity3d& transformBy(const OvGeMatrix3d& matrix) override;
    bool isEqualTo(const OvGeEntity3d& other, const OvGeTol& tol = OvGeContext::gTol) const override;
    double startParam() const override { return 0.0; }
    double endParam() const override { return 1.0; }
    OvGePoint3d evalPoint(double param) const override { return m_start + direction() * param; }

private:
    OvGePoint3d m_start;
    OvGePoint3d m_end;
};

/// An arc of a circle: centre, normal, the reference direction of angle 0 and a radius; the
/// parameter is the angle in radians, counter-clockwise about the normal. The normal is kept as a
/// unit vector (a zero normal becomes the Z axis); the reference vector is made perpendicular to
/// it and of unit length, and a reference along the normal gives way to its perpendicular.
class KR_PLATFORM_API OvGeCircArc3d : public OvGeCurve3d {
public:
    /// The unit circle in the XY plane.
    OvGeCircArc3d();
    /// A full circle.
    OvGeCircArc3d(const OvGePoint3d& center, const OvGeVector3d& normal, double radius);
    OvGeCircArc3d(const OvGePoint3d& center, const OvGeVector3d& normal, const OvGeVector3d& refVec, double radius,
                  double startAngle, double endAngle);

    const OvGePoint3d& center() const { return m_center; }
    const OvGeVector3d& normal() const { return m_normal; }
    const OvGeVector3d& refVec() const { return m_refVec; }
    double radius() const { return m_radius; }

    OvGe::EntityId type() const override { return OvGe::kCircArc3d; }
    OvGeEntity3d* copy() const override { return new OvGeCircArc3d(*this); }
    /// The radius scales with the transformed reference direction; a non-uniform scaling keeps
    /// a circle, sized along that direction.
    OvGeEntity3d& transformBy(const OvGeMatrix3d& matrix) override;
    bool isEqualTo(const OvGeEntity3d& other, const OvGeTol& tol = OvGeContext::gTol) const override;
    double startParam() const override { return m_startAngle; }
    double endParam() const override { return m_endAngle; }
    OvGePoint3d evalPoint(double angle) const override;

private:
    OvGePoint3d m_center;
    OvGeVector3d m_normal;
    OvGeVector3d m_refVec;
    double m_radius = 1.0;
    double m_startAngle = 0.0;
    double m_endAngle = 0.0;
};

/// An arc of an ellipse: centre, the unit major and minor axes (kept as given apart from their
/// length), the two radii, and the angle parameter in radians from the major axis.
class KR_PLATFORM_API OvGeEllipArc3d : public OvGeCurve3d {
public:
    /// The unit circle in the XY plane.
    OvGeEllipArc3d();
    OvGeEllipArc3d(const OvGePoint3d& center, const OvGeVector3d& majorAxis, const OvGeVector3d& minorAxis,
                   double majorRadius, double minorRadius, double startAngle, double endAngle);

    const OvGePoint3d& center() const { return m_center; }
    const OvGeVector3d& majorAxis() const { return m_majorAxis; }
    const OvGeVector3d& minorAxis() const { return m_minorAxis; }
    OvGeVector3d normal() const { return m_majorAxis.crossProduct(m_minorAxis).normal(); }
    double majorRadius() const { return m_majorRadius; }
    double minorRadius() const { return m_minorRadius; }

    OvGe::EntityId type() const override { return OvGe::kEllipArc3d; }
    OvGeEntity3d* copy() const override { return new OvGeEllipArc3d(*this); }
    OvGeEntity3d& transformBy(const OvGeMatrix3d& matrix) override;
    bool isEqualTo(const OvGeEntity3d& other, const OvGeTol& tol = OvGeContext::gTol) const override;
    double startParam() const override { return m_startAngle; }
    double endParam() const override { return m_endAngle; }
    OvGePoint3d evalPoint(double angle) const override;

private:
    OvGePoint3d m_center;
    OvGeVector3d m_majorAxis;
    OvGeVector3d m_minorAxis;
    double m_majorRadius = 1.0;
    double m_minorRadius = 1.0;
    double m_startAngle = 0.0;
    double m_endAngle = 0.0;
};

/// The polyline through its fit points in order; parameter i is fit point i, and the parameter
/// runs linearly along each segment. An empty polyline evaluates to the origin.
class KR_PLATFORM_API OvGePolyline3d : public OvGeCurve3d {
public:
    OvGePolyline3d() = default;
    explicit OvGePolyline3d(std::vector<OvGePoint3d> points)
        : m_points(std::move(points))
    {
    }

    int numFitPoints() const { return static_cast<int>(m_points.size()); }
    /// The origin for an index out of range.
    OvGePoint3d fitPointAt(int index) const;
    double length() const;

    OvGe::EntityId type() const override { return OvGe::kPolyline3d; }
    OvGeEntity3d* copy() const override { return new OvGePolyline3d(*this); }
    OvGeEntity3d& transformBy(const OvGeMatrix3d& matrix) override;
    bool isEqualTo(const OvGeEntity3d& other, const OvGeTol& tol = OvGeContext::gTol) const override;
    double startParam() const override { return 0.0; }
    double endParam() const override { return m_points.empty() ? 0.0 : static_cast<double>(m_points.size() - 1); }
    OvGePoint3d evalPoint(double param) const override;

private:
    std::vector<OvGePoint3d> m_points;
};

/// A non-uniform rational B-spline: degree, control points, a knot vector and optional weights
/// (none means every weight is 1). The parameter runs over [knot[degree], knot[count]]. A curve
/// whose data do not fit together is invalid: `isValid` answers false and it evaluates to its
/// first control point, or to the origin when it has none.
class KR_PLATFORM_API OvGeNurbCurve3d : public OvGeCurve3d {
public:
    OvGeNurbCurve3d() = default;
    OvGeNurbCurve3d(int degree, std::vector<OvGePoint3d> controlPoints, std::vector<double> knots,
                    std::vector<double> weights = {});

    /// A positive degree, at least degree + 1 control points, count + degree + 1 non-decreasing
    /// knots over an interval of positive length, and no weights or one positive weight per point.
    bool isValid() const;
    int degree() const { return m_degree; }
    const std::vector<OvGePoint3d>& controlPoints() const { return m_controlPoints; }
    const std::vector<double>& knots() const { return m_knots; }
    const std::vector<double>& weights() const { return m_weights; }

    OvGe::EntityId type() const override { return OvGe::kNurbCurve3d; }
    OvGeEntity3d* copy() const override { return new OvGeNurbCurve3d(*this); }
    /// Moves the control points; the curve follows exactly for every affine transform.
    OvGeEntity3d& transformBy(const OvGeMatrix3d& matrix) override;
    bool isEqualTo(const OvGeEntity3d& other, const OvGeTol& tol = OvGeContext::gTol) const override;
    double startParam() const override;
    double endParam() const override;
    /// The point at the parameter, clamped to the interval.
    OvGePoint3d evalPoint(double param) const override;

private:
    int m_degree = 0;
    std::vector<OvGePoint3d> m_controlPoints;
    std::vector<double> m_knots;
    std::vector<double> m_weights;
};
