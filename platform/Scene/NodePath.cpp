#include "Scene/NodePath.h"

#include <algorithm>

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
        if (!current || (i > 0 && current->parent() != m_nodes[i - 1].get()))
            return false;
    }
    return true;
}

} // namespace Kr::Scene
