#pragma once

#include "Foundation/Export.h"
#include "Foundation/Status.h"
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

    // Paths of recorded scripts. A transcript names files under the test data and result folders,
    // and work-in-progress files, relative to them, so that it replays on another machine.
    const std::wstring& testDataPath() const { return m_testDataPath; }
    void testDataPath(std::wstring path) { m_testDataPath = std::move(path); }
    const std::wstring& testResultPath() const { return m_testResultPath; }
    void testResultPath(std::wstring path) { m_testResultPath = std::move(path); }
    const std::wstring& wipPath() const { return m_wipPath; }
    void wipPath(std::wstring path) { m_wipPath = std::move(path); }

    /// A path behind "$(DATA)/", "$(RESULT)/" or "$(WIP)/" is taken inside that folder; another
    /// relative path inside the test data folder when one is set, else inside the current folder.
    /// The result is normalised. Fails for an empty path, leaving `out` alone.
    Status toAbsolutePath(const std::wstring& path, std::wstring& out) const;
    /// Whether the text starts with the mark of the data, result or work-in-progress folder.
    bool isRelativePath(const std::wstring& path) const;
    /// Whether the text starts with the work-in-progress folder's mark.
    bool isWIPRelativePath(const std::wstring& path) const;
    bool isWithinTestDataPath(const std::wstring& path) const;
    bool isWithinTestResultPath(const std::wstring& path) const;
    /// The path relative to the data (result, work-in-progress) folder; with `marked`, behind
    /// "$(DATA)/" ("$(RESULT)/", "$(WIP)/"). False, leaving `out` alone, outside that folder.
    bool toRelativeDataPath(const std::wstring& path, std::wstring& out, bool marked) const;
    bool toRelativeResultPath(const std::wstring& path, std::wstring& out, bool marked) const;
    bool toWIPRelativePath(const std::wstring& path, std::wstring& out) const;
    /// The marked relative path of the work-in-progress file kept for a document: a file whose
    /// name ends in "_" and the document's identifier. False, leaving `out` alone, when there is none.
    bool getWIPRPByIdentifier(const std::wstring& identifier, std::wstring& out) const;

private:
    TestMgr() = default;

    mutable std::mutex m_mutex;
    std::vector<UnitTest*> m_tests;
    int m_running = 0;
    std::wstring m_testDataPath;
    std::wstring m_testResultPath;
    std::wstring m_wipPath;
};

} // namespace Kr::Test
