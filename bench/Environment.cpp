// The program starts itself again, once, with every per-user folder in a temporary folder of its
// own: the libraries read the user's settings while they load, before main, and the preset
// measures write files that must not reach the user's. The folder goes when the program ends.

#include "Environment.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace KvBench {

namespace {

constexpr const char* rootVariable = "KVBENCH_ROOT";
/// The process that made the root, which removes it as it ends; a root given from outside stays.
constexpr const char* rootMakerVariable = "KVBENCH_ROOT_MADE_BY";

KvHost::Host* g_host = nullptr;

const char* environmentValue(char** environment, const char* name)
{
    const std::size_t length = std::strlen(name);
    for (auto** entry = environment; entry && *entry; ++entry)
        if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
            return *entry + length + 1;
    return nullptr;
}

void restartWithOwnFolders(int, char** argv, char** environment)
{
    if (environmentValue(environment, rootVariable))
        return;
    std::random_device random;
    const auto root = std::filesystem::temp_directory_path()
                    / ("kvbench-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
    std::vector<std::string> variables;
    for (auto** entry = environment; entry && *entry; ++entry)
        variables.emplace_back(*entry);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const auto folder = root / name;
        std::filesystem::create_directories(folder);
        variables.push_back(std::string(name) + "=" + folder.string());
    }
    variables.push_back("TMPDIR=" + root.string());
    variables.push_back("KR_INSTALL_ROOT_DIR=" + (root / "install").string());
    variables.push_back(std::string(rootVariable) + "=" + root.string());
    // The started program keeps this process's number.
    variables.push_back(std::string(rootMakerVariable) + "=" + std::to_string(::getpid()));
    std::vector<char*> pointers;
    for (auto& variable : variables)
        pointers.push_back(variable.data());
    pointers.push_back(nullptr);
    ::execve("/proc/self/exe", argv, pointers.data());
    // Without a restart the measures still run, with the user's folders.
}

[[gnu::section(".preinit_array"), gnu::used]] void (*restartEarly)(int, char**, char**) = &restartWithOwnFolders;

/// Removes the root made for this run as the program ends, however it ends from main; a child
/// it starts ends by `_exit` or is another program, and leaves it.
struct OwnFoldersRemover {
    ~OwnFoldersRemover()
    {
        const std::string root = benchRoot();
        const char* maker = std::getenv(rootMakerVariable);
        if (root.empty() || !maker || std::to_string(::getpid()) != maker)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
} g_ownFoldersRemover;

} // namespace

KvHost::Host& host()
{
    return *g_host;
}

void host(KvHost::Host* value)
{
    g_host = value;
}

std::string benchRoot()
{
    const char* root = std::getenv(rootVariable);
    return root ? root : "";
}

long long residentBytes()
{
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file)
        return 0;
    long long size = 0;
    long long resident = 0;
    const int read = std::fscanf(file, "%lld %lld", &size, &resident);
    std::fclose(file);
    return read == 2 ? resident * ::sysconf(_SC_PAGESIZE) : 0;
}

} // namespace KvBench
