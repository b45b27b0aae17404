#pragma once

#include "Foundation/Export.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Kr {

/// The host's command line as the libraries may read it. The host hands it over once at start-up.
class KR_PLATFORM_API CommandLineMgr {
public:
    static CommandLineMgr& get();

    /// The arguments after the program name.
    void setArguments(std::vector<std::wstring> arguments);
    std::vector<std::wstring> arguments() const;

    /// Whether an argument names the option: its name after "-", "--" or "/", case-insensitively
    /// ("-nologo", "/NoLogo").
    static bool optionInCommandLine(std::wstring_view option);

private:
    CommandLineMgr() = default;

    mutable std::mutex m_mutex;
    std::vector<std::wstring> m_arguments;
};

} // namespace Kr
