#pragma once

#include "Scene/Attributes.h"
#include "Scene/Mesh.h"

#include <any>
#include <map>
#include <string>
#include <vector>

namespace Tessel::Graphics {
class ARenderNode;
}

namespace Kr::Scene {

class NodeChange;
struct IPrimitiveNode;

/// Item flags of a node: one bit each.
struct ItemFlags {
    std::uint64_t bits = 0;
};

struct INode {
    /// The item flags of the given bits.
    static constexpr ItemFlags _ITEMFLAGS(std::uint64_t bits) { return ItemFlags{bits}; }
};

/// What a node was made for (an occurrence, a glyph). Nodes made for a source remember it until
/// their source is cleared or the source dies.
class KR_PLATFORM_API INodeSource {
public:
    virtual ~INodeSource();
    /// The node under which the source's own display hangs; may be null.
    virtual Tessel::Graphics::ARenderNode* renderNode() const = 0;

protected:
    INodeSource() = default;
    INodeSource(const INodeSource&) {}
    INodeSource& operator=(const INodeSource&) { return *this; }

private:
    friend class Tessel::Graphics::ARenderNode;
    std::vector<PassiveRef<Tessel::Graphics::ARenderNode>> m_nodes;
};

} // namespace Kr::Scene

namespace Tessel::Graphics {

/// A node of the retained scene. A node owns its children and has at most one parent; the tree
/// never holds a cycle. Nothing is drawn: what a renderer would draw can be read back.
/// Nodes are changed only through `Kr::Scene::NodeChange`.
class KR_PLATFORM_API ARenderNode : public Kr::RefCounted {
    KR_INTERFACE(Tessel::Graphics::ARenderNode, Kr::RefCounted)

public:
    enum class Kind { Group, Geometry, Primitive, Sphere, Box, Text };

    Kind kind() const { return m_kind; }
    /// Null for a root.
    ARenderNode* parent() const { return m_parent; }
    const std::vector<Kr::StrongRef<ARenderNode>>& children() const { return m_children; }
    bool hasChild(const ARenderNode* node) const;
    /// True when the node is this one or one of its ancestors.
    bool isSelfOrAncestor(const ARenderNode* node) const;

    /// The source the node was made for; null once cleared or dead.
    Kr::Scene::INodeSource* source() const { return m_source; }

    template <class Attribute>
    const Attribute* attribute() const
    {
        auto found = m_attributes.find(Attribute::type);
        return found == m_attributes.end() ? nullptr : std::any_cast<Attribute>(&found->second);
    }
    bool hasAttribute(Kr::Scene::EAttributeType type) const { return m_attributes.count(type) != 0; }
    std::size_t attributeCount() const { return m_attributes.size(); }

    const Kr::Scene::Matrix4d& transform() const { return m_transform; }
    std::uint64_t flags() const { return m_flags; }
    bool hasFlags(Kr::Scene::ItemFlags flags) const { return (m_flags & flags.bits) == flags.bits; }
    int immediateConsolidateFlag() const { return m_immediateConsolidateFlag; }
    /// Asked to take part in picking when it was made.
    bool pickable() const { return m_pickable; }

protected:
    ARenderNode(Kind kind, Kr::Scene::INodeSource* source, bool pickable);
    ~ARenderNode() override;

private:
    friend class Kr::Scene::NodeChange;
    friend class Kr::Scene::INodeSource;
    friend struct Kr::Scene::IPrimitiveNode;

    template <class Attribute>
    void setAttribute(Attribute value)
    {
        m_attributes[Attribute::type] = std::move(value);
    }
    bool removeAttribute(Kr::Scene::EAttributeType type);
    bool addChild(ARenderNode* child);
    bool removeChild(ARenderNode* child);
    void clearSource();

    Kind m_kind;
    ARenderNode* m_parent = nullptr;
    std::vector<Kr::StrongRef<ARenderNode>> m_children;
    Kr::Scene::INodeSource* m_source = nullptr;
    std::map<Kr::Scene::EAttributeType, std::any> m_attributes;
    Kr::Scene::Matrix4d m_transform;
    std::uint64_t m_flags = 0;
    int m_immediateConsolidateFlag = 0;
    bool m_pickable = false;
};

class KR_PLATFORM_API GroupNode : public ARenderNode {
    KR_INTERFACE(Tessel::Graphics::GroupNode, ARenderNode)

public:
    explicit GroupNode(Kr::Scene::INodeSource* source = nullptr);
};

/// A node that shows a mesh.
class KR_PLATFORM_API GeometryNode : public ARenderNode {
    KR_INTERFACE(Tessel::Graphics::GeometryNode, ARenderNode)

public:
    GeometryNode(Kr::Scene::INodeSource* source, bool pickable);

    /// Null until a mesh is set.
    const Kr::Scene::Devices::ISimpleMesh* mesh() const { return m_mesh.get(); }
    int levelOfDetail() const { return m_levelOfDetail; }

private:
    friend class Kr::Scene::NodeChange;
    Kr::StrongRef<Kr::Scene::Devices::ISimpleMesh> m_mesh;
    int m_levelOfDetail = 0;
};

/// A node drawn from a curve: a polyline through points.
class KR_PLATFORM_API APrimitiveNode : public ARenderNode {
    KR_INTERFACE(Tessel::Graphics::APrimitiveNode, ARenderNode)

public:
    APrimitiveNode(Kr::Scene::INodeSource* source, std::vector<Kr::Scene::Double3> points);

    const std::vector<Kr::Scene::Double3>& points() const { return m_points; }

private:
    std::vector<Kr::Scene::Double3> m_points;
};

template <class Real>
class SphereNode : public ARenderNode {
    KR_INTERFACE_AS(SphereNode, ARenderNode, "Tessel::Graphics::SphereNode")

public:
    SphereNode(Kr::Scene::INodeSource* source, std::array<Real, 3> center, Real radius)
        : ARenderNode(Kind::Sphere, source, true)
        , m_center(center)
        , m_radius(radius)
    {
    }

    const std::array<Real, 3>& center() const { return m_center; }
    Real radius() const { return m_radius; }

private:
    std::array<Real, 3> m_center;
    Real m_radius;
};

/// A flat or deep box on an origin and three axes.
template <class Real>
class BoxNode : public ARenderNode {
    KR_INTERFACE_AS(BoxNode, ARenderNode, "Tessel::Graphics::BoxNode")

public:
    using Vector = std::array<Real, 3>;

    BoxNode(Kr::Scene::INodeSource* source, Vector origin, Vector u, Vector v, Vector n, float extentU, float extentV,
            Real depth)
        : ARenderNode(Kind::Box, source, true)
        , m_origin(origin)
        , m_axes{u, v, n}
        , m_extentU(extentU)
        , m_extentV(extentV)
        , m_depth(depth)
    {
    }

    const Vector& origin() const { return m_origin; }
    /// The axes u, v and n, in that order.
    const std::array<Vector, 3>& axes() const { return m_axes; }
    float extentU() const { return m_extentU; }
    float extentV() const { return m_extentV; }
    Real depth() const { return m_depth; }

private:
    Vector m_origin;
    std::array<Vector, 3> m_axes;
    float m_extentU;
    float m_extentV;
    Real m_depth;
};

} // namespace Tessel::Graphics

namespace Tessel::Scene {

class KR_PLATFORM_API TextNode : public Graphics::ARenderNode {
    KR_INTERFACE(Tessel::Scene::TextNode, Graphics::ARenderNode)

public:
    explicit TextNode(Kr::Scene::INodeSource* source);

    const std::wstring& text() const { return m_text; }
    const Kr::Scene::Float2& anchor() const { return m_anchor; }

private:
    friend class Kr::Scene::NodeChange;
    std::wstring m_text;
    Kr::Scene::Float2 m_anchor{};
};

} // namespace Tessel::Scene

namespace Kr {

inline Tessel::Graphics::ARenderNode* ToBaseNode(Tessel::Graphics::GeometryNode* node)
{
    return node;
}

} // namespace Kr

namespace Kr::Scene {

/// A typed, owning reference to a node.
template <class Node>
class ITypedRefBase {
public:
    ITypedRefBase() = default;
    ITypedRefBase(Node* node)
        : m_node(node)
    {
    }

    Node* get() const { return m_node.get(); }
    Node* operator->() const { return m_node.get(); }
    explicit operator bool() const { return bool(m_node); }
    void reset() { m_node.reset(); }

private:
    StrongRef<Node> m_node;
};

/// Sets a primitive node's immediate-consolidate flag outside a change.
struct KR_PLATFORM_API IPrimitiveNode {
    static void SetImmediateConsolidateFlag(Tessel::Graphics::ARenderNode* node, int flag);
};

} // namespace Kr::Scene
