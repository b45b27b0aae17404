#pragma once

#include "Foundation/Export.h"
#include "Foundation/Test/UnitTest.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace Kr::Test {

/// What one run of a self-check case gave.
struct TestResult {
    std::wstring name;
    /// False when no case of that name is registered.
    bool found = false;
    std::size_t checkCount = 0;
    /// The failed checks, in the order the case made them.
    std::vector<UnitTest::Check> failures;

    bool passed() const { return found && failures.empty(); }
};

/// The test manager: the registry and runner of the self-check cases, and the switch that tells
/// the libraries whether the host's automated tests are driving them.
///
/// `testing` is false unless a test harness turns it on. While it is true, callers change their
/// behaviour for tests: commands run with the testing access point, some errors are not reported
/// and settings are not persisted. Running a case through `run` does not turn it on.
class KR_PLATFORM_API TestMgr {
public:
    static TestMgr& get();

    static bool testing();
    static void setTesting(bool value);

    /// True while `testing` is on or the runner is running a case.
    bool inTestingContext() const;

    /// The text under which a test run files an issue of the given type: the type in brackets,
    /// the text, and where it arose when a file or function is given.
    static std::string formatIssueMessage(int issueType, const char* text, const char* file, const char* function,
                                          int line);

    /// Called by `UnitTest`'s constructor and destructor; a case is registered once.
    void addTest(UnitTest* test);
    void removeTest(UnitTest* test);

    /// The first registered case of that name, or null.
    UnitTest* find(const std::wstring& name) const;
    /// The registered cases, in registration order.
    std::vector<UnitTest*> tests() const;

    /// Runs the case of that name on the calling thread and collects its checks. A case that
    /// throws fails with one check naming the exception.
    TestResult run(const std::wstring& name);

private:
    TestMgr() = default;

    mutable std::mutex m_mutex;
    std::vector<UnitTest*> m_tests;
    int m_running = 0;
};

} // namespace Kr::Test
