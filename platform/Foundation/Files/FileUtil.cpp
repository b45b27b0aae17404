#include "Foundation/Files/FileUtil.h"

#include "Foundation/Test/FaultInjection.h"
#include "Foundation/TextConversion.h"

#include <QFile>
#include <QSaveFile>

#include <boost/filesystem/operations.hpp>

#include <fstream>

namespace Kr {

namespace fs = boost::filesystem;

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

FileUtil::ReadResult FileUtil::readFile(const fs::path& path, std::string& text)
{
    text.clear();
    const auto found = state(path);
    if (found == State::Missing)
        return ReadResult::Missing;
    if (found != State::File)
        return ReadResult::Unreadable;
    try {
        std::ifstream in(path.string(), std::ios::binary);
        if (!in)
            return ReadResult::Unreadable;
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            text.clear();
            return ReadResult::Unreadable;
        }
        return ReadResult::Ok;
    } catch (...) {
        text.clear();
        return ReadResult::Unreadable;
    }
}

bool FileUtil::readTextFile(const fs::path& path, std::string& text)
{
    return readFile(path, text) == ReadResult::Ok;
}

bool FileUtil::readTextFile(const std::wstring& path, std::string& text)
{
    return readTextFile(toPath(path), text);
}

bool FileUtil::writeTextFile(const fs::path& path, std::string_view text)
{
    if (FaultInjection::fails(FaultInjection::Operation::FileWrite))
        return false;
    try {
        if (path.has_parent_path() && !createFolders(path.parent_path()))
            return false;
        // decodeName is the inverse of the name encoding Qt uses to open the file, so the
        // native bytes of the path reach the file system unchanged.
        QSaveFile file(QFile::decodeName(QByteArray::fromRawData(path.c_str(), qsizetype(path.size()))));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // A buffered write answers for the buffer only: a short write to disk (a full disk, a
        // size limit) shows only once flushed, and must not replace the target.
        if (file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.flush()
            || file.size() != qint64(text.size())) {
            file.cancelWriting();
            return false;
        }
        return file.commit();
    } catch (...) {
        return false;
    }
}

bool FileUtil::writeTextFile(const std::wstring& path, std::string_view text)
{
    return writeTextFile(toPath(path), text);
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
