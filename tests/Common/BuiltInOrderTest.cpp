#include "Common/BuiltInOrder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Two unrelated classes that write their names into the log when they go.
struct Registration {
    Registration(Log& log, std::string name)
        : log(log)
        , name(std::move(name))
    {
    }
    ~Registration() { log.push_back(name); }
    Log& log;
    std::string name;
};

struct Factory {
    explicit Factory(Log& log)
        : log(log)
    {
    }
    ~Factory() { log.push_back("factory"); }
    Log& log;
};

} // namespace

TEST(BuiltInOrderTest, ObjectsOfEveryClassGoLastFirstWithTheListAndOnClear)
{
    Log log;
    {
        Kv::BuiltInOrder<Kv::AnyObject> objects;
        objects.add(Kv::makeAnyObject<Registration>(log, "first"));
        objects.add(Kv::makeAnyObject<Factory>(log));
        objects.add(nullptr);
        objects.add(Kv::makeAnyObject<Registration>(log, "last"));
        EXPECT_EQ(objects.size(), 3u) << "a null object is not kept";
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, (Log{"last", "factory", "first"}));

    log.clear();
    Kv::BuiltInOrder<Registration> registrations;
    registrations.add(std::make_unique<Registration>(log, "a"));
    registrations.add(std::make_unique<Registration>(log, "b"));
    registrations.clear();
    EXPECT_EQ(log, (Log{"b", "a"}));
    EXPECT_EQ(registrations.size(), 0u);
}
