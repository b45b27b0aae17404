/*
 * Expands the definition macros of the origin wrapper and the four work-geometry wrappers, pairing
 * each class with its model type; the origin alone goes through the container macro.
 */
#include "datamodel/WorkFeatureDMs.h"

#include "datamodel/ContainerDMs.h"

#include "Model/Design/DesignTypes.h"

namespace Kv {

KV_DEFINE_CONTAINER_DM(OriginWorkGeometryDM, Kr::Geometry::OriginWorkGeometry, originWorkGeometry)

KV_DEFINE_ENTITY_DM_BASICS(WorkPointDM, WorkGeometryDM, Kr::Geometry::WorkPoint, workPoint)
KV_DEFINE_ENTITY_DM_BASICS(WorkAxisDM, WorkGeometryDM, Kr::Geometry::WorkAxis, workAxis)
KV_DEFINE_ENTITY_DM_BASICS(WorkPlaneDM, WorkGeometryDM, Kr::Geometry::WorkPlane, workPlane)
KV_DEFINE_ENTITY_DM_BASICS(JointOriginDM, WorkGeometryDM, Kr::Comp::JointOrigin, jointOrigin)

} // namespace Kv
