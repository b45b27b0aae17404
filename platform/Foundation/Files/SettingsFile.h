#pragma once

#include "Foundation/Export.h"
#include "Foundation/Files/FileUtil.h"

#include <boost/filesystem/path.hpp>

#include <string>
#include <string_view>

namespace Kr {

/// A file that is read once and written back later from what memory holds, such as a list or a
/// set of counters. It remembers what the reading found, so that the writing never loses a file
/// that could not be read:
///
///     SettingsFile file(path);
///     std::string text;
///     if (file.read(text) == FileUtil::ReadResult::Ok && !parse(text))
///         file.damaged(text);       // the next write keeps these bytes aside first
///     ...
///     file.write(serialise());      // refused when the file could not be read at all
///
/// Reading goes through `FileUtil::readFile`: a FIFO, a device, a file too large or without
/// permission is refused, with its warning in the application log, and then never written over.
/// Bytes marked damaged are kept beside the file by `FileUtil::keepDamaged` before the first
/// write replaces it. Not thread-safe: its owner serialises the calls.
class KR_PLATFORM_API SettingsFile {
public:
    explicit SettingsFile(boost::filesystem::path path = {})
        : m_path(std::move(path))
    {
    }

    const boost::filesystem::path& path() const { return m_path; }

    /// Reads the file afresh, forgetting what an earlier reading found.
    FileUtil::ReadResult read(std::string& text);
    /// Why the last reading refused the file; empty when it did not.
    const std::wstring& reason() const { return m_reason; }
    /// TEXT, as the last reading gave it, cannot be understood: it is kept aside before the next
    /// write. Empty text holds nothing to keep.
    void damaged(std::string text);

    /// Writes the text over the file, after keeping aside damaged bytes. False, with nothing
    /// written, when the last reading refused the file, the damaged bytes could not be kept or
    /// the write failed; each of these is told through `FileUtil::reportNotSaved`.
    bool write(std::string_view text);

    /// Why a file is not written when its damaged bytes could not be kept aside.
    static constexpr const wchar_t* keepingFailed =
        L"its old content, which could not be read, cannot be kept aside, so it is not written over";

private:
    boost::filesystem::path m_path;
    std::string m_damaged;
    std::wstring m_reason;
    bool m_refused = false;
};

} // namespace Kr
