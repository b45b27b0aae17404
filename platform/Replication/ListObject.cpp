/*
 * Keeps an ordered list of child pointers, which may hold null slots and the same child more than
 * once, and signals each change after making it. Each distinct child has one connection in
 * `m_watched`, made by `watch` and cut by `unwatchIfGone` once its last slot is gone. A destroyed
 * child leaves through `forgetDestroyed`. The row and column calls treat the list as a table with
 * one column.
 */
#include "Replication/ListObject.h"

#include <algorithm>

namespace Pw {

AbstractListObject::AbstractListObject(QObject* parent)
    : AbstractModelObject(parent)
{
}

AbstractListObject::~AbstractListObject() = default;

StandardListObject::StandardListObject(QObject* parent)
    : AbstractListObject(parent)
{
}

StandardListObject::~StandardListObject()
{
    // The members go after this body, so no child may reach `forgetDestroyed` later.
    for (const auto& connection : std::as_const(m_watched))
        disconnect(connection);
}

AbstractModelObject* StandardListObject::childObject(int index) const
{
    return index >= 0 && index < m_children.size() ? m_children[index] : nullptr;
}

int StandardListObject::childCount() const
{
    return static_cast<int>(m_children.size());
}

int StandardListObject::childIndex(const AbstractModelObject* child) const
{
    // The child is only compared; null finds the first empty slot.
    return static_cast<int>(m_children.indexOf(const_cast<AbstractModelObject*>(child)));
}

bool StandardListObject::moveChildren(int first, int last, int destination, AbstractModelObject* parent)
{
    const int count = childCount();
    if (first < 0 || last < first || last >= count || destination < 0)
        return false;

    if (parent && parent != this) {
        // Checked before anything is removed, so that a refused parent leaves this list whole.
        auto* target = qobject_cast<StandardListObject*>(parent);
        if (!target)
            return false;
        const ModelObjectList block = m_children.mid(first, last - first + 1);
        removeChildren(first, last - first + 1);
        return target->insertChildren(block, std::min(destination, target->childCount()));
    }

    const int length = last - first + 1;
    // The destination counts places with the block already taken out. Moving 1 to 2 of a b c d e
    // to 4 gives min(4, 5 - 2) = 3, hence a d e b c.
    destination = std::min(destination, count - length);
    if (destination == first)
        return true;
    const ModelObjectList block = m_children.mid(first, length);
    m_children.remove(first, length);
    for (int i = 0; i < length; ++i)
        m_children.insert(destination + i, block[i]);
    emit childrenMoved(first, last, destination);
    return true;
}

bool StandardListObject::setChild(int index, AbstractModelObject* child)
{
    if (index < 0)
        return false;
    if (index >= childCount()) {
        const int first = childCount();
        // With two children and index 5, slots 2 to 4 become null, the child lands at 5 and the
        // signal is (2, 5). Without kept indices it lands at 2, with the signal (2, 2).
        if (m_preserveChildIndices)
            m_children.resize(index);
        m_children.append(child);
        watch(child);
        emit childrenInserted(first, childCount() - 1);
        return true;
    }
    AbstractModelObject* previous = std::exchange(m_children[index], child);
    if (previous == child)
        return true;
    watch(child);
    // The slot holds the new child by now, so the previous one stays watched only if another slot
    // still has it.
    unwatchIfGone(previous);
    emit childReplaced(index);
    return true;
}

bool StandardListObject::insertChildren(const ModelObjectList& children, int position)
{
    if (position == -1)
        position = childCount();
    if (position < 0 || position > childCount())
        return false;
    if (children.isEmpty())
        return true;
    for (int i = 0; i < children.size(); ++i) {
        m_children.insert(position + i, children[i]);
        watch(children[i]);
    }
    emit childrenInserted(position, position + static_cast<int>(children.size()) - 1);
    return true;
}

bool StandardListObject::insertChild(AbstractModelObject* child, int position)
{
    return insertChildren({child}, position);
}

bool StandardListObject::removeChildren(int position, int count)
{
    if (position < 0 || position > childCount())
        return false;
    if (count == -1)
        count = childCount() - position;
    if (count < 0 || position + count > childCount())
        return false;
    if (count == 0)
        return true;
    // Copied first, as unwatching has to wait until the slots are gone.
    const ModelObjectList removed = m_children.mid(position, count);
    m_children.remove(position, count);
    for (auto* child : removed)
        unwatchIfGone(child);
    emit childrenRemoved(position, position + count - 1);
    return true;
}

bool StandardListObject::removeChild(AbstractModelObject* child)
{
    bool removed = false;
    // From the back, so that a removal does not shift the slots still to be looked at. Each slot
    // found gives its own signal.
    for (int i = childCount() - 1; i >= 0; --i) {
        if (m_children[i] == child) {
            removeChildren(i, 1);
            removed = true;
        }
    }
    return removed;
}

AbstractModelObject* StandardListObject::childObject(int row, int column) const
{
    return column == 0 ? childObject(row) : nullptr;
}

ChildPosition StandardListObject::childPosition(const AbstractModelObject* child) const
{
    // Null is caught here, since `childIndex` would answer an empty slot for it.
    const int row = child ? childIndex(child) : -1;
    return row < 0 ? ChildPosition{} : ChildPosition{row, 0};
}

bool StandardListObject::moveRows(int first, int last, int destination)
{
    return moveChildren(first, last, destination);
}

bool StandardListObject::moveColumns(int first, int last, int destination)
{
    // The single column can only stay where it is.
    return first == 0 && last == 0 && destination == 0;
}

void StandardListObject::watch(AbstractModelObject* child)
{
    if (!child || m_watched.contains(child))
        return;
    // The pointer is compared, never followed: when the signal comes, only the QObject part lives.
    m_watched.insert(child, connect(child, &QObject::destroyed, this, [this, child] { forgetDestroyed(child); }));
}

void StandardListObject::unwatchIfGone(AbstractModelObject* child)
{
    if (!child || m_children.contains(child))
        return;
    if (auto found = m_watched.find(child); found != m_watched.end()) {
        disconnect(*found);
        m_watched.erase(found);
    }
}

void StandardListObject::forgetDestroyed(AbstractModelObject* child)
{
    m_watched.remove(child);
    // When a of a, b, a is destroyed, the signals are (2, 2), then (0, 0), and b is left; with
    // kept indices null, b, null is left.
    for (int i = childCount() - 1; i >= 0; --i) {
        if (m_children[i] != child)
            continue;
        if (m_preserveChildIndices) {
            m_children[i] = nullptr;
            emit childReplaced(i);
        } else {
            m_children.remove(i);
            emit childrenRemoved(i, i);
        }
    }
}

} // namespace Pw
