#pragma once

#include "Foundation/Object.h"

#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace Kr {

class Tasks;

/// Deferred work. A task list runs `onExecute` again on each of its passes until it answers true,
/// then destroys the task. A task belongs to the list it was added to; destroying it there takes it
/// out of the list.
///
/// An unfinished run counts as progress, so that the idle loop keeps running a task that moves a
/// little at each pass, unless the run says with `waiting` that it only waited.
class KR_PLATFORM_API Task : public Object {
    KR_INTERFACE(Kr::Task, Object)

public:
    /// A list drops an invalid task, unrun. Valid by default.
    virtual bool isValid() const;
    /// Called once, just before the task is deleted.
    virtual void onPreDelete();
    /// One step of the work: true when it is finished, false to be run again later.
    virtual bool onExecute() = 0;
    virtual std::wstring onToString() const;

    /// Runs `onPreDelete`, then deletes the task, also when `onPreDelete` throws, whose throw then
    /// passes on; a task whose run may reach code that destroys it leaves the deletion to the end
    /// of that run (`onDestroy`).
    void destroy() { onDestroy(); }
    /// Runs the task step after step until it finishes or becomes invalid, waiting a step interval
    /// between steps on the clock in force.
    void executeUntilCompleted();

    /// The list that holds the task, or null.
    Tasks* list() const { return m_list; }

protected:
    /// What `destroy` does: `onPreDelete`, then the deletion. A class whose `onExecute` runs code
    /// that may destroy the task (a text command, another command) takes it over, to be marked at
    /// once and freed when its run returns.
    virtual void onDestroy();

    /// Called by a run of `onExecute` that answers false having moved nothing: the task waits for a
    /// time or for something outside it. A drain of the idle loop ends once every task left waits
    /// (`Application::runUntilIdle`); the task stays in its list and runs again at later passes.
    void waiting() { m_waited = true; }

    Task() = default;
    Task(const Task& other) noexcept
        : Object(other)
    {
    }
    Task& operator=(const Task&) noexcept { return *this; }
    ~Task() override;

private:
    friend class Tasks;
    Tasks* m_list = nullptr;
    /// Set by the run under way when it only waited.
    bool m_waited = false;
};

/// A task that runs a function. A function that answers a bool says whether the work is finished;
/// one that answers nothing is finished after its first run.
class KR_PLATFORM_API LambdaTask final : public Task {
    KR_INTERFACE(Kr::LambdaTask, Task)

public:
    template <class Function>
    static LambdaTask* make(std::string name, Function&& function)
    {
        if constexpr (std::is_void_v<std::invoke_result_t<Function&>>)
            return new LambdaTask(std::move(name), [f = std::forward<Function>(function)]() mutable {
                f();
                return true;
            });
        else
            return new LambdaTask(std::move(name), std::function<bool()>(std::forward<Function>(function)));
    }
    template <class Function>
    static LambdaTask* make(Function&& function)
    {
        return make(std::string(), std::forward<Function>(function));
    }

    const std::string& name() const { return m_name; }
    bool onExecute() override;
    std::wstring onToString() const override;

private:
    LambdaTask(std::string name, std::function<bool()> function);

    std::string m_name;
    std::function<bool()> m_function;
};

} // namespace Kr
