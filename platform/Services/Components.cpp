#include "Services/Components.h"

namespace Kr::Comp {

namespace {

template <class T>
const T* as(const Entity* entity)
{
    return entity && entity->isSameOrDerivedFrom(T::interfaceId()) ? static_cast<const T*>(entity) : nullptr;
}

} // namespace

ComponentVisitor::ComponentVisitor(int visitType, bool oncePerComponent, bool visitHidden)
    : m_visitType(visitType)
    , m_oncePerComponent(oncePerComponent)
    , m_visitHidden(visitHidden)
{
}

void ComponentVisitor::visit(const Entity* component)
{
    if (component && component->isAlive())
        walk(component);
}

void ComponentVisitor::walk(const Entity* parent)
{
    if (!m_walked.insert(parent).second)
        return;
    for (const Entity* entity : parent->liveChildren()) {
        const bool* hidden = entity->_getValue<bool>("hidden");
        if (!m_visitHidden && hidden && *hidden)
            continue;
        if (const auto* instance = as<ComponentInstance>(entity)) {
            walkInstance(instance);
        } else if (as<BREP::Body>(entity)) {
            if (m_visitType & eBodies)
                m_bodies.insert(entity);
        } else {
            // Collections and other containers hold the component's members.
            walk(entity);
        }
    }
    if (!m_oncePerComponent)
        m_walked.erase(parent);
}

void ComponentVisitor::walkInstance(const ComponentInstance* instance)
{
    if (m_visitType & eComponentInstances)
        m_instances.insert(instance);
    m_chain.push_back(instance);
    if (m_visitType & eOccurrences) {
        OccurrencePath path;
        // The path only observes the instances it names.
        for (const ComponentInstance* link : m_chain)
            path.push(const_cast<ComponentInstance*>(link));
        m_occurrences.push_back(std::move(path));
    }
    walk(instance);
    if (const StrongRef<Component> target = instance->targetComponent(); target && target->isAlive())
        walk(target.get());
    m_chain.pop_back();
}

} // namespace Kr::Comp
