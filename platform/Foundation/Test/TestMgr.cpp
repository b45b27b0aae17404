/*
 * Keeps the registered self-check cases and runs one by name, turning its checks, and whatever it
 * throws, into a result. One mutex guards the registry and the count of runs under way; the
 * testing switch is a separate atomic that a run leaves alone.
 */
#include "Foundation/Test/TestMgr.h"

#include "Foundation/TextConversion.h"

#include <algorithm>
#include <atomic>
#include <exception>

namespace Kr::Test {

namespace {
std::atomic<bool> g_testing{false};
} // namespace

TestMgr& TestMgr::get()
{
    // Never destroyed: cases of libraries that unload late still leave the registry.
    static auto* manager = new TestMgr;
    return *manager;
}

bool TestMgr::testing()
{
    return g_testing.load(std::memory_order_relaxed);
}

void TestMgr::setTesting(bool value)
{
    g_testing.store(value, std::memory_order_relaxed);
}

bool TestMgr::inTestingContext() const
{
    std::lock_guard lock(m_mutex);
    return testing() || m_running > 0;
}

std::string TestMgr::formatIssueMessage(int issueType, const char* text, const char* file, const char* function,
                                        int line)
{
    // Appended piece by piece: g++ 12 at -O3 takes the concatenation of temporaries for an overflow.
    std::string out = "[";
    out += std::to_string(issueType);
    out += "] ";
    if (text)
        out += text;
    if (file && *file) {
        out += " (";
        out += file;
        if (line > 0) {
            out += ':';
            out += std::to_string(line);
        }
        if (function && *function) {
            out += " in ";
            out += function;
        }
        out += ")";
    }
    return out;
}

void TestMgr::addTest(UnitTest* test)
{
    std::lock_guard lock(m_mutex);
    if (test && std::find(m_tests.begin(), m_tests.end(), test) == m_tests.end())
        m_tests.push_back(test);
}

void TestMgr::removeTest(UnitTest* test)
{
    std::lock_guard lock(m_mutex);
    std::erase(m_tests, test);
}

UnitTest* TestMgr::find(const std::wstring& name) const
{
    std::lock_guard lock(m_mutex);
    // `name()` is called with the mutex held, which is not recursive, so it must not call back
    // into the manager's locking methods.
    const auto it = std::find_if(m_tests.begin(), m_tests.end(), [&](UnitTest* test) { return test->name() == name; });
    return it == m_tests.end() ? nullptr : *it;
}

std::vector<UnitTest*> TestMgr::tests() const
{
    std::lock_guard lock(m_mutex);
    return m_tests;
}

TestResult TestMgr::run(const std::wstring& name)
{
    TestResult result;
    result.name = name;
    auto* test = find(name);
    if (!test)
        return result;
    result.found = true;

    // A count rather than a flag, so that a case that runs another is still in the testing context
    // when the inner run ends. The lock is held only to change it: the case itself runs unlocked
    // and may use the manager, but must stay alive until `run` returns.
    struct RunningScope {
        TestMgr& manager;
        explicit RunningScope(TestMgr& m)
            : manager(m)
        {
            std::lock_guard lock(manager.m_mutex);
            ++manager.m_running;
        }
        ~RunningScope()
        {
            std::lock_guard lock(manager.m_mutex);
            --manager.m_running;
        }
    } running(*this);

    // A case keeps its checks between runs; without this, old failures would count again.
    test->clearChecks();
    try {
        test->run();
    } catch (const std::exception& error) {
        test->Assert(false, L"The case threw: " + fromUtf8(error.what()), __FILE__, __LINE__);
    } catch (...) {
        test->Assert(false, L"The case threw.", __FILE__, __LINE__);
    }

    // A case that made no checks has no failures and so passes, with a count of 0.
    result.checkCount = test->checks().size();
    for (const auto& check : test->checks())
        if (!check.passed)
            result.failures.push_back(check);
    return result;
}

} // namespace Kr::Test
