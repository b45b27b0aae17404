#pragma once

#include "Foundation/Export.h"

#include <string>
#include <vector>

namespace Kr {

/// A named setting that a self-check case declares for the runner.
struct TestOption {
    std::wstring name;
    std::wstring value;
};

/// A self-check case that a library carries and the host's test runner runs by name. The case
/// enters the test manager's registry when it is constructed and leaves it when it is destroyed,
/// so a case that lives from load to unload is runnable exactly while its library is loaded.
///
/// `run` reports every check through `Assert`, which records it and returns: a failed check never
/// stops the run, and nothing is thrown.
class KR_PLATFORM_API UnitTest {
public:
    /// One recorded check: its result, its message and the source line that holds it.
    struct Check {
        bool passed = false;
        std::wstring message;
        std::string file;
        int line = 0;
    };

    /// `categories` groups cases for the runner ("Area | Kind"); `sourcePath` names the source of
    /// the case; `expectedSeconds` estimates its run time (0 when unknown) and `text` describes it.
    /// Both are informative only.
    UnitTest(std::wstring categories, std::wstring name, std::string sourcePath, double expectedSeconds,
             std::wstring text, std::vector<TestOption> options);
    virtual ~UnitTest();
    UnitTest(const UnitTest&) = delete;
    UnitTest& operator=(const UnitTest&) = delete;

    /// The case's script. Called by the runner, which clears the recorded checks first.
    virtual void run() = 0;

    /// Records one check. `file` and `line` name where the check is written.
    void Assert(bool passed, const std::wstring& message, const char* file, int line);

    const std::wstring& categories() const { return m_categories; }
    const std::wstring& name() const { return m_name; }
    const std::string& sourcePath() const { return m_sourcePath; }
    double expectedSeconds() const { return m_expectedSeconds; }
    const std::wstring& text() const { return m_text; }
    const std::vector<TestOption>& options() const { return m_options; }

    /// The checks recorded since the last `clearChecks`, in the order they were made.
    const std::vector<Check>& checks() const { return m_checks; }
    void clearChecks() { m_checks.clear(); }

private:
    std::wstring m_categories;
    std::wstring m_name;
    std::string m_sourcePath;
    double m_expectedSeconds;
    std::wstring m_text;
    std::vector<TestOption> m_options;
    std::vector<Check> m_checks;
};

} // namespace Kr
