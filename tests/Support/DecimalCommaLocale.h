#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace KvTest {

/// Sets the numbers' locale of the C library to one that writes a decimal comma, as the
/// application does from a user's environment. Where the system has none installed, the locale is
/// built from the system's locale sources into a folder of the test's own. False when none could be
/// had.
inline bool useDecimalCommaLocale()
{
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        return true;
    const auto folder = std::filesystem::temp_directory_path() / ("kvlocale-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string build = "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(build.c_str()) == -1)
        return false;
    // The folder is named only while the locale loads: the process's later locale changes find
    // theirs where they always do.
    const char* const given = std::getenv("LOCPATH");
    const std::string before = given ? given : "";
    ::setenv("LOCPATH", folder.c_str(), 1);
    const bool had = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    if (given)
        ::setenv("LOCPATH", before.c_str(), 1);
    else
        ::unsetenv("LOCPATH");
    return had;
}

} // namespace KvTest
