#pragma once

#include "Foundation/Export.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace Kr {

/// The process console: lines go to standard output as UTF-8, or to a writer that replaces it.
/// Safe from any thread; lines never interleave.
class KR_PLATFORM_API Console {
public:
    using Writer = std::function<void(std::wstring_view line)>;

    static void writeLine(std::wstring_view text);
    /// Writes UTF-8 lines, each ended by a line feed, as many `writeLine` calls would: to a writer
    /// one line at a time, to standard output in one write.
    static void writeUtf8Lines(std::string_view lines);
    /// Sends every following line to the writer instead; an empty writer restores standard output.
    /// Answers the writer that was in place.
    static Writer redirect(Writer writer);
    /// Why the first line that could not be written to standard output failed (a full disk, a
    /// closed stream); nothing while every line was written.
    static std::error_code failure();
};

/// Collects the console's lines while it lives, then puts back what was there before.
class KR_PLATFORM_API ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::vector<std::wstring> lines() const;

private:
    struct Lines;
    std::shared_ptr<Lines> m_lines;
    Console::Writer m_previous;
};

} // namespace Kr
