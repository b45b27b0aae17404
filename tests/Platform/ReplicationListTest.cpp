/*
 * Exercises an ordered list of model objects that does not own its children but watches them, so a
 * child that is destroyed drops out by itself. The fixture keeps five leaves named by letter, lets
 * a test read the list as a string such as "ABC", and records each insert, remove, move and
 * replace signal as text. Tests therefore check both the resulting order and what was announced. A
 * list may hold the same child twice, and a child may be in several lists at once. The closing
 * tests cover object ids and Qt class information.
 */
#include "Replication/ListObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

using Pw::AbstractModelObject;
using Pw::ModelObjectList;
using Pw::StandardLeafObject;
using Pw::StandardListObject;

/// A list with five named leaves A to E, and a record of what the list announces.
class ReplicationListTest : public testing::Test {
protected:
    ReplicationListTest()
    {
        for (int i = 0; i < 5; ++i) {
            m_leaves.push_back(std::make_unique<StandardLeafObject>());
            // The leaf at index i gets the letter 'A' + i, which the lookup by letter relies on.
            m_leaves.back()->setObjectName(QString(QChar('A' + i)));
        }
        QObject::connect(&list, &Pw::AbstractListObject::childrenInserted, [this](int first, int last) {
            announced.push_back("inserted " + std::to_string(first) + "-" + std::to_string(last));
        });
        QObject::connect(&list, &Pw::AbstractListObject::childrenRemoved, [this](int first, int last) {
            announced.push_back("removed " + std::to_string(first) + "-" + std::to_string(last));
        });
        QObject::connect(&list, &Pw::AbstractListObject::childrenMoved, [this](int first, int last, int to) {
            announced.push_back("moved " + std::to_string(first) + "-" + std::to_string(last) + ">"
                                + std::to_string(to));
        });
        QObject::connect(&list, &Pw::AbstractListObject::childReplaced,
                         [this](int index) { announced.push_back("replaced " + std::to_string(index)); });
    }

    // The index comes from the letter, so 'C' - 'A' gives 2. Only A to E are valid, and a
    // destroyed leaf yields null.
    AbstractModelObject* leaf(char name) { return m_leaves[name - 'A'].get(); }
    // The emptied slot stays in the vector, so the other letters keep their index.
    void destroy(char name) { m_leaves[name - 'A'].reset(); }

    /// The children as letters; an empty slot reads ".".
    std::string names() const
    {
        std::string text;
        for (auto* child : list.childObjects())
            text += child ? child->objectName().toStdString() : ".";
        return text;
    }

    void fill(const std::string& letters)
    {
        ModelObjectList children;
        for (char name : letters)
            children.append(leaf(name));
        // The index -1 appends. The record is cleared afterwards so that a test sees only the
        // signals of its own steps.
        ASSERT_TRUE(list.insertChildren(children, -1));
        announced.clear();
    }

    // Members are destroyed in reverse order, so the list goes before the leaves and is never told
    // of their deaths at teardown.
    std::vector<std::unique_ptr<StandardLeafObject>> m_leaves;
    StandardListObject list;
    std::vector<std::string> announced;
};

TEST_F(ReplicationListTest, MoveDestinationIsWhereTheBlockStartsAfterwardsClampedToTheEnd)
{
    struct Case {
        int first, last, destination;
        const char* expected;
    };
    // The destination counts positions after the block has been taken out. Moving 3..4 to 1 leaves
    // ABC, and putting DE back at 1 gives ADEBC. With 0..1 to 9 only CDE remains, so 9 is cut back
    // to 3. Moving a block onto itself also succeeds.
    const Case cases[] = {
        {0, 0, 2, "BCADE"}, // forward: A now stands at 2
        {3, 4, 1, "ADEBC"}, // backward
        {0, 1, 3, "CDEAB"}, // the block ends the list
        {0, 1, 9, "CDEAB"}, // clamped: the block still ends the list
        {2, 2, 2, "ABCDE"}, // onto itself
        {1, 3, 0, "BCDAE"},
    };
    for (const auto& c : cases) {
        StandardListObject moved;
        for (char name : std::string("ABCDE"))
            moved.insertChild(leaf(name));
        EXPECT_TRUE(moved.moveChildren(c.first, c.last, c.destination));
        std::string text;
        for (auto* child : moved.childObjects())
            text += child->objectName().toStdString();
        EXPECT_EQ(text, c.expected) << c.first << ".." << c.last << " to " << c.destination;
    }
}

TEST_F(ReplicationListTest, ARotationByOneMoveIsReachedAtOnce)
{
    // The child-list diff moves the first child to the index where the wanted list has it and
    // expects to find it there on the next pass.
    fill("ABC");
    ASSERT_TRUE(list.moveChildren(0, 0, 2));
    EXPECT_EQ(names(), "BCA");
    EXPECT_EQ(list.childIndex(leaf('A')), 2);
    EXPECT_EQ(announced, (std::vector<std::string>{"moved 0-0>2"}));
}

TEST_F(ReplicationListTest, BadRangesChangeNothing)
{
    fill("ABC");
    // Refused in turn are a range that runs backwards, a last index past the end and a negative
    // destination. Unlike a destination that is too large, a negative one is not clamped.
    EXPECT_FALSE(list.moveChildren(2, 1, 0));
    EXPECT_FALSE(list.moveChildren(0, 3, 0));
    EXPECT_FALSE(list.moveChildren(0, 0, -1));
    EXPECT_FALSE(list.removeChildren(1, 5));
    EXPECT_FALSE(list.removeChildren(-1, 1));
    // With three children, 4 lies beyond the position just after the last one.
    EXPECT_FALSE(list.insertChildren({leaf('D')}, 4));
    EXPECT_FALSE(list.setChild(-1, leaf('D')));
    StandardLeafObject notAList;
    // The indices would be valid within this list, so the refusal comes from the target, which
    // cannot hold children.
    EXPECT_FALSE(list.moveChildren(0, 0, 0, &notAList));
    EXPECT_EQ(names(), "ABC");
    EXPECT_TRUE(announced.empty());
}

TEST_F(ReplicationListTest, InsertRemoveAndReplaceShowAtOnceAndAreAnnounced)
{
    fill("AE");
    list.insertChildren({leaf('B'), leaf('C')}, 1);
    EXPECT_EQ(names(), "ABCE");
    list.insertChild(leaf('D'));
    EXPECT_EQ(names(), "ABCED");
    // This replaces E and leaves A in the list twice, which sets up the next step.
    list.setChild(3, leaf('A'));
    EXPECT_EQ(names(), "ABCAD");
    // Both occurrences of A go. They are removed from the back, so the signals name 3 and then 0,
    // and each index is correct at the moment it is announced.
    list.removeChild(leaf('A'));
    EXPECT_EQ(names(), "BCD");
    // As the last index, -1 means the end of the list, so this removes 1 to 2. As the first index
    // it is refused.
    list.removeChildren(1, -1);
    EXPECT_EQ(names(), "B");
    EXPECT_EQ(announced, (std::vector<std::string>{"inserted 1-2", "inserted 4-4", "replaced 3", "removed 3-3",
                                                   "removed 0-0", "removed 1-2"}));
}

TEST_F(ReplicationListTest, PreservedIndicesLetFixedSlotsBeFilledInAnyOrder)
{
    list.setPreserveChildIndices(true);
    // The list is empty, so slots 0 to 2 are created as null placeholders in front of D.
    list.setChild(3, leaf('D'));
    list.setChild(1, leaf('B'));
    list.setChild(0, nullptr);
    EXPECT_EQ(names(), ".B.D");
    EXPECT_EQ(list.childObject(3), leaf('D'));
    EXPECT_EQ(list.childObject(2), nullptr);

    StandardListObject plain;
    // Without preserved indices no gaps are made, and a child set past the end simply lands at the
    // end, here at index 0.
    plain.setChild(3, leaf('D'));
    EXPECT_EQ(plain.childCount(), 1);
    EXPECT_EQ(plain.childObject(0), leaf('D'));
}

TEST_F(ReplicationListTest, ADestroyedChildLeavesTheListOrItsSlot)
{
    // B stands in the list twice, so its death must clear both places, again from the back.
    fill("ABCB");
    StandardListObject fixed;
    fixed.setPreserveChildIndices(true);
    fixed.setChild(0, leaf('A'));
    fixed.setChild(1, leaf('B'));
    fixed.setChild(2, leaf('C'));

    destroy('B');
    EXPECT_EQ(names(), "AC");
    EXPECT_EQ(announced, (std::vector<std::string>{"removed 3-3", "removed 1-1"}));
    // With preserved indices the slot of the dead child turns null instead of closing up, so C
    // stays at index 2.
    EXPECT_EQ(fixed.childCount(), 3);
    EXPECT_EQ(fixed.childObject(1), nullptr);
    EXPECT_EQ(fixed.childObject(2), leaf('C'));
}

TEST_F(ReplicationListTest, ARemovedChildThatDiesLaterIsNoLongerWatched)
{
    fill("AB");
    list.removeChild(leaf('A'));
    // Clearing the record here leaves it empty unless the list still reacts to the death of A.
    announced.clear();
    destroy('A');
    EXPECT_EQ(names(), "B");
    EXPECT_TRUE(announced.empty());
}

TEST_F(ReplicationListTest, ABlockMovedToAnotherListLeavesThisOne)
{
    fill("ABCD");
    StandardListObject other;
    other.insertChild(leaf('E'));
    // The destination is an index in the other list, so B and C go in front of E.
    ASSERT_TRUE(list.moveChildren(1, 2, 0, &other));
    EXPECT_EQ(names(), "AD");
    ASSERT_EQ(other.childCount(), 3);
    EXPECT_EQ(other.childObject(0), leaf('B'));
    EXPECT_EQ(other.childObject(2), leaf('E'));

    // The other list now watches the moved children; this one no longer does.
    destroy('B');
    EXPECT_EQ(other.childCount(), 2);
    EXPECT_EQ(names(), "AD");
}

TEST_F(ReplicationListTest, RowsAndColumnsViewTheSameList)
{
    fill("ABC");
    EXPECT_EQ(list.childStructure(), Pw::AbstractListObject::ChildStructure::List);
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.columnCount(), 1);
    EXPECT_EQ(list.childObject(1, 0), leaf('B'));
    // A plain list has a single column, so column 1 holds nothing, and moving columns is refused
    // further down.
    EXPECT_EQ(list.childObject(1, 1), nullptr);
    EXPECT_EQ(list.childPosition(leaf('C')), (Pw::ChildPosition{2, 0}));
    EXPECT_FALSE(list.childPosition(leaf('D')).isValid());
    EXPECT_TRUE(list.moveRows(2, 2, 0));
    EXPECT_EQ(names(), "CAB");
    EXPECT_FALSE(list.moveColumns(0, 0, 1));
}

TEST(ReplicationObjectTest, IdsAreUniqueAsciiAndFixedForLife)
{
    std::set<QByteArray> ids;
    std::vector<std::unique_ptr<Pw::ReplicableObject>> objects;
    for (int i = 0; i < 100; ++i) {
        // The two kinds alternate so that uniqueness is checked across classes, not just within
        // one.
        objects.push_back(i % 2 ? std::unique_ptr<Pw::ReplicableObject>(std::make_unique<StandardListObject>())
                                : std::make_unique<StandardLeafObject>());
        ids.insert(objects.back()->id());
    }
    EXPECT_EQ(ids.size(), 100u);
    for (const auto& id : ids) {
        ASSERT_FALSE(id.isEmpty());
        // The range leaves out the space and the control characters as well as anything beyond
        // ASCII.
        for (char c : id)
            EXPECT_TRUE(c > 32 && c < 127) << id.toStdString();
    }
    const QByteArray first = objects.front()->id();
    // Neither a new name nor a change of parent may alter the id, because others may have stored
    // it.
    objects.front()->setObjectName("renamed");
    objects.front()->setParent(objects.back().get());
    objects.front()->setParent(nullptr);
    EXPECT_EQ(objects.front()->id(), first);

    // A freed address that comes back does not bring its id back.
    objects.front() = std::make_unique<StandardLeafObject>();
    EXPECT_FALSE(ids.contains(objects.front()->id()));
}

TEST(ReplicationObjectTest, MetaObjectsNameTheClassesAndTheirBases)
{
    StandardListObject list;
    EXPECT_STREQ(list.metaObject()->className(), "Pw::StandardListObject");
    // This lookup by name succeeds only if the base class has its own Qt class information under
    // its full name, including the namespace.
    EXPECT_NE(list.qt_metacast("Pw::AbstractListObject"), nullptr);
    EXPECT_NE(list.qt_metacast("Pw::ReplicableObject"), nullptr);
    StandardLeafObject leaf;
    EXPECT_EQ(qobject_cast<StandardListObject*>(&leaf), nullptr);
    EXPECT_NE(qobject_cast<Pw::AbstractModelObject*>(&leaf), nullptr);
}

} // namespace
