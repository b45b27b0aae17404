#pragma once

// The component structure of a design: its root component, the component instances (occurrences)
// and bodies beneath it, and a visitor that walks that tree. Components, instances and bodies are
// entities of the design's asset, told apart by their meta type; an entity belongs beneath its
// parent entity.

#include "Foundation/RefCounted.h"
#include "Model/Documents/Document.h"
#include "Model/Documents/Entity.h"

#include <set>
#include <string>

namespace Kr::Comp {

/// A component: the root of a design or the definition an instance shows.
class KR_PLATFORM_API ComponentBase {
public:
    static const EntityMetaType* s_metaType();
    static bool answers(const Entity* entity);
    /// The component's identifier that stays the same across versions of its design; empty for
    /// an entity that has none.
    static std::wstring persistentIdentifier(const Entity* component);
    static void persistentIdentifier(Entity* component, const std::wstring& identifier);
};

/// An occurrence of a component inside another.
class KR_PLATFORM_API ComponentInstance {
public:
    static const EntityMetaType* s_metaType();
    static bool answers(const Entity* entity);
};

/// The adapter of a design asset: it knows the asset's root component.
class KR_PLATFORM_API ComponentAssetAdapter : public AssetAdapter {
    KR_INTERFACE(Kr::Comp::ComponentAssetAdapter, AssetAdapter)

public:
    /// Makes the asset's root component.
    explicit ComponentAssetAdapter(Asset* asset);
    ~ComponentAssetAdapter() override;

    /// Null once the root has left the design.
    StrongRef<Entity> rootComponent() const;
    bool isModelingAsset() const override { return true; }

private:
    PassiveRef<Entity> m_root;
};

/// Walks a component's tree and collects what its visit type asks for.
class KR_PLATFORM_API ComponentVisitor {
public:
    /// What the walk collects, as bits.
    enum VisitType : int { eComponentInstances = 2, eBodies = 8 };

    /// With RECURSIVE the walk goes into nested instances; with VISITHIDDEN it also visits
    /// entities marked "hidden".
    ComponentVisitor(int visitType, bool recursive, bool visitHidden);

    void visit(const Entity* component);

    const std::set<const Entity*>& componentInstances() const { return m_instances; }
    const std::set<const Entity*>& bodies() const { return m_bodies; }

private:
    void walk(const Asset* asset, const Entity* parent);

    int m_visitType;
    bool m_recursive;
    bool m_visitHidden;
    std::set<const Entity*> m_instances;
    std::set<const Entity*> m_bodies;
};

} // namespace Kr::Comp

namespace Kr::BREP {

/// A solid or surface body of a design.
class KR_PLATFORM_API Body {
public:
    static const EntityMetaType* s_metaType();
    static bool answers(const Entity* entity);
};

} // namespace Kr::BREP
