/*
 * Turns nodes into root-to-leaf paths and maps such paths to the design objects they show, in both
 * directions. A path is a snapshot taken by following parent links, so it can go stale when the
 * tree changes, and isValid tells whether it still matches. Both mappings search one process-wide
 * list in order; showsObject fills it and each access purges it of dead nodes.
 */
#include "Scene/NodePath.h"

#include <algorithm>
#include <utility>

namespace Kr::Scene {

NodePath NodePath::toNode(Tessel::Graphics::ARenderNode* node)
{
    std::vector<PassiveRef<Tessel::Graphics::ARenderNode>> nodes;
    for (auto* walk = node; walk; walk = walk->parent())
        nodes.emplace_back(walk);
    std::reverse(nodes.begin(), nodes.end());
    return NodePath(std::move(nodes));
}

Tessel::Graphics::ARenderNode* NodePath::node(std::size_t index) const
{
    return index < m_nodes.size() ? m_nodes[index].get() : nullptr;
}

bool NodePath::isValid() const
{
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        auto* current = m_nodes[i].get();
        // A node moved to another parent fails here even though it still lives. The first node
        // need not be a root, and an empty path counts as valid.
        if (!current || (i > 0 && current->parent() != m_nodes[i - 1].get()))
            return false;
    }
    return true;
}

namespace {

struct ShownObject {
    PassiveRef<Tessel::Graphics::ARenderNode> node;
    ObjectPath path;
};

/// Which node shows which design object. Used on the user-interface thread only; records of dead
/// nodes are dropped whenever the list is touched.
std::vector<ShownObject>& shownObjects()
{
    static std::vector<ShownObject> records;
    std::erase_if(records, [](const ShownObject& record) { return !record.node.get(); });
    return records;
}

} // namespace

void NodePath::showsObject(Tessel::Graphics::ARenderNode* node, const ObjectPath& path)
{
    if (!node)
        return;
    auto& records = shownObjects();
    // Dropping the old record first keeps a node to one object at most, while one object may have
    // several nodes.
    std::erase_if(records, [node](const ShownObject& record) { return record.node.get() == node; });
    if (!path.empty())
        records.push_back({PassiveRef<Tessel::Graphics::ARenderNode>(node), path});
}

ObjectPath NodePath::scenePathToLogicalPath(const NodePath& path)
{
    const auto* leaf = path.leaf();
    if (!leaf)
        return {};
    for (const auto& record : shownObjects())
        if (record.node.get() == leaf)
            return record.path;
    return {};
}

NodePath NodePath::logicalPathToScenePath(const ObjectPath& path)
{
    if (path.empty())
        return {};
    // The oldest record wins: if A and then B were recorded for one object, the result leads to A
    // until A dies or is recorded anew, which moves it behind B.
    for (const auto& record : shownObjects())
        if (record.path == path)
            return toNode(record.node.get());
    return {};
}

} // namespace Kr::Scene
