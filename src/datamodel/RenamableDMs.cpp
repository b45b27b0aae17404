/*
 * Defines the wrappers of items shown by a name. One macro writes the basics, `init` and `notify`
 * for seven of them, which differ in entity type and in whether members become children; the named
 * view is written out by hand because it keeps a plain name instead of a rename state. All of them
 * call `EntityDM` first and then fetch the entity, adding nothing when there is none. `init` fills
 * the stored name or state, and `notify` later refreshes it and passes on the signal to send.
 */
#include "datamodel/RenamableDMs.h"

#include "Model/Design/DesignTypes.h"

namespace Kv {

/// The definitions of a renamable item wrapper; a group item also keeps its members as children.
#define KV_DEFINE_RENAMABLE_DM(CLASS, ENTITY, ACCESSOR, LISTS_MEMBERS)                                                 \
    KV_DEFINE_ENTITY_DM_BASICS(CLASS, EntityDM, ENTITY, ACCESSOR)                                                      \
    void CLASS::init()                                                                                                 \
    {                                                                                                                  \
        EntityDM::init();                                                                                              \
        if (const auto* target = ACCESSOR()) {                                                                         \
            m_rename = RenameState::read(target);                                                                      \
            if (LISTS_MEMBERS)                                                                                         \
                addManagedGroupChildren(-1);                                                                           \
        }                                                                                                              \
    }                                                                                                                  \
    void CLASS::notify()                                                                                               \
    {                                                                                                                  \
        EntityDM::notify();                                                                                            \
        if (const auto* target = ACCESSOR()) {                                                                         \
            refreshRename<CLASS>(m_rename, target);                                                                    \
            if (LISTS_MEMBERS)                                                                                         \
                updateManagedGroupChildren(-1);                                                                        \
        }                                                                                                              \
    }

// The last argument decides about children: this wrapper passes true, so it adds its group members
// in `init` and updates them in `notify`, while the ones below pass false and skip both steps. The
// test is a plain `if`, so the member calls must compile for the false cases too. The accessor
// name is called inside the generated bodies and therefore has to match the one declared in the
// header.
KV_DEFINE_RENAMABLE_DM(SurfaceGroupDM, Kr::BREP::SurfaceGroup, surfaceGroup, true)
KV_DEFINE_RENAMABLE_DM(ContactSetDM, Kr::Comp::ContactSet, contactSet, false)
KV_DEFINE_RENAMABLE_DM(JointDOFRelationshipDM, Kr::Comp::JointDOFRelationship, jointDOFRelationship, false)
KV_DEFINE_RENAMABLE_DM(MotionStudyDM, Kr::Comp::MotionStudy, motionStudy, false)
KV_DEFINE_RENAMABLE_DM(SelectionGroupDM, Kr::CommonData::SelectionGroup, selectionGroup, false)
KV_DEFINE_RENAMABLE_DM(TransitionalRelationshipDM, Kr::Comp::TransitionalRelationship, transitionalRelationship, false)
KV_DEFINE_RENAMABLE_DM(WorkGeometryDM, Kr::Geometry::WorkGeometry, workGeometry, false)

KV_DEFINE_ENTITY_DM_BASICS(NamedViewDM, EntityDM, Kr::NameView::NamedView, namedView)

void NamedViewDM::init()
{
    EntityDM::init();
    // Without a view the name stays empty until a `notify` finds one.
    if (const auto* view = namedView())
        m_name = QString::fromStdWString(view->name());
}

void NamedViewDM::notify()
{
    EntityDM::notify();
    // The name is converted just as in `init`, so an unchanged name compares equal to the stored
    // one. If the view is gone, the last name stays.
    if (const auto* view = namedView())
        refresh(m_name, QString::fromStdWString(view->name()), &NamedViewDM::nameChanged);
}

} // namespace Kv
