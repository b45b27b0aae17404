#pragma once

#include "Geometry/OvGeEntity3d.h"

/// A flat entity given by an origin and two in-plane axes u and v, kept exactly as given (not
/// normalised, not made perpendicular). Its normal is the unit vector along u × v, or zero when
/// the axes are parallel or zero.
class KR_PLATFORM_API OvGePlanarEnt : public OvGeEntity3d {
public:
    bool isKindOf(OvGe::EntityId kind) const override
    {
        return kind == OvGe::kPlanarEnt || OvGeEntity3d::isKindOf(kind);
    }
    OvGeEntity3d& transformBy(const OvGeMatrix3d& matrix) override;
    bool isEqualTo(const OvGeEntity3d& other, const OvGeTol& tol = OvGeContext::gTol) const override;

    void get(OvGePoint3d& origin, OvGeVector3d& uAxis, OvGeVector3d& vAxis) const;
    const OvGePoint3d& pointOnPlane() const { return m_origin; }
    OvGeVector3d normal() const;
    /// origin + u·u-axis + v·v-axis.
    OvGePoint3d evalPoint(double u, double v) const { return m_origin + m_uAxis * u + m_vAxis * v; }

    /// Distance of the point along the normal, negative on the side opposite the normal; 0 for a
    /// plane without a normal.
    double signedDistanceTo(const OvGePoint3d& point) const;
    double distanceTo(const OvGePoint3d& point) const;
    /// The foot of the perpendicular from the point onto the unbounded plane.
    OvGePoint3d closestPointTo(const OvGePoint3d& point) const;
    bool isOn(const OvGePoint3d& point, const OvGeTol& tol = OvGeContext::gTol) const;
    bool isParallelTo(const OvGePlanarEnt& other, const OvGeTol& tol = OvGeContext::gTol) const;

protected:
    OvGePlanarEnt(const OvGePoint3d& origin, const OvGeVector3d& uAxis, const OvGeVector3d& vAxis)
        : m_origin(origin)
        , m_uAxis(uAxis)
        , m_vAxis(vAxis)
    {
    }
    void setFrame(const OvGePoint3d& origin, const OvGeVector3d& uAxis, const OvGeVector3d& vAxis);

private:
    OvGePoint3d m_origin;
    OvGeVector3d m_uAxis;
    OvGeVector3d m_vAxis;
};

/// An unbounded plane. Default-constructed, the world XY plane through the origin with normal Z.
class KR_PLATFORM_API OvGePlane : public OvGePlanarEnt {
public:
    static const OvGePlane kXYPlane;
    static const OvGePlane kYZPlane;
    static const OvGePlane kZXPlane;

    OvGePlane();
    /// The plane through the point with the given normal; its axes are unit vectors with
    /// u × v along the normal. A zero normal gives a plane without a normal and zero axes.
    OvGePlane(const OvGePoint3d& origin, const OvGeVector3d& normal);
    OvGePlane(const OvGePoint3d& origin, const OvGeVector3d& uAxis, const OvGeVector3d& vAxis);

    OvGePlane& set(const OvGePoint3d& origin, const OvGeVector3d& normal) { return *this = OvGePlane(origin, normal); }
    OvGePlane& set(const OvGePoint3d& origin, const OvGeVector3d& uAxis, const OvGeVector3d& vAxis)
    {
        setFrame(origin, uAxis, vAxis);
        return *this;
    }
    /// The coefficients of a·x + b·y + c·z + d = 0 with (a, b, c) the unit normal.
    void getCoefficients(double& a, double& b, double& c, double& d) const;

    OvGe::EntityId type() const override { return OvGe::kPlane; }
    OvGeEntity3d* copy() const override { return new OvGePlane(*this); }
    /// Equal planes hold the same points and face the same way, whatever their frames.
    bool isEqualTo(const OvGeEntity3d& other, const OvGeTol& tol = OvGeContext::gTol) const override;
    bool operator==(const OvGePlane& other) const { return isEqualTo(other); }
};

/// The parallelogram origin + s·u + t·v for s and t in [0, 1]; the lengths of u and v are its
/// extents.
class KR_PLATFORM_API OvGeBoundedPlane : public OvGePlanarEnt {
public:
    OvGeBoundedPlane();
    OvGeBoundedPlane(const OvGePoint3d& origin, const OvGeVector3d& uAxis, const OvGeVector3d& vAxis);

    OvGeBoundedPlane& set(const OvGePoint3d& origin, const OvGeVector3d& uAxis, const OvGeVector3d& vAxis)
    {
        setFrame(origin, uAxis, vAxis);
        return *this;
    }

    OvGe::EntityId type() const override { return OvGe::kBoundedPlane; }
    OvGeEntity3d* copy() const override { return new OvGeBoundedPlane(*this); }
    bool operator==(const OvGeBoundedPlane& other) const { return isEqualTo(other); }
};
