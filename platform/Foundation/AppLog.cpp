#include "Foundation/AppLog.h"

#include "Foundation/TextConversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace Kr {

namespace {

/// What a line's text is held to in a tail: the whole of it, or its beginning when it is longer
/// than the tail.
std::wstring keptPart(std::wstring text)
{
    if (text.size() > AppLogMgr::keptCharacters)
        text.resize(AppLogMgr::keptCharacters);
    return text;
}

std::size_t charactersOf(const AppLogMgr::Line& line)
{
    return line.text.size();
}

std::size_t charactersOf(const std::wstring& text)
{
    return text.size();
}

std::wstring& textOf(AppLogMgr::Line& line)
{
    return line.text;
}

std::wstring& textOf(std::wstring& text)
{
    return text;
}

/// One entry a physical line: a line break inside the text is written as its escape.
std::string fileLine(const char* kind, const std::wstring& text)
{
    const std::string utf8 = toUtf8(text);
    std::string line;
    line.reserve(std::strlen(kind) + utf8.size() + 1);
    line += kind;
    // The runs between line breaks are taken whole.
    const auto isBreak = [](char c) { return c == '\n' || c == '\r'; };
    auto from = utf8.begin();
    for (auto at = std::find_if(from, utf8.end(), isBreak); at != utf8.end();
         at = std::find_if(from, utf8.end(), isBreak)) {
        line.append(from, at);
        line += *at == '\n' ? "\\n" : "\\r";
        from = at + 1;
    }
    line.append(from, utf8.end());
    line += '\n';
    return line;
}

const char* kindOf(int infoType)
{
    switch (infoType) {
    case AppLogMgr::Error: return "error: ";
    case AppLogMgr::Warning: return "warning: ";
    default: return "info: ";
    }
}

/// Whether FILE is missing or a regular file of its own, once a link there has been replaced;
/// what was done goes into TOLD.
bool ownFile(const std::filesystem::path& file, std::vector<std::wstring>& told)
{
    struct stat own {};
    if (::lstat(file.c_str(), &own) != 0)
        return errno == ENOENT;
    struct stat target {};
    const bool pointsAtSomething = ::stat(file.c_str(), &target) == 0;
    if (pointsAtSomething && !S_ISREG(target.st_mode))
        return false;
    if (!S_ISLNK(own.st_mode) && own.st_nlink <= 1)
        return true;
    // Appending through a link, soft or hard, would write into another file, wherever it lies: an
    // empty file of the log's own takes the link's place, and what the link reached is left alone.
    std::string name = file.string() + ".XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    ::fchmod(fd, 0644);
    ::close(fd);
    if (::rename(name.c_str(), file.c_str()) != 0) {
        ::unlink(name.c_str());
        return false;
    }
    told.push_back(L"The log's file " + fromUtf8(file.string())
                   + L" was a link; a file of the log's own takes its place, and what the link pointed to is "
                     L"left as it was.");
    return true;
}

/// Keeps a grown FILE as the previous log; why it could not goes into TOLD.
void rotateGrown(const std::filesystem::path& file, std::vector<std::wstring>& told)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size <= AppLogMgr::fileBytesBeforeRotation)
        return;
    std::filesystem::path old = file;
    old += ".old";
    // The previous log replaces a previous log, or a link in its place (the link, not what it points
    // to), never a folder, a FIFO or a device put there.
    struct stat previous {};
    std::wstring why;
    if (::lstat(old.c_str(), &previous) == 0 && !S_ISREG(previous.st_mode) && !S_ISLNK(previous.st_mode))
        why = S_ISDIR(previous.st_mode) ? L"a folder is there" : L"something that is no file is there";
    else if (::rename(file.c_str(), old.c_str()) != 0)
        why = fromUtf8(std::generic_category().message(errno));
    if (!why.empty())
        told.push_back(L"The log's file " + fromUtf8(file.string()) + L" has grown past "
                       + std::to_wstring(AppLogMgr::fileBytesBeforeRotation) + L" bytes and cannot be kept as "
                       + fromUtf8(old.string()) + L" (" + why + L"); it grows on until that is mended.");
}

} // namespace

template <class Entry>
void AppLogMgr::Tail<Entry>::add(Entry entry)
{
    std::wstring& text = textOf(entry);
    text = keptPart(std::move(text));
    characters += charactersOf(entry);
    entries.push_back(std::move(entry));
    while (characters > keptCharacters) {
        characters -= charactersOf(entries.front());
        entries.pop_front();
    }
}

template <class Entry>
void AppLogMgr::Tail<Entry>::clear()
{
    entries.clear();
    characters = 0;
}

AppLogMgr& AppLogMgr::get()
{
    // Never destroyed: static destructors of other libraries may still log.
    static auto* log = new AppLogMgr;
    return *log;
}

void AppLogMgr::appLog(int infoType, const std::wstring& text)
{
    try {
        std::lock_guard lock(m_mutex);
        m_lines.add({infoType, text});
        writeToFile(kindOf(infoType), text);
        if (m_echo)
            std::fprintf(stderr, "%s\n", toUtf8(text).c_str());
    } catch (...) {
        // The log is the last resort for reporting; it must not fail its caller.
    }
}

void AppLogMgr::perfLog(const std::wstring& text)
{
    try {
        std::lock_guard lock(m_mutex);
        m_perfLines.add(text);
        writeToFile("perf: ", text);
    } catch (...) {
    }
}

std::vector<AppLogMgr::Line> AppLogMgr::lines() const
{
    std::lock_guard lock(m_mutex);
    return {m_lines.entries.begin(), m_lines.entries.end()};
}

std::vector<std::wstring> AppLogMgr::perfLines() const
{
    std::lock_guard lock(m_mutex);
    return {m_perfLines.entries.begin(), m_perfLines.entries.end()};
}

void AppLogMgr::clear()
{
    std::lock_guard lock(m_mutex);
    m_lines.clear();
    m_perfLines.clear();
}

void AppLogMgr::echo(bool value)
{
    std::lock_guard lock(m_mutex);
    m_echo = value;
}

bool AppLogMgr::openFile(const std::string& path)
{
    closeFile();
    try {
        const std::filesystem::path file = std::filesystem::u8path(path);
        std::vector<std::wstring> told;
        if (!ownFile(file, told))
            return false;
        rotateGrown(file, told);
        // Opened without waiting, so that a FIFO that took the path's place meanwhile fails at
        // once, and without following a link planted meanwhile; whatever was opened is kept only
        // when it is a regular file of this name alone.
        const int fd =
            ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0)
            return false;
        struct stat opened_status {};
        const int flags = ::fcntl(fd, F_GETFL);
        std::FILE* opened = nullptr;
        if (::fstat(fd, &opened_status) != 0 || !S_ISREG(opened_status.st_mode) || opened_status.st_nlink > 1
            || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || !(opened = ::fdopen(fd, "a"))) {
            ::close(fd);
            return false;
        }
        {
            std::lock_guard lock(m_mutex);
            m_file = opened;
        }
        for (const std::wstring& text : told)
            appLog(Warning, text);
        return true;
    } catch (...) {
        return false;
    }
}

void AppLogMgr::closeFile()
{
    std::lock_guard lock(m_mutex);
    if (m_file)
        std::fclose(std::exchange(m_file, nullptr));
}

void AppLogMgr::writeToFile(const char* kind, const std::wstring& text)
{
    if (!m_file)
        return;
    const std::string line = fileLine(kind, text);
    std::fwrite(line.data(), 1, line.size(), m_file);
    // A log is read after a crash too.
    std::fflush(m_file);
}

namespace {
struct BugAlerts {
    std::mutex mutex;
    std::vector<BugAlert> alerts;
    static BugAlerts& get()
    {
        static auto* alerts = new BugAlerts;
        return *alerts;
    }
};
} // namespace

void bugAlertInternal(const char* condition, const char* function, const char* file, int line)
{
    try {
        BugAlert alert{condition ? condition : "", function ? function : "", file ? file : "", line};
        const auto text = L"Bug alert: " + fromUtf8(alert.condition) + L" in " + fromUtf8(alert.function) + L" at "
                        + fromUtf8(alert.file) + L":" + std::to_wstring(line);
        {
            auto& alerts = BugAlerts::get();
            std::lock_guard lock(alerts.mutex);
            alerts.alerts.push_back(std::move(alert));
        }
        AppLogMgr::get().appLog(AppLogMgr::Error, text);
    } catch (...) {
    }
}

std::vector<BugAlert> bugAlerts()
{
    auto& alerts = BugAlerts::get();
    std::lock_guard lock(alerts.mutex);
    return alerts.alerts;
}

void clearBugAlerts()
{
    auto& alerts = BugAlerts::get();
    std::lock_guard lock(alerts.mutex);
    alerts.alerts.clear();
}

} // namespace Kr
