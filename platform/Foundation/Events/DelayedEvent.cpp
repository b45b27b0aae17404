#include "Foundation/Events/DelayedEvent.h"

#include "Foundation/OS/OS.h"
#include "Foundation/Tasks/Tasks.h"

#include <iterator>

namespace Kr {

DelayedEventBase::DelayedEventBase(EventSource& source)
    : m_source(&source)
    , m_lifetime(source.lifetime())
{
}

DelayedEventBase::~DelayedEventBase() = default;

void DelayedEventBase::addToMgr(std::shared_ptr<DelayedEventBase> event)
{
    DelayedEventMgr::get().add(std::move(event));
}

DelayedEventMgr& DelayedEventMgr::get()
{
    static DelayedEventMgr manager;
    return manager;
}

void DelayedEventMgr::add(std::shared_ptr<DelayedEventBase> event)
{
    if (!event)
        return;
    // Numbered under the lock, so that the queue stays in the order of the serials.
    std::lock_guard lock(m_mutex);
    m_queue.push_back({std::move(event), ThrowsOfEarlierTasks::nextSerial()});
}

std::size_t DelayedEventMgr::fireQueuedEvents()
{
    if (!OS::platformIsUIThread())
        return 0;
    std::vector<Queued> batch;
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_queue);
    }
    std::size_t delivered = 0;
    for (auto next = batch.begin(); next != batch.end(); ++next) {
        // Released as soon as it has been delivered, not with the batch.
        const Queued queued = std::move(*next);
        try {
            // Its check of whether its copy is still valid is its own code, as its delivery is.
            if (!queued.event->source() || !queued.event->isValid())
                continue;
            ++delivered;
            queued.event->fire();
        } catch (...) {
            if (ThrowsOfEarlierTasks::took(queued.serial))
                continue;
            // Kept for the next call rather than delivered past the throw, whose caller would hear
            // only the first of several.
            {
                std::lock_guard lock(m_mutex);
                m_queue.insert(m_queue.begin(), std::make_move_iterator(next + 1),
                               std::make_move_iterator(batch.end()));
            }
            throw;
        }
    }
    return delivered;
}

std::size_t DelayedEventMgr::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

} // namespace Kr
