#pragma once

#include "Foundation/Export.h"

#include <boost/filesystem/path.hpp>

#include <string>
#include <string_view>

namespace Kr {

/// A file-system path from wide text, through the one UTF-8 conversion (never the process
/// locale), and back.
KR_PLATFORM_API boost::filesystem::path toPath(std::wstring_view path);
KR_PLATFORM_API std::wstring toWidePath(const boost::filesystem::path& path);

/// Whole-file reading and writing. Nothing here throws. Paths are native (UTF-8) paths; the
/// wide overloads convert with `toPath`.
class KR_PLATFORM_API FileUtil {
public:
    enum class State { Missing, File, Folder, Unreadable };
    enum class ReadResult { Ok, Missing, Unreadable };

    /// Missing when nothing is there; Unreadable when its status cannot be read.
    static State state(const boost::filesystem::path& path);
    static bool exists(const boost::filesystem::path& path);

    /// The bytes of the file, unchanged. A missing file is told from one that cannot be read
    /// (a folder, no permission, a failure while reading); `text` is emptied first either way.
    static ReadResult readFile(const boost::filesystem::path& path, std::string& text);
    static bool readTextFile(const boost::filesystem::path& path, std::string& text);
    static bool readTextFile(const std::wstring& path, std::string& text);

    /// Writes the bytes through a temporary file in the same folder that then replaces the
    /// target, so a reader sees the old content or the new one, never a part. Makes the folder
    /// when it is missing. False when anything fails; the old file is then left as it was.
    static bool writeTextFile(const boost::filesystem::path& path, std::string_view text);
    static bool writeTextFile(const std::wstring& path, std::string_view text);

    /// Makes the folder and its missing parents; true when it exists afterwards.
    static bool createFolders(const boost::filesystem::path& path);
    /// Removes a file or an empty folder; true when nothing is there afterwards.
    static bool remove(const boost::filesystem::path& path);
};

} // namespace Kr
