#pragma once

#include "Foundation/Export.h"

#include <functional>
#include <string>

namespace Kr {

/// Start-up work that a library hands over while it loads: a named function that the application
/// runs, once, when it runs the initialisers of its libraries (`runAll`). One made after that has
/// happened, or made to run at once, runs in its constructor. The object unregisters itself when
/// destroyed; its function is never called after that. Loader and user-interface thread only.
class KR_PLATFORM_API Initializer {
public:
    Initializer(std::string name, std::function<void()> function, bool runAtOnce);
    ~Initializer();
    Initializer(const Initializer&) = delete;
    Initializer& operator=(const Initializer&) = delete;

    const std::string& name() const { return m_name; }
    /// Whether the function has run.
    bool done() const { return m_done; }

    /// Runs every registered initialiser that has not run yet, in the order they were made. One
    /// that a running function makes runs at once; one it destroys is not run.
    static void runAll();
    /// Whether `runAll` has been called.
    static bool ran();
    /// The live initialiser of that name, or null.
    static const Initializer* find(const std::string& name);

private:
    void run();

    std::string m_name;
    std::function<void()> m_function;
    bool m_done = false;
};

} // namespace Kr
