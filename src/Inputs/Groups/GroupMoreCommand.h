#pragma once

#include "Common/Export.h"

#include <vector>

namespace Kv {

class Info;

/// A node of the tree of a group's "more" commands: the command's description (not owned; null in
/// a default root) and its children, held by value. Copying copies the whole subtree.
class KV_API GroupMoreCommand {
public:
    GroupMoreCommand() = default;
    explicit GroupMoreCommand(Info* info)
        : m_info(info)
    {
    }

    /// The new child, valid until the next child is appended to this node.
    GroupMoreCommand& addChildCommand(Info* info)
    {
        m_children.emplace_back(info);
        return m_children.back();
    }
    bool hasChildren() const { return !m_children.empty(); }
    const std::vector<GroupMoreCommand>& getChildrenCommands() const { return m_children; }
    Info* getCmdInfo() const { return m_info; }

private:
    Info* m_info = nullptr;
    std::vector<GroupMoreCommand> m_children;
};

} // namespace Kv
