#pragma once

#include "CommandFramework/Commands/CommandBase.h"
#include "Foundation/Status.h"

#include <vector>

namespace Kr {
class Request;
}

namespace Kv {

/// How a command hands its changes to the data model: the requests run in the command's current
/// step, opened on demand, until one fails. Owned by its command, whose request operations forward
/// here. It keeps the status of the last run, which decides at the command's end whether its
/// transactions are committed, and whether the step cache is still to be captured for the step
/// begun last.
class CommandRequests {
public:
    explicit CommandRequests(CommandBase& command);

    /// The code of the error that reports an operation the user interrupted.
    static const char* operationInterruptedCode();

    /// A null request only adds an error to the status.
    void execute(Kr::Request* request, bool preview, ExecutionOptions options, Kr::Status& status);
    /// The command's hooks see the list first and may change it; a null entry raises a bug alert
    /// and is skipped. A listener told on the way may end the command, close its document or stack
    /// it under a command with levels of its own: the run stops there, so that nothing is changed
    /// outside the command's step, and says it was interrupted, unless every request ran and their
    /// work stands. A command without a transaction manager runs none and says so too. The status
    /// always becomes the last status, also when the run stopped early.
    void execute(std::vector<Kr::Request*>& requests, bool preview, ExecutionOptions options, Kr::Status& status);
    /// Captures the step cache when asked, then lets the command see the requests.
    void beforeExecution(std::vector<Kr::Request*>& requests, bool captureStepCache, bool preview);

    const Kr::Status& lastStatus() const { return m_lastStatus; }
    void resetLastStatus() { m_lastStatus.clear(); }
    /// True from the command's creation and from each new inner step until the next run.
    bool captureStepCachePending() const { return m_captureStepCachePending; }
    void stepBegan() { m_captureStepCachePending = true; }
    /// Whether a real run names the transaction above the current one after the command's
    /// active descriptor; off unless a derived command asks for it.
    bool renameParentTransaction() const { return m_renameParentTransaction; }
    void renameParentTransaction(bool value) { m_renameParentTransaction = value; }
    bool tickMetricAfterRequest() const { return m_tickMetricAfterRequest; }
    void tickMetricAfterRequest(bool value) { m_tickMetricAfterRequest = value; }

private:
    /// The run itself, which stops where the command ended under it; `execute` keeps its status.
    void run(std::vector<Kr::Request*>& requests, bool preview, ExecutionOptions options, Kr::Status& status);
    void renameParentAfterActiveInfo();

    CommandBase& m_command;
    Kr::Status m_lastStatus;
    bool m_captureStepCachePending = true;
    bool m_renameParentTransaction = false;
    bool m_tickMetricAfterRequest = true;
};

} // namespace Kv
