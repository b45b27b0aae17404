#pragma once

// The deferred work of the definition manager: its update tasks and its validation timer.

#include "Common/QTTimer.h"
#include "Foundation/Tasks/Task.h"

#include <string>

namespace Kv {

/// One deferred full pass over the definitions.
class InvalidateCommandsTask final : public Kr::Task {
    KR_INTERFACE_AS(InvalidateCommandsTask, Kr::Task, "InvalidateCommandsTask")

public:
    explicit InvalidateCommandsTask(std::wstring caller)
        : m_caller(std::move(caller))
    {
    }
    bool onExecute() override;

private:
    std::wstring m_caller;
};

/// One deferred update of the definition of an id.
class InvalidateCommandByIdTask final : public Kr::Task {
    KR_INTERFACE_AS(InvalidateCommandByIdTask, Kr::Task, "InvalidateCommandByIdTask")

public:
    InvalidateCommandByIdTask(std::wstring id, std::wstring caller)
        : m_id(std::move(id))
        , m_caller(std::move(caller))
    {
    }
    bool onExecute() override;

private:
    std::wstring m_id;
    std::wstring m_caller;
};

/// The validation pass that counts the control states still to be corrected.
class CheckValidationTask final : public Kr::Task {
    KR_INTERFACE_AS(CheckValidationTask, Kr::Task, "CheckValidationTask")

public:
    bool onExecute() override;
};

/// The single-shot validation timer, made when the library loads and started by the manager.
class CheckValidation final : public TimerHandler, public QTTimer {
public:
    CheckValidation();
    ~CheckValidation() override;

    /// The timer while the library is loaded, else null.
    static CheckValidation* instance();

    void onTimer() override;
};

} // namespace Kv
