#include "Foundation/Text/Console.h"

#include "Foundation/TextConversion.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

namespace Kr {

namespace {

struct ConsoleState {
    std::mutex mutex;
    Console::Writer writer;
    std::error_code failure;
};

ConsoleState& state()
{
    // Never destroyed: static destructors may still write.
    static auto* console = new ConsoleState;
    return *console;
}

} // namespace

void Console::writeLine(std::wstring_view text)
{
    auto& console = state();
    std::lock_guard lock(console.mutex);
    if (console.writer) {
        console.writer(text);
        return;
    }
    // Through the C stream, so that a process that reopens standard output sends the lines there.
    std::string line = toUtf8(text);
    line += '\n';
    if ((std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0)
        && !console.failure)
        console.failure = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

void Console::writeUtf8Lines(std::string_view lines)
{
    auto& console = state();
    std::lock_guard lock(console.mutex);
    if (console.writer) {
        for (std::size_t begin = 0; begin < lines.size();) {
            const std::size_t end = std::min(lines.find('\n', begin), lines.size());
            console.writer(fromUtf8(lines.substr(begin, end - begin)));
            begin = end + 1;
        }
        return;
    }
    if ((std::fwrite(lines.data(), 1, lines.size(), stdout) != lines.size() || std::fflush(stdout) != 0)
        && !console.failure)
        console.failure = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

std::error_code Console::failure()
{
    auto& console = state();
    std::lock_guard lock(console.mutex);
    return console.failure;
}

Console::Writer Console::redirect(Writer writer)
{
    auto& console = state();
    std::lock_guard lock(console.mutex);
    return std::exchange(console.writer, std::move(writer));
}

struct ConsoleCapture::Lines {
    mutable std::mutex mutex;
    std::vector<std::wstring> lines;
};

ConsoleCapture::ConsoleCapture()
    : m_lines(std::make_shared<Lines>())
{
    m_previous = Console::redirect([lines = m_lines](std::wstring_view line) {
        std::lock_guard lock(lines->mutex);
        lines->lines.emplace_back(line);
    });
}

ConsoleCapture::~ConsoleCapture()
{
    Console::redirect(std::move(m_previous));
}

std::vector<std::wstring> ConsoleCapture::lines() const
{
    std::lock_guard lock(m_lines->mutex);
    return m_lines->lines;
}

} // namespace Kr
