#include "Foundation/Files/PathInfo.h"

#include "Foundation/Files/FileUtil.h"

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

fs::path home()
{
    return fromEnvironment("HOME");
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

/// The folder, read once: the environment is consulted on first use, never at load.
fs::path resolve(const Folder& folder, std::once_flag& once, fs::path& cached, bool create)
{
    std::call_once(once, [&] {
        cached = fromEnvironment(folder.variable);
        if (cached.empty())
            cached = defaultFolder(folder);
        cached = cached.lexically_normal();
    });
    if (create)
        FileUtil::createFolders(cached);
    return cached;
}

#define KR_PATHINFO_FOLDER(NAME, VARIABLE, BASE, LEAF)                                                                 \
    fs::path NAME(bool create)                                                                                         \
    {                                                                                                                  \
        static const Folder folder{VARIABLE, BASE, LEAF};                                                              \
        static std::once_flag once;                                                                                    \
        static fs::path cached;                                                                                        \
        return resolve(folder, once, cached, create);                                                                  \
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

fs::path PathInfo::coreAddInDirectory(bool create)
{
    return coreAddIns(create);
}

fs::path PathInfo::installRootDirectory()
{
    return installRoot(false);
}

} // namespace Kr
