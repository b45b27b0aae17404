/*
 * Checks each record kind of the table in two ways: what it writes to JSON must read back to the
 * same text with its keys in the stated order, and absent or wrongly typed values must follow one
 * common rule. Each test builds its own records through the kind's `filled` and `empty` functions,
 * so no state passes between tests.
 */
#include "PlacementRecordsTable.h"

#include "Foundation/Data/JSON.h"

#include <gtest/gtest.h>

using namespace KvTest;

namespace {

std::vector<std::string> keysOf(const Kr::JSONNode& node)
{
    std::vector<std::string> keys;
    for (const auto& member : node)
        keys.push_back(member.name());
    return keys;
}

class PlacementRecordsTest : public ::testing::TestWithParam<RecordKind> {};

} // namespace

TEST_P(PlacementRecordsTest, ARecordWritesItsKeysInOrderAndReadsBackToTheSameJSON)
{
    const RecordKind& kind = GetParam();
    const auto filled = kind.filled();
    Kr::JSONNode written;
    filled->toJSON(written);
    EXPECT_EQ(keysOf(written), kind.keys);

    const auto read = kind.empty();
    // Reads into a default record, so a filled value that `fromJSON` leaves out shows up as a
    // difference in the second text.
    ASSERT_TRUE(read->fromJSON(Kr::JSONNode(written.stringify())));
    Kr::JSONNode again;
    read->toJSON(again);
    EXPECT_EQ(again.stringify(), written.stringify());
}

TEST_P(PlacementRecordsTest, AnEmptyObjectKeepsEveryFieldAndUnreadableValuesReadAsZero)
{
    const RecordKind& kind = GetParam();
    const auto filled = kind.filled();
    Kr::JSONNode before;
    filled->toJSON(before);
    ASSERT_TRUE(filled->fromJSON(Kr::JSONNode("{}")));
    Kr::JSONNode after;
    filled->toJSON(after);
    EXPECT_EQ(after.stringify(), before.stringify()) << "an absent key keeps the field";

    // Every plain value of the wrong type: flags read false, numbers 0; geometry stays.
    Kr::JSONNode wrong(before.stringify());
    for (const auto& member : before)
        if (member.isBool() || member.isNumber())
            wrong[member.name()] = "text";
    ASSERT_TRUE(filled->fromJSON(wrong));
    Kr::JSONNode zeroed;
    filled->toJSON(zeroed);
    for (const auto& member : zeroed) {
        if (member.name() == "HUDName" || member.name() == "HUDItemName" || !before[member.name()].isValid())
            continue;
        // The fallbacks, true and 1.0, differ from the expected values, so a member of another
        // type can't pass by falling back.
        if (before[member.name()].isBool())
            EXPECT_FALSE(member.asBool(true)) << member.name();
        else if (before[member.name()].isNumber())
            EXPECT_EQ(member.asDouble(1.0), 0.0) << member.name();
        else
            EXPECT_EQ(member.stringify(), before[member.name()].stringify()) << member.name();
    }
}

// GoogleTest evaluates `ValuesIn` while it is being initialised, after static construction, so
// kinds registered by the statics of other test files are already in the list.
INSTANTIATE_TEST_SUITE_P(EveryKind, PlacementRecordsTest, ::testing::ValuesIn(allRecordKinds()),
                         [](const auto& info) { return std::string(info.param.name); });
