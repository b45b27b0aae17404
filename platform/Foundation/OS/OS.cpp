/*
 * Answers questions about folders, environment variables, the UI thread, shared libraries and the
 * standard streams, through POSIX calls, the dynamic loader and Qt. Failed lookups come back as an
 * empty path, empty text, null or false. The queries on loaded libraries compare link maps, the
 * loader's record of each loaded object, to tell which library an address belongs to, while
 * `platformLibraryFileDefines` reads the ELF tables of a file that need not be loaded. The one
 * piece of state kept between calls is the id of the UI thread.
 */
#include "Foundation/OS/OS.h"

#include "Foundation/TextConversion.h"

#include <QByteArray>
#include <QtGlobal>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace Kr::OS {

namespace {

// A default-constructed id names no thread, so the first caller can claim the role.
std::atomic<std::thread::id> s_uiThread{};

// A string view need not end in a null, which the Qt calls require, so the name is copied into an
// array that adds one.
QByteArray variableName(std::string_view name)
{
    return QByteArray(name.data(), static_cast<qsizetype>(name.size()));
}

/// PATH when it is an absolute path to a folder that exists, else empty.
std::filesystem::path existingFolder(const char* path)
{
    if (!path || *path != '/')
        return {};
    std::error_code error;
    return std::filesystem::is_directory(path, error) ? std::filesystem::path(path) : std::filesystem::path();
}

std::filesystem::path accountHome()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // `sysconf` gives -1 when it knows no limit, and the buffer then starts at 16384 bytes. ERANGE
    // means it was too small: it doubles to 32768 and so on, and the last attempt is made once it
    // has reached 1 MiB.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE
           && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    // `pw_dir` points into the buffer, so the path is built before the buffer goes.
    return found ? existingFolder(found->pw_dir) : std::filesystem::path();
}

} // namespace

std::filesystem::path platformGetHomeDirectory()
{
    const QByteArray home = qgetenv("HOME");
    // HOME counts only when it names an existing folder by an absolute path; otherwise the user
    // database decides.
    if (auto folder = existingFolder(home.constData()); !folder.empty())
        return folder;
    return accountHome();
}

bool platformIsUIThread()
{
    const auto self = std::this_thread::get_id();
    auto ui = s_uiThread.load(std::memory_order_acquire);
    // Asking has a side effect: while no thread holds the role, the first to ask takes it, until
    // `platformSetUIThread` names another. When two threads race, the failed exchange loads the
    // winner's id into `ui`, so the comparison below is right for the loser too.
    if (ui == std::thread::id{} && s_uiThread.compare_exchange_strong(ui, self, std::memory_order_acq_rel))
        return true;
    return ui == self;
}

void platformSetUIThread()
{
    s_uiThread.store(std::this_thread::get_id(), std::memory_order_release);
}

std::wstring platformGetEnvironmentVariable(std::string_view name)
{
    // The bytes are read as they are and decoded as UTF-8: the process locale plays no part.
    const QByteArray value = qgetenv(variableName(name).constData());
    return fromUtf8(std::string_view(value.constData(), static_cast<size_t>(value.size())));
}

std::wstring platformGetEnvironmentVariable(std::wstring_view name)
{
    return platformGetEnvironmentVariable(toUtf8(name));
}

bool platformHasEnvironmentVariable(std::string_view name)
{
    // A variable set to nothing is present here, whereas `platformGetEnvironmentVariable` gives
    // empty text both for it and for a missing one.
    return qEnvironmentVariableIsSet(variableName(name).constData());
}

bool platformSetEnvironmentVariable(std::string_view name, std::wstring_view value)
{
    const std::string bytes = toUtf8(value);
    return qputenv(variableName(name).constData(), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

bool platformUnsetEnvironmentVariable(std::string_view name)
{
    return qunsetenv(variableName(name).constData());
}

std::filesystem::path platformGetExecutablePath()
{
    std::error_code error;
    // The kernel keeps this link to the running program, so the answer depends neither on the
    // command line nor on the current folder.
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

std::filesystem::path platformGetExecutableDirectory()
{
    auto path = platformGetExecutablePath();
    if (path.empty()) {
        std::error_code error;
        return std::filesystem::current_path(error);
    }
    return path.parent_path();
}

void* platformOpenLibrary(const std::filesystem::path& path, std::wstring& error)
{
    ::dlerror();
    // RTLD_NOW resolves every symbol at once, so a missing function fails here and not at its
    // first call. RTLD_LOCAL keeps the library's symbols out of the lookups of libraries loaded
    // later.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // Reading the message also clears it, so it is fetched once and converted before another
        // loader call can overwrite it.
        const char* reason = ::dlerror();
        error = reason ? Kr::fromUtf8(reason) : std::wstring(L"it cannot be opened");
    }
    return library;
}

void* platformLibraryOwnSymbol(void* library, const char* name)
{
    // The loader looks a name up in the library and then in what it depends on, so a definition
    // found there may belong to another library.
    void* symbol = ::dlsym(library, name);
    link_map* own = nullptr;
    link_map* holder = nullptr;
    Dl_info info{};
    // The two calls report in opposite ways: `dlinfo` returns 0 for success, `dladdr1` returns 0
    // for failure.
    if (!symbol || ::dlinfo(library, RTLD_DI_LINKMAP, &own) != 0
        || ::dladdr1(symbol, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) == 0)
        return nullptr;
    return holder == own ? symbol : nullptr;
}

bool platformLibraryHolds(void* library, const void* address)
{
    link_map* own = nullptr;
    link_map* holder = nullptr;
    Dl_info info{};
    return library && ::dlinfo(library, RTLD_DI_LINKMAP, &own) == 0
        && ::dladdr1(address, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) != 0 && holder == own;
}

std::filesystem::path platformLibraryFileOf(const void* address)
{
    link_map* holder = nullptr;
    Dl_info info{};
    if (::dladdr1(address, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) == 0 || !holder)
        return {};
    // The program's own entry has no name of its own.
    return holder->l_name && *holder->l_name ? std::filesystem::path(holder->l_name) : platformGetExecutablePath();
}

std::string platformSymbolNameOf(const void* address)
{
    Dl_info info{};
    // The loader gives the nearest symbol at or below the address. Requiring an equal start keeps
    // an address in the middle of a function from getting that function's name.
    if (::dladdr(address, &info) == 0 || !info.dli_sname || info.dli_saddr != address)
        return {};
    return info.dli_sname;
}

std::vector<std::filesystem::path> platformLoadedLibraries()
{
    std::vector<std::filesystem::path> files;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            // Entries without a name, such as the program itself, are left out.
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::vector<std::filesystem::path>*>(data)->emplace_back(info->dlpi_name);
            // Zero continues the walk; any other value would end it.
            return 0;
        },
        &files);
    return files;
}

bool platformLoadedLibraryDefines(const std::filesystem::path& file, const char* name)
{
    // Asking for a loaded library opens nothing and runs nothing.
    void* library = ::dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return false;
    // Even with RTLD_NOLOAD the handle adds a reference to the library, so it is closed again
    // after the lookup.
    const bool defines = platformLibraryOwnSymbol(library, name) != nullptr;
    ::dlclose(library);
    return defines;
}

// Finds a defined dynamic symbol by reading the file itself, so none of the library's code runs.
// It relies on the section headers: a file without them, or one that is not 64-bit ELF, gives
// false.
bool platformLibraryFileDefines(const std::filesystem::path& file, const char* name)
{
    // Closes the file on each of the returns below.
    struct Descriptor {
        int open;
        ~Descriptor()
        {
            if (open >= 0)
                ::close(open);
        }
    } const opened{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    const int descriptor = opened.open;
    if (descriptor < 0)
        return false;
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // Every offset and size comes from the file, which may be damaged: each read stays inside it.
    const auto read = [&](std::uint64_t offset, void* into, std::uint64_t bytes) {
        // Written as a subtraction because `offset + bytes` could overflow. In a file of 1000
        // bytes, 200 bytes at offset 900 are refused, as only 100 remain; the first test keeps the
        // subtraction from wrapping.
        return offset <= size && bytes <= size - offset
            && ::pread(descriptor, into, bytes, static_cast<off_t>(offset)) == static_cast<ssize_t>(bytes);
    };
    Elf64_Ehdr header{};
    if (!read(0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr))
        return false;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (sections.empty() || !read(header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr)))
        return false;
    const std::string_view wanted(name);
    for (const Elf64_Shdr& table : sections) {
        // `sh_link` is the index of the string table that holds the symbols' names, so it must lie
        // within the sections read.
        if (table.sh_type != SHT_DYNSYM || table.sh_entsize != sizeof(Elf64_Sym) || table.sh_link >= sections.size())
            continue;
        const Elf64_Shdr& strings = sections[table.sh_link];
        // Tested before the buffers are made, so that a damaged size cannot ask for more memory
        // than the file is long.
        if (table.sh_size > size || strings.sh_size > size)
            return false;
        std::vector<Elf64_Sym> symbols(table.sh_size / sizeof(Elf64_Sym));
        // The string keeps a terminator past the table's last byte.
        std::string names(strings.sh_size, '\0');
        if (!read(table.sh_offset, symbols.data(), symbols.size() * sizeof(Elf64_Sym))
            || !read(strings.sh_offset, names.data(), names.size()))
            return false;
        // An undefined entry is one the library imports from elsewhere, so it does not count as a
        // definition.
        for (const Elf64_Sym& symbol : symbols)
            if (symbol.st_shndx != SHN_UNDEF && symbol.st_name < names.size()
                && std::string_view(names.c_str() + symbol.st_name) == wanted)
                return true;
    }
    return false;
}

void platformCloseLibrary(void* library)
{
    if (library)
        ::dlclose(library);
}

bool platformRedirectStandardStreams(const std::filesystem::path& path)
{
    // Opened without waiting, so that a FIFO that nobody reads fails rather than blocks; the
    // streams then wait on their writes as any stream does.
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (file < 0)
        return false;
    // Status flags belong to the open file, which duplicated descriptors share, so clearing
    // O_NONBLOCK here holds for both streams.
    const int flags = ::fcntl(file, F_GETFL);
    const bool redirected =
        flags >= 0 && ::fcntl(file, F_SETFL, flags & ~O_NONBLOCK) == 0 && platformRedirectStandardStreams(file);
    ::close(file);
    return redirected;
}

bool platformRedirectStandardStreams(int descriptor)
{
    if (descriptor < 0)
        return false;
    // Buffered text was written for the old destination, so it goes out before the descriptors
    // change.
    std::fflush(stdout);
    std::fflush(stderr);
    // Both descriptors then name the one open file, with its one position.
    return ::dup2(descriptor, STDOUT_FILENO) >= 0 && ::dup2(descriptor, STDERR_FILENO) >= 0;
}

} // namespace Kr::OS
