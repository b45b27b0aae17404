#pragma once

#include <exception>
#include <utility>

namespace Kr {

/// Keeps the first throw of a run of steps that must all run. An end, a close or a clear that
/// reaches client code at several points does each of them whatever one throws, and the first
/// throw goes on to the caller once all are done; the later ones are dropped.
///
///     Kr::FirstThrow thrown;
///     thrown.run([&] { onEnd(reason); });
///     thrown.run([&] { onPostEnd(); });
///     m_begun = false;
///     thrown.rethrow();
class FirstThrow {
public:
    /// Runs the step; what it throws is kept, unless something was kept before, and goes no further.
    template <class Step>
    void run(Step&& step) noexcept
    {
        try {
            std::forward<Step>(step)();
        } catch (...) {
            keepCurrent();
        }
    }

    /// Keeps the exception being handled, unless something was kept before. Called inside a catch.
    void keepCurrent() noexcept
    {
        if (!m_thrown)
            m_thrown = std::current_exception();
    }

    explicit operator bool() const noexcept { return static_cast<bool>(m_thrown); }

    /// Throws what was kept, if anything.
    void rethrow() const
    {
        if (m_thrown)
            std::rethrow_exception(m_thrown);
    }

private:
    std::exception_ptr m_thrown;
};

} // namespace Kr
