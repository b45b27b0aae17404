#pragma once

#include "Foundation/Export.h"
#include "Foundation/UniqueString.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace Kr {

class Task;

/// A list of deferred work. The list owns the tasks added to it: it destroys each once it is
/// finished, and the ones left when the list itself is destroyed. `remove` hands a task back to the
/// caller. Tasks may be added from any thread; the list runs on the user-interface thread.
class KR_PLATFORM_API Tasks {
public:
    /// A list made to RUNWHENIDLE is run by every pass of the application's idle loop until it is
    /// destroyed; the others are run by whoever owns them.
    static Tasks* make(bool runWhenIdle = false);
    /// Destroys the list and its tasks; inside a run of its own, once that run has ended; while it
    /// goes already, from a task's goodbye, nothing more. A task whose goodbye throws then goes all
    /// the same, the throw written to the application log, and a task that a goodbye adds goes too;
    /// one that a goodbye destroys or takes back (`remove`) before its turn is left to that goodbye.
    /// Goodbyes that keep adding tasks are followed for a hundred rounds: a task added past them
    /// is in no list any more, left to whoever holds it, and the log says so.
    void destroy();

    /// Takes the task over; false for null or for a task that is already here.
    bool add(Task* task);
    /// Hands the task back to the caller, unrun; false when it is not here.
    bool remove(Task* task);
    bool contains(const Task* task) const;
    /// The tasks that are the interface, or every task for null, in the order they were added.
    std::vector<Task*> tasks(const UniqueString* interfaceId = nullptr) const;
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    /// True when every task here only waited at its last run (see `Task::waiting`) or is running
    /// now, and for an empty list: another call would move nothing, since a run from inside a task
    /// leaves that task alone. A task that has not run yet has not waited.
    bool onlyWaiting() const;

    /// Runs once each task that is here when the call begins: a finished task is destroyed, an
    /// unfinished one waits for the next call, an invalid one is destroyed unrun. Tasks added
    /// meanwhile wait for the next call, tasks removed meanwhile are not run. A task may run the
    /// list again from inside its work; that inner run leaves the running task alone. A task that
    /// throws, from its check of whether it is valid, its run or its goodbye (`onPreDelete`), is
    /// destroyed, and the exception passes on, the run's when its goodbye throws too: the tasks after
    /// it wait for the next call, and the list stays fit to run and to destroy. A task added before a
    /// `ThrowsOfEarlierTasks` that lives throws to that one instead, and the run goes on.
    void executeAll();
    /// As `executeAll()`, except that a throw that would pass out of this call goes to TAKE instead,
    /// inside the run's handler, so that it is the exception being handled, and the run goes on with
    /// the tasks after it; those added meanwhile, by TAKE among them, still wait for the next call,
    /// as where nothing throws. A run that a task's work makes, of this list or another, is a call of
    /// its own: what it meets passes on to that work, as without TAKE. What TAKE throws passes on.
    void executeAll(const std::function<void()>& take);

    Tasks(const Tasks&) = delete;
    Tasks& operator=(const Tasks&) = delete;

private:
    friend class Task;
    struct Entry {
        Task* task;
        std::uint64_t serial;
        bool running;
        bool waited;
    };

    explicit Tasks(bool runWhenIdle);
    ~Tasks();
    /// A task that is being deleted leaves the list.
    void forget(Task* task);
    Entry* findLocked(std::uint64_t serial);
    /// Ends a run of `executeAll`: the list is deleted here when it was destroyed during the run.
    void endRun();
    /// Hands the throw being handled, of the task added as SERIAL, to the taker of earlier tasks'
    /// throws that it belongs to, else to the run's own TAKE; false when neither takes it, the throw
    /// then passing on.
    static bool taken(std::uint64_t serial, const std::function<void()>& take);

    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    int m_runDepth = 0;
    bool m_destroyRequested = false;
    bool m_runWhenIdle;
};

/// Work that runs the task lists from inside an earlier run of them (a task that runs a text line,
/// whose command runs the lists again) finds there the tasks that were queued before it began, which
/// are the earlier work's, not its own; so are the delayed events queued before it, which the idle
/// loop delivers ahead of the tasks. While this lives, what such a task throws in any list's run
/// (its check, its run or its goodbye), or such an event's delivery (`DelayedEventMgr`), does not
/// pass out of that run, to the caller who took it for its own failure: TAKE is called with it,
/// inside the run's handler, so that the throw is the exception being handled; the task or the
/// event is gone, as one that throws is, and the run goes on with those after it. A task added, or
/// an event queued, from the moment this is made throws as it would without it.
///
/// Made while another lives, it takes only the work queued between the two: what was queued before
/// the outer one is the outer one's. Made and destroyed on the user-interface thread, innermost
/// first.
///
///     const Kr::ThrowsOfEarlierTasks earlier([&] { outerFailures.push_back(whatIsThrown()); });
///     runTheLine(); // its command's `executeAll` runs a task queued before; its throw goes above
class KR_PLATFORM_API ThrowsOfEarlierTasks {
public:
    explicit ThrowsOfEarlierTasks(std::function<void()> take);
    ~ThrowsOfEarlierTasks();
    ThrowsOfEarlierTasks(const ThrowsOfEarlierTasks&) = delete;
    ThrowsOfEarlierTasks& operator=(const ThrowsOfEarlierTasks&) = delete;

private:
    friend class Tasks;
    friend class DelayedEventMgr;
    /// The serial of the next task added or event queued: one count for both, and for every list,
    /// so that a serial tells which of two was queued first. Safe from any thread.
    static std::uint64_t nextSerial();
    /// Hands the throw being handled, of the task added or the event queued as SERIAL, to the
    /// outermost one living that it is earlier than; false when there is none, the throw then
    /// passing on.
    static bool took(std::uint64_t serial);

    /// The serial that the first task added or event queued once this was made has, or a later one.
    const std::uint64_t m_firstLater;
    const std::function<void()> m_take;
    ThrowsOfEarlierTasks* const m_outer;
};

} // namespace Kr
