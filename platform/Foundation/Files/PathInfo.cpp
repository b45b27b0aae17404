#include "Foundation/Files/PathInfo.h"

#include "Foundation/AppLog.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/TemporaryFile.h"
#include "Foundation/OS/OS.h"

#include <boost/dll/runtime_symbol_info.hpp>

#include <cstdlib>
#include <mutex>

namespace Kr {

namespace fs = boost::filesystem;

namespace {

constexpr const char* brand = "Quorvel";
constexpr const char* majorVersion = "10";

enum class Base { Config, Data, Cache, Program, ProgramParent };

struct Folder {
    const char* variable;
    Base base;
    const char* leaf;
};

fs::path fromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? fs::path(value) : fs::path();
}

/// Where the user's settings go when no home folder is known: a folder of this session in the
/// temporary folder, so that nothing is kept from one session to the next, and nothing is written
/// where the program happens to run. Said once in the application log.
fs::path sessionOnlyHome()
{
    // Never destroyed: static destructors of other libraries may still save their files.
    static const fs::path* folder = [] {
        auto* made = new TemporaryFolder(L"", true, false);
        AppLogMgr::get().appLog(AppLogMgr::Warning,
                                L"No home folder is known: HOME is unset, empty or names no folder, and the account "
                                L"has none. Settings are kept for this session only, in "
                                    + made->toString() + L".");
        return &made->path();
    }();
    return *folder;
}

fs::path home()
{
    // A missing home is never made: its place may be a mistake, or belong to someone else.
    const std::filesystem::path found = OS::platformGetHomeDirectory();
    return found.empty() ? sessionOnlyHome() : fs::path(found.string());
}

fs::path xdgBase(const char* variable, const char* fallback)
{
    auto folder = fromEnvironment(variable);
    // The XDG rules ignore relative values.
    if (folder.empty() || folder.is_relative())
        folder = home() / fallback;
    return folder;
}

fs::path defaultFolder(const Folder& folder)
{
    switch (folder.base) {
    case Base::Config: return xdgBase("XDG_CONFIG_HOME", ".config") / brand / folder.leaf;
    case Base::Data: return xdgBase("XDG_DATA_HOME", ".local/share") / brand / folder.leaf;
    case Base::Cache: return xdgBase("XDG_CACHE_HOME", ".cache") / brand / folder.leaf;
    case Base::Program: {
        boost::system::error_code error;
        auto program = boost::dll::program_location(error);
        return error ? fs::current_path(error) : program.parent_path();
    }
    case Base::ProgramParent: {
        boost::system::error_code error;
        auto program = boost::dll::program_location(error);
        return error ? fs::current_path(error).parent_path() : program.parent_path().parent_path();
    }
    }
    return {};
}

/// Where a folder is now: unknown until first asked for, then kept until the host moves it.
struct Resolved {
    std::mutex mutex;
    fs::path folder;
};

/// The folder, read from the environment on first use, never at load, and kept from then on.
fs::path resolve(const Folder& folder, Resolved& resolved, bool create)
{
    fs::path current;
    {
        std::lock_guard lock(resolved.mutex);
        if (resolved.folder.empty()) {
            resolved.folder = fromEnvironment(folder.variable);
            if (resolved.folder.empty())
                resolved.folder = defaultFolder(folder);
            resolved.folder = resolved.folder.lexically_normal();
        }
        current = resolved.folder;
    }
    if (create)
        FileUtil::createFolders(current);
    return current;
}

void relocate(Resolved& resolved, const fs::path& folder)
{
    std::lock_guard lock(resolved.mutex);
    // An empty folder is found again as on first use.
    resolved.folder = folder.lexically_normal();
}

#define KR_PATHINFO_FOLDER(NAME, VARIABLE, BASE, LEAF)                                                                 \
    Resolved& NAME##Resolved()                                                                                         \
    {                                                                                                                  \
        static Resolved resolved;                                                                                      \
        return resolved;                                                                                               \
    }                                                                                                                  \
    fs::path NAME(bool create)                                                                                         \
    {                                                                                                                  \
        static const Folder folder{VARIABLE, BASE, LEAF};                                                              \
        return resolve(folder, NAME##Resolved(), create);                                                              \
    }

KR_PATHINFO_FOLDER(options, "KR_OPTIONS_DIR", Base::Config, "Options")
KR_PATHINFO_FOLDER(optionsOld, "KR_OPTIONS_OLD_DIR", Base::Config, "Options.old")
KR_PATHINFO_FOLDER(bootstrap, "KR_BOOTSTRAP_OPTIONS_DIR", Base::Config, "Bootstrap")
KR_PATHINFO_FOLDER(userData, "KR_USER_DATA_DIR", Base::Data, "KvRaveriVozu10")
KR_PATHINFO_FOLDER(unbranded, "KR_UNBRANDED_USER_DATA_DIR", Base::Data, "Common")
KR_PATHINFO_FOLDER(cloudCache, "KR_CLOUD_CACHE_DIR", Base::Cache, "CloudCache")
KR_PATHINFO_FOLDER(coreAddIns, "KR_CORE_ADDIN_DIR", Base::Program, "")
KR_PATHINFO_FOLDER(installRoot, "KR_INSTALL_ROOT_DIR", Base::ProgramParent, "")

#undef KR_PATHINFO_FOLDER

} // namespace

fs::path PathInfo::optionsDirectory(bool create)
{
    return options(create);
}

fs::path PathInfo::optionsDirectoryOld(bool create)
{
    return optionsOld(create);
}

fs::path PathInfo::bootstrapOptionsDirectory(bool create)
{
    return bootstrap(create);
}

fs::path PathInfo::userDataDirectoryLocal(bool versioned, bool create)
{
    if (!versioned)
        return userData(create);
    auto folder = userData(false) / majorVersion;
    if (create)
        FileUtil::createFolders(folder);
    return folder;
}

fs::path PathInfo::unbrandedUserDataDirectoryLocal(bool create)
{
    return unbranded(create);
}

fs::path PathInfo::cloudCacheDirectory(bool create)
{
    return cloudCache(create);
}

void PathInfo::moveUserFolders(const fs::path& userDataLocal, const fs::path& cloudCache)
{
    relocate(userDataResolved(), userDataLocal);
    relocate(cloudCacheResolved(), cloudCache);
}

fs::path PathInfo::coreAddInDirectory(bool create)
{
    return coreAddIns(create);
}

fs::path PathInfo::installRootDirectory()
{
    return installRoot(false);
}

} // namespace Kr
