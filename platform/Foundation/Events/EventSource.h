#pragma once

#include "Foundation/Events/EventFilter.h"
#include "Foundation/MadeCount.h"

#include <boost/container/small_vector.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Kr {

class Event;
class EventSource;

/// Base of every subscriber. A site leaves every source it is subscribed to when it is destroyed,
/// in the middle of a delivery too; a copy is subscribed wherever the original is, with the same
/// filters. Sites and sources may die in either order. A site made during a delivery, also at the
/// address of one that left, hears nothing of it, only of the deliveries begun since.
class KR_PLATFORM_API EventSite {
public:
    virtual ~EventSite();

    /// Sites with a lower order receive an event first; sites of one order receive it in the order
    /// of their subscriptions. 0 unless set.
    int eventOrder() const { return m_eventOrder; }
    void eventOrder(int order) { m_eventOrder = order; }

protected:
    EventSite();
    EventSite(const EventSite& other);
    /// Takes over the other site's order and subscriptions, leaving its own.
    EventSite& operator=(const EventSite& other);

private:
    friend class EventSource;
    friend struct EventRegistry;

    int m_eventOrder = 0;
    /// A delivery that began once fewer sites were made began before it came.
    MadeCount<EventSite> m_made;
    /// The sources this site has at least one subscription with.
    boost::container::small_vector<EventSource*, 2> m_sources;
};

/// The sites that receive one event, in delivery order. Held on the stack for the usual few.
using EventSiteList = boost::container::small_vector<EventSite*, 16>;

/// Base of every event source: it keeps the subscriptions and answers which sites receive an
/// event. Subscriptions without a filter receive every event; filtered ones are indexed by their
/// filter, so finding the sites of an event never looks at other objects' subscriptions. A family's
/// fire operations deliver through `Kr::deliver` (Foundation/Events/Deliver.h).
class KR_PLATFORM_API EventSource {
public:
    /// IMMEDIATE lets every event of the source reach its sites at once on any thread.
    explicit EventSource(std::wstring_view id, bool immediateFiringOnNonUIThread = false);
    explicit EventSource(std::string_view id, bool immediateFiringOnNonUIThread = false);
    /// A copy has the id and flag of the original and no subscriptions.
    EventSource(const EventSource& other);
    EventSource& operator=(const EventSource& other);
    virtual ~EventSource();

    const std::wstring& id() const { return m_id; }
    bool immediateFiringOnNonUIThread() const { return m_immediateFiringOnNonUIThread; }
    virtual std::wstring onToString() const;

    /// Subscribes the site for the events of the filter, or for every event with the null filter.
    /// A second subscription of the same site and filter changes nothing and answers false.
    /// VERIFIED says that the caller knows the subscription to be sound; otherwise one made while
    /// subscribing is not in order (`oKToSubscribe`) is reported through `logSubscribeError`, and
    /// made all the same.
    bool subscribe(EventSite* site, const EventFilter& filter = {}, bool verified = false);
    /// Ends the site's subscription with exactly this filter; answers whether it had one.
    bool unsubscribe(EventSite* site, const EventFilter& filter = {});
    /// Ends every subscription of the site.
    void unsubscribeAll(EventSite* site);

    /// The sites that receive the event: each once, by `eventOrder`, then by its first matching
    /// subscription. A null event, or one without a filter, reaches the unfiltered subscriptions.
    void sitesForEvent(const Event* event, EventSiteList& sites) const;
    /// The same for an event whose filter is already known.
    void sitesForFilter(const EventFilter& filter, EventSiteList& sites) const;

    /// Lists the sites of an event whose filter is known, as `sitesForFilter` does, and counts a
    /// delivery to them as under way before the lock is let go, so that every removal made once
    /// the list is taken, on any thread, is recorded for that delivery. Answers false, counting
    /// nothing, when no site receives the event; otherwise the caller ends the delivery with
    /// `decrementNotifying`.
    bool beginDelivery(const EventFilter& filter, EventSiteList& sites);
    /// The same, answering in MADE how many sites had been made as the sites were listed: a site
    /// subscribed at a listed address once more were (`siteMadeSince`) came in the place of the
    /// listed one, which left.
    bool beginDelivery(const EventFilter& filter, EventSiteList& sites, std::uint64_t& made);

    /// Brackets a delivery; deliveries nest, on any threads.
    void incrementNotifying();
    void decrementNotifying();
    bool isNotifying() const { return m_notifying.load(std::memory_order_relaxed) >= kDelivery; }
    /// Whether a subscription was removed since the outermost running delivery began.
    bool subscriptionRemoved() const { return m_subscriptionRemoved.load(std::memory_order_relaxed); }
    /// How many subscriptions the site has with this source, or with one filter of it.
    int siteSubscriptions(const EventSite* site) const;
    int siteSubscriptions(const EventSite* site, const EventFilter& filter) const;
    /// Whether the site subscribed at SITE's address was made once MADE sites were (`beginDelivery`):
    /// false where none is subscribed there. Reads the subscriptions, not the site.
    bool siteMadeSince(const EventSite* site, std::uint64_t made) const;
    /// Whether the object that FILTER names died since the outermost running delivery began.
    bool objectEnded(const EventFilter& filter) const;

    /// Whether any site subscribed to any live source is one that TEST accepts; TEST is called
    /// with the subscriptions locked, and must neither subscribe nor unsubscribe.
    static bool anySubscribedSite(const std::function<bool(const EventSite&)>& test);
    /// Whether subscriptions are in order now: false once the platform has begun to unload.
    static bool oKToSubscribe();
    /// Records a subscription that is not in order in the application log.
    static void logSubscribeError(const std::string& text, int level, const std::string& title);

    /// Alive exactly as long as the source; queued events and deliveries under way hold it weakly:
    /// a queued event is dropped once the source is gone, and a delivery stops at it.
    std::weak_ptr<const void> lifetime() const { return m_lifetime; }
    /// Ends the source's deliveries ahead of its destruction, for an object that is marked as gone
    /// while one of its calls runs and freed when that call returns: a delivery under way tells no
    /// later site, and no event fired or queued since reaches any. For the source's own thread.
    void endDeliveries() { m_deliveriesEnded.store(true, std::memory_order_relaxed); }
    bool deliveriesEnded() const { return m_deliveriesEnded.load(std::memory_order_relaxed); }

private:
    friend struct EventRegistry;
    friend class EventSite;
    struct Subscriptions;

    template <bool BeginDelivery>
    bool listSites(const EventFilter& filter, EventSiteList& sites, std::uint64_t& made);

    std::wstring m_id;
    bool m_immediateFiringOnNonUIThread;
    std::unique_ptr<Subscriptions> m_subscriptions;
    /// Each delivery under way counts kDelivery; kRecorded is added, under the registry's lock,
    /// before a removed subscription or an ended object is recorded for the deliveries under way.
    /// Only the end of the last delivery with something recorded takes the lock, to clear it.
    static constexpr unsigned kDelivery = 2;
    static constexpr unsigned kRecorded = 1;
    std::atomic<unsigned> m_notifying{0};
    std::atomic<bool> m_subscriptionRemoved{false};
    std::atomic<bool> m_deliveriesEnded{false};
    std::shared_ptr<const void> m_lifetime;
};

} // namespace Kr
