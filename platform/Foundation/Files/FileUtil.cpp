#include "Foundation/Files/FileUtil.h"

#include "Foundation/AppLog.h"
#include "Foundation/Files/FileEvents.h"
#include "Foundation/Tasks/Clock.h"
#include "Foundation/Test/FaultInjection.h"
#include "Foundation/TextConversion.h"

#include <boost/filesystem/operations.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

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

/// The watches of this thread that are alive, the newest last.
std::vector<FileUtil::NotSavedWatch*>& watches()
{
    static thread_local std::vector<FileUtil::NotSavedWatch*> alive;
    return alive;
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

/// The temporary files beside a file are named after it, a dot and six lowercase hexadecimal
/// digits ("Presets.json.0a1b2c"). Their writer holds an exclusive `flock` on each from the moment
/// it is made until it has been renamed or removed, so that a temporary nobody holds is one whose
/// writer was killed: the kernel lets go of the lock of a process that ends.
constexpr std::size_t kTemporaryDigits = 6;

bool isTemporaryOf(std::string_view entry, std::string_view file)
{
    if (entry.size() != file.size() + 1 + kTemporaryDigits || !entry.starts_with(file) || entry[file.size()] != '.')
        return false;
    const std::string_view digits = entry.substr(file.size() + 1);
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

/// Whether the descriptor and the name still stand for one file: someone may have removed the
/// name, or put another file under it, since it was opened.
bool stillNamed(int fd, const std::string& name)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 && opened.st_dev == named.st_dev
        && opened.st_ino == named.st_ino;
}

/// Removes the temporaries beside PATH that their writers left when they were killed: regular
/// files of this user named as a temporary of that one file, which no live writer holds. Anything
/// else under such a name (a link, a folder, another user's file) is left alone.
void removeStaleTemporaries(const fs::path& path)
{
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string file = path.filename().string();
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return;
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(listing))
        if (isTemporaryOf(entry->d_name, file))
            found.push_back((folder / entry->d_name).string());
    ::closedir(listing);
    for (const std::string& name : found) {
        const Descriptor temporary(::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat info {};
        if (temporary.get() < 0 || ::fstat(temporary.get(), &info) != 0 || !S_ISREG(info.st_mode)
            || info.st_uid != ::geteuid())
            continue;
        // Held by its writer, it is being written. Taken here, it is this process's to remove:
        // a writer that made it meanwhile sees, once it holds it, that its name has gone.
        if (::flock(temporary.get(), LOCK_EX | LOCK_NB) != 0 || !stillNamed(temporary.get(), name))
            continue;
        ::unlink(name.c_str());
    }
}

/// A new empty file beside PATH under a name that nobody can foresee, made here and now: it is
/// made exclusively, so that nothing planted under that name, a link least of all, is followed.
/// Its permissions are MODE, or those a new file gets when MODE is empty. It is held, as a
/// temporary being written is held, until its descriptor is closed. The descriptor, with NAME
/// set, or -1 with errno set.
int createBeside(const fs::path& path, std::optional<mode_t> mode, std::string& name)
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    constexpr int kTries = 100;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%06llx", static_cast<unsigned long long>(random() & 0xffffffu));
        name = path.string() + suffix;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return -1;
        // Between making and holding it, another writer's clean-up may have taken it for one left
        // by a killed writer and removed it: this one then makes another.
        // A file system without such locks cannot hold it: it is written all the same, and no
        // clean-up there removes what it cannot tell from a live writer's.
        const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if ((!taken && errno == EWOULDBLOCK) || !stillNamed(fd, name)) {
            ::close(fd);
            continue;
        }
        if (mode && ::fchmod(fd, *mode) != 0) {
            const int error = errno;
            ::unlink(name.c_str());
            ::close(fd);
            errno = error;
            return -1;
        }
        return fd;
    }
    errno = EEXIST;
    return -1;
}

/// Writes the whole of TEXT into FD and onto the disk; the error number, or 0.
int writeAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t wrote = ::write(fd, text.data(), text.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return wrote < 0 ? errno : EIO;
        text.remove_prefix(static_cast<std::size_t>(wrote));
    }
    // A full disk or a size limit may show only once the data reaches it; a file system that
    // keeps nothing to sync says so, which is no failure.
    if (::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP)
        return 0;
    return errno;
}

/// Writes TEXT into a new file beside PATH that is then renamed over PATH's own name: a reader sees
/// the old content or the new, and whatever stood at the name, a link or a hard link to another
/// file, is replaced by the rename itself, never written through. Something other than a regular
/// file there (a FIFO, a device, a folder, a link to one) is refused. Why it could not, or empty.
std::wstring writeReplacing(const fs::path& path, std::string_view text)
{
    if (FaultInjection::fails(FaultInjection::Operation::FileWrite))
        return L"writing it failed (a fault injected for a test)";
    // Replacing a FIFO or a device by a file would take away what someone put there on purpose.
    // What is found here only names the permissions and the refusal: the rename below does not
    // depend on it, so a link planted after this look is replaced all the same.
    struct stat info {};
    std::optional<mode_t> mode;
    if (::stat(path.c_str(), &info) == 0) {
        if (std::wstring why = notRegular(info.st_mode); !why.empty())
            return why;
        mode = info.st_mode & 0777;
    } else if (errno != ENOENT && errno != ENOTDIR) {
        return L"its status cannot be read (" + describeError(errno) + L")";
    }
    if (path.has_parent_path())
        if (std::wstring why = makeFolder(path.parent_path()); !why.empty())
            return why;
    removeStaleTemporaries(path);
    std::string name;
    const int fd = createBeside(path, mode, name);
    if (fd < 0)
        return L"it cannot be opened (" + describeError(errno) + L")";
    // The hold on the temporary outlasts the closing of the written descriptor, until its name is
    // gone: a second descriptor of the same opening keeps it.
    const Descriptor held(::dup(fd));
    std::wstring why;
    if (held.get() < 0)
        why = L"it cannot be opened (" + describeError(errno) + L")";
    else if (const int error = writeAll(fd, text); error != 0)
        why = L"writing it failed (" + describeError(error) + L")";
    if (::close(fd) != 0 && why.empty())
        why = L"writing it failed (" + describeError(errno) + L")";
    if (why.empty() && ::rename(name.c_str(), path.c_str()) != 0)
        why = L"it cannot be replaced (" + describeError(errno) + L")";
    if (!why.empty())
        ::unlink(name.c_str());
    return why;
}

/// PATH with the links at its end followed, as opening it would follow them: the file a link
/// names, whether it is there or not. Why they cannot be followed, or empty.
std::wstring followLinks(fs::path& path)
{
    // As many as the system follows itself before it gives up.
    constexpr int kHops = 40;
    for (int hop = 0; hop < kHops; ++hop) {
        struct stat own {};
        if (::lstat(path.c_str(), &own) != 0 || !S_ISLNK(own.st_mode))
            return {};
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) == target.size())
            return L"the link cannot be read (" + describeError(length < 0 ? errno : ENAMETOOLONG) + L")";
        target.resize(static_cast<std::size_t>(length));
        // A relative link names its file from the link's own folder.
        const fs::path next(target);
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return L"it cannot be opened (" + describeError(ELOOP) + L")";
}

/// An empty file of its own renamed over the name at PATH, which is WHAT (a link, a file linked
/// elsewhere as well), with MODE; its descriptor, or -1 with WHY set.
int replaceByOwnFile(const fs::path& path, std::optional<mode_t> mode, const wchar_t* what, std::wstring& why)
{
    std::string name;
    const int fd = createBeside(path, mode, name);
    if (fd < 0) {
        why = std::wstring(L"it is ") + what + L", and no file of its own can be made beside it ("
            + describeError(errno) + L")";
        return -1;
    }
    if (::rename(name.c_str(), path.c_str()) != 0) {
        why = std::wstring(L"it is ") + what + L", and it cannot be replaced by a file of its own ("
            + describeError(errno) + L")";
        ::close(fd);
        ::unlink(name.c_str());
        return -1;
    }
    return fd;
}

/// The regular file at PATH opened for writing and emptied; null with WHY when it is refused or
/// cannot be opened, null with WHY empty when its folder is missing.
FileUtil::OutputFile openRegularEmptied(const fs::path& path, std::wstring& why)
{
    // Not emptied on opening: a FIFO or a device must be refused before anything is done to it.
    // Without O_NONBLOCK, opening a FIFO for writing waits for a reader that may never come.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return {};
        struct stat info {};
        const bool pointsAtSomething = ::stat(path.c_str(), &info) == 0;
        if (error == ELOOP && (!pointsAtSomething || S_ISREG(info.st_mode))) {
            // A link where the file belongs would have the output land wherever it points: an empty
            // file of its own takes the link's place, and what the link points to is left alone.
            fd = replaceByOwnFile(path, pointsAtSomething ? std::optional<mode_t>(info.st_mode & 0777) : std::nullopt,
                                  L"a link", why);
            if (fd < 0)
                return {};
        } else {
            // A FIFO without a reader, a folder, or a link to what is no file: tell which it is.
            why = pointsAtSomething ? notRegular(info.st_mode) : std::wstring();
            if (why.empty())
                why = L"it cannot be opened (" + describeError(error) + L")";
            return {};
        }
    }
    Descriptor file(fd);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        why = L"its status cannot be read (" + describeError(errno) + L")";
    else
        why = notRegular(info.st_mode);
    if (!why.empty())
        return {};
    if (info.st_nlink > 1) {
        // A second hard link makes the file another name's as well: emptying and writing it would
        // write there. Its name gets a file of its own, and the other name keeps what it holds.
        const int own = replaceByOwnFile(path, info.st_mode & 0777, L"linked elsewhere as well", why);
        if (own < 0)
            return {};
        FileUtil::OutputFile opened(::fdopen(own, "wb"));
        if (!opened) {
            why = L"it cannot be opened (" + describeError(errno) + L")";
            ::close(own);
        }
        return opened;
    }
    if (::ftruncate(file.get(), 0) != 0) {
        why = L"it cannot be emptied (" + describeError(errno) + L")";
        return {};
    }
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

bool FileUtil::writeTextFile(const fs::path& path, std::string_view text, std::wstring* reason, Links links)
{
    std::wstring why;
    try {
        fs::path target = path;
        if (links == Links::Followed)
            why = followLinks(target);
        if (why.empty())
            why = writeReplacing(target, text);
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

bool FileUtil::writeTextFile(const std::wstring& path, std::string_view text, std::wstring* reason, Links links)
{
    return writeTextFile(toPath(path), text, reason, links);
}

void FileUtil::reportNotSaved(const fs::path& path, const std::wstring& reason)
{
    try {
        for (NotSavedWatch* watch : watches())
            watch->m_failures.push_back({path, reason});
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

FileUtil::NotSavedWatch::NotSavedWatch()
{
    watches().push_back(this);
}

FileUtil::NotSavedWatch::~NotSavedWatch()
{
    std::erase(watches(), this);
}

const FileUtil::NotSavedWatch::Failure* FileUtil::NotSavedWatch::failureOf(const fs::path& path) const
{
    const std::string wanted = path.lexically_normal().string();
    for (const Failure& failure : m_failures)
        if (failure.path.lexically_normal().string() == wanted)
            return &failure;
    return nullptr;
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
