#include "ProblemReport/ProblemReportInfo.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace Kv {

namespace {

/// Writes `text` as a JSON string. The text is UTF-8 and passes as it is, but for the characters
/// JSON requires escaped.
void writeJsonString(std::ostringstream& out, std::string_view text)
{
    out << '"';
    for (const char c : text) {
        switch (c) {
        case '"': out << "\\\""; break;
        case '\\': out << "\\\\"; break;
        case '\n': out << "\\n"; break;
        case '\r': out << "\\r"; break;
        case '\t': out << "\\t"; break;
        case '\b': out << "\\b"; break;
        case '\f': out << "\\f"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out << escaped;
            } else {
                out << c;
            }
        }
    }
    out << '"';
}

/// A number as the stream's locale would never change it.
std::string_view decimal(char (&buffer)[24], long long value)
{
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return {buffer, static_cast<std::size_t>(end - buffer)};
}

std::vector<ProblemReportStackFrame*>& frameList()
{
    static std::vector<ProblemReportStackFrame*> frames;
    return frames;
}

} // namespace

ProblemReportStackFrame::ProblemReportStackFrame(const std::string& module, const std::string& object,
                                                 const std::string& function, const std::string& sourceFile,
                                                 std::uint32_t line, std::uint32_t offset)
    : m_data(new Data)
{
    m_data->module = module;
    m_data->object = object;
    m_data->function = function;
    m_data->sourceFile = sourceFile;
    m_data->line = line;
    m_data->offset = offset;
}

void ProblemReportStackFrame::toJson(int index, std::ostringstream& out) const
{
    char offset[16];
    const auto offsetEnd = std::to_chars(offset, offset + sizeof offset, m_data->offset, 16).ptr;
    char number[24];
    out << "{\"index\":" << decimal(number, index) << ",\"module\":";
    writeJsonString(out, m_data->module);
    out << ",\"object\":";
    writeJsonString(out, m_data->object);
    out << ",\"function\":";
    writeJsonString(out, m_data->function);
    out << ",\"offset\":\"" << std::string_view(offset, static_cast<std::size_t>(offsetEnd - offset))
        << "\",\"source_file\":";
    writeJsonString(out, m_data->sourceFile);
    out << ",\"line\":" << decimal(number, m_data->line) << '}';
}

ProblemReportStackFrame createStackFrame(const std::string& module, const std::string& object,
                                         Kr::SourceLocation location, std::uint32_t offset)
{
    return ProblemReportStackFrame(module, object, location.function_name(), location.file_name(),
                                   static_cast<std::uint32_t>(location.line()), offset);
}

ProblemReportContext::ProblemReportContext(const ProblemReportStackFrame& frame)
    : m_frame(new ProblemReportStackFrame(frame))
{
    frameList().push_back(m_frame);
}

ProblemReportContext::~ProblemReportContext()
{
    auto& frames = frameList();
    const auto own = std::find(frames.rbegin(), frames.rend(), m_frame);
    if (own != frames.rend())
        frames.erase(std::next(own).base());
    delete m_frame;
}

const std::vector<ProblemReportStackFrame*>& ProblemReportContext::activeFrames()
{
    return frameList();
}

ProblemReportInfo::ProblemReportInfo(std::vector<ProblemReportStackFrame>& frames, const std::string& exceptionType,
                                     const std::string& exceptionMessage)
    : m_data(new Data)
{
    m_data->exceptionType = exceptionType;
    m_data->exceptionMessage = exceptionMessage;
    m_data->frames = frames;
}

std::string ProblemReportInfo::toJson() const
{
    std::ostringstream out;
    out << "{\"exception_type\":";
    writeJsonString(out, m_data->exceptionType);
    out << ",\"exception_message\":";
    writeJsonString(out, m_data->exceptionMessage);
    out << ",\"frames\":[";
    for (std::size_t i = 0; i < m_data->frames.size(); ++i) {
        if (i > 0)
            out << ',';
        m_data->frames[i].toJson(static_cast<int>(i), out);
    }
    out << "]}";
    return out.str();
}

ProblemReportInfo generateInfo(const std::string& exceptionType, const std::string& exceptionMessage)
{
    const auto& active = ProblemReportContext::activeFrames();
    std::vector<ProblemReportStackFrame> frames;
    frames.reserve(active.size());
    for (auto it = active.rbegin(); it != active.rend(); ++it)
        frames.push_back(**it);
    if (frames.empty())
        frames.push_back(createStackFrame("KvBase", "ProblemReporter", Kr::SourceLocation::current(), 0));
    return ProblemReportInfo(frames, exceptionType, exceptionMessage);
}

} // namespace Kv
