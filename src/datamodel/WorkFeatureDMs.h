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

public:
    OriginWorkGeometryDM(const Kr::PassiveRef<Kr::Entity>& entity, EntityManager* manager, QObject* parent);
    ~OriginWorkGeometryDM() override;

    Kr::Geometry::OriginWorkGeometry* originWorkGeometry() const;
    void notify() override;

protected:
    void init() override;
};

/// A work feature: the work-geometry wrapper under a class name of its own.
#define KV_WORK_FEATURE_DM_MEMBERS(CLASS, ENTITY, ACCESSOR)                                                            \
public:                                                                                                                \
    CLASS(const Kr::PassiveRef<Kr::Entity>& entity, EntityManager* manager, QObject* parent);                          \
    ~CLASS() override;                                                                                                 \
    ENTITY* ACCESSOR() const;

class KV_API WorkPointDM : public WorkGeometryDM {
    Q_OBJECT
    KV_WORK_FEATURE_DM_MEMBERS(WorkPointDM, Kr::Geometry::WorkPoint, workPoint)
};

class KV_API WorkAxisDM : public WorkGeometryDM {
    Q_OBJECT
    KV_WORK_FEATURE_DM_MEMBERS(WorkAxisDM, Kr::Geometry::WorkAxis, workAxis)
};

class KV_API WorkPlaneDM : public WorkGeometryDM {
    Q_OBJECT
    KV_WORK_FEATURE_DM_MEMBERS(WorkPlaneDM, Kr::Geometry::WorkPlane, workPlane)
};

class KV_API JointOriginDM : public WorkGeometryDM {
    Q_OBJECT
    KV_WORK_FEATURE_DM_MEMBERS(JointOriginDM, Kr::Comp::JointOrigin, jointOrigin)
};

} // namespace Kv
