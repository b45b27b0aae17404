/*
 * Keeps the links among nodes, their parents and their sources consistent. A parent owns its
 * children through strong references, while the pointers back to the parent and to the source are
 * plain ones, so each destructor here clears those that lead to the dying object. Adding a child
 * moves it from its old parent, and the edits that return a bool report whether anything changed.
 */
#include "Scene/Nodes.h"

#include <algorithm>

namespace Kr::Scene {

INodeSource::~INodeSource()
{
    // clearSource leaves the node listed here, so a live entry may no longer point to this source
    // and is then left alone.
    for (const auto& node : m_nodes)
        if (auto* live = node.get(); live && live->m_source == this)
            live->m_source = nullptr;
}

void IPrimitiveNode::SetImmediateConsolidateFlag(Tessel::Graphics::ARenderNode* node, int flag)
{
    if (!node)
        return;
    node->m_immediateConsolidateFlag = flag;
}

} // namespace Kr::Scene

namespace Tessel::Graphics {

ARenderNode::ARenderNode(Kind kind, Kr::Scene::INodeSource* source, bool pickable)
    : m_kind(kind)
    , m_source(source)
    , m_pickable(pickable)
{
    if (!source)
        return;
    auto& nodes = source->m_nodes;
    // A source makes nodes for as long as it lives; the dead ones are dropped as new ones come.
    nodes.erase(std::remove_if(nodes.begin(), nodes.end(), [](const auto& node) { return !node; }), nodes.end());
    nodes.emplace_back(this);
}

ARenderNode::~ARenderNode()
{
    // A child that someone else also holds outlives this node and becomes a root.
    for (const auto& child : m_children)
        child->m_parent = nullptr;
}

bool ARenderNode::hasChild(const ARenderNode* node) const
{
    return std::any_of(m_children.begin(), m_children.end(), [node](const auto& child) { return child.get() == node; });
}

bool ARenderNode::isSelfOrAncestor(const ARenderNode* node) const
{
    for (const ARenderNode* walk = this; walk; walk = walk->m_parent)
        if (walk == node)
            return true;
    return false;
}

bool ARenderNode::removeAttribute(Kr::Scene::EAttributeType type)
{
    if (!m_attributes.erase(type))
        return false;
    return true;
}

bool ARenderNode::addChild(ARenderNode* child)
{
    // With A over B over C, adding A to C is refused, because the walk up from C meets A. Adding a
    // child again to its present parent also returns false and keeps its place among the siblings.
    if (!child || isSelfOrAncestor(child) || child->m_parent == this)
        return false;
    // Leaving the old parent may release the last other reference, so this one keeps the child
    // alive until the new list holds it.
    Kr::StrongRef<ARenderNode> keep(child);
    if (child->m_parent)
        child->m_parent->removeChild(child);
    m_children.push_back(keep);
    child->m_parent = this;
    return true;
}

bool ARenderNode::removeChild(ARenderNode* child)
{
    // A null or foreign child is not found, so the call returns false and changes nothing.
    auto found =
        std::find_if(m_children.begin(), m_children.end(), [child](const auto& entry) { return entry.get() == child; });
    if (found == m_children.end())
        return false;
    // The node may hold the last reference; it must not die while it is still listed.
    Kr::StrongRef<ARenderNode> keep = *found;
    m_children.erase(found);
    child->m_parent = nullptr;
    return true;
}

void ARenderNode::clearSource()
{
    if (!m_source)
        return;
    m_source = nullptr;
}

// Groups are made not pickable and primitive and text nodes pickable; only geometry nodes here
// leave that to the caller.
GroupNode::GroupNode(Kr::Scene::INodeSource* source)
    : ARenderNode(Kind::Group, source, false)
{
}

GeometryNode::GeometryNode(Kr::Scene::INodeSource* source, bool pickable)
    : ARenderNode(Kind::Geometry, source, pickable)
{
}

APrimitiveNode::APrimitiveNode(Kr::Scene::INodeSource* source, std::vector<Kr::Scene::Double3> points)
    : ARenderNode(Kind::Primitive, source, true)
    , m_points(std::move(points))
{
}

} // namespace Tessel::Graphics

namespace Tessel::Scene {

TextNode::TextNode(Kr::Scene::INodeSource* source)
    : ARenderNode(Kind::Text, source, true)
{
}

} // namespace Tessel::Scene
