#pragma once

#include "Replication/ModelObject.h"

#include <QHash>
#include <QMetaObject>

namespace Pw {

/// Where a child stands in the row-and-column view of a list; row and column are -1 when the
/// object is not a child.
struct ChildPosition {
    int row = -1;
    int column = -1;

    bool isValid() const { return row >= 0 && column >= 0; }
    friend bool operator==(const ChildPosition&, const ChildPosition&) = default;
};

/// A model object with children, seen as rows and columns. Every change of the children is
/// announced, after it has happened, by one of the signals below, so that a view can follow.
class KR_PLATFORM_API AbstractListObject : public AbstractModelObject {
    Q_OBJECT

public:
    enum class ChildStructure { List = 0, Table = 1 };
    Q_ENUM(ChildStructure)

    explicit AbstractListObject(QObject* parent = nullptr);
    ~AbstractListObject() override;

    virtual ChildStructure childStructure() const = 0;
    virtual int rowCount() const = 0;
    virtual int columnCount() const = 0;
    /// Null outside the table and for an empty slot.
    virtual AbstractModelObject* childObject(int row, int column) const = 0;
    virtual ChildPosition childPosition(const AbstractModelObject* child) const = 0;
    virtual bool moveRows(int first, int last, int destination) = 0;
    virtual bool moveColumns(int first, int last, int destination) = 0;

signals:
    /// Children now stand at first..last, both included.
    void childrenInserted(int first, int last);
    /// The children that stood at first..last have left; the ones after them moved up.
    void childrenRemoved(int first, int last);
    /// The children that stood at first..last now start at destination.
    void childrenMoved(int first, int last, int destination);
    /// The slot at index holds another child (possibly none).
    void childReplaced(int index);
};

/// A list of model objects, one column wide. The list does not own its children: it only refers
/// to them, and a child that is destroyed leaves the list by itself. A child may be null (an empty
/// slot) and may stand in several lists, or several times in one.
///
/// Every call changes the list at once, so that its caller can read the result back right away.
class KR_PLATFORM_API StandardListObject : public AbstractListObject {
    Q_OBJECT

public:
    explicit StandardListObject(QObject* parent = nullptr);
    ~StandardListObject() override;

    /// With preserved indices a child keeps the index it was put at: `setChild` beyond the end
    /// fills the gap with empty slots, and a destroyed child leaves its slot empty instead of
    /// moving the ones after it up. Without, `setChild` beyond the end appends, and a destroyed
    /// child is taken out. Off at construction.
    void setPreserveChildIndices(bool value) { m_preserveChildIndices = value; }
    bool preserveChildIndices() const { return m_preserveChildIndices; }

    using AbstractListObject::childObject;
    /// Null outside the list and for an empty slot.
    virtual AbstractModelObject* childObject(int index) const;
    virtual int childCount() const;
    /// The first index of the child, or -1.
    virtual int childIndex(const AbstractModelObject* child) const;
    /// Moves the children first..last (both included) so that the block starts at destination
    /// afterwards; a destination past the end is clamped, so the block then ends the list. With a
    /// parent other than this list, the block leaves this list and is inserted into that list
    /// object before its index destination (clamped to its end). False, changing nothing, for a
    /// range outside the list, a negative destination or a parent that is not a standard list.
    virtual bool moveChildren(int first, int last, int destination, AbstractModelObject* parent = nullptr);

    const ModelObjectList& childObjects() const { return m_children; }

    /// Puts the child (null empties the slot) at index. False for a negative index.
    bool setChild(int index, AbstractModelObject* child);
    /// Inserts before position; -1 appends. False for a position outside -1..count.
    bool insertChildren(const ModelObjectList& children, int position);
    bool insertChild(AbstractModelObject* child, int position = -1);
    /// Removes count children from position; a count of -1 removes all from position to the end.
    /// False for a range outside the list.
    bool removeChildren(int position, int count);
    /// Removes every occurrence of the child. False when it is not a child.
    bool removeChild(AbstractModelObject* child);

    ChildStructure childStructure() const override { return ChildStructure::List; }
    int rowCount() const override { return childCount(); }
    int columnCount() const override { return 1; }
    AbstractModelObject* childObject(int row, int column) const override;
    ChildPosition childPosition(const AbstractModelObject* child) const override;
    bool moveRows(int first, int last, int destination) override;
    /// A list has one column: only moving it onto itself succeeds, and changes nothing.
    bool moveColumns(int first, int last, int destination) override;

private:
    void watch(AbstractModelObject* child);
    void unwatchIfGone(AbstractModelObject* child);
    void forgetDestroyed(AbstractModelObject* child);

    ModelObjectList m_children;
    QHash<const AbstractModelObject*, QMetaObject::Connection> m_watched;
    bool m_preserveChildIndices = false;
};

} // namespace Pw
