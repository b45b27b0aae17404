/*
 * Exercises two sides of Kr objects: looking up interfaces by id, and lifetime under strong and
 * passive references. The small classes declare their ids mostly with the KR_INTERFACE macros and
 * stand for different shapes of inheritance, from a single chain to several bases, mix-ins and a
 * member part. Ids are interned UniqueString pointers, so they can be compared by address.
 */
#include "Foundation/RefCounted.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Adds one to a caller's counter when destroyed, which lets a test see the moment of deletion.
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
    // Not owned: the counter must outlive the object. Null means the death is not counted.
    int* m_deaths;
};

class Circle : public Shape {
    KR_INTERFACE(Circle, Shape)
public:
    using Shape::Shape;
};

// Declared under an id other than its own name.
class Ellipse : public Shape {
    KR_INTERFACE_AS(Ellipse, Shape, "Shapes::Ellipse")
};

// Has no Kr base at all, so in LabelledCircle it sits at another address than the Kr::Object
// bases, and a wrong pointer cast would not find the 7.
class Labelled {
    KR_INTERFACE_ROOT(Labelled)
public:
    virtual ~Labelled() = default;
    int label = 7;
};

class Observed : public Kr::Object {
    KR_INTERFACE(Observed, Kr::Object)
};

// Three bases, two of which share Kr::Object's id.
class LabelledCircle : public Circle, public Labelled, public Observed {
    KR_INTERFACE(LabelledCircle, Circle, Labelled, Observed)
};

class Stampable {
public:
    virtual ~Stampable() = default;
    static Kr::UniqueString* interfaceId() { return Kr::UniqueString::find("Stampable"); }
};

// Names Stampable as a mix-in without deriving from it; whether a query for it succeeds depends on
// the concrete class of the object.
class Sheet : public Kr::RefCounted {
    KR_INTERFACE_MIXINS(Sheet, Kr::RefCounted, Stampable)
};

// Declares just Sheet to the macro, so its answer for Stampable comes by way of Sheet's mix-in
// list.
class StampedSheet : public Sheet, public Stampable {
    KR_INTERFACE(StampedSheet, Sheet)
};

// Answers Observed with a member, not a base; an Observed pointer got from it is valid only as
// long as the Holder lives.
class Holder : public Kr::Object {
    KR_INTERFACE_WITH_PART(Holder, Kr::Object, Observed, m_part)
public:
    const Observed& part() const { return m_part; }

private:
    Observed m_part;
};

std::vector<std::string> namesOf(const Kr::InterfaceList& ids)
{
    std::vector<std::string> names;
    for (const auto* id : ids)
        names.emplace_back(id->name());
    return names;
}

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

TEST(ObjectTest, AClassOfSeveralBasesAnswersEachIdAsTheBaseThatHasIt)
{
    LabelledCircle object;
    Kr::InterfaceList ids;
    object.getInterfaces(ids);
    // Circle's chain comes first, then the other bases in the order given to the macro. Kr::Object
    // is reached through both Circle and Observed but is listed once.
    EXPECT_EQ(namesOf(ids), (std::vector<std::string>{"LabelledCircle", "Circle", "Shape", "Kr::RefCounted",
                                                      "Kr::Object", "Labelled", "Observed"}));
    EXPECT_EQ(namesOf(LabelledCircle::staticInterfaceIds()), namesOf(ids));

    EXPECT_EQ(object.queryInterface(LabelledCircle::interfaceId()), &object);
    EXPECT_EQ(object.queryInterface(Shape::interfaceId()), static_cast<Shape*>(&object));
    // The answer points into the base, not at the start of the object.
    auto* labelled = static_cast<Labelled*>(object.queryInterface(Labelled::interfaceId()));
    ASSERT_EQ(labelled, static_cast<Labelled*>(&object));
    EXPECT_EQ(labelled->label, 7);
    EXPECT_EQ(object.queryInterface(Observed::interfaceId()), static_cast<Observed*>(&object));
    // The first base that knows an id answers it.
    EXPECT_EQ(object.queryInterface(Kr::Object::interfaceId()),
              static_cast<Kr::Object*>(static_cast<Circle*>(&object)));
    EXPECT_TRUE(object.isSameOrDerivedFrom(Observed::interfaceId()));
    EXPECT_EQ(object.queryInterface(nullptr), nullptr);
    EXPECT_EQ(object.queryInterface(Kr::UniqueString::find("Elsewhere")), nullptr);
}

TEST(ObjectTest, MixinsAnswerOnlyWhereTheConcreteClassHasThemAndAPartAnswersItsOwnIds)
{
    Kr::StrongRef<Sheet> plain(new Sheet);
    Kr::StrongRef<StampedSheet> stamped(new StampedSheet);
    EXPECT_EQ(plain->queryInterface(Stampable::interfaceId()), nullptr);
    EXPECT_EQ(stamped->queryInterface(Stampable::interfaceId()), static_cast<Stampable*>(stamped.get()));
    EXPECT_EQ(stamped->queryInterface(Sheet::interfaceId()), static_cast<Sheet*>(stamped.get()));
    // A mix-in is answered but not listed.
    EXPECT_FALSE(stamped->isSameOrDerivedFrom(Stampable::interfaceId()));

    Holder holder;
    EXPECT_EQ(holder.queryInterface(Observed::interfaceId()), &holder.part());
    // The part also has the Kr::Object id, but the holder's own base answers first.
    EXPECT_EQ(holder.queryInterface(Kr::Object::interfaceId()), static_cast<Kr::Object*>(&holder));
    Kr::InterfaceList ids;
    holder.getInterfaces(ids);
    EXPECT_EQ(namesOf(ids), (std::vector<std::string>{"Holder", "Kr::Object", "Observed"}));
}

TEST(ObjectTest, UniqueStringsAreInternedAndFindCanRefuseToCreate)
{
    EXPECT_EQ(Kr::UniqueString::find("Kv::CommandBase"), Kr::UniqueString::find(std::string("Kv::CommandBase")));
    // With false, an unknown text gives null instead of a new id.
    EXPECT_EQ(Kr::UniqueString::find("never made before", false), nullptr);
}

TEST(ObjectTest, RegisterFindsLiveEntriesOnly)
{
    {
        Kr::InterfaceRegister entry("Circle", &Circle::queryInterfaceOrGetInterfaces);
        auto query = Kr::InterfaceRegister::find("Circle");
        ASSERT_NE(query, nullptr);
        // One function serves two uses: with an id it tells whether the class has it, with null
        // and a list it fills in the ids. Neither needs an object.
        EXPECT_TRUE(query(Shape::interfaceId(), nullptr));
        Kr::InterfaceList ids;
        EXPECT_TRUE(query(nullptr, &ids));
        EXPECT_EQ(ids.size(), 4u);
    }
    // The entry's destructor took it out of the register.
    EXPECT_EQ(Kr::InterfaceRegister::find("Circle"), nullptr);
}

TEST(ObjectTest, RegisteringAClassEntersTheIdItDeclares)
{
    Kr::InterfaceRegister circle{Kr::identityOf<Circle>()};
    Kr::InterfaceRegister ellipse{Kr::identityOf<Ellipse>()};

    EXPECT_EQ(Kr::InterfaceRegister::find("Circle"), &Circle::queryInterfaceOrGetInterfaces);
    EXPECT_EQ(Kr::InterfaceRegister::find("Ellipse"), nullptr);
    const auto query = Kr::InterfaceRegister::find("Shapes::Ellipse");
    ASSERT_EQ(query, &Ellipse::queryInterfaceOrGetInterfaces);
    Kr::InterfaceList ids;
    EXPECT_TRUE(query(nullptr, &ids));
    EXPECT_EQ(namesOf(ids).front(), "Shapes::Ellipse");
    EXPECT_EQ(Kr::UniqueString::find(ellipse.name(), false), Ellipse::interfaceId());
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
    // Hash and order must not change when the object dies; otherwise the set could no longer find
    // the reference it stores.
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
    // The allocator may put this object at the address just freed, in which case comparing
    // addresses alone would call the two references equal.
    Kr::StrongRef<Shape> next(new Shape);
    Kr::PassiveRef<Shape> second(next.get());
    EXPECT_NE(first, second);
}

TEST(ObjectTest, CreatorHandsItsOneReferenceOver)
{
    int deaths = 0;
    {
        Kr::StrongRef<Shape> adopted(Kr::makeStrong<Circle>(&deaths));
        // Adopting must not add a reference: a count of 2 here would never fall to zero and the
        // object would leak.
        EXPECT_EQ(adopted->refCount(), 1);
    }
    EXPECT_EQ(deaths, 1);
    {
        // Left unadopted, the result must release its reference by itself.
        auto unused = Kr::makeStrong<Circle>(&deaths);
    }
    EXPECT_EQ(deaths, 2);
}
