#pragma once

#include "Foundation/Export.h"

#include <boost/filesystem/path.hpp>

#include <string>
#include <string_view>

namespace Kr {

/// A new, empty file with a unique name in the temporary folder (TMPDIR, else the system's),
/// removed when the object is destroyed.
class KR_PLATFORM_API TemporaryFile {
public:
    /// `suffix` ends the name, typically an extension such as ".tmp".
    explicit TemporaryFile(std::wstring_view suffix = L".tmp");
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    /// The wide path of the file; empty when it could not be made.
    std::wstring toString() const;
    const boost::filesystem::path& path() const { return m_path; }

private:
    boost::filesystem::path m_path;
};

/// A new folder with a unique name. By default it removes its contents and itself when
/// destroyed; either can be switched off, for a folder that must outlive its maker.
class KR_PLATFORM_API TemporaryFolder {
public:
    /// Made inside `parent`, or in the temporary folder when `parent` is empty. With `create`
    /// false only the name is chosen. With `deleteSelf` false the folder stays when destroyed.
    TemporaryFolder(std::wstring_view parent, bool create, bool deleteSelf);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    /// Whether destruction removes what is inside the folder.
    void deleteContents(bool value) { m_deleteContents = value; }
    /// Whether destruction removes the folder itself (which also removes its contents).
    void deleteSelf(bool value) { m_deleteSelf = value; }

    std::wstring toString() const;
    const boost::filesystem::path& path() const { return m_path; }

private:
    boost::filesystem::path m_path;
    bool m_deleteContents = true;
    bool m_deleteSelf = true;
};

} // namespace Kr
