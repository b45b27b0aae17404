/*
 * Mirrors the collections of a design as list objects whose children are the wrappers of the
 * members. `init` fills the children and `notify` brings them in line again, both through the
 * managed-group helpers of `EntityDM`. Bodies and sketches are written out because each also
 * caches a flag; the rest come from one macro.
 */
#include "datamodel/ContainerDMs.h"

#include "datamodel/EntityDMUtils.h"

#include "Model/Design/DesignTypes.h"

namespace Kv {

KV_DEFINE_ENTITY_DM_BASICS(BodiesDM, EntityDM, Kr::BREP::Bodies, bodies)

void BodiesDM::init()
{
    EntityDM::init();
    if (const auto* target = bodies()) {
        // Assigned without a signal, as this is the first value; `notify` signals later
        // differences.
        m_isSelectable = ISelectabilityToggleDM::getIsSelectable(target);
        addManagedGroupChildren(-1);
    }
}

void BodiesDM::notify()
{
    EntityDM::notify();
    if (const auto* target = bodies()) {
        // The flag is signalled before the children are updated, so a slot may still see the old
        // list.
        refresh(m_isSelectable, ISelectabilityToggleDM::getIsSelectable(target), &BodiesDM::isSelectableChanged);
        updateManagedGroupChildren(-1);
    }
}

KV_DEFINE_ENTITY_DM_BASICS(SketchesDM, EntityDM, Kr::Geometry::Sketches, sketches)

void SketchesDM::init()
{
    EntityDM::init();
    if (const auto* target = sketches()) {
        m_isVisible = IVisibilityToggleDM::getIsVisible(target);
        addManagedGroupChildren(-1);
    }
}

void SketchesDM::notify()
{
    EntityDM::notify();
    if (const auto* target = sketches()) {
        // Refreshes this class's own flag with its own signal; the base call above has already
        // handled the base's `m_visible`.
        refresh(m_isVisible, IVisibilityToggleDM::getIsVisible(target), &SketchesDM::isVisibleChanged);
        updateManagedGroupChildren(-1);
    }
}

// Each line expands to constructor, destructor, typed accessor, `init` and `notify`, so the class
// must be declared with `KV_ENTITY_DM_MEMBERS`.
KV_DEFINE_CONTAINER_DM(SurfaceGroupsDM, Kr::BREP::SurfaceGroups, surfaceGroups)
KV_DEFINE_CONTAINER_DM(NamedViewsDM, Kr::NameView::NamedViews, namedViews)
KV_DEFINE_CONTAINER_DM(AssyConstraintsDM, Kr::Comp::AssyConstraints, assyConstraints)
KV_DEFINE_CONTAINER_DM(ComponentInstancesDM, Kr::Comp::ComponentInstances, componentInstances)
KV_DEFINE_CONTAINER_DM(ContactSetsDM, Kr::Comp::ContactSets, contactSets)
KV_DEFINE_CONTAINER_DM(JointOriginsDM, Kr::Comp::JointOrigins, jointOrigins)
KV_DEFINE_CONTAINER_DM(MotionStudiesDM, Kr::Comp::MotionStudies, motionStudies)
KV_DEFINE_CONTAINER_DM(OverridesDM, Kr::Comp::Overrides, overrides)
KV_DEFINE_CONTAINER_DM(WorkGeometriesDM, Kr::Geometry::WorkGeometries, workGeometries)
KV_DEFINE_CONTAINER_DM(SelectionGroupsDM, Kr::CommonData::SelectionGroups, selectionGroups)

} // namespace Kv
