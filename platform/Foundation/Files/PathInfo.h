#pragma once

#include "Foundation/Export.h"

#include <boost/filesystem/path.hpp>

namespace Kr {

/// The folders the application keeps its files in. Each one is read on first use from its
/// environment variable (so a host or a test can redirect it before anything asks) and otherwise
/// defaults to a folder under the user's XDG folders:
///
/// | Folder | Variable | Default |
/// |---|---|---|
/// | options | KR_OPTIONS_DIR | $XDG_CONFIG_HOME/Quorvel/Options |
/// | older options | KR_OPTIONS_OLD_DIR | $XDG_CONFIG_HOME/Quorvel/Options.old |
/// | bootstrap options | KR_BOOTSTRAP_OPTIONS_DIR | $XDG_CONFIG_HOME/Quorvel/Bootstrap |
/// | local user data | KR_USER_DATA_DIR | $XDG_DATA_HOME/Quorvel/KvRaveriVozu10 |
/// | unbranded local user data | KR_UNBRANDED_USER_DATA_DIR | $XDG_DATA_HOME/Quorvel/Common |
/// | cloud cache | KR_CLOUD_CACHE_DIR | $XDG_CACHE_HOME/Quorvel/CloudCache |
/// | core add-ins | KR_CORE_ADDIN_DIR | the folder of the running program |
/// | install root | KR_INSTALL_ROOT_DIR | the parent of the running program's folder |
///
/// XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME default to ~/.config, ~/.local/share and
/// ~/.cache, where ~ is the home folder of `OS::platformGetHomeDirectory`: HOME when it names a
/// folder, else the account's own. A home folder that is missing is never made: with none at all,
/// these folders lie in a folder of the session in the temporary folder, which is said once in the
/// application log, and nothing is kept for the next session. With `create` the folder is made
/// when missing. Safe from any thread.
///
/// The local user data folder and the cloud cache folder belong to the signed-in user: the host
/// moves them with `moveUserFolders` when someone else signs in, and every later call answers the
/// new folder. Whoever keeps a path in one of them follows the move itself.
class KR_PLATFORM_API PathInfo {
public:
    static boost::filesystem::path optionsDirectory(bool create);
    static boost::filesystem::path optionsDirectoryOld(bool create);
    static boost::filesystem::path bootstrapOptionsDirectory(bool create);
    /// With `versioned` the subfolder of this major version ("10").
    static boost::filesystem::path userDataDirectoryLocal(bool versioned, bool create);
    static boost::filesystem::path unbrandedUserDataDirectoryLocal(bool create);
    static boost::filesystem::path cloudCacheDirectory(bool create);
    /// Gives the user's two folders new places; an empty path is found again from the
    /// environment or the default, as on first use. Nothing is made, copied or removed.
    static void moveUserFolders(const boost::filesystem::path& userDataLocal,
                                const boost::filesystem::path& cloudCache);
    static boost::filesystem::path coreAddInDirectory(bool create);
    /// Never made: the installation's own folder.
    static boost::filesystem::path installRootDirectory();
};

} // namespace Kr
