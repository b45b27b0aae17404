/*
 * Checks that updateChildren turns a list's children, from a given first index on, into a wanted
 * list, and does so in few steps. Letters stand for leaf objects that the fixture owns: listOf
 * makes a list from a string and lettersOf reads the result back. The same objects serve every
 * list of a test, so the diff can match them by pointer. CountingList counts the change signals,
 * and its counter is set back to zero after the starting children are inserted, since that
 * insertion signals too.
 */
#include "datamodel/EntityDMUtils.h"

#include "Replication/ListObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

/// A list object that counts the calls the diff makes of it.
class CountingList final : public Pw::StandardListObject {
public:
    // Counts signals, not children: a run of three inserted together adds one.
    int calls = 0;

    CountingList()
    {
        for (auto signal : {&AbstractListObject::childrenInserted, &AbstractListObject::childrenRemoved})
            QObject::connect(this, signal, [this] { ++calls; });
        QObject::connect(this, &AbstractListObject::childrenMoved, [this] { ++calls; });
    }
};

class ChildDiffTest : public ::testing::Test {
protected:
    ChildDiffTest()
    {
        for (auto& item : items)
            item = std::make_unique<Pw::StandardLeafObject>();
    }

    /// "ABC" as the items A, B, C.
    Pw::ModelObjectList listOf(const std::string& letters) const
    {
        Pw::ModelObjectList out;
        for (char letter : letters)
            out.push_back(items[size_t(letter - 'A')].get());
        return out;
    }

    // An object that is not among the items adds no letter, so a stray child shows up as a shorter
    // string.
    std::string lettersOf(const Pw::ModelObjectList& list) const
    {
        std::string out;
        for (auto* object : list)
            for (size_t i = 0; i < items.size(); ++i)
                if (items[i].get() == object)
                    out += char('A' + i);
        return out;
    }

    // Six, though the lists use only A to E: F is kept for the head that must stay in place.
    std::array<std::unique_ptr<Pw::StandardLeafObject>, 6> items;
};

/// Every list of distinct letters of "ABCDE" up to four long.
std::vector<std::string> shortLists()
{
    std::vector<std::string> out{""};
    // The list grows while it is walked, hence the index: "" adds five, those add 20, then 60,
    // then 120, which makes 206 with the empty one.
    for (size_t at = 0; at < out.size(); ++at)
        if (out[at].size() < 4)
            for (char letter = 'A'; letter <= 'E'; ++letter)
                if (out[at].find(letter) == std::string::npos)
                    out.push_back(out[at] + letter);
    return out;
}

TEST_F(ChildDiffTest, EveryPairOfShortListsEndsAtTheWantedListBehindAnUntouchedHead)
{
    const auto lists = shortLists();
    ASSERT_EQ(lists.size(), 206u);
    for (const auto& from : lists)
        for (const auto& to : lists) {
            CountingList list;
            list.insertChildren(listOf("F" + from), 0);
            list.calls = 0;
            // First index 1 puts F, at index 0, outside the diff.
            const bool changed = Kv::EntityDMUtils::updateChildren(&list, listOf(to), 1);
            EXPECT_EQ(lettersOf(list.childObjects()), "F" + to) << from << " -> " << to;
            EXPECT_EQ(changed, from != to) << from << " -> " << to;
            EXPECT_EQ(list.calls == 0, from == to) << from << " -> " << to;
        }
}

TEST_F(ChildDiffTest, RunsOfInsertionsAndRemovalsAreOneCallEach)
{
    struct Case {
        const char* from;
        const char* to;
        int calls;
    };
    for (const Case& c :
         {Case{"AB", "ABCDE", 1}, Case{"AE", "ABCDE", 1}, Case{"ABCDE", "AE", 1}, Case{"ABCDE", "", 1},
          Case{"", "ABC", 1}, Case{"ABC", "ABC", 0}, Case{"ABCD", "BCDA", 1}, Case{"ABCD", "DABC", 1}}) {
        CountingList list;
        list.insertChildren(listOf(c.from), 0);
        list.calls = 0;
        Kv::EntityDMUtils::updateChildren(&list, listOf(c.to), -1);
        EXPECT_EQ(lettersOf(list.childObjects()), c.to) << c.from << " -> " << c.to;
        EXPECT_EQ(list.calls, c.calls) << c.from << " -> " << c.to;
    }
}

TEST_F(ChildDiffTest, AMoveBeyondTheChildrenOrAFirstIndexBeyondThemEndsInsteadOfLooping)
{
    CountingList list;
    list.insertChildren(listOf("ABC"), 0);
    // A belongs at index 4, but only three children exist until D and E are inserted.
    Kv::EntityDMUtils::updateChildren(&list, listOf("BCDEA"), 0);
    EXPECT_EQ(lettersOf(list.childObjects()), "BCDEA");

    CountingList beyond;
    beyond.insertChildren(listOf("AB"), 0);
    Kv::EntityDMUtils::updateChildren(&beyond, listOf("C"), 5);
    EXPECT_EQ(lettersOf(beyond.childObjects()), "AB") << "the children before the first index stay";
}

} // namespace
