/*
 * Runs deferred work in passes on behalf of the application object. A pass delivers the delayed
 * events, executes the three built-in lists and then the registered idle lists, and reports
 * whether another pass would be of use; runUntilIdle repeats it up to a limit. The mutex guards
 * the registered lists and their serial counter, and it is free while tasks run, so a task may
 * itself add or remove a list.
 */
#include "Foundation/Tasks/Application.h"

#include "Foundation/Events/DelayedEvent.h"
#include "Foundation/OS/OS.h"
#include "Foundation/Tasks/Task.h"
#include "Foundation/Tasks/Tasks.h"

#include <algorithm>

namespace Kr {

Application* Application::get()
{
    // Never destroyed: tasks left at exit may belong to libraries that have already unloaded.
    static auto* application = new Application;
    return application;
}

// The name starts as the executable's file name without its folder and last extension, so
// "tool.exe" gives "tool".
Application::Application()
    : m_firstTasks(Tasks::make())
    , m_secondTasks(Tasks::make())
    , m_idleTasks(Tasks::make())
    , m_name(OS::platformGetExecutablePath().stem().string())
{
}

void Application::addIdleTask(Task* task)
{
    get()->m_idleTasks->add(task);
}

std::vector<Task*> Application::queuedTasks() const
{
    std::vector<Task*> queued;
    std::vector<Tasks*> lists{m_firstTasks, m_secondTasks, m_idleTasks};
    {
        std::lock_guard lock(m_idleListsMutex);
        for (const auto& entry : m_idleLists)
            lists.push_back(entry.first);
    }
    for (const Tasks* list : lists) {
        const std::vector<Task*> tasks = list->tasks();
        queued.insert(queued.end(), tasks.begin(), tasks.end());
    }
    return queued;
}

void Application::addIdleList(Tasks* list)
{
    std::lock_guard lock(m_idleListsMutex);
    // A fresh serial for each registration tells apart two lists that had the same address: after
    // (p, 4) leaves and (p, 9) joins, a search for (p, 4) finds nothing.
    m_idleLists.emplace_back(list, m_nextIdleSerial++);
}

void Application::removeIdleList(Tasks* list)
{
    std::lock_guard lock(m_idleListsMutex);
    std::erase_if(m_idleLists, [list](const auto& entry) { return entry.first == list; });
}

bool Application::runIdlePass()
{
    DelayedEventMgr::get().fireQueuedEvents();
    m_firstTasks->executeAll();
    m_secondTasks->executeAll();
    m_idleTasks->executeAll();

    // The pass walks a copy, so a list that joins after this point waits for the next pass.
    std::vector<std::pair<Tasks*, std::uint64_t>> lists;
    {
        std::lock_guard lock(m_idleListsMutex);
        lists = m_idleLists;
    }
    for (const auto& [list, serial] : lists) {
        {
            // A list destroyed by an earlier one's task has left; its address may be a new list's.
            std::lock_guard lock(m_idleListsMutex);
            if (std::find(m_idleLists.begin(), m_idleLists.end(), std::make_pair(list, serial)) == m_idleLists.end())
                continue;
        }
        list->executeAll();
    }

    if (DelayedEventMgr::get().pendingCount() || !m_firstTasks->onlyWaiting() || !m_secondTasks->onlyWaiting()
        || !m_idleTasks->onlyWaiting())
        return true;
    // onlyWaiting runs under the lock here, so it must not add or remove an idle list: the mutex
    // is not recursive.
    std::lock_guard lock(m_idleListsMutex);
    return std::any_of(m_idleLists.begin(), m_idleLists.end(),
                       [](const auto& entry) { return !entry.first->onlyWaiting(); });
}

bool Application::runUntilIdle(int maxPasses)
{
    // A limit of 0 or less runs no pass and answers false.
    for (int pass = 0; pass < maxPasses; ++pass)
        if (!runIdlePass())
            return true;
    return false;
}

} // namespace Kr
