#pragma once

#include "Foundation/Export.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Kr {

class TextCommand;

/// How a script calls a text command: the argument codes (one letter per argument, "|" before the
/// optional ones: "s" text, "i" whole number, "O" object), the line formats and the argument names.
/// The command and its description point at each other once both `install` calls are made; either
/// side's destructor clears the other's pointer.
class KR_PLATFORM_API PythonTextCommandInfo {
public:
    PythonTextCommandInfo(std::string argumentFormat, std::string format, std::string optionalFormat = {},
                          std::vector<std::string> optionalArgumentNames = {},
                          std::vector<std::string> argumentNames = {});
    ~PythonTextCommandInfo();
    PythonTextCommandInfo(const PythonTextCommandInfo&) = delete;
    PythonTextCommandInfo& operator=(const PythonTextCommandInfo&) = delete;

    void install(TextCommand* command) { m_command = command; }
    /// The described command, or null. Not owned.
    TextCommand* command() const { return m_command; }

    const std::string& argumentFormat() const { return m_argumentFormat; }
    const std::string& format() const { return m_format; }
    const std::string& optionalFormat() const { return m_optionalFormat; }
    const std::vector<std::string>& optionalArgumentNames() const { return m_optionalArgumentNames; }
    const std::vector<std::string>& argumentNames() const { return m_argumentNames; }

    /// The number of argument codes before "|".
    std::size_t requiredArguments() const;
    /// The number of argument codes.
    std::size_t maximumArguments() const;
    bool acceptsArgumentCount(std::size_t count) const
    {
        return count >= requiredArguments() && count <= maximumArguments();
    }

private:
    std::string m_argumentFormat;
    std::string m_format;
    std::string m_optionalFormat;
    std::vector<std::string> m_optionalArgumentNames;
    std::vector<std::string> m_argumentNames;
    TextCommand* m_command = nullptr;
};

} // namespace Kr
