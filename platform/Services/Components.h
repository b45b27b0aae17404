#pragma once

// A walk over the component structure of a design: the component instances (occurrences) and
// bodies beneath a component, through the collections that hold them.

#include "Model/Design/DesignTypes.h"

#include <set>

namespace Kr::Comp {

/// Walks a component's tree and collects what its visit type asks for.
class KR_PLATFORM_API ComponentVisitor {
public:
    /// What the walk collects, as bits.
    enum VisitType : int { eComponentInstances = 2, eBodies = 8 };

    /// With RECURSIVE the walk goes into nested instances and the components they show; with
    /// VISITHIDDEN it also visits entities that are hidden.
    ComponentVisitor(int visitType, bool recursive, bool visitHidden);

    void visit(const Entity* component);

    const std::set<const Entity*>& componentInstances() const { return m_instances; }
    const std::set<const Entity*>& bodies() const { return m_bodies; }

private:
    void walk(const Entity* parent);

    int m_visitType;
    bool m_recursive;
    bool m_visitHidden;
    std::set<const Entity*> m_instances;
    std::set<const Entity*> m_bodies;
    std::set<const Entity*> m_walked;
};

} // namespace Kr::Comp
