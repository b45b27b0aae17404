#include "datamodel/ComponentDM.h"

#include "Sessions/AssetSession.h"
#include "Sessions/SessionMgr.h"
#include "datamodel/EntityManager.h"

#include "Model/Design/DesignTypes.h"
#include "Model/Documents/DocumentEvents.h"

namespace Kv {

namespace {

using Component = Kr::Comp::Component;
using CollectionQuery = Kr::Entity* (*)(const Component&);

/// The collection at each fixed child index.
const CollectionQuery kCollections[ComponentDM::NextIndex] = {
    [](const Component& c) -> Kr::Entity* { return c.componentInstances().get(); },
    [](const Component& c) -> Kr::Entity* { return c.originWorkGeometry().get(); },
    [](const Component& c) -> Kr::Entity* { return c.workGeometries().get(); },
    [](const Component& c) -> Kr::Entity* { return c.bodies().get(); },
    [](const Component& c) -> Kr::Entity* { return c.cacheBodies().get(); },
    [](const Component& c) -> Kr::Entity* { return c.sketches().get(); },
    [](const Component& c) -> Kr::Entity* { return c.assyConstraints().get(); },
    [](const Component& c) -> Kr::Entity* { return c.overrides().get(); },
    [](const Component& c) -> Kr::Entity* { return c.jointOrigins().get(); },
    [](const Component& c) -> Kr::Entity* { return c.surfaceGroups().get(); },
    [](const Component& c) -> Kr::Entity* { return c.contactSets().get(); },
    [](const Component& c) -> Kr::Entity* { return c.motionStudies().get(); },
};

QVariantList colorList(const Kr::Color& color)
{
    return {QVariant(color.red()), QVariant(color.green()), QVariant(color.blue()), QVariant(color.alpha())};
}

} // namespace

KV_DEFINE_ENTITY_DM_BASICS(ComponentDM, EntityDM, Kr::Comp::Component, component)

EntityDM* ComponentDM::collectionWrapper(int index) const
{
    const auto* target = component();
    auto* entity = target ? kCollections[index](*target) : nullptr;
    return entity ? dataModel(Kr::PassiveRef<Kr::Entity>(entity)) : nullptr;
}

void ComponentDM::init()
{
    EntityDM::init();
    const auto* target = component();
    if (!target)
        return;
    m_isDerived = target->isDerived();
    m_cyclingColor = colorList(target->cyclingColor());
    m_rename = RenameState::read(target);
    for (int index = 0; index < NextIndex; ++index)
        m_ids[index] = setFixedChild(index, collectionWrapper(index));
}

void ComponentDM::notify()
{
    EntityDM::notify();
    const auto* target = component();
    if (!target)
        return;
    if (!m_isDerived && target->isDerived()) {
        m_isDerived = true;
        emit isDerivedChanged(true);
    }
    refresh(m_cyclingColor, colorList(target->cyclingColor()), &ComponentDM::cyclingColorChanged);
    auto* cache = collectionWrapper(CacheBodiesIndex);
    const QByteArray cacheId = cache ? cache->id() : QByteArray();
    if (cacheId != m_ids[CacheBodiesIndex]) {
        m_ids[CacheBodiesIndex] = setFixedChild(CacheBodiesIndex, cache);
        emit cacheBodiesChanged(m_ids[CacheBodiesIndex]);
    }
    refreshRename<ComponentDM>(m_rename, target);
}

ComponentsModel::ComponentsModel(QObject* parent)
    : Pw::StandardListObject(parent)
{
}

ComponentsModel::~ComponentsModel() = default;

} // namespace Kv
