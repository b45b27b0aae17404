#include "Foundation/Files/FileUtil.h"

#include "Foundation/AppLog.h"
#include "Foundation/Files/FileEvents.h"
#include "Foundation/Tasks/Clock.h"
#include "Foundation/Test/FaultInjection.h"
#include "Foundation/TextConversion.h"

#include <QFile>
#include <QSaveFile>

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace Kr {

namespace fs = boost::filesystem;

namespace {

std::wstring describeError(int error)
{
    return fromUtf8(std::generic_category().message(error));
}

/// Why a file of that mode is not read, or empty for a regular file.
std::wstring notRegular(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return L"it is a folder";
    if (S_ISFIFO(mode))
        return L"it is a FIFO, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return L"it is a device, not a regular file";
    return L"it is not a regular file";
}

/// Closes the descriptor when the read ends, however it ends.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    /// Hands the descriptor over to whatever closes it from now on.
    void release() { m_fd = -1; }

private:
    int m_fd;
};

FileUtil::ReadResult readRegular(const fs::path& path, std::string& text, std::wstring& reason)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come. The type is
    // judged on what was opened, so a file swapped in after a check cannot slip through.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return FileUtil::ReadResult::Missing;
        reason = L"it cannot be opened (" + describeError(error) + L")";
        return FileUtil::ReadResult::Unreadable;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        reason = L"its status cannot be read (" + describeError(errno) + L")";
        return FileUtil::ReadResult::Unreadable;
    }
    reason = notRegular(info.st_mode);
    if (!reason.empty())
        return FileUtil::ReadResult::Unreadable;
    const std::wstring tooLarge =
        L"it is larger than the " + std::to_wstring(FileUtil::maxReadBytes) + L" bytes a settings file may hold";
    if (static_cast<std::uintmax_t>(info.st_size) > FileUtil::maxReadBytes) {
        reason = tooLarge;
        return FileUtil::ReadResult::Unreadable;
    }
    text.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
        if (got == 0)
            return FileUtil::ReadResult::Ok;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            reason = L"reading it failed (" + describeError(errno) + L")";
            text.clear();
            return FileUtil::ReadResult::Unreadable;
        }
        // The file may grow while it is read: the limit holds for what is read, not only for the
        // size it had when opened.
        if (text.size() + static_cast<std::size_t>(got) > FileUtil::maxReadBytes) {
            reason = tooLarge;
            text.clear();
            return FileUtil::ReadResult::Unreadable;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
}

/// DOING is "read" or "written".
void warnRefused(const fs::path& path, const wchar_t* doing, const std::wstring& why)
{
    AppLogMgr::get().appLog(AppLogMgr::Warning, L"The file " + toWidePath(path) + L" cannot be " + doing + L": " + why
                                                    + L". It is left as it is.");
}

/// The time as it goes into the name of a kept file: "20261229T120000", in UTC.
std::string stamp(Utility::Clock::WallTime time)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &parts);
    return text;
}

/// The copy that PATH was last kept as in this process; a non-empty KEPT becomes it first.
fs::path keptCopy(const fs::path& path, const fs::path& kept)
{
    // Never destroyed: static destructors of other libraries may still save their files.
    static auto* copies = new std::pair<std::mutex, std::unordered_map<std::string, fs::path>>;
    std::lock_guard lock(copies->first);
    if (!kept.empty())
        copies->second[path.string()] = kept;
    const auto found = copies->second.find(path.string());
    return found == copies->second.end() ? fs::path() : found->second;
}

enum class Told { Tell, Forget };

/// Whether a failed write of PATH was told already; with Tell it counts as told from now on,
/// with Forget it no longer does.
bool notSavedTold(const fs::path& path, Told what)
{
    // Never destroyed: static destructors of other libraries may still save their files.
    static auto* told = new std::pair<std::mutex, std::unordered_set<std::string>>;
    std::lock_guard lock(told->first);
    if (what == Told::Forget)
        return told->second.erase(path.lexically_normal().string()) > 0;
    return !told->second.insert(path.lexically_normal().string()).second;
}

/// Every failure given to `reportNotSaved`, the last one kept.
struct NotSavedCount {
    std::mutex mutex;
    FileUtil::NotSaved last;
    static NotSavedCount& get()
    {
        // Never destroyed: static destructors of other libraries may still save their files.
        static auto* count = new NotSavedCount;
        return *count;
    }
};

std::wstring qtError(const QFileDevice& file)
{
    return fromUtf8(file.errorString().toUtf8().toStdString());
}

/// Makes FOLDER and its missing parents; why it could not, or empty.
std::wstring makeFolder(const fs::path& folder)
{
    boost::system::error_code error;
    fs::create_directories(folder, error);
    if (FileUtil::state(folder) == FileUtil::State::Folder)
        return {};
    return L"its folder " + toWidePath(folder) + L" cannot be made ("
         + (error ? fromUtf8(error.message()) : std::wstring(L"something else is there")) + L")";
}

/// Writes TEXT into a new file at PATH, or over the regular file there, through a temporary file
/// that replaces it; why it could not, or empty.
std::wstring saveWhole(const fs::path& path, std::string_view text)
{
    // decodeName is the inverse of the name encoding Qt uses to open the file, so the native
    // bytes of the path reach the file system unchanged.
    QSaveFile file(QFile::decodeName(QByteArray::fromRawData(path.c_str(), qsizetype(path.size()))));
    if (!file.open(QIODevice::WriteOnly))
        return L"it cannot be opened (" + qtError(file) + L")";
    // A buffered write answers for the buffer only: a short write to disk (a full disk, a size
    // limit) shows only once flushed, and must not replace the target.
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.flush()
        || file.size() != qint64(text.size())) {
        const std::wstring why = L"writing it failed (" + qtError(file) + L")";
        file.cancelWriting();
        return why;
    }
    if (!file.commit())
        return L"it cannot be replaced (" + qtError(file) + L")";
    return {};
}

/// Writes TEXT in place of the link at PATH: a new file under a name of its own in the link's
/// folder, renamed over the link. The file the link points to is never opened for writing.
std::wstring replaceLink(const fs::path& path, std::string_view text, mode_t mode)
{
    std::string name = path.string() + ".XXXXXX";
    // A name nobody can foresee, made here and now, so that nothing planted there is followed.
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return L"it is a link, and no file of its own can be made beside it (" + describeError(errno) + L")";
    ::fchmod(fd, mode);
    ::close(fd);
    std::wstring why = saveWhole(fs::path(name), text);
    if (why.empty() && ::rename(name.c_str(), path.c_str()) != 0)
        why = L"it is a link, and it cannot be replaced by a file of its own (" + describeError(errno) + L")";
    if (!why.empty())
        ::unlink(name.c_str());
    return why;
}

/// Writes TEXT over the regular file at PATH, or makes it; why it could not, or empty.
std::wstring writeReplacing(const fs::path& path, std::string_view text)
{
    if (FaultInjection::fails(FaultInjection::Operation::FileWrite))
        return L"writing it failed (a fault injected for a test)";
    // Replacing a FIFO or a device by a file would take away what someone put there on purpose.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (std::wstring why = notRegular(info.st_mode); !why.empty())
            return why;
    } else if (errno != ENOENT && errno != ENOTDIR) {
        return L"its status cannot be read (" + describeError(errno) + L")";
    }
    if (path.has_parent_path())
        if (std::wstring why = makeFolder(path.parent_path()); !why.empty())
            return why;
    // A link where the file belongs would have the write land wherever it points, outside the
    // folder the file is kept in: the link itself is replaced.
    struct stat own {};
    if (::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode))
        return replaceLink(path, text, ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0644);
    return saveWhole(path, text);
}

/// The regular file at PATH opened for writing and emptied; null with WHY when it is refused or
/// cannot be opened, null with WHY empty when its folder is missing.
FileUtil::OutputFile openRegularEmptied(const fs::path& path, std::wstring& why)
{
    // A link where the file belongs would have the output land wherever it points: an empty file
    // of its own takes the link's place first, unless the link points to what is no file.
    struct stat own {};
    struct stat target {};
    if (::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode)
        && (::stat(path.c_str(), &target) != 0 || S_ISREG(target.st_mode))) {
        why = replaceLink(path, {}, S_ISREG(target.st_mode) ? target.st_mode & 0777 : 0644);
        if (!why.empty())
            return {};
    }
    // Not emptied on opening: a FIFO or a device must be refused before anything is done to it.
    // Without O_NONBLOCK, opening a FIFO for writing waits for a reader that may never come.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return {};
        // A FIFO without a reader, or a folder, fails to open: tell which it is.
        struct stat info {};
        why = ::stat(path.c_str(), &info) == 0 ? notRegular(info.st_mode) : std::wstring();
        if (why.empty())
            why = L"it cannot be opened (" + describeError(error) + L")";
        return {};
    }
    Descriptor file(fd);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        why = L"its status cannot be read (" + describeError(errno) + L")";
    else
        why = notRegular(info.st_mode);
    if (why.empty() && ::ftruncate(file.get(), 0) != 0)
        why = L"it cannot be emptied (" + describeError(errno) + L")";
    if (!why.empty())
        return {};
    FileUtil::OutputFile opened(::fdopen(file.get(), "wb"));
    if (!opened) {
        why = L"it cannot be opened (" + describeError(errno) + L")";
        return {};
    }
    file.release();
    return opened;
}

} // namespace

fs::path toPath(std::wstring_view path)
{
    return fs::path(toUtf8(path));
}

std::wstring toWidePath(const fs::path& path)
{
    return fromUtf8(path.string());
}

FileUtil::State FileUtil::state(const fs::path& path)
{
    boost::system::error_code error;
    const auto status = fs::status(path, error);
    switch (status.type()) {
    case fs::file_not_found: return State::Missing;
    case fs::directory_file: return State::Folder;
    case fs::status_error: return State::Unreadable;
    default: return State::File;
    }
}

bool FileUtil::exists(const fs::path& path)
{
    const auto found = state(path);
    return found == State::File || found == State::Folder;
}

FileUtil::ReadResult FileUtil::readFile(const fs::path& path, std::string& text, std::wstring* reason)
{
    text.clear();
    std::wstring why;
    ReadResult result = ReadResult::Unreadable;
    try {
        result = readRegular(path, text, why);
    } catch (...) {
        text.clear();
        why = L"there is not enough memory to read it";
    }
    // Said once here, so that no reader leaves a refusal unexplained, whatever it reports itself.
    if (result == ReadResult::Unreadable)
        warnRefused(path, L"read", why);
    if (reason)
        *reason = std::move(why);
    return result;
}

bool FileUtil::readTextFile(const fs::path& path, std::string& text)
{
    return readFile(path, text) == ReadResult::Ok;
}

bool FileUtil::readTextFile(const std::wstring& path, std::string& text)
{
    return readTextFile(toPath(path), text);
}

bool FileUtil::writeTextFile(const fs::path& path, std::string_view text, std::wstring* reason)
{
    std::wstring why;
    try {
        why = writeReplacing(path, text);
    } catch (...) {
        why = L"there is not enough memory to write it";
    }
    const bool written = why.empty();
    if (written)
        notSavedTold(path, Told::Forget);
    if (reason)
        *reason = std::move(why);
    return written;
}

bool FileUtil::writeTextFile(const std::wstring& path, std::string_view text, std::wstring* reason)
{
    return writeTextFile(toPath(path), text, reason);
}

void FileUtil::reportNotSaved(const fs::path& path, const std::wstring& reason)
{
    try {
        {
            NotSavedCount& count = NotSavedCount::get();
            std::lock_guard lock(count.mutex);
            count.last = {count.last.count + 1, path, reason};
        }
        if (notSavedTold(path, Told::Tell))
            return;
        AppLogMgr::get().appLog(AppLogMgr::Error, L"The file " + toWidePath(path) + L" cannot be written: " + reason
                                                      + L". What it was to hold is not saved.");
        SettingsNotSavedEvent event(toWidePath(path), reason);
        FileEventSource::get().fireSettingsNotSaved(&event);
    } catch (...) {
        // A report must not fail the writer that could not write.
    }
}

FileUtil::NotSaved FileUtil::lastNotSaved()
{
    NotSavedCount& count = NotSavedCount::get();
    std::lock_guard lock(count.mutex);
    return count.last;
}

FileUtil::OutputFile FileUtil::openOutput(const fs::path& path, std::wstring* reason)
{
    std::wstring why;
    OutputFile opened;
    // Opened without waiting: a FIFO that nobody reads fails at once rather than never.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        why =
            errno == ENXIO ? L"it is a FIFO that nobody reads" : L"it cannot be opened (" + describeError(errno) + L")";
    } else {
        Descriptor file(fd);
        struct stat info {};
        const int flags = ::fcntl(file.get(), F_GETFL);
        if (::fstat(file.get(), &info) != 0)
            why = L"its status cannot be read (" + describeError(errno) + L")";
        else if (S_ISREG(info.st_mode) && ::ftruncate(file.get(), 0) != 0)
            why = L"it cannot be emptied (" + describeError(errno) + L")";
        else if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
            why = L"it cannot be opened (" + describeError(errno) + L")";
        else if (opened.reset(::fdopen(file.get(), "wb")); !opened)
            why = L"it cannot be opened (" + describeError(errno) + L")";
        else
            file.release();
    }
    if (reason)
        *reason = std::move(why);
    return opened;
}

FileUtil::OutputFile FileUtil::openEmptied(const fs::path& path, std::wstring* reason)
{
    std::wstring why;
    OutputFile opened = openRegularEmptied(path, why);
    if (!why.empty())
        warnRefused(path, L"written", why);
    if (reason)
        *reason = std::move(why);
    return opened;
}

fs::path FileUtil::keepDamaged(const fs::path& path, std::string_view bytes)
{
    try {
        // A write that failed after the keeping leaves the damaged file in place, and the next
        // save meets it again: the copy made then still holds it, and the user was told.
        const fs::path already = keptCopy(path, {});
        std::string held;
        if (!already.empty() && readFile(already, held) == ReadResult::Ok && held == bytes)
            return already;
        const std::string base =
            (path.parent_path() / path.stem()).string() + ".damaged-" + stamp(Utility::Clock::current().wallTime());
        const std::string extension = path.extension().string();
        // A second damage within the same second must not replace the first copy.
        constexpr int kTries = 100;
        for (int count = 1; count <= kTries; ++count) {
            const fs::path kept(base + (count > 1 ? "-" + std::to_string(count) : std::string()) + extension);
            if (state(kept) != State::Missing)
                continue;
            if (!writeTextFile(kept, bytes))
                return {};
            AppLogMgr::get().appLog(AppLogMgr::Warning, L"The file " + toWidePath(path)
                                                            + L" could not be read; its old content is kept as "
                                                            + toWidePath(kept) + L" and a new file takes its place.");
            keptCopy(path, kept);
            DamagedFileEvent event(toWidePath(path), toWidePath(kept));
            FileEventSource::get().fireDamagedFileKept(&event);
            return kept;
        }
    } catch (...) {
    }
    return {};
}

bool FileUtil::createFolders(const fs::path& path)
{
    boost::system::error_code error;
    fs::create_directories(path, error);
    return state(path) == State::Folder;
}

bool FileUtil::remove(const fs::path& path)
{
    boost::system::error_code error;
    fs::remove(path, error);
    return state(path) == State::Missing;
}

} // namespace Kr
