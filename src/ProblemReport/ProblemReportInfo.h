#pragma once

#include "Common/Export.h"

#include "Foundation/SourceLocation.h"
#include "Services/SharedData.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace Kv {

/// One call frame of the library's own code: module, object, function, source file, line and
/// offset. A value handle: copies share one payload.
class KV_API ProblemReportStackFrame {
public:
    ProblemReportStackFrame(const std::string& module, const std::string& object, const std::string& function,
                            const std::string& sourceFile, std::uint32_t line, std::uint32_t offset);

    const std::string& module() const { return m_data->module; }
    const std::string& object() const { return m_data->object; }
    const std::string& function() const { return m_data->function; }
    const std::string& sourceFile() const { return m_data->sourceFile; }
    std::uint32_t line() const { return m_data->line; }
    std::uint32_t offset() const { return m_data->offset; }

    /// Appends the frame as a compact JSON object carrying `index`.
    void toJson(int index, std::ostringstream& out) const;

private:
    struct Data : Kr::SharedData {
        std::string module;
        std::string object;
        std::string function;
        std::string sourceFile;
        std::uint32_t line = 0;
        std::uint32_t offset = 0;
    };
    Kr::SharedDataPointer<Data> m_data;
};

/// A frame for the code at `location`.
KV_API ProblemReportStackFrame createStackFrame(const std::string& module, const std::string& object,
                                                Kr::SourceLocation location, std::uint32_t offset);

/// Holds a frame on the process-wide list of active frames while a scope runs, so that a problem
/// report made meanwhile names it. User-interface thread only.
class KV_API ProblemReportContext {
public:
    explicit ProblemReportContext(const ProblemReportStackFrame& frame);
    ~ProblemReportContext();
    ProblemReportContext(const ProblemReportContext&) = delete;
    ProblemReportContext& operator=(const ProblemReportContext&) = delete;

    /// The frames of the live contexts, oldest first.
    static const std::vector<ProblemReportStackFrame*>& activeFrames();

private:
    ProblemReportStackFrame* m_frame;
};

/// What a problem report says happened: an exception type and message with the active frames,
/// innermost first. A value handle: copies share one payload.
class KV_API ProblemReportInfo {
public:
    ProblemReportInfo(std::vector<ProblemReportStackFrame>& frames, const std::string& exceptionType,
                      const std::string& exceptionMessage);

    const std::string& exceptionType() const { return m_data->exceptionType; }
    const std::string& exceptionMessage() const { return m_data->exceptionMessage; }
    const std::vector<ProblemReportStackFrame>& frames() const { return m_data->frames; }

    /// One compact JSON object: "exception_type", "exception_message" and "frames", in that order.
    /// Every string value is escaped.
    std::string toJson() const;

private:
    struct Data : Kr::SharedData {
        std::string exceptionType;
        std::string exceptionMessage;
        std::vector<ProblemReportStackFrame> frames;
    };
    Kr::SharedDataPointer<Data> m_data;
};

/// The info for an exception, with the active frames, or, when none is active, one frame naming
/// this function.
KV_API ProblemReportInfo generateInfo(const std::string& exceptionType, const std::string& exceptionMessage);

} // namespace Kv
