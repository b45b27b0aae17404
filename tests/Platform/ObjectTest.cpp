#include "Foundation/RefCounted.h"

#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

namespace {

class Shape : public Kr::RefCounted {
    KR_INTERFACE(Shape, Kr::RefCounted)
public:
    explicit Shape(int* deaths = nullptr)
        : m_deaths(deaths)
    {
    }
    ~Shape() override
    {
        if (m_deaths)
            ++*m_deaths;
    }

private:
    int* m_deaths;
};

class Circle : public Shape {
    KR_INTERFACE(Circle, Shape)
public:
    using Shape::Shape;
};

} // namespace

TEST(ObjectTest, InterfacesListOwnIdThenBasesNearestFirst)
{
    Circle circle;
    Kr::InterfaceList ids;
    circle.getInterfaces(ids);
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids[0]->name(), "Circle");
    EXPECT_EQ(ids[1]->name(), "Shape");
    EXPECT_EQ(ids[2]->name(), "Kr::RefCounted");
    EXPECT_EQ(ids[3]->name(), "Kr::Object");

    EXPECT_TRUE(circle.isSameOrDerivedFrom(Shape::interfaceId()));
    EXPECT_FALSE(circle.isSameOrDerivedFrom(nullptr));
    EXPECT_EQ(circle.queryInterface(nullptr), nullptr);
    EXPECT_EQ(Kr::queryInterface<Shape>(&circle), static_cast<Shape*>(&circle));
    EXPECT_EQ(circle.queryInterface(Kr::UniqueString::find("Elsewhere")), nullptr);
}

TEST(ObjectTest, UniqueStringsAreInternedAndFindCanRefuseToCreate)
{
    EXPECT_EQ(Kr::UniqueString::find("Kv::CommandBase"), Kr::UniqueString::find(std::string("Kv::CommandBase")));
    EXPECT_EQ(Kr::UniqueString::find("never made before", false), nullptr);
}

TEST(ObjectTest, RegisterFindsLiveEntriesOnly)
{
    {
        Kr::InterfaceRegister entry("Circle", &Circle::queryInterfaceOrGetInterfaces);
        auto query = Kr::InterfaceRegister::find("Circle");
        ASSERT_NE(query, nullptr);
        EXPECT_TRUE(query(Shape::interfaceId(), nullptr));
        Kr::InterfaceList ids;
        EXPECT_TRUE(query(nullptr, &ids));
        EXPECT_EQ(ids.size(), 4u);
    }
    EXPECT_EQ(Kr::InterfaceRegister::find("Circle"), nullptr);
}

TEST(ObjectTest, LastStrongReferenceDeletesAndPassiveReferenceKeepsItsIdentity)
{
    int deaths = 0;
    Kr::StrongRef<Shape> strong(new Circle(&deaths));
    Kr::PassiveRef<Shape> passive(strong.get());
    const auto hashBefore = std::hash<Kr::PassiveRef<Shape>>{}(passive);
    std::set<Kr::PassiveRef<Shape>> ordered{passive};

    auto copy = strong;
    strong.reset();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(passive.get(), copy.get());

    copy.reset();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(passive.get(), nullptr);
    EXPECT_EQ(std::hash<Kr::PassiveRef<Shape>>{}(passive), hashBefore);
    EXPECT_EQ(ordered.count(passive), 1u);
}

TEST(ObjectTest, PassiveReferenceToADeadObjectNeverEqualsOneToANewObjectAtItsAddress)
{
    Kr::PassiveRef<Shape> first;
    {
        Kr::StrongRef<Shape> shape(new Shape);
        first = Kr::PassiveRef<Shape>(shape.get());
    }
    Kr::StrongRef<Shape> next(new Shape);
    Kr::PassiveRef<Shape> second(next.get());
    EXPECT_NE(first, second);
}

TEST(ObjectTest, CreatorHandsItsOneReferenceOver)
{
    int deaths = 0;
    {
        Kr::StrongRef<Shape> adopted(Kr::makeStrong<Circle>(&deaths));
        EXPECT_EQ(adopted->refCount(), 1);
    }
    EXPECT_EQ(deaths, 1);
    {
        auto unused = Kr::makeStrong<Circle>(&deaths);
    }
    EXPECT_EQ(deaths, 2);
}
