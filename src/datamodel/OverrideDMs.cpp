#include "datamodel/OverrideDMs.h"

#include "Model/Design/DesignTypes.h"

namespace Kv {

OverrideDM::OverrideDM(const Kr::PassiveRef<Kr::Entity>& entity, EntityManager* manager, QObject* parent)
    : EntityDM(entity, manager, parent)
{
}

OverrideDM::~OverrideDM() = default;

Kr::Comp::Override* OverrideDM::override() const
{
    return entityAs<Kr::Comp::Override>();
}

QByteArray OverrideDM::wrapperId(Kr::Entity* entity) const
{
    auto* wrapper = entity ? dataModel(Kr::PassiveRef<Kr::Entity>(entity)) : nullptr;
    return wrapper ? wrapper->id() : QByteArray();
}

void OverrideDM::init()
{
    EntityDM::init();
    const auto* target = override();
    if (!target)
        return;
    m_sourceComponent = wrapperId(target->sourceComponentBase().get());
    const auto path = target->occurrencePath();
    QByteArrayList ids;
    ids.reserve(qsizetype(path.size()));
    for (const auto& instance : path.componentBaseInstances())
        ids.push_back(wrapperId(instance.getTarget()));
    m_occurrencePath = std::move(ids);
}

void OverrideDM::notify()
{
    EntityDM::notify();
}

ComponentObjectVisibilityOverrideDM::ComponentObjectVisibilityOverrideDM(const Kr::PassiveRef<Kr::Entity>& entity,
                                                                         EntityManager* manager, QObject* parent)
    : OverrideDM(entity, manager, parent)
{
}

ComponentObjectVisibilityOverrideDM::~ComponentObjectVisibilityOverrideDM() = default;

Kr::Comp::ComponentObjectVisibilityOverride*
ComponentObjectVisibilityOverrideDM::componentObjectVisibilityOverride() const
{
    return entityAs<Kr::Comp::ComponentObjectVisibilityOverride>();
}

void ComponentObjectVisibilityOverrideDM::init()
{
    OverrideDM::init();
    if (const auto* target = componentObjectVisibilityOverride()) {
        m_isVisible = target->visibilityFlag();
        m_componentObject = wrapperId(target->componentObject().getTarget());
    }
}

void ComponentObjectVisibilityOverrideDM::notify()
{
    OverrideDM::notify();
    if (const auto* target = componentObjectVisibilityOverride())
        refresh(m_isVisible, target->visibilityFlag(), &ComponentObjectVisibilityOverrideDM::isVisibleChanged);
}

GroundComponentOverrideDM::GroundComponentOverrideDM(const Kr::PassiveRef<Kr::Entity>& entity, EntityManager* manager,
                                                     QObject* parent)
    : OverrideDM(entity, manager, parent)
{
}

GroundComponentOverrideDM::~GroundComponentOverrideDM() = default;

Kr::Comp::GroundComponentOverride* GroundComponentOverrideDM::groundComponentOverride() const
{
    return entityAs<Kr::Comp::GroundComponentOverride>();
}

void GroundComponentOverrideDM::init()
{
    OverrideDM::init();
}

void GroundComponentOverrideDM::notify()
{
    OverrideDM::notify();
}

SelectabilitySuppressionOverrideDM::SelectabilitySuppressionOverrideDM(const Kr::PassiveRef<Kr::Entity>& entity,
                                                                       EntityManager* manager, QObject* parent)
    : OverrideDM(entity, manager, parent)
{
}

SelectabilitySuppressionOverrideDM::~SelectabilitySuppressionOverrideDM() = default;

Kr::Comp::SelectabilitySuppressionOverride* SelectabilitySuppressionOverrideDM::selectabilitySuppressionOverride() const
{
    return entityAs<Kr::Comp::SelectabilitySuppressionOverride>();
}

void SelectabilitySuppressionOverrideDM::init()
{
    OverrideDM::init();
    if (const auto* target = selectabilitySuppressionOverride())
        m_isSelectable = target->isSelectable();
}

void SelectabilitySuppressionOverrideDM::notify()
{
    OverrideDM::notify();
    if (const auto* target = selectabilitySuppressionOverride())
        refresh(m_isSelectable, target->isSelectable(), &SelectabilitySuppressionOverrideDM::isSelectableChanged);
}

VisibilitySuppressionOverrideDM::VisibilitySuppressionOverrideDM(const Kr::PassiveRef<Kr::Entity>& entity,
                                                                 EntityManager* manager, QObject* parent)
    : OverrideDM(entity, manager, parent)
{
}

VisibilitySuppressionOverrideDM::~VisibilitySuppressionOverrideDM() = default;

Kr::Comp::VisibilitySuppressionOverride* VisibilitySuppressionOverrideDM::visibilitySuppressionOverride() const
{
    return entityAs<Kr::Comp::VisibilitySuppressionOverride>();
}

void VisibilitySuppressionOverrideDM::init()
{
    OverrideDM::init();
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
