#pragma once
// The wrappers of a component's construction geometry: its origin, which lists its point, axes and
// planes, and the renamable work features and joint origins.

#include "datamodel/RenamableDMs.h"

namespace Kr {
namespace Geometry {
class OriginWorkGeometry;
class WorkAxis;
class WorkPlane;
class WorkPoint;
} // namespace Geometry
namespace Comp {
class JointOrigin;
}
} // namespace Kr

namespace Kv {

class KV_API OriginWorkGeometryDM : public EntityDM {
    Q_OBJECT
    KV_ENTITY_DM_MEMBERS(OriginWorkGeometryDM, Kr::Geometry::OriginWorkGeometry, originWorkGeometry)
};

/// The work features: the work-geometry wrapper, each under a class name of its own.
class KV_API WorkPointDM : public WorkGeometryDM {
    Q_OBJECT
    KV_ENTITY_DM_BASICS(WorkPointDM, Kr::Geometry::WorkPoint, workPoint)
};

class KV_API WorkAxisDM : public WorkGeometryDM {
    Q_OBJECT
    KV_ENTITY_DM_BASICS(WorkAxisDM, Kr::Geometry::WorkAxis, workAxis)
};

class KV_API WorkPlaneDM : public WorkGeometryDM {
    Q_OBJECT
    KV_ENTITY_DM_BASICS(WorkPlaneDM, Kr::Geometry::WorkPlane, workPlane)
};

class KV_API JointOriginDM : public WorkGeometryDM {
    Q_OBJECT
    KV_ENTITY_DM_BASICS(JointOriginDM, Kr::Comp::JointOrigin, jointOrigin)
};

} // namespace Kv
