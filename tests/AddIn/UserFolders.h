#pragma once

// The library reads the user's settings while it loads, so a process that loads it gets folders of
// its own first.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline void useTemporaryUserFolders(const std::string& prefix)
{
    const auto root = std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()));
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const auto folder = root / name;
        std::filesystem::create_directories(folder);
        ::setenv(name, folder.c_str(), 1);
    }
}
