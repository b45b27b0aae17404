#pragma once

// A walk over the component structure of a design: the component instances, their occurrences
// and the bodies beneath a component, through the collections that hold them.

#include "Model/Design/DesignTypes.h"

#include <set>
#include <vector>

namespace Kr::Comp {

/// Walks a component's tree and collects what its visit type asks for.
class KR_PLATFORM_API ComponentVisitor {
public:
    /// What the walk collects, as bits.
    enum VisitType : int { eComponentInstances = 2, eOccurrences = 4, eBodies = 8 };

    /// The walk goes into nested instances and the components they show. With ONCEPERCOMPONENT a
    /// component shown by several instances is walked at its first placement only; without it, at
    /// each placement, so that what lies beneath is met once per occurrence. With VISITHIDDEN it
    /// also visits entities that are hidden.
    ComponentVisitor(int visitType, bool oncePerComponent, bool visitHidden);

    void visit(const Entity* component);

    /// Each instance once, however many times the component that holds it is placed.
    const std::set<const Entity*>& componentInstances() const { return m_instances; }
    /// Each occurrence as the chain of instances down to it, in the order walked: a component
    /// placed twice brings its own occurrences twice.
    const std::vector<OccurrencePath>& occurrencePaths() const { return m_occurrences; }
    const std::set<const Entity*>& bodies() const { return m_bodies; }

private:
    void walk(const Entity* parent);
    void walkInstance(const ComponentInstance* instance);

    int m_visitType;
    bool m_oncePerComponent;
    bool m_visitHidden;
    std::set<const Entity*> m_instances;
    std::set<const Entity*> m_bodies;
    std::vector<OccurrencePath> m_occurrences;
    /// Walked already, or, in a walk per placement, being walked: such a walk enters a component
    /// once per placement and stops only where a component would hold itself.
    std::set<const Entity*> m_walked;
    std::vector<const ComponentInstance*> m_chain;
};

} // namespace Kr::Comp
