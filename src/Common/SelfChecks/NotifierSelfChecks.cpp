#include "Common/SelfChecks/NotifierSelfChecks.h"

#include "Common/SelfChecks/NotifierQtExtCompanions.h"
#include "Common/SelfChecks/NotifierSelfCheckClasses.h"
#include "Foundation/Object.h"

#include <algorithm>
#include <mutex>
#include <source_location>
#include <string>
#include <vector>

namespace {

constexpr const wchar_t* acceptanceCategories = L"QuorvelCore | Acceptance";

/// The checks of one run, reported through the case's `Assert` with the line that makes them. A
/// missing log entry fails its check; nothing is read past the end of the log.
class ScriptChecks {
public:
    ScriptChecks(Kr::UnitTest& test, std::vector<std::wstring>& log, std::wstring suffix)
        : m_test(test)
        , m_log(log)
        , m_suffix(std::move(suffix))
        , m_logName(named(L"NtfrUpper") + L"::getLog()")
    {
    }

    /// A class name of this case: the plain name followed by the case's suffix.
    std::wstring named(const wchar_t* plainName) const { return plainName + m_suffix; }

    void count(std::size_t expected, std::source_location where = std::source_location::current())
    {
        const auto text = m_logName + L".size()==" + std::to_wstring(expected);
        report(m_log.size() == expected,
               text + L" => " + std::to_wstring(m_log.size()) + L" == " + std::to_wstring(expected), where);
    }

    void at(std::size_t index, const std::wstring& line, std::source_location where = std::source_location::current())
    {
        report(entryIs(index, line), entryText(index, line), where);
    }

    /// Two companions heard one notification, in either order.
    void heardByBoth(const wchar_t* first, const wchar_t* second, const wchar_t* what,
                     std::source_location where = std::source_location::current())
    {
        count(2, where);
        for (const auto* companion : {first, second}) {
            const auto line = named(companion) + what;
            report(entryIs(0, line) || entryIs(1, line), entryText(0, line) + L" || " + entryText(1, line), where);
        }
    }

    void sortLog() { std::sort(m_log.begin(), m_log.end()); }
    void clearLog() { m_log.clear(); }

private:
    bool entryIs(std::size_t index, const std::wstring& line) const
    {
        return index < m_log.size() && m_log[index] == line;
    }

    std::wstring entryText(std::size_t index, const std::wstring& line) const
    {
        return m_logName + L"[" + std::to_wstring(index) + L"] == L\"" + line + L"\"";
    }

    void report(bool passed, const std::wstring& message, const std::source_location& where)
    {
        m_test.Assert(passed, message, where.file_name(), static_cast<int>(where.line()));
    }

    Kr::UnitTest& m_test;
    std::vector<std::wstring>& m_log;
    std::wstring m_suffix;
    std::wstring m_logName;
};

/// The script both cases run: Upper and Lower are the case's two notifier levels, and the
/// suffix spells the case's class names.
template <class Upper, class Lower>
void runNotifierScript(Kr::UnitTest& test, const std::wstring& suffix)
{
    ScriptChecks check(test, Upper::getLog(), suffix);
    const auto line = [&](const wchar_t* className, const wchar_t* rest) { return check.named(className) + rest; };
    check.clearLog();

    // A notifier gets its level's companions, in the factory's order, once it is post-created.
    auto* upper = Upper::make();
    check.count(4);
    check.at(0, line(L"NtfrUpper", L"()"));
    check.at(1, L"postCreation()");
    check.at(2, line(L"CmpnUpperFirst", L"()"));
    check.at(3, line(L"CmpnUpperSecond", L"()"));
    check.clearLog();

    upper->initializeWithCheck();
    check.heardByBoth(L"CmpnUpperFirst", L"CmpnUpperSecond", L" -- initialize");
    check.clearLog();

    upper->setValid(true);
    check.heardByBoth(L"CmpnUpperFirst", L"CmpnUpperSecond", L" -- valid");
    check.clearLog();

    upper->initialize();
    check.heardByBoth(L"CmpnUpperFirst", L"CmpnUpperSecond", L" -- initialize");
    check.clearLog();

    delete upper;
    check.count(3);
    check.sortLog();
    check.at(0, line(L"~CmpnUpperFirst", L"()"));
    check.at(1, line(L"~CmpnUpperSecond", L"()"));
    check.at(2, line(L"~NtfrUpper", L"()"));
    check.clearLog();

    // The derived level's companions come first and leave the base level nothing to make.
    auto* lower = Lower::make();
    check.count(7);
    check.at(0, line(L"NtfrUpper", L"()"));
    check.at(1, line(L"NtfrLower", L"()"));
    check.at(2, L"postCreation()");
    check.at(3, line(L"CmpnUpperFirst", L"()"));
    check.at(4, line(L"CmpnLowerFirst", L"()"));
    check.at(5, line(L"CmpnUpperSecond", L"()"));
    check.at(6, line(L"CmpnLowerSecond", L"()"));
    check.clearLog();

    lower->initializeWithCheck();
    check.heardByBoth(L"CmpnUpperFirst", L"CmpnUpperSecond", L" -- initialize");
    check.clearLog();

    lower->setValid(true);
    check.heardByBoth(L"CmpnUpperFirst", L"CmpnUpperSecond", L" -- valid");
    check.clearLog();

    lower->setCheese(true);
    check.heardByBoth(L"CmpnLowerFirst", L"CmpnLowerSecond", L" -- cheese");
    check.clearLog();

    lower->announceCrackers();
    check.heardByBoth(L"CmpnLowerFirst", L"CmpnLowerSecond", L" -- crackers");
    check.clearLog();

    lower->initialize();
    check.heardByBoth(L"CmpnUpperFirst", L"CmpnUpperSecond", L" -- initialize");
    check.clearLog();

    delete lower;
    check.count(6);
    check.sortLog();
    check.at(0, line(L"~CmpnLowerFirst", L"()"));
    check.at(1, line(L"~CmpnLowerSecond", L"()"));
    check.at(2, line(L"~CmpnUpperFirst", L"()"));
    check.at(3, line(L"~CmpnUpperSecond", L"()"));
    check.at(4, line(L"~NtfrLower", L"()"));
    check.at(5, line(L"~NtfrUpper", L"()"));
    check.clearLog();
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
    runNotifierScript<NtfrUpperQtExt, NtfrLowerQtExt>(*this, L"QtExt");
}

} // namespace Test

namespace Kv {

void registerNotifierSelfCheckCreators()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Each factory lists the First companion's creator before the Second's.
        auto& lower = Test::CompanionClassFactoryForNtfrLower::get();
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

struct NotifierSelfCheckRegistrations::Entries {
    Kr::InterfaceRegister lowerFirst{"Test::CmpnLowerFirst", &Test::CmpnLowerFirst::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister lowerSecond{"Test::CmpnLowerSecond", &Test::CmpnLowerSecond::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister upperFirst{"Test::CmpnUpperFirst", &Test::CmpnUpperFirst::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister upperSecond{"Test::CmpnUpperSecond", &Test::CmpnUpperSecond::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister lowerSecondQtExt{"Test::CmpnLowerSecondQtExt",
                                           &Test::CmpnLowerSecondQtExt::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister upperSecondQtExt{"Test::CmpnUpperSecondQtExt",
                                           &Test::CmpnUpperSecondQtExt::queryInterfaceOrGetInterfaces};
    Test::TestkvRaveriVozuNotifierQtExtTest qtExtCase;
    Test::TestkvRaveriVozuNotifierTest plainCase;
    Kr::InterfaceRegister lower{"Test::NtfrLower", &Test::NtfrLower::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister upper{"Test::NtfrUpper", &Test::NtfrUpper::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister lowerQtExt{"Test::NtfrLowerQtExt", &Test::NtfrLowerQtExt::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister upperQtExt{"Test::NtfrUpperQtExt", &Test::NtfrUpperQtExt::queryInterfaceOrGetInterfaces};
};

NotifierSelfCheckRegistrations::NotifierSelfCheckRegistrations()
{
    registerNotifierSelfCheckCreators();
    m_entries = std::make_unique<Entries>();
}

NotifierSelfCheckRegistrations::~NotifierSelfCheckRegistrations() = default;

} // namespace Kv
