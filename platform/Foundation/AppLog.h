#pragma once

#include "Foundation/Export.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace Kr {

/// The application log. Its newest lines stay in memory so that they can be read back: a tail of
/// at most `keptCharacters` of text, and the same for the performance lines; older lines leave it,
/// and a line longer than the whole tail is kept cut to it. Every line goes whole to the log's file
/// once one is open, one entry a physical line, and to standard error while echoed. Never throws,
/// never aborts; safe from any thread.
class KR_PLATFORM_API AppLogMgr {
public:
    /// Information types of the log: 1 error, 2 warning, 3 information.
    enum InfoType { Error = 1, Warning = 2, Information = 3 };

    /// The text that each of the two tails in memory holds at most, in characters.
    static constexpr std::size_t keptCharacters = std::size_t{1} << 16;
    /// A file found larger than this when it is opened becomes the previous log, so that a log
    /// that every run appends to stays bounded too.
    static constexpr std::uintmax_t fileBytesBeforeRotation = std::uintmax_t{16} << 20;

    struct Line {
        int infoType;
        std::wstring text;
    };

    static AppLogMgr& get();

    void appLog(int infoType, const std::wstring& text);
    void appLogEx(int infoType, const std::wstring& text) { appLog(infoType, text); }
    void perfLog(const std::wstring& text);

    /// The lines of the tail, oldest first.
    std::vector<Line> lines() const;
    std::vector<std::wstring> perfLines() const;
    /// Empties the tails in memory; the file keeps what it has.
    void clear();
    /// Echo every line to standard error as it is logged.
    void echo(bool value);

    /// Appends every later line to the file at the UTF-8 path, in UTF-8, after rotating a file that has grown past
    /// `fileBytesBeforeRotation` to the same name with ".old" added (replacing an earlier one, or
    /// a link there). A path that is not a regular file or cannot be opened answers false and
    /// leaves the log without a file. A link at the path, to a regular file or to nothing, is
    /// replaced by a file of the log's own, so that nothing the link points to is written. Tells in
    /// the log, once it is open, that a link was replaced, or why a grown file could not be rotated.
    /// Closes the file open before.
    bool openFile(const std::string& path);
    void closeFile();

private:
    AppLogMgr() = default;

    /// A tail of entries whose texts add up to at most `keptCharacters`.
    template <class Entry>
    struct Tail {
        std::deque<Entry> entries;
        std::size_t characters = 0;
        void add(Entry entry);
        void clear();
    };

    void writeToFile(const char* kind, const std::wstring& text);

    mutable std::mutex m_mutex;
    Tail<Line> m_lines;
    Tail<std::wstring> m_perfLines;
    std::FILE* m_file = nullptr;
    bool m_echo = false;
};

/// One report of an internal inconsistency.
struct BugAlert {
    std::string condition;
    std::string function;
    std::string file;
    int line = 0;
};

/// Reports an internal inconsistency: recorded, logged as an error, and execution goes on.
KR_PLATFORM_API void bugAlertInternal(const char* condition, const char* function, const char* file, int line);
/// The alerts raised since start or the last clear.
KR_PLATFORM_API std::vector<BugAlert> bugAlerts();
KR_PLATFORM_API void clearBugAlerts();

} // namespace Kr

/// Raises a bug alert naming this source's repository-relative file and line when COND is false.
#define KR_BUG_ALERT_IF_NOT(COND)                                                                                      \
    do {                                                                                                               \
        if (!(COND))                                                                                                   \
            ::Kr::bugAlertInternal(#COND, __func__, __FILE__, __LINE__);                                               \
    } while (false)

/// Raises a bug alert with MESSAGE, naming this source's file and line.
#define KR_BUG_ALERT(MESSAGE) ::Kr::bugAlertInternal(MESSAGE, __func__, __FILE__, __LINE__)
