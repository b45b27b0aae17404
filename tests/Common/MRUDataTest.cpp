/*
 * Builds one record through the factory, owns it, and checks that the flag and both texts keep
 * their places, also in a copy.
 */
#include "Common/Menus/MRUData.h"

#include <gtest/gtest.h>

#include <memory>

TEST(MRUDataTest, ARecordKeepsItsValuesInOrder)
{
    std::unique_ptr<Kv::MRUData> record(Kv::MRUData::getMRUData(true, L"10 mm", L"Länge"));
    EXPECT_TRUE(record->flag);
    EXPECT_EQ(record->first, L"10 mm");
    EXPECT_EQ(record->second, L"Länge");
    const Kv::MRUData copy = *record;
    EXPECT_EQ(copy.second, L"Länge");
}
