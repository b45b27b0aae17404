#include "Foundation/Files/ScopedFileLock.h"

#include "Foundation/Files/FileUtil.h"

#include <boost/interprocess/sync/file_lock.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace Kr {

namespace detail {

/// One lock name in this process. The file lock belongs to the process, not to a thread, so a
/// recursive mutex orders the threads and a depth count keeps the file lock taken once.
struct FileLockEntry {
    std::recursive_mutex mutex;
    int depth = 0;
    std::unique_ptr<boost::interprocess::file_lock> fileLock;
};

} // namespace detail

namespace {

std::mutex g_registryMutex;

std::shared_ptr<detail::FileLockEntry> entryFor(const std::string& lockFile)
{
    // Entries stay for the life of the process: closing a second descriptor of a locked file
    // would drop the process's lock, so each side file is opened once.
    static auto* registry = new std::map<std::string, std::shared_ptr<detail::FileLockEntry>>;
    std::lock_guard guard(g_registryMutex);
    auto& entry = (*registry)[lockFile];
    if (!entry)
        entry = std::make_shared<detail::FileLockEntry>();
    return entry;
}

/// Makes the side file when it is missing. Opened without waiting, since opening a FIFO put in
/// its place waits for a reader that may never come; anything but a regular file is refused.
void makeSideFile(const std::string& lockFile)
{
    const int fd = ::open(lockFile.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error(std::generic_category().message(errno));
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (!regular)
        throw std::runtime_error("it is not a regular file");
}

} // namespace

std::string ScopedFileLock::lockFilePath(std::string_view path)
{
    auto normal = boost::filesystem::path(std::string(path)).lexically_normal().string();
    return normal + ".lock";
}

ScopedFileLock::ScopedFileLock(std::string_view path)
{
    const auto lockFile = lockFilePath(path);
    auto entry = entryFor(lockFile);
    std::unique_lock guard(entry->mutex);
    if (entry->depth == 0) {
        try {
            if (!entry->fileLock) {
                const boost::filesystem::path side(lockFile);
                if (side.has_parent_path())
                    FileUtil::createFolders(side.parent_path());
                makeSideFile(lockFile);
                entry->fileLock = std::make_unique<boost::interprocess::file_lock>(lockFile.c_str());
            }
            entry->fileLock->lock();
        } catch (const std::exception& error) {
            throw std::runtime_error("Cannot lock " + lockFile + ": " + error.what());
        }
    }
    ++entry->depth;
    guard.release();
    m_entry = std::move(entry);
}

ScopedFileLock::~ScopedFileLock()
{
    if (--m_entry->depth == 0) {
        try {
            m_entry->fileLock->unlock();
        } catch (...) {
            // Closing the process drops the lock in any case; a destructor must not throw.
        }
    }
    m_entry->mutex.unlock();
}

} // namespace Kr
