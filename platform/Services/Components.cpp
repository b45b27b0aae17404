#include "Services/Components.h"

namespace Kr::Comp {

namespace {
const char* const persistentIdKey = "persistentIdentifier";

bool isA(const Entity* entity, const EntityMetaType* type)
{
    return entity && entity->metaType() == type;
}
} // namespace

const EntityMetaType* ComponentBase::s_metaType()
{
    return EntityMetaType::find("Component");
}

bool ComponentBase::answers(const Entity* entity)
{
    return isA(entity, s_metaType());
}

std::wstring ComponentBase::persistentIdentifier(const Entity* component)
{
    const auto* text = component ? component->_getValue<std::wstring>(persistentIdKey) : nullptr;
    return text ? *text : std::wstring();
}

void ComponentBase::persistentIdentifier(Entity* component, const std::wstring& identifier)
{
    if (component)
        component->setValue(persistentIdKey, identifier);
}

const EntityMetaType* ComponentInstance::s_metaType()
{
    return EntityMetaType::find("ComponentInstance");
}

bool ComponentInstance::answers(const Entity* entity)
{
    return isA(entity, s_metaType());
}

ComponentAssetAdapter::ComponentAssetAdapter(Asset* asset)
{
    if (asset)
        m_root = PassiveRef<Entity>(asset->createEntity(ComponentBase::s_metaType()).get());
}

ComponentAssetAdapter::~ComponentAssetAdapter() = default;

StrongRef<Entity> ComponentAssetAdapter::rootComponent() const
{
    Entity* root = m_root.get();
    return root && root->isAlive() ? StrongRef<Entity>(root) : StrongRef<Entity>();
}

ComponentVisitor::ComponentVisitor(int visitType, bool recursive, bool visitHidden)
    : m_visitType(visitType)
    , m_recursive(recursive)
    , m_visitHidden(visitHidden)
{
}

void ComponentVisitor::visit(const Entity* component)
{
    if (component && component->isAlive())
        walk(component->asset(), component);
}

void ComponentVisitor::walk(const Asset* asset, const Entity* parent)
{
    if (!asset)
        return;
    for (const Entity* entity : asset->entities()) {
        if (entity->parent() != parent)
            continue;
        const bool* hidden = entity->_getValue<bool>("hidden");
        if (hidden && *hidden && !m_visitHidden)
            continue;
        if (ComponentInstance::answers(entity)) {
            if (m_visitType & eComponentInstances)
                m_instances.insert(entity);
            if (m_recursive)
                walk(asset, entity);
        } else if (BREP::Body::answers(entity)) {
            if (m_visitType & eBodies)
                m_bodies.insert(entity);
        }
    }
}

} // namespace Kr::Comp

namespace Kr::BREP {

const EntityMetaType* Body::s_metaType()
{
    return EntityMetaType::find("Body");
}

bool Body::answers(const Entity* entity)
{
    return entity && entity->metaType() == s_metaType();
}

} // namespace Kr::BREP
