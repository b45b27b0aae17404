/*
 * Makes uniquely named files and folders and deletes them when their objects go. Both constructors
 * draw random names under a root until one works, and leave the path empty when none does. The
 * destructors take an empty path as nothing to remove.
 */
#include "Foundation/Files/TemporaryFile.h"

#include "Foundation/Files/FileUtil.h"
#include "Foundation/TextConversion.h"

#include <boost/filesystem/operations.hpp>

#include <fstream>

namespace Kr {

namespace fs = boost::filesystem;

namespace {

constexpr int attempts = 100;

fs::path temporaryRoot()
{
    boost::system::error_code error;
    auto root = fs::temp_directory_path(error);
    // Without a usable temporary folder, the current folder becomes the root.
    return error ? fs::current_path(error) : root;
}

fs::path uniqueName(const fs::path& folder, std::string_view suffix)
{
    return folder / fs::unique_path("kr-%%%%-%%%%-%%%%-%%%%").concat(suffix.begin(), suffix.end());
}

} // namespace

TemporaryFile::TemporaryFile(std::wstring_view suffix)
{
    const auto root = temporaryRoot();
    const auto narrowSuffix = toUtf8(suffix);
    // At most 100 names are tried; a failed creation moves on to a fresh name just as a taken one
    // does.
    for (int i = 0; i < attempts && m_path.empty(); ++i) {
        auto candidate = uniqueName(root, narrowSuffix);
        if (FileUtil::state(candidate) != FileUtil::State::Missing)
            continue;
        std::ofstream create(candidate.string(), std::ios::binary);
        if (create)
            m_path = candidate;
    }
}

TemporaryFile::~TemporaryFile()
{
    if (!m_path.empty())
        FileUtil::remove(m_path);
}

std::wstring TemporaryFile::toString() const
{
    return toWidePath(m_path);
}

TemporaryFolder::TemporaryFolder(std::wstring_view parent, bool create, bool deleteSelf)
    : m_deleteSelf(deleteSelf)
{
    const auto root = parent.empty() ? temporaryRoot() : toPath(parent);
    for (int i = 0; i < attempts && m_path.empty(); ++i) {
        auto candidate = uniqueName(root, {});
        if (FileUtil::state(candidate) != FileUtil::State::Missing)
            continue;
        boost::system::error_code error;
        // Without `create` the free name is enough. With it, missing parent folders are made too,
        // and a failure leads to another name.
        if (!create || fs::create_directories(candidate, error))
            m_path = candidate;
    }
}

TemporaryFolder::~TemporaryFolder()
{
    if (m_path.empty())
        return;
    boost::system::error_code error;
    if (m_deleteSelf) {
        // A folder that was only named and never made is no error here.
        fs::remove_all(m_path, error);
    } else if (m_deleteContents) {
        for (fs::directory_iterator it(m_path, error), end; !error && it != end; it.increment(error))
            fs::remove_all(it->path(), error);
    }
}

std::wstring TemporaryFolder::toString() const
{
    return toWidePath(m_path);
}

} // namespace Kr
