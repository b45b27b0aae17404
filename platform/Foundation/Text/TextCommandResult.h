#pragma once

#include "Foundation/Export.h"
#include "Foundation/Status.h"

#include <string>

namespace Kr {

/// What a text command answers: an exit code (0 done, anything else refused or failed), a message
/// for whoever typed or replayed the line, and a status with the details.
class KR_PLATFORM_API TextCommandResult {
public:
    TextCommandResult() = default;
    TextCommandResult(int code, std::wstring message, Status status = {})
        : m_code(code)
        , m_message(std::move(message))
        , m_status(std::move(status))
    {
    }

    /// The status's exit code and text.
    static TextCommandResult fromStatus(const Status& status)
    {
        return TextCommandResult(status.exitCode(), status.toString(), status);
    }

    int code() const { return m_code; }
    int exitCode() const { return m_code; }
    bool succeeded() const { return m_code == 0; }
    const std::wstring& message() const { return m_message; }
    const Status& status() const { return m_status; }

private:
    int m_code = 0;
    std::wstring m_message;
    Status m_status;
};

} // namespace Kr
