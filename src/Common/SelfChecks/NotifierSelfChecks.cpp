/*
 * Drives logging notifiers and their companions through creation, notification and destruction,
 * and compares the lines they log with the expected ones. One templated script serves both cases,
 * each passing its own classes and name suffix. Its steps share a single log, which every
 * comparison empties, so a step cannot be dropped or moved alone. The script needs the companions'
 * creators in their factories, which the registrations object sees to before it builds the cases.
 */
#include "Common/SelfChecks/NotifierSelfChecks.h"

#include "Common/SelfChecks/NotifierQtExtCompanions.h"
#include "Common/SelfChecks/NotifierSelfCheckClasses.h"
#include "Common/SelfChecks/ScriptChecks.h"
#include "Foundation/Object.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr const wchar_t* acceptanceCategories = L"QuorvelCore | Acceptance";

/// The script both cases run: Upper and Lower are the case's two notifier levels, and the
/// suffix spells the case's class names.
template <class Upper, class Lower>
void runNotifierScript(Kr::UnitTest& test, const std::wstring& suffix)
{
    Kv::SelfChecks::ScriptChecks check(test, Upper::getLog(), suffix);
    // The suffix goes between name and rest: with L"QtExt", line(L"NtfrUpper", L"()") gives
    // "NtfrUpperQtExt()".
    const auto line = [&](const wchar_t* className, const wchar_t* rest) { return check.named(className) + rest; };
    // Lines left by earlier use of these classes would upset the first count.
    check.clearLog();

    // A notifier gets its level's companions, in the factory's order, once it is post-created.
    auto* upper = Upper::make();
    check.logIs({line(L"NtfrUpper", L"()"), L"postCreation()", line(L"CmpnUpperFirst", L"()"),
                 line(L"CmpnUpperSecond", L"()")});

    upper->initializeWithCheck();
    check.heardByBoth(L"CmpnUpperFirst", L"CmpnUpperSecond", L" -- initialize");
    upper->setValid(true);
    check.heardByBoth(L"CmpnUpperFirst", L"CmpnUpperSecond", L" -- valid");
    upper->initialize();
    check.heardByBoth(L"CmpnUpperFirst", L"CmpnUpperSecond", L" -- initialize");

    delete upper;
    // Sorting leaves the order of destruction unchecked, so the expected lines must be listed in
    // sorted order: "~C" before "~N", First before Second.
    check.sortLog();
    check.logIs({line(L"~CmpnUpperFirst", L"()"), line(L"~CmpnUpperSecond", L"()"), line(L"~NtfrUpper", L"()")});

    // The derived level's companions come first and leave the base level nothing to make.
    auto* lower = Lower::make();
    // The four companion lines stand for two objects, each logging its base constructor first. The
    // base level's step then finds two companions for its two creators and makes none; otherwise
    // more lines would follow.
    check.logIs({line(L"NtfrUpper", L"()"), line(L"NtfrLower", L"()"), L"postCreation()",
                 line(L"CmpnUpperFirst", L"()"), line(L"CmpnLowerFirst", L"()"), line(L"CmpnUpperSecond", L"()"),
                 line(L"CmpnLowerSecond", L"()")});

    lower->initializeWithCheck();
    // Exactly two lines may appear, under the upper names: the lower companions hear this through
    // their inherited level, once each.
    check.heardByBoth(L"CmpnUpperFirst", L"CmpnUpperSecond", L" -- initialize");
    lower->setValid(true);
    check.heardByBoth(L"CmpnUpperFirst", L"CmpnUpperSecond", L" -- valid");
    lower->setCheese(true);
    check.heardByBoth(L"CmpnLowerFirst", L"CmpnLowerSecond", L" -- cheese");
    lower->announceCrackers();
    check.heardByBoth(L"CmpnLowerFirst", L"CmpnLowerSecond", L" -- crackers");
    lower->initialize();
    check.heardByBoth(L"CmpnUpperFirst", L"CmpnUpperSecond", L" -- initialize");

    delete lower;
    check.sortLog();
    check.logIs({line(L"~CmpnLowerFirst", L"()"), line(L"~CmpnLowerSecond", L"()"), line(L"~CmpnUpperFirst", L"()"),
                 line(L"~CmpnUpperSecond", L"()"), line(L"~NtfrLower", L"()"), line(L"~NtfrUpper", L"()")});
}

} // namespace

namespace Test {

TestkvRaveriVozuNotifierTest::TestkvRaveriVozuNotifierTest()
    : UnitTest(acceptanceCategories, L"kvRaveriVozuNotifierTest", __FILE__, 0.0, {}, {})
{
}

TestkvRaveriVozuNotifierTest::~TestkvRaveriVozuNotifierTest() = default;

void TestkvRaveriVozuNotifierTest::run()
{
    runNotifierScript<NtfrUpper, NtfrLower>(*this, L"");
}

TestkvRaveriVozuNotifierQtExtTest::TestkvRaveriVozuNotifierQtExtTest()
    : UnitTest(acceptanceCategories, L"kvRaveriVozuNotifierQtExtTest", __FILE__, 0.0, {}, {})
{
}

TestkvRaveriVozuNotifierQtExtTest::~TestkvRaveriVozuNotifierQtExtTest() = default;

void TestkvRaveriVozuNotifierQtExtTest::run()
{
    // The suffix must match what these two classes and their companions log, or the comparisons
    // fail.
    runNotifierScript<NtfrUpperQtExt, NtfrLowerQtExt>(*this, L"QtExt");
}

} // namespace Test

namespace Kv {

void registerNotifierSelfCheckCreators()
{
    static std::once_flag once;
    // The flag outlives any registrations object, so building another one later adds no creator
    // twice.
    std::call_once(once, [] {
        // Each factory lists the First companion's creator before the Second's.
        auto& lower = Test::CompanionClassFactoryForNtfrLower::get();
        // Swapping these two would break the creation order that the script checks.
        lower.addCreator(&Test::CmpnLowerFirst::create);
        lower.addCreator(&Test::CmpnLowerSecond::create);
        auto& upper = Test::CompanionClassFactoryForNtfrUpper::get();
        upper.addCreator(&Test::CmpnUpperFirst::create);
        upper.addCreator(&Test::CmpnUpperSecond::create);

        auto& lowerQtExt = Test::CompanionClassFactoryForNtfrLowerQtExt::get();
        lowerQtExt.addCreator(&Test::CmpnLowerFirstQtExt::create);
        lowerQtExt.addCreator(&Test::CmpnLowerSecondQtExt::create);
        auto& upperQtExt = Test::CompanionClassFactoryForNtfrUpperQtExt::get();
        upperQtExt.addCreator(&Test::CmpnUpperFirstQtExt::create);
        upperQtExt.addCreator(&Test::CmpnUpperSecondQtExt::create);
    });
}

// Members are built in declaration order and destroyed in reverse, so moving one changes when it
// is registered and withdrawn.
struct NotifierSelfCheckRegistrations::Entries {
    // The Qt-extension self-check: its companions, its case, its notifiers.
    Kr::InterfaceRegister lowerSecondQtExt{Kr::identityOf<Test::CmpnLowerSecondQtExt>()};
    Kr::InterfaceRegister upperSecondQtExt{Kr::identityOf<Test::CmpnUpperSecondQtExt>()};
    Test::TestkvRaveriVozuNotifierQtExtTest qtExtCase;
    Kr::InterfaceRegister lowerQtExt{Kr::identityOf<Test::NtfrLowerQtExt>()};
    Kr::InterfaceRegister upperQtExt{Kr::identityOf<Test::NtfrUpperQtExt>()};
    // The plain self-check, in the same order.
    Kr::InterfaceRegister lowerFirst{Kr::identityOf<Test::CmpnLowerFirst>()};
    Kr::InterfaceRegister lowerSecond{Kr::identityOf<Test::CmpnLowerSecond>()};
    Kr::InterfaceRegister upperFirst{Kr::identityOf<Test::CmpnUpperFirst>()};
    Kr::InterfaceRegister upperSecond{Kr::identityOf<Test::CmpnUpperSecond>()};
    Test::TestkvRaveriVozuNotifierTest plainCase;
    Kr::InterfaceRegister lower{Kr::identityOf<Test::NtfrLower>()};
    Kr::InterfaceRegister upper{Kr::identityOf<Test::NtfrUpper>()};
};

NotifierSelfCheckRegistrations::NotifierSelfCheckRegistrations()
{
    // The creators go in first, because a case run without them would find no companions made.
    registerNotifierSelfCheckCreators();
    m_entries = std::make_unique<Entries>();
}

// Defined here, where Entries is complete, as the unique_ptr needs to delete it. The creators stay
// in their factories.
NotifierSelfCheckRegistrations::~NotifierSelfCheckRegistrations() = default;

} // namespace Kv
