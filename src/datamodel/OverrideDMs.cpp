/*
 * Fills the wrappers of overrides from their entities. The shared base turns the source component
 * and the occurrence path into wrapper ids once, and derived wrappers add what their kind of
 * override carries. Every `init` and `notify` runs its base's version first, so the base's ids are
 * in place before a derived class reads its own values. Flags are read again in `notify`; ids are
 * not.
 */
#include "datamodel/OverrideDMs.h"

#include "Model/Design/DesignTypes.h"

namespace Kv {

KV_DEFINE_ENTITY_DM_BASICS(OverrideDM, EntityDM, Kr::Comp::Override, override)

QByteArray OverrideDM::wrapperId(Kr::Entity* entity) const
{
    // A null entity and an entity without a wrapper both give an empty id, so callers needn't tell
    // them apart.
    auto* wrapper = entity ? dataModel(Kr::PassiveRef<Kr::Entity>(entity)) : nullptr;
    return wrapper ? wrapper->id() : QByteArray();
}

void OverrideDM::init()
{
    EntityDM::init();
    const auto* target = override();
    // Without an override the source component and the path both stay empty.
    if (!target)
        return;
    m_sourceComponent = wrapperId(target->sourceComponentBase().get());
    const auto path = target->occurrencePath();
    QByteArrayList ids;
    ids.reserve(qsizetype(path.size()));
    // Empty ids are kept: a path of three instances whose middle one has no wrapper gives three
    // entries with the second empty, so positions still match the path.
    for (const auto& instance : path.componentBaseInstances())
        ids.push_back(wrapperId(instance.getTarget()));
    m_occurrencePath = std::move(ids);
}

void OverrideDM::notify()
{
    // Nothing to refresh at this level, as both properties are CONSTANT.
    EntityDM::notify();
}

KV_DEFINE_ENTITY_DM_BASICS(ComponentObjectVisibilityOverrideDM, OverrideDM, Kr::Comp::ComponentObjectVisibilityOverride,
                           componentObjectVisibilityOverride)

void ComponentObjectVisibilityOverrideDM::init()
{
    OverrideDM::init();
    if (const auto* target = componentObjectVisibilityOverride()) {
        // Assigned directly, without a signal; later changes go through `refresh`, which is given
        // the signal to send.
        m_isVisible = target->visibilityFlag();
        m_componentObject = wrapperId(target->componentObject().getTarget());
    }
}

void ComponentObjectVisibilityOverrideDM::notify()
{
    OverrideDM::notify();
    // The entity is fetched again after the base has run, and if it is gone the last known flag
    // stays.
    if (const auto* target = componentObjectVisibilityOverride())
        refresh(m_isVisible, target->visibilityFlag(), &ComponentObjectVisibilityOverrideDM::isVisibleChanged);
}

KV_DEFINE_ENTITY_DM_BASICS(GroundComponentOverrideDM, OverrideDM, Kr::Comp::GroundComponentOverride,
                           groundComponentOverride)

void GroundComponentOverrideDM::init()
{
    // This kind carries no flag, so the base's ids are all it shows.
    OverrideDM::init();
}

void GroundComponentOverrideDM::notify()
{
    OverrideDM::notify();
}

KV_DEFINE_ENTITY_DM_BASICS(SelectabilitySuppressionOverrideDM, OverrideDM, Kr::Comp::SelectabilitySuppressionOverride,
                           selectabilitySuppressionOverride)

void SelectabilitySuppressionOverrideDM::init()
{
    OverrideDM::init();
    // Without an entity the flag keeps its default of false.
    if (const auto* target = selectabilitySuppressionOverride())
        m_isSelectable = target->isSelectable();
}

void SelectabilitySuppressionOverrideDM::notify()
{
    OverrideDM::notify();
    if (const auto* target = selectabilitySuppressionOverride())
        refresh(m_isSelectable, target->isSelectable(), &SelectabilitySuppressionOverrideDM::isSelectableChanged);
}

KV_DEFINE_ENTITY_DM_BASICS(VisibilitySuppressionOverrideDM, OverrideDM, Kr::Comp::VisibilitySuppressionOverride,
                           visibilitySuppressionOverride)

void VisibilitySuppressionOverrideDM::init()
{
    OverrideDM::init();
    // `m_isVisible` is this class's own field, so the base's `isVisible` is not changed by it.
    if (const auto* target = visibilitySuppressionOverride())
        m_isVisible = target->isVisible();
}

void VisibilitySuppressionOverrideDM::notify()
{
    OverrideDM::notify();
    if (const auto* target = visibilitySuppressionOverride())
        refresh(m_isVisible, target->isVisible(), &VisibilitySuppressionOverrideDM::isVisibleChanged);
}

} // namespace Kv
