#pragma once

#include "Foundation/Export.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Kr {

class Task;
class Tasks;

/// The application object: its name, whether its start is complete, and the deferred work it runs
/// on the user-interface thread. It has two task lists and an idle list; each pass of its idle
/// loop delivers the delayed events, then runs the first list, the second, the idle list and every
/// list made to run when idle, in that order.
class KR_PLATFORM_API Application {
public:
    /// The one application object; never null.
    static Application* get();

    /// The second task list for true (the default), the first for false.
    Tasks* tasks(bool second = true) const { return second ? m_secondTasks : m_firstTasks; }
    /// Hands the task to the idle list, which owns it from then on.
    static void addIdleTask(Task* task);
    /// The tasks of every list that the idle loop runs, in the order of its pass.
    std::vector<Task*> queuedTasks() const;

    bool initComplete() const { return m_initComplete; }
    void initComplete(bool complete) { m_initComplete = complete; }

    /// Narrow (UTF-8) text; the running program's file name until the host names it.
    const std::string& name() const { return m_name; }
    void name(std::string name) { m_name = std::move(name); }

    /// One pass of the idle loop; answers whether another pass would do more: events are queued,
    /// or a list holds a task that has not run yet or moved at its last run.
    bool runIdlePass();
    /// Passes until nothing is left but tasks that wait, or the pass limit is reached; answers
    /// whether it got there. The waiting tasks stay for later passes.
    bool runUntilIdle(int maxPasses = 1000);

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

private:
    friend class Tasks;
    Application();
    ~Application() = delete;

    void addIdleList(Tasks* list);
    void removeIdleList(Tasks* list);

    Tasks* m_firstTasks;
    Tasks* m_secondTasks;
    Tasks* m_idleTasks;
    std::string m_name;
    bool m_initComplete = false;

    mutable std::mutex m_idleListsMutex;
    /// Lists made to run when idle, each with the serial it joined under.
    std::vector<std::pair<Tasks*, std::uint64_t>> m_idleLists;
    std::uint64_t m_nextIdleSerial = 1;
};

} // namespace Kr
