/*
 * Covers reading and writing UUID texts and making random UUIDs. fromString() reports an
 * unreadable text by returning the nil UUID, so the tests check is_nil() rather than catch an
 * exception.
 */
#include "Foundation/Data/Uuid.h"

#include <gtest/gtest.h>

#include <set>

TEST(JsonUuidTest, TextFormRoundTripsAndTheReaderAcceptsOnlyUuidTexts)
{
    const auto id = Kr::fromString(L"98776EFA-B82A-459B-919B-A389278194F1");
    ASSERT_FALSE(id.is_nil());
    EXPECT_EQ(Kr::fromUuid(id), L"98776EFA-B82A-459B-919B-A389278194F1");
    EXPECT_EQ(Kr::HStringfromUuid(id), "98776EFA-B82A-459B-919B-A389278194F1");

    for (const char* same : {"98776efa-b82a-459b-919b-a389278194f1", "{98776EFA-B82A-459B-919B-A389278194F1}",
                             "98776EFAB82A459B919BA389278194F1"})
        EXPECT_EQ(Kr::fromString(same), id) << same;
    // In order: empty, one digit short, a last letter that is no hex digit, a hyphen in the wrong
    // place, an unclosed brace, and spaces for hyphens.
    for (const char* refused : {"", "98776EFA-B82A-459B-919B-A389278194F", "98776EFA-B82A-459B-919B-A389278194FG",
                                "98776EFAB-82A-459B-919B-A389278194F1", "{98776EFAB82A459B919BA389278194F1",
                                "98776EFA B82A 459B 919B A389278194F1"})
        EXPECT_TRUE(Kr::fromString(refused).is_nil()) << refused;
}

TEST(JsonUuidTest, RandomUuidsAreDistinctVersionFourUuids)
{
    std::set<boost::uuids::uuid> seen;
    for (int i = 0; i < 100; ++i) {
        const auto id = Kr::UuidGenerator::generateRandomUuid();
        EXPECT_EQ(id.version(), boost::uuids::uuid::version_random_number_based);
        seen.insert(id);
    }
    // A set drops duplicates, so 100 entries mean no repeat.
    EXPECT_EQ(seen.size(), 100u);
}
