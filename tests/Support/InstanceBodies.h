#pragma once
// What another running instance of a test program plays. A test starts the program again with the
// name of one such body in the environment; in that instance the body is the only test, and in
// the first instance it is no test at all.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>

namespace KvTest {

/// Names the body that an instance started by a test plays.
inline constexpr const char* instanceBodyVariable = "KVTEST_INSTANCE_BODY";

using InstanceBodyFactory = std::function<testing::Test*()>;

inline std::map<std::string, InstanceBodyFactory>& instanceBodies()
{
    static std::map<std::string, InstanceBodyFactory> bodies;
    return bodies;
}

struct InstanceBodyRegistration {
    InstanceBodyRegistration(const char* name, InstanceBodyFactory factory)
    {
        instanceBodies().emplace(name, std::move(factory));
    }
};

} // namespace KvTest

#define KV_INSTANCE_BODY_CLASS(CLASS, BASE, NAME)                                                                      \
    class CLASS : public BASE {                                                                                        \
    public:                                                                                                            \
        void TestBody() override;                                                                                      \
    };                                                                                                                 \
    const ::KvTest::InstanceBodyRegistration CLASS##Registration(NAME,                                                 \
                                                                 []() -> ::testing::Test* { return new CLASS; });      \
    void CLASS::TestBody()

/// A body of SUITE.NAME that only an instance started to play it runs, as a plain test.
#define KV_INSTANCE_BODY(SUITE, NAME)                                                                                  \
    KV_INSTANCE_BODY_CLASS(SUITE##_##NAME##_Instance, ::testing::Test, #SUITE "." #NAME)
/// The same, on the test fixture FIXTURE.
#define KV_INSTANCE_BODY_F(FIXTURE, NAME)                                                                              \
    KV_INSTANCE_BODY_CLASS(FIXTURE##_##NAME##_Instance, FIXTURE, #FIXTURE "." #NAME)
