#pragma once

// The work that command-line actions leave for the time after every add-in has loaded.

#include "Common/Export.h"
#include "Common/Lifetime.h"

#include "Foundation/Tasks/Task.h"

#include <string>

namespace Kv {

/// Runs the diagnostics-gathering command, which another library registers, once the add-ins have
/// loaded. Made by the "Diagnostic" action and owned by the application's task list; runs once.
class KV_API PostLoadDiagnosticsTask : public Kr::Task {
    KR_INTERFACE(Kv::PostLoadDiagnosticsTask, Kr::Task)

public:
    PostLoadDiagnosticsTask() = default;

    /// Finished after one run, whether or not the command was found.
    bool onExecute() override;
};

/// Runs the text commands given to the "execute" action once the add-ins have loaded, and writes
/// their collected messages to the console, or to the file that the text's output redirection
/// names. Words that follow a test-runner command and name its categories ("cat=") or the tests to
/// skip ("skip=") are arguments of that command. Owned by the application's task list; runs once.
///
/// A command of the text may destroy the task (`Kv::Lifetime`): the run stops there, runs no
/// further command and writes nothing, and the task is freed as the run returns.
class KV_API PostLoadExecuteTask : public Kr::Task, public Lifetime {
    KR_INTERFACE(Kv::PostLoadExecuteTask, Kr::Task)

public:
    explicit PostLoadExecuteTask(const std::wstring& text)
        : m_text(text)
    {
    }

    const std::wstring& text() const { return m_text; }
    /// Whether a command of the text failed in the last run: the host, which learns nothing from
    /// the action itself, tells its caller so.
    bool failed() const { return m_failed; }
    /// The file that the text's output redirection names and why the output could not be written
    /// into it, in the last run; empty when it was, or when the text names none.
    const std::wstring& outputError() const { return m_outputError; }

    /// Finished after one run, whatever the commands answered. A failing command does not stop the
    /// ones after it.
    bool onExecute() override;

protected:
    void onDestroy() override { retire(); }
    bool onRetire(bool deferred) override;

private:
    std::wstring m_text;
    bool m_failed = false;
    std::wstring m_outputError;
};

} // namespace Kv
