#pragma once

#include "Common/Export.h"

#include <memory>
#include <vector>

namespace Kv {

class TableCIWrapper;

/// Where a table wrapper stands among other wrappers: its parent and its children. No link owns
/// the wrapper it names, and each reads null once that wrapper is gone, whatever the order in which
/// wrappers and their copies are destroyed, and even when a new wrapper takes the old address.
///
/// The links carry the lifetime token that links to their own wrapper watch; it ends with them. A
/// copy names the same parent and children and carries a token of its own.
class KV_API TableCIWrapperLinks {
public:
    TableCIWrapperLinks() = default;
    TableCIWrapperLinks(const TableCIWrapperLinks& other);
    TableCIWrapperLinks& operator=(const TableCIWrapperLinks&) = delete;

    /// Null before a parent was taken and once it is destroyed.
    TableCIWrapper* parent() const { return m_parent.get(); }
    /// The children that are still alive, in the order they joined.
    std::vector<TableCIWrapper*> children() const;

    /// Takes `parent`, whose links are `parentLinks`, as the parent of `self`, the wrapper of these
    /// links, and lists `self` among its children. Only while there is no parent, and only a
    /// non-null one; answers whether `self` joined the children now.
    bool joinParent(TableCIWrapper* self, TableCIWrapper* parent, TableCIWrapperLinks& parentLinks);
    /// Drops the child, and every child that is gone, from the children; a null child drops only
    /// those. The child's own parent link stays.
    void dropChild(const TableCIWrapper* child);

private:
    struct Link {
        TableCIWrapper* wrapper = nullptr;
        std::weak_ptr<const bool> alive;
        TableCIWrapper* get() const { return alive.expired() ? nullptr : wrapper; }
    };

    std::vector<Link> m_children;
    Link m_parent;
    std::shared_ptr<const bool> m_lifetime = std::make_shared<const bool>(true);
};

} // namespace Kv
