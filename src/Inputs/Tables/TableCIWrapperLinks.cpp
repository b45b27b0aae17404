/*
 * Keeps a wrapper's place among other wrappers as weak links. Joining writes both sides, the
 * parent link here and the child entry in the parent's links, and a link whose token has expired
 * reads as null and is swept out at the next join or drop.
 */
#include "Inputs/Tables/TableCIWrapperLinks.h"

#include <algorithm>

namespace Kv {

// m_lifetime is left out so that its default makes a fresh token; a shared one would keep links to
// the original reading alive for as long as the copy lives.
TableCIWrapperLinks::TableCIWrapperLinks(const TableCIWrapperLinks& other)
    : m_children(other.m_children)
    , m_parent(other.m_parent)
{
}

std::vector<TableCIWrapper*> TableCIWrapperLinks::children() const
{
    std::vector<TableCIWrapper*> alive;
    for (const Link& link : m_children)
        if (TableCIWrapper* child = link.get())
            alive.push_back(child);
    return alive;
}

bool TableCIWrapperLinks::joinParent(TableCIWrapper* self, TableCIWrapper* parent, TableCIWrapperLinks& parentLinks)
{
    if (m_parent.get() || !parent)
        return false;
    m_parent = {parent, parentLinks.m_lifetime};
    // Sweeps expired entries out before the duplicate search.
    parentLinks.dropChild(nullptr);
    auto& siblings = parentLinks.m_children;
    if (std::any_of(siblings.begin(), siblings.end(), [self](const Link& link) { return link.get() == self; }))
        return false;
    siblings.push_back({self, m_lifetime});
    return true;
}

void TableCIWrapperLinks::dropChild(const TableCIWrapper* child)
{
    std::erase_if(m_children, [child](const Link& link) {
        const TableCIWrapper* listed = link.get();
        return !listed || listed == child;
    });
}

} // namespace Kv
