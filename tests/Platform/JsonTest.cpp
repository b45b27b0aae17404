/*
 * Exercises JSONNode, which holds a document, and JSONRef, the handle into it that indexing and
 * push_back give. Text goes in through the constructor, edits go through refs, and stringify()
 * gives the text to compare or to parse again. Failure is reported by return values and validity,
 * so the tests look at isValid(), parseError() and the result of get() and expect no exception.
 */
#include "Foundation/Data/JSON.h"
#include "Foundation/Nesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using Kr::JSONNode;
using Kr::JSONRef;

TEST(JsonTest, InvalidOrTooDeepTextGivesAnInvalidNullNodeWithoutThrowing)
{
    // A parser that recursed once per bracket without a limit could use up the stack on 100000
    // levels.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (const std::string text : {"", "{", "{\"a\":}", "[1,]", "nul", "\"\xff\"", "{} x", deep.c_str()}) {
        JSONNode node(text);
        EXPECT_FALSE(node.isValid()) << text.substr(0, 20);
        EXPECT_TRUE(node.isNull());
        EXPECT_EQ(node.stringify(), "null");
        EXPECT_FALSE(node.parseError().empty());
    }
    // The limit is inclusive: exactly kMaxNesting levels still parse.
    const std::string nested = std::string(Kr::kMaxNesting, '[') + std::string(Kr::kMaxNesting, ']');
    EXPECT_TRUE(JSONNode(nested).isValid());
    EXPECT_TRUE(JSONNode(nested).parseError().empty());
}

TEST(JsonTest, MemberOrderAndUnknownMembersSurviveARewrite)
{
    JSONNode node(R"({"zeta":1,"alpha":{"keep":[1,"x",null]},"mid":true})");
    ASSERT_TRUE(node.isValid());
    // Writing through a missing key creates the member after the existing ones, so "added" follows
    // "keep" and "beta" follows "mid".
    node["alpha"]["added"] = 2;
    node["beta"] = L"b";
    EXPECT_EQ(node.stringify(), R"({"zeta":1,"alpha":{"keep":[1,"x",null],"added":2},"mid":true,"beta":"b"})");

    std::vector<std::string> names;
    for (const auto member : node)
        names.push_back(member.name());
    EXPECT_EQ(names, (std::vector<std::string>{"zeta", "alpha", "mid", "beta"}));
}

TEST(JsonTest, RefsEditInPlaceAndSurviveSiblingInserts)
{
    JSONNode node("{}");
    JSONRef presets = node["Presets"];
    presets.makeEmptyArray();
    JSONRef first = presets.push_back(JSONNode("{}"));
    first["id"] = "one";
    // Fifty new members and fifty new elements make both containers grow while presets and first
    // are held; a ref that was a bare address into their storage could dangle here.
    for (int i = 0; i < 50; ++i) {
        node[("sibling" + std::to_string(i)).c_str()] = i;
        presets.push_back(i);
    }
    first["name"] = L"Ünïcödé";
    EXPECT_EQ(node["Presets"][0]["id"].asHString(), "one");
    EXPECT_EQ(node["Presets"][0]["name"].asIString(), L"Ünïcödé");
    EXPECT_EQ(node["Presets"].size(), 51u);

    // A copy is deep; a ref keeps its document alive.
    JSONNode copy = node;
    copy["Presets"][0]["id"] = "changed";
    EXPECT_EQ(first["id"].asHString(), "one");
    JSONRef orphan = JSONNode(R"({"a":{"b":3}})")["a"];
    EXPECT_EQ(orphan["b"].asInt(), 3);

    EXPECT_TRUE(presets.erase(0));
    EXPECT_TRUE(node.erase("sibling3"));
    EXPECT_FALSE(node.erase("sibling3"));
    EXPECT_FALSE(node.exists("sibling3"));
    // One object and 50 numbers made 51 elements; erasing the first leaves 50.
    EXPECT_EQ(node["Presets"].size(), 50u);
}

TEST(JsonTest, TypedGettersRefuseOtherKinds)
{
    JSONNode node(R"({"i":3,"big":5000000000,"neg":-1,"d":3.0,"b":true,"s":"txt","n":null,"a":[],"o":{}})");
    struct Case {
        const char* key;
        bool asBool, asInt, asUnsigned, asDouble, asString;
    };
    // The getters go by the kind of the stored number as well as its value: 3 reads as int,
    // unsigned and double, but 3.0 is refused as int and unsigned although it is whole. -1 is
    // refused as unsigned, and 5000000000 as both, being past the 32-bit range.
    const Case cases[] = {
        {"i", false, true, true, true, false},    {"big", false, false, false, true, false},
        {"neg", false, true, false, true, false}, {"d", false, false, false, true, false},
        {"b", true, false, false, false, false},  {"s", false, false, false, false, true},
        {"n", false, false, false, false, false}, {"a", false, false, false, false, false},
        {"o", false, false, false, false, false}, {"missing", false, false, false, false, false},
    };
    for (const auto& c : cases) {
        bool b = false;
        int i = 0;
        unsigned u = 0;
        double d = 0;
        std::wstring s;
        EXPECT_EQ(node[c.key].get(b), c.asBool) << c.key;
        EXPECT_EQ(node[c.key].get(i), c.asInt) << c.key;
        EXPECT_EQ(node[c.key].get(u), c.asUnsigned) << c.key;
        EXPECT_EQ(node[c.key].get(d), c.asDouble) << c.key;
        EXPECT_EQ(node[c.key].get(s), c.asString) << c.key;
    }
    int64_t big = 0;
    EXPECT_TRUE(node["big"].get(big));
    EXPECT_EQ(big, 5000000000);
    EXPECT_EQ(node["s"].asInt(7), 7);
    EXPECT_EQ(node["i"].asDouble(), 3.0);
}

TEST(JsonTest, AFloatReadsOnlyNumbersWithinItsRange)
{
    // The value of "big" is 2^64 - 1, which a float cannot hold exactly; it is rounded to 2^64,
    // about 1.8446744e19, and still counts as in range. "max" is the largest float written as a
    // double, while 3.5e38 lies beyond it.
    JSONNode node(R"({"int":3,"big":18446744073709551615,"half":-2.5,"max":3.4028234663852886e38,)"
                  R"("over":3.5e38,"far":-1e300,"s":"1","n":null,"b":true})");
    ASSERT_TRUE(node.isValid());
    struct Case {
        const char* key;
        bool read;
        float value;
    };
    const Case cases[] = {
        {"int", true, 3.0f},   {"big", true, 1.8446744e19f},
        {"half", true, -2.5f}, {"max", true, std::numeric_limits<float>::max()},
        {"over", false, 0.0f}, {"far", false, 0.0f},
        {"s", false, 0.0f},    {"n", false, 0.0f},
        {"b", false, 0.0f},    {"missing", false, 0.0f},
    };
    for (const auto& c : cases) {
        float out = 7.0f;
        EXPECT_EQ(node[c.key].get(out), c.read) << c.key;
        EXPECT_EQ(out, c.read ? c.value : 7.0f) << c.key; // a refusal leaves the target alone
    }
}

TEST(JsonTest, DoublesRoundTripAndNonFiniteValuesStayValidJson)
{
    JSONNode node;
    const double values[] = {0.1, 1.0 / 3.0, -2.5e-308, 1.7976931348623157e308, 5e-324, 123456789.125, -0.0};
    node.makeEmptyArray();
    for (double v : values)
        node.push_back(v);
    JSONNode back(node.stringify(true));
    ASSERT_TRUE(back.isValid());
    for (size_t i = 0; i < std::size(values); ++i) {
        double read = 1;
        ASSERT_TRUE(back[i].get(read));
        EXPECT_EQ(read, values[i]);
        // -0.0 == 0.0 holds, so the comparison above would miss a lost sign.
        EXPECT_EQ(std::signbit(read), std::signbit(values[i]));
    }

    JSONNode odd("{}");
    odd["nan"] = std::numeric_limits<double>::quiet_NaN();
    odd["inf"] = -std::numeric_limits<double>::infinity();
    odd["list"].push_back(std::numeric_limits<double>::infinity());
    EXPECT_TRUE(odd["nan"].isNull());
    JSONNode reparsed(odd.stringify());
    EXPECT_TRUE(reparsed.isValid());
    // Equality holds because the non-finite numbers became null when they were stored; a NaN kept
    // in odd would not match the null read back.
    EXPECT_EQ(reparsed, odd);
}

TEST(JsonTest, WritesNeverBreakTheDocument)
{
    JSONNode node(R"({"n":5,"a":[1]})");
    node["n"]["child"] = 1; // a number has no members
    node["a"][3] = 2;       // no such element
    EXPECT_FALSE(node["a"][3].push_back(1).isValid());
    EXPECT_EQ(node.stringify(), R"({"n":5,"a":[1]})");

    // Invalid UTF-8 in a narrow text is replaced, never written raw or thrown.
    node["bad"] = std::string("a\xff"
                              "b");
    JSONNode back(node.stringify());
    EXPECT_TRUE(back.isValid());
    // The literal is split because a hex escape takes in all hex digits that follow, and b is one.
    EXPECT_EQ(back["bad"].asIString(), L"a\xFFFD"
                                       L"b");

    // Assigning a value into itself, or a part of itself, copies first.
    node["a"] = node;
    // The 5 comes from the copy taken before "a" was replaced.
    EXPECT_EQ(node["a"]["n"].asInt(), 5);
}
