#pragma once

#include "Foundation/Export.h"

#include <string>
#include <vector>

namespace Kr {

/// The error-reporting component: what a crash report says the user was doing. It exists only
/// once the host has made it.
class KR_PLATFORM_API FerlWrapper {
public:
    /// Null until `make`.
    static FerlWrapper* get();
    static FerlWrapper* make();
    static void destroy();

    /// Remembers the command as the latest in hand.
    void recordCommand(const std::wstring& command);
    const std::vector<std::wstring>& recordedCommands() const { return m_commands; }

private:
    std::vector<std::wstring> m_commands;
};

} // namespace Kr
