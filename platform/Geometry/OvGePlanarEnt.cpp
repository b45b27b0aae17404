/*
 * Keeps a flat entity as an origin and two raw axes and derives the rest on demand. The normal is
 * recomputed from the axes at each call and feeds signedDistanceTo, on which distanceTo,
 * closestPointTo and isOn rest. Changing the frame therefore leaves no cached value to refresh.
 */
#include "Geometry/OvGePlanarEnt.h"

#include <cmath>

const OvGePlane OvGePlane::kXYPlane;
// Spelled out rather than taken from the axis constants of another file, whose initialisation
// order relative to this one is not fixed.
const OvGePlane OvGePlane::kYZPlane{{0.0, 0.0, 0.0}, OvGeVector3d(0.0, 1.0, 0.0), OvGeVector3d(0.0, 0.0, 1.0)};
const OvGePlane OvGePlane::kZXPlane{{0.0, 0.0, 0.0}, OvGeVector3d(0.0, 0.0, 1.0), OvGeVector3d(1.0, 0.0, 0.0)};

// A mirror can flip the normal, which follows from the transformed axes: negating x turns u (1, 0,
// 0) into (-1, 0, 0), keeps v (0, 1, 0), and +Z becomes -Z.
OvGeEntity3d& OvGePlanarEnt::transformBy(const OvGeMatrix3d& matrix)
{
    m_origin.transformBy(matrix);
    m_uAxis.transformBy(matrix);
    m_vAxis.transformBy(matrix);
    return *this;
}

bool OvGePlanarEnt::isEqualTo(const OvGeEntity3d& other, const OvGeTol& tol) const
{
    // Must precede the cast, which is unchecked.
    if (other.type() != type())
        return false;
    const auto& planar = static_cast<const OvGePlanarEnt&>(other);
    return m_origin.isEqualTo(planar.m_origin, tol) && m_uAxis.isEqualTo(planar.m_uAxis, tol)
        && m_vAxis.isEqualTo(planar.m_vAxis, tol);
}

void OvGePlanarEnt::get(OvGePoint3d& origin, OvGeVector3d& uAxis, OvGeVector3d& vAxis) const
{
    origin = m_origin;
    uAxis = m_uAxis;
    vAxis = m_vAxis;
}

OvGeVector3d OvGePlanarEnt::normal() const
{
    return m_uAxis.crossProduct(m_vAxis).normal();
}

double OvGePlanarEnt::signedDistanceTo(const OvGePoint3d& point) const
{
    return (point - m_origin).dotProduct(normal());
}

double OvGePlanarEnt::distanceTo(const OvGePoint3d& point) const
{
    return std::abs(signedDistanceTo(point));
}

OvGePoint3d OvGePlanarEnt::closestPointTo(const OvGePoint3d& point) const
{
    return point - normal() * signedDistanceTo(point);
}

bool OvGePlanarEnt::isOn(const OvGePoint3d& point, const OvGeTol& tol) const
{
    // Measures against the unbounded plane, for a bounded plane too; its extents play no part.
    return distanceTo(point) <= tol.equalPoint();
}

bool OvGePlanarEnt::isParallelTo(const OvGePlanarEnt& other, const OvGeTol& tol) const
{
    // Opposite normals count as parallel; a zero normal is parallel to nothing.
    return normal().isParallelTo(other.normal(), tol);
}

void OvGePlanarEnt::setFrame(const OvGePoint3d& origin, const OvGeVector3d& uAxis, const OvGeVector3d& vAxis)
{
    m_origin = origin;
    m_uAxis = uAxis;
    m_vAxis = vAxis;
}

OvGePlane::OvGePlane()
    : OvGePlanarEnt({0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0})
{
}

OvGePlane::OvGePlane(const OvGePoint3d& origin, const OvGeVector3d& normal)
    : OvGePlanarEnt(origin, {}, {})
{
    const OvGeVector3d unit = normal.normal();
    if (unit.isZeroLength())
        return;
    const OvGeVector3d u = unit.perpVector();
    // The order of the product makes u × v point along the normal: (0, 0, 5) gives u = (1, 0, 0)
    // and v = (0, 1, 0).
    setFrame(origin, u, unit.crossProduct(u));
}

OvGePlane::OvGePlane(const OvGePoint3d& origin, const OvGeVector3d& uAxis, const OvGeVector3d& vAxis)
    : OvGePlanarEnt(origin, uAxis, vAxis)
{
}

void OvGePlane::getCoefficients(double& a, double& b, double& c, double& d) const
{
    const OvGeVector3d n = normal();
    a = n.x;
    b = n.y;
    c = n.z;
    // The plane z = 3 facing up gives d = -3.
    d = -n.dotProduct(pointOnPlane().asVector());
}

bool OvGePlane::isEqualTo(const OvGeEntity3d& other, const OvGeTol& tol) const
{
    if (other.type() != OvGe::kPlane)
        return false;
    const auto& plane = static_cast<const OvGePlane&>(other);
    // The normals must agree in direction as well, so a plane and its reverse differ.
    return normal().isEqualTo(plane.normal(), tol) && plane.isOn(pointOnPlane(), tol);
}

OvGeBoundedPlane::OvGeBoundedPlane()
    : OvGePlanarEnt({0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0})
{
}

OvGeBoundedPlane::OvGeBoundedPlane(const OvGePoint3d& origin, const OvGeVector3d& uAxis, const OvGeVector3d& vAxis)
    : OvGePlanarEnt(origin, uAxis, vAxis)
{
}
