#include "datamodel/WorkFeatureDMs.h"

#include "Model/Design/DesignTypes.h"

namespace Kv {

OriginWorkGeometryDM::OriginWorkGeometryDM(const Kr::PassiveRef<Kr::Entity>& entity, EntityManager* manager,
                                           QObject* parent)
    : EntityDM(entity, manager, parent)
{
}

OriginWorkGeometryDM::~OriginWorkGeometryDM() = default;

Kr::Geometry::OriginWorkGeometry* OriginWorkGeometryDM::originWorkGeometry() const
{
    return entityAs<Kr::Geometry::OriginWorkGeometry>();
}

void OriginWorkGeometryDM::init()
{
    EntityDM::init();
    if (originWorkGeometry())
        addManagedGroupChildren(-1);
}

void OriginWorkGeometryDM::notify()
{
    EntityDM::notify();
    if (originWorkGeometry())
        updateManagedGroupChildren(-1);
}

#define KV_DEFINE_WORK_FEATURE_DM(CLASS, ENTITY, ACCESSOR)                                                             \
    CLASS::CLASS(const Kr::PassiveRef<Kr::Entity>& entity, EntityManager* manager, QObject* parent)                    \
        : WorkGeometryDM(entity, manager, parent)                                                                      \
    {                                                                                                                  \
    }                                                                                                                  \
    CLASS::~CLASS() = default;                                                                                         \
    ENTITY* CLASS::ACCESSOR() const                                                                                    \
    {                                                                                                                  \
        return entityAs<ENTITY>();                                                                                     \
    }

KV_DEFINE_WORK_FEATURE_DM(WorkPointDM, Kr::Geometry::WorkPoint, workPoint)
KV_DEFINE_WORK_FEATURE_DM(WorkAxisDM, Kr::Geometry::WorkAxis, workAxis)
KV_DEFINE_WORK_FEATURE_DM(WorkPlaneDM, Kr::Geometry::WorkPlane, workPlane)
KV_DEFINE_WORK_FEATURE_DM(JointOriginDM, Kr::Comp::JointOrigin, jointOrigin)

} // namespace Kv
