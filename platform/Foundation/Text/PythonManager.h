#pragma once

#include "Foundation/Export.h"

#include <atomic>

namespace Kr {

/// The application's script runner, as far as others need to know it: whether a script runs.
class KR_PLATFORM_API PythonManager {
public:
    /// Made on first use from any thread; lives until unload.
    static PythonManager& get();

    /// True while a script runs on any thread.
    bool runningPython() const { return m_running.load() > 0; }

    /// Marks a script as running for as long as it lives. Scripts may run scripts: the mark ends
    /// with the outermost one.
    class KR_PLATFORM_API RunningScript {
    public:
        RunningScript();
        ~RunningScript();
        RunningScript(const RunningScript&) = delete;
        RunningScript& operator=(const RunningScript&) = delete;
    };

private:
    PythonManager() = default;

    std::atomic<int> m_running{0};
};

} // namespace Kr
