#pragma once

#include "Foundation/Events/EventFilter.h"
#include "Foundation/Events/EventSource.h"
#include "Foundation/FirstThrow.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Kr {

/// An event waiting for the user-interface thread. It names its source weakly: an event whose
/// source has died, or whose copy is no longer valid, is dropped when its turn comes.
class KR_PLATFORM_API DelayedEventBase {
public:
    explicit DelayedEventBase(EventSource& source);
    virtual ~DelayedEventBase();
    DelayedEventBase(const DelayedEventBase&) = delete;
    DelayedEventBase& operator=(const DelayedEventBase&) = delete;

    /// Delivers the event; called once, on the user-interface thread, while the source lives.
    virtual void fire() = 0;
    virtual bool isValid() const = 0;

    /// The source, or null once it has died.
    EventSource* source() const { return m_lifetime.expired() ? nullptr : m_source; }

    /// Queues the event for the user-interface thread; safe from any thread.
    static void addToMgr(std::shared_ptr<DelayedEventBase> event);

private:
    EventSource* m_source;
    std::weak_ptr<const void> m_lifetime;
};

/// Holds the queued events and delivers them on the user-interface thread, in the order they were
/// queued, each once; the application's idle loop drains it.
class KR_PLATFORM_API DelayedEventMgr {
public:
    static DelayedEventMgr& get();

    void add(std::shared_ptr<DelayedEventBase> event);
    /// Delivers every event queued before the call and answers how many reached their sites.
    /// Does nothing off the user-interface thread. Events queued meanwhile wait for the next call.
    /// A site's throw out of one event, or one of the event's check that it is still valid, passes
    /// on at once, as a task's does out of its list's run:
    /// the events after it wait for the next call, ahead of those queued since, so that each throw
    /// is told. An event queued before a `ThrowsOfEarlierTasks` that lives throws to that one
    /// instead, and the delivery goes on.
    std::size_t fireQueuedEvents();
    std::size_t pendingCount() const;

private:
    DelayedEventMgr() = default;

    struct Queued {
        std::shared_ptr<DelayedEventBase> event;
        /// When it was queued, counted with the tasks.
        std::uint64_t serial;
    };

    mutable std::mutex m_mutex;
    std::vector<Queued> m_queue;
};

namespace detail {

/// Holds SOURCE's notifying bracket, opened by `EventSource::beginDelivery` once MADE sites were
/// made, and closes it however the delivery ends, unless a site destroyed the source meanwhile.
class NotifyingScope {
public:
    NotifyingScope(EventSource& source, std::uint64_t made)
        : m_source(source)
        , m_lifetime(source.lifetime())
        , m_made(made)
    {
    }
    ~NotifyingScope()
    {
        if (!m_lifetime.expired())
            m_source.decrementNotifying();
    }
    NotifyingScope(const NotifyingScope&) = delete;
    NotifyingScope& operator=(const NotifyingScope&) = delete;

    /// Whether the delivery ends here: a site destroyed the source, which is read no more, or the
    /// source ended its deliveries.
    bool sourceGone() const { return m_lifetime.expired() || m_source.deliveriesEnded(); }

    /// Whether the site must not be called: it has no subscription left, or another was made in its
    /// place during this delivery, or the object the event is about died during this delivery and
    /// the site heard of it only through that object. A site that let go of a live object but keeps
    /// other subscriptions is still called, and so is one that left and came back. Only a removal
    /// frees a listed address for another site.
    bool siteLeft(const EventSite* site, const EventFilter& filter) const
    {
        if (!m_source.subscriptionRemoved())
            return false;
        if (m_source.siteSubscriptions(site) == 0 || m_source.siteMadeSince(site, m_made))
            return true;
        return filter && m_source.siteSubscriptions(site, {}) == 0 && m_source.siteSubscriptions(site, filter) == 0
            && m_source.objectEnded(filter);
    }

private:
    EventSource& m_source;
    std::weak_ptr<const void> m_lifetime;
    std::uint64_t m_made;
};

/// What a delivery does when a site's handler throws.
enum class SiteThrows {
    /// The delivery stops there, and the throw goes on.
    Stop,
    /// The later sites are called all the same, and the first throw goes on once each was.
    TellTheRest,
};

/// Calls HANDLER on each site of the snapshot, skipping those that left meanwhile, also where
/// another came at the address of one. The delivery counts as under way from the moment the
/// snapshot is taken, so a removal on another thread that follows the snapshot is never missed.
/// It stops, touching nothing of the source, once a site destroyed the source or the source ended
/// its deliveries; a source whose deliveries ended tells nothing.
template <class Site, class Param, class Ev>
void deliverNow(EventSource& source, void (Site::*handler)(Param*), Ev* event, const EventFilter& filter,
                SiteThrows throws = SiteThrows::Stop)
{
    EventSiteList sites;
    std::uint64_t made = 0;
    if (!source.beginDelivery(filter, sites, made))
        return;
    NotifyingScope notifying(source, made);
    FirstThrow thrown;
    for (EventSite* site : sites) {
        if (notifying.sourceGone())
            break;
        if (!site || notifying.siteLeft(site, filter))
            continue;
        if (throws == SiteThrows::Stop)
            (static_cast<Site*>(site)->*handler)(event);
        else
            thrown.run([site, handler, event] { (static_cast<Site*>(site)->*handler)(event); });
    }
    thrown.rethrow();
}

} // namespace detail

/// A queued copy of an event for the sites of class SITE, with the handler to call. EV is the
/// handler's parameter class; the copy may be of a class derived from it.
template <class Site, class Ev>
class DelayedEvent final : public DelayedEventBase {
public:
    using Handler = void (Site::*)(Ev*);

    /// The filter is taken now, while the object the event is about still lives.
    DelayedEvent(EventSource& source, Handler handler, std::unique_ptr<Ev> copy,
                 detail::SiteThrows throws = detail::SiteThrows::Stop)
        : DelayedEventBase(source)
        , m_handler(handler)
        , m_copy(std::move(copy))
        , m_filter(m_copy->onFilter())
        , m_throws(throws)
    {
    }

    void fire() override
    {
        if (auto* source = this->source())
            detail::deliverNow(*source, m_handler, m_copy.get(), m_filter, m_throws);
    }
    bool isValid() const override { return m_copy->isValid(); }
    Ev* event() const { return m_copy.get(); }

private:
    Handler m_handler;
    std::unique_ptr<Ev> m_copy;
    EventFilter m_filter;
    detail::SiteThrows m_throws;
};

} // namespace Kr
