#pragma once

#include "Model/Paths/ObjectPath.h"
#include "Scene/Nodes.h"

#include <vector>

namespace Kr::Scene {

/// A path of scene nodes from a root down to one node: where an occurrence is shown. The path
/// refers to its nodes without owning them; a node that died reads null.
class KR_PLATFORM_API NodePath {
public:
    NodePath() = default;
    explicit NodePath(std::vector<PassiveRef<Tessel::Graphics::ARenderNode>> nodes)
        : m_nodes(std::move(nodes))
    {
    }
    /// The path from the node's root down to the node; empty for null.
    static NodePath toNode(Tessel::Graphics::ARenderNode* node);

    bool empty() const { return m_nodes.empty(); }
    std::size_t size() const { return m_nodes.size(); }
    /// Null past the end or for a dead node.
    Tessel::Graphics::ARenderNode* node(std::size_t index) const;
    Tessel::Graphics::ARenderNode* leaf() const { return empty() ? nullptr : node(size() - 1); }
    void push(Tessel::Graphics::ARenderNode* node) { m_nodes.emplace_back(node); }
    /// True while every node lives and each is a child of the one before.
    bool isValid() const;

    /// Records that `node` shows the design object at `path`, as the scene does for the node of an
    /// occurrence; an empty path ends the record. A record ends by itself when its node dies.
    static void showsObject(Tessel::Graphics::ARenderNode* node, const ObjectPath& path);
    /// The design object that the path's leaf shows; empty when the leaf shows none.
    static ObjectPath scenePathToLogicalPath(const NodePath& path);
    /// The path down to the live node that shows the object; empty when none does.
    static NodePath logicalPathToScenePath(const ObjectPath& path);

    friend bool operator==(const NodePath&, const NodePath&) = default;

private:
    std::vector<PassiveRef<Tessel::Graphics::ARenderNode>> m_nodes;
};

} // namespace Kr::Scene
