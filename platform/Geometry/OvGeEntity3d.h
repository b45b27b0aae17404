#pragma once

#include "Geometry/OvGeMatrix3d.h"

namespace OvGe {
/// The kind of a geometric entity, as `OvGeEntity3d::type` answers it. The values are fixed: code
/// that builds scene nodes from entities switches on them.
enum EntityId {
    kEntity3d = 0,
    kCurve3d = 1,
    kPlanarEnt = 2,
    kCircArc3d = 11,
    kEllipArc3d = 17,
    kLineSeg3d = 23,
    kPlane = 30,
    kBoundedPlane = 31,
    kPolyline3d = 40,
    kNurbCurve3d = 42,
};
} // namespace OvGe

/// Base of the geometric entities held by pointer: curves and planes. An entity is a value with
/// a kind; `copy` makes an independent one that the caller owns.
class KR_PLATFORM_API OvGeEntity3d {
public:
    virtual ~OvGeEntity3d() = default;

    virtual OvGe::EntityId type() const = 0;
    /// True for the entity's own kind and for the abstract kinds it belongs to.
    virtual bool isKindOf(OvGe::EntityId kind) const { return kind == OvGe::kEntity3d || kind == type(); }
    /// A new entity equal to this one; the caller owns it.
    virtual OvGeEntity3d* copy() const = 0;
    virtual OvGeEntity3d& transformBy(const OvGeMatrix3d& matrix) = 0;
    /// True when `other` is of the same kind and its defining data are equal within `tol`.
    virtual bool isEqualTo(const OvGeEntity3d& other, const OvGeTol& tol = OvGeContext::gTol) const = 0;

protected:
    OvGeEntity3d() = default;
    OvGeEntity3d(const OvGeEntity3d&) = default;
    OvGeEntity3d& operator=(const OvGeEntity3d&) = default;
};
