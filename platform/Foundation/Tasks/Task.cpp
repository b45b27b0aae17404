#include "Foundation/Tasks/Task.h"

#include "Foundation/Tasks/Clock.h"
#include "Foundation/Tasks/Tasks.h"
#include "Foundation/TextConversion.h"

namespace Kr {

namespace {
// Near the frame time of an animation, so that a step that waits for the next frame finds it soon.
constexpr std::chrono::milliseconds kStepInterval{10};
} // namespace

bool Task::isValid() const
{
    return true;
}

void Task::onPreDelete() {}

std::wstring Task::onToString() const
{
    return ToIString(getInterfaceId()->name());
}

void Task::onDestroy()
{
    // Its goodbye is client code: the task goes whatever it throws, and the throw passes on.
    struct Deletes {
        Task* task;
        ~Deletes() { delete task; }
    } const deletes{this};
    onPreDelete();
}

void Task::executeUntilCompleted()
{
    while (isValid() && !onExecute())
        Utility::Clock::current().sleepFor(kStepInterval);
}

Task::~Task()
{
    if (m_list)
        m_list->forget(this);
}

LambdaTask::LambdaTask(std::string name, std::function<bool()> function)
    : m_name(std::move(name))
    , m_function(std::move(function))
{
}

bool LambdaTask::onExecute()
{
    return !m_function || m_function();
}

std::wstring LambdaTask::onToString() const
{
    return m_name.empty() ? Task::onToString() : ToIString(m_name);
}

} // namespace Kr
