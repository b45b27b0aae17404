#include "Foundation/Events/DelayedEvent.h"

#include "Foundation/OS/OS.h"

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
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(event));
}

std::size_t DelayedEventMgr::fireQueuedEvents()
{
    if (!OS::platformIsUIThread())
        return 0;
    std::vector<std::shared_ptr<DelayedEventBase>> batch;
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_queue);
    }
    // A site that throws out of one event keeps no later event of the batch from its sites: the
    // first throw goes on once the batch was delivered.
    FirstThrow thrown;
    std::size_t delivered = 0;
    for (auto& event : batch) {
        if (event->source() && event->isValid()) {
            thrown.run([&event] { event->fire(); });
            ++delivered;
        }
        // Released as soon as it has been delivered, not with the batch.
        event.reset();
    }
    thrown.rethrow();
    return delivered;
}

std::size_t DelayedEventMgr::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

} // namespace Kr
