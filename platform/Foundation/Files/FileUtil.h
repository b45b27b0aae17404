#pragma once

#include "Foundation/Export.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

    /// The most a file that `readFile` reads may hold. Settings, presets, lists and counters stay
    /// far below it; a larger file is refused unread rather than taken into memory whole.
    static constexpr std::uintmax_t maxReadBytes = 16u * 1024u * 1024u;

    /// Missing when nothing is there; Unreadable when its status cannot be read.
    static State state(const boost::filesystem::path& path);
    static bool exists(const boost::filesystem::path& path);

    /// The bytes of the file, unchanged. Only a regular file (or a link to one) of at most
    /// `maxReadBytes` is read, and it is opened without waiting, so that a FIFO or a device where
    /// a file belongs neither blocks nor is read. A missing file is told from one that cannot be
    /// read (a folder, a FIFO, a device, a file too large, no permission, a failure while
    /// reading), which is logged as a warning with its reason. `text` is emptied first either
    /// way; `reason`, when given, receives why the file could not be read, in words that finish
    /// "The file X cannot be read: ", and is emptied otherwise.
    static ReadResult readFile(const boost::filesystem::path& path, std::string& text, std::wstring* reason = nullptr);
    static bool readTextFile(const boost::filesystem::path& path, std::string& text);
    static bool readTextFile(const std::wstring& path, std::string& text);

    /// What a write does with a link at the path it is given.
    enum class Links {
        /// The file is kept in a folder of its own, such as a settings file: a link at its name is
        /// replaced by the new file, so that nothing outside that folder is ever written.
        Replaced,
        /// The user named the file, such as a recording: the file that a link there points to is
        /// written, as a redirection would write it, and the link stays.
        Followed,
    };

    /// Writes the bytes into a new file of its own, made in the same folder under a name nobody can
    /// foresee, that is then renamed over the target's name: a reader sees the old content or the
    /// new one, never a part, and a link or a second hard link at the name is replaced by the
    /// rename itself, however late it was planted, never written through. Makes the folder when
    /// it is missing. Something other than a regular file at the path (a FIFO, a device, a link to
    /// one) is never replaced. The new file takes the permissions of the file it replaces, or of
    /// the one a link pointed to. With `Links::Followed` the links at the end of the path are
    /// followed first, and the file they lead to is the one replaced. False when anything fails;
    /// the old file is then left as it was, and `reason`, when given, receives why, in words that
    /// finish "The file X cannot be written: " (it is emptied on success). A success lets the next
    /// failure of this file be told again by `reportNotSaved`.
    ///
    /// The new file is named after the target, a dot and six lowercase hexadecimal digits, and held
    /// with an exclusive `flock` until it is renamed or removed. Each write first removes the
    /// regular files of this user under such names beside its target that nobody holds: those of
    /// writers killed on the way, which the system let go of.
    static bool writeTextFile(const boost::filesystem::path& path, std::string_view text,
                              std::wstring* reason = nullptr, Links links = Links::Replaced);
    static bool writeTextFile(const std::wstring& path, std::string_view text, std::wstring* reason = nullptr,
                              Links links = Links::Replaced);

    /// The one report of a settings file that its writer could not write, whatever the writer
    /// and whatever stopped it: an error in the application log naming the file and REASON
    /// (words that finish "The file X cannot be written: "), and
    /// `FileEventSource::fireSettingsNotSaved`, on which the user is told.
    ///
    /// Told once a file: while the writes of one file go on failing, for the same reason or
    /// another, only the first failure is told; once `writeTextFile` has written that file, its
    /// next failure is told again. Any thread may report.
    static void reportNotSaved(const boost::filesystem::path& path, const std::wstring& reason);

    /// Collects, while it lives, every failure that `reportNotSaved` is given on the thread that
    /// made it, told or not, so that an operation learns whether what it changed was saved, and
    /// nothing of what other threads report meanwhile. Watches nest; each one collects.
    ///
    ///     const Kr::FileUtil::NotSavedWatch watch;
    ///     presets->renamePreset(id, name);
    ///     if (const auto* failure = watch.failureOf(presetFile))
    ///         ;   // the rename lasts only as long as the process
    class KR_PLATFORM_API NotSavedWatch {
    public:
        struct Failure {
            boost::filesystem::path path;
            std::wstring reason;
        };

        NotSavedWatch();
        ~NotSavedWatch();
        NotSavedWatch(const NotSavedWatch&) = delete;
        NotSavedWatch& operator=(const NotSavedWatch&) = delete;

        /// In the order reported.
        const std::vector<Failure>& failures() const { return m_failures; }
        /// The first failure of the file at PATH, or null.
        const Failure* failureOf(const boost::filesystem::path& path) const;

    private:
        friend class FileUtil;
        std::vector<Failure> m_failures;
    };

    /// Closes what `openEmptied` opened.
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    using OutputFile = std::unique_ptr<std::FILE, Closer>;

    /// The file at PATH opened for writing from its start, emptied, and made when it is missing
    /// (its folder must be there). Only a regular file (or a link to one) is opened, and without
    /// waiting, so that a FIFO or a device where the file belongs neither blocks nor is written
    /// to; it is refused and left as it is, with a warning and its reason in the application log.
    /// A link to a regular file, or to nothing, and a file with a second hard link are replaced
    /// by an empty file of their own, so that neither what a link points to nor the file behind
    /// another name is ever written.
    /// Null when refused or when it cannot be opened; a missing folder is not logged. `reason`,
    /// when given, receives why it was not opened (empty for a missing folder, and on success).
    static OutputFile openEmptied(const boost::filesystem::path& path, std::wstring* reason = nullptr);

    /// Opens the file at PATH for output that the user named, such as a log or a redirection on
    /// the command line: a regular file is emptied, or made (its folder must be there); a FIFO or
    /// a device is written into as it is, never replaced. A FIFO that nobody reads is refused
    /// rather than waited on. Writes then wait as they do on any stream. Null when it cannot be
    /// opened; `reason`, when given, receives why (and is emptied on success).
    static OutputFile openOutput(const boost::filesystem::path& path, std::wstring* reason = nullptr);

    /// Keeps BYTES, read from a file that could not be understood, beside it before a writer
    /// replaces it: under the file's name with ".damaged-" and the UTC time of the platform clock
    /// put before its extension ("Presets.damaged-20261229T120000.json"), and a count after the
    /// time when that name is taken. Logs one warning naming both files and fires
    /// `FileEventSource::fireDamagedFileKept`. The same bytes kept already for that file in this
    /// process, in a copy still there unchanged, are not kept or told again: that copy is
    /// answered. The path of the copy; empty when it could not be written, in which case the
    /// caller must not write over the file.
    static boost::filesystem::path keepDamaged(const boost::filesystem::path& path, std::string_view bytes);

    /// Makes the folder and its missing parents; true when it exists afterwards.
    static bool createFolders(const boost::filesystem::path& path);
    /// Removes a file or an empty folder; true when nothing is there afterwards.
    static bool remove(const boost::filesystem::path& path);
};

} // namespace Kr
