#pragma once

#include "Foundation/SourceLocation.h"
#include "Foundation/Test/UnitTest.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace Kv::SelfChecks {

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

    void count(std::size_t expected, Kr::SourceLocation where = Kr::SourceLocation::current())
    {
        const auto text = m_logName + L".size()==" + std::to_wstring(expected);
        report(m_log.size() == expected,
               text + L" => " + std::to_wstring(m_log.size()) + L" == " + std::to_wstring(expected), where);
    }

    void at(std::size_t index, const std::wstring& line, Kr::SourceLocation where = Kr::SourceLocation::current())
    {
        report(entryIs(index, line), entryText(index, line), where);
    }

    /// The log holds these lines in this order; it is then cleared for the next step.
    void logIs(std::initializer_list<std::wstring> lines, Kr::SourceLocation where = Kr::SourceLocation::current())
    {
        count(lines.size(), where);
        std::size_t index = 0;
        for (const auto& line : lines)
            at(index++, line, where);
        clearLog();
    }

    /// Two companions heard one notification, in either order; the log is then cleared.
    void heardByBoth(const wchar_t* first, const wchar_t* second, const wchar_t* what,
                     Kr::SourceLocation where = Kr::SourceLocation::current())
    {
        count(2, where);
        for (const auto* companion : {first, second}) {
            const auto line = named(companion) + what;
            report(entryIs(0, line) || entryIs(1, line), entryText(0, line) + L" || " + entryText(1, line), where);
        }
        clearLog();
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

    void report(bool passed, const std::wstring& message, const Kr::SourceLocation& where)
    {
        m_test.Assert(passed, message, where.file_name(), static_cast<int>(where.line()));
    }

    Kr::UnitTest& m_test;
    std::vector<std::wstring>& m_log;
    std::wstring m_suffix;
    std::wstring m_logName;
};

} // namespace Kv::SelfChecks
