#include "Foundation/Tasks/Tasks.h"

#include "Foundation/AppLog.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Task.h"
#include "Foundation/TextConversion.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <atomic>
#include <exception>
#include <utility>

namespace Kr {

Tasks* Tasks::make(bool runWhenIdle)
{
    auto* list = new Tasks(runWhenIdle);
    if (runWhenIdle)
        Application::get()->addIdleList(list);
    return list;
}

Tasks::Tasks(bool runWhenIdle)
    : m_runWhenIdle(runWhenIdle)
{
}

namespace {
// Goodbyes that keep adding a task to the list as it goes are followed so far.
constexpr int kGoodbyeRounds = 100;
// One count for every list and for the delayed events, so that a serial also tells which of two
// was queued first, wherever they are.
std::atomic<std::uint64_t> serials{1};
// The innermost taker of earlier tasks' throws alive, the others through its outer ones.
ThrowsOfEarlierTasks* innermostTaker = nullptr;
} // namespace

Tasks::~Tasks()
{
    if (m_runWhenIdle)
        Application::get()->removeIdleList(this);
    {
        // A goodbye said from here finds the list going: destroyed again, it is freed once.
        std::lock_guard lock(m_mutex);
        m_destroyRequested = true;
    }
    // A task that a goodbye adds meanwhile is the list's too, and goes in the next round. A goodbye
    // may also destroy or take back a task still here: each round steps by serial through what was
    // here as it began, and leaves alone what has left since.
    for (int round = 0; round < kGoodbyeRounds; ++round) {
        boost::container::small_vector<std::uint64_t, 16> pass;
        {
            std::lock_guard lock(m_mutex);
            for (const auto& entry : m_entries)
                pass.push_back(entry.serial);
        }
        if (pass.empty())
            return;
        for (const auto serial : pass) {
            Task* task = nullptr;
            {
                std::lock_guard lock(m_mutex);
                auto* entry = findLocked(serial);
                if (!entry)
                    continue;
                task = entry->task;
                task->m_list = nullptr;
                m_entries.erase(m_entries.begin() + (entry - m_entries.data()));
            }
            // Nobody is there to hear what a task's goodbye throws as its list goes: it is logged,
            // and the other tasks still go.
            try {
                task->destroy();
            } catch (const std::exception& thrown) {
                AppLogMgr::get().appLog(AppLogMgr::Warning,
                                        L"A task threw as its list went: " + fromUtf8(thrown.what()));
            } catch (...) {
                AppLogMgr::get().appLog(AppLogMgr::Warning, L"A task threw as its list went");
            }
        }
    }
    // Past the rounds, what the last goodbyes added is left to nobody: no task keeps this list as
    // its own, so that one deleted later touches nothing of it.
    {
        std::lock_guard lock(m_mutex);
        if (m_entries.empty())
            return;
        for (auto& entry : m_entries)
            entry.task->m_list = nullptr;
        m_entries.clear();
    }
    AppLogMgr::get().appLog(AppLogMgr::Warning,
                            L"Tasks kept being added to a list as it went; the last of them are left");
}

void Tasks::destroy()
{
    {
        std::lock_guard lock(m_mutex);
        // Inside a run of its own, or going already.
        if (m_runDepth > 0 || m_destroyRequested) {
            m_destroyRequested = true;
            return;
        }
    }
    delete this;
}

bool Tasks::add(Task* task)
{
    if (!task)
        return false;
    if (task->m_list && task->m_list != this) {
        KR_BUG_ALERT("a task was added to a second list");
        task->m_list->remove(task);
    }
    std::lock_guard lock(m_mutex);
    if (task->m_list == this)
        return false;
    task->m_list = this;
    m_entries.push_back({task, ThrowsOfEarlierTasks::nextSerial(), false, false});
    return true;
}

bool Tasks::remove(Task* task)
{
    std::lock_guard lock(m_mutex);
    const auto found =
        std::find_if(m_entries.begin(), m_entries.end(), [task](const Entry& entry) { return entry.task == task; });
    if (found == m_entries.end())
        return false;
    task->m_list = nullptr;
    m_entries.erase(found);
    return true;
}

void Tasks::forget(Task* task)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [task](const Entry& entry) { return entry.task == task; });
}

bool Tasks::contains(const Task* task) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_entries.begin(), m_entries.end(), [task](const Entry& entry) { return entry.task == task; });
}

std::vector<Task*> Tasks::tasks(const UniqueString* interfaceId) const
{
    std::lock_guard lock(m_mutex);
    std::vector<Task*> found;
    for (const auto& entry : m_entries)
        if (!interfaceId || entry.task->isSameOrDerivedFrom(interfaceId))
            found.push_back(entry.task);
    return found;
}

std::size_t Tasks::size() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

bool Tasks::onlyWaiting() const
{
    std::lock_guard lock(m_mutex);
    // A task that is running, whose work runs the list again, is left alone by that inner run: it
    // moves nothing there, as a task that waited does.
    return std::all_of(m_entries.begin(), m_entries.end(),
                       [](const Entry& entry) { return entry.running || entry.waited; });
}

Tasks::Entry* Tasks::findLocked(std::uint64_t serial)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [serial](const Entry& entry) { return entry.serial == serial; });
    return found == m_entries.end() ? nullptr : &*found;
}

void Tasks::executeAll()
{
    executeAll(std::function<void()>());
}

void Tasks::executeAll(const std::function<void()>& take)
{
    // Entries are named by serial, never by address: a task deleted meanwhile may leave its address
    // to a newcomer, which must wait for the next call.
    boost::container::small_vector<std::uint64_t, 16> pass;
    {
        std::lock_guard lock(m_mutex);
        // An empty list runs nothing, and the run ends here.
        if (m_destroyRequested || m_entries.empty())
            return;
        ++m_runDepth;
        for (const auto& entry : m_entries)
            pass.push_back(entry.serial);
    }
    // The run ends however it leaves, a throw of a task's run or of its goodbye among them.
    struct Run {
        Tasks& list;
        ~Run() { list.endRun(); }
    } const run{*this};

    for (const auto serial : pass) {
        Task* task = nullptr;
        {
            std::unique_lock lock(m_mutex);
            if (m_destroyRequested)
                break;
            auto* entry = findLocked(serial);
            if (!entry || entry->running)
                continue;
            task = entry->task;
            entry->running = true;
        }
        bool finished = true;
        try {
            // Its check of whether it is still valid is its own code, as its run is.
            const bool valid = task->isValid();
            task->m_waited = false;
            finished = !valid || task->onExecute();
        } catch (...) {
            // A task that throws is done with: it leaves the list, which stays fit to run and to
            // destroy, and the throw goes on to whoever runs the list.
            bool ours = false;
            {
                std::lock_guard lock(m_mutex);
                if (auto* entry = findLocked(serial)) {
                    task->m_list = nullptr;
                    m_entries.erase(m_entries.begin() + (entry - m_entries.data()));
                    ours = true;
                }
            }
            // What its goodbye throws then says no more than its run's throw, which passes on.
            if (ours)
                try {
                    task->destroy();
                } catch (...) {
                }
            if (taken(serial, take))
                continue;
            throw;
        }
        {
            std::lock_guard lock(m_mutex);
            auto* entry = findLocked(serial);
            // Gone: removed or deleted during its own run, so no longer ours to touch.
            if (!entry)
                continue;
            entry->running = false;
            if (!finished) {
                entry->waited = task->m_waited;
                continue;
            }
            task->m_list = nullptr;
            m_entries.erase(m_entries.begin() + (entry - m_entries.data()));
        }
        // A throw of its goodbye is the task's throw, as one of its run is.
        try {
            task->destroy();
        } catch (...) {
            if (!taken(serial, take))
                throw;
        }
    }
}

bool Tasks::taken(std::uint64_t serial, const std::function<void()>& take)
{
    if (ThrowsOfEarlierTasks::took(serial))
        return true;
    if (!take)
        return false;
    take();
    return true;
}

void Tasks::endRun()
{
    bool destroyNow = false;
    {
        std::lock_guard lock(m_mutex);
        destroyNow = --m_runDepth == 0 && m_destroyRequested;
    }
    if (destroyNow)
        delete this;
}

std::uint64_t ThrowsOfEarlierTasks::nextSerial()
{
    return serials++;
}

ThrowsOfEarlierTasks::ThrowsOfEarlierTasks(std::function<void()> take)
    : m_firstLater(serials.load())
    , m_take(std::move(take))
    , m_outer(std::exchange(innermostTaker, this))
{
}

ThrowsOfEarlierTasks::~ThrowsOfEarlierTasks()
{
    innermostTaker = m_outer;
}

bool ThrowsOfEarlierTasks::took(std::uint64_t serial)
{
    ThrowsOfEarlierTasks* owner = nullptr;
    for (ThrowsOfEarlierTasks* taker = innermostTaker; taker; taker = taker->m_outer)
        if (serial < taker->m_firstLater)
            owner = taker;
    if (!owner)
        return false;
    owner->m_take();
    return true;
}

} // namespace Kr
