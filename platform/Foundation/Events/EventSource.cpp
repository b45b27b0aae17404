#include "Foundation/Events/EventSource.h"

#include "Foundation/AppLog.h"
#include "Foundation/Events/Event.h"
#include "Foundation/Object.h"
#include "Foundation/TextConversion.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace Kr {

namespace {
std::atomic<bool> s_unloading{false};

// Marks the platform's unloading: subscriptions made from then on are reported.
struct UnloadMark {
    ~UnloadMark() { s_unloading.store(true, std::memory_order_relaxed); }
} s_unloadMark;
} // namespace

struct EventSource::Subscriptions {
    struct Entry {
        EventSite* site;
        std::uint64_t order;
    };
    struct SiteRecord {
        int count = 0;
        bool unfiltered = false;
        /// The count of the site made at this address that subscribed (`EventSite::m_made`).
        std::uint64_t made = 0;
        boost::container::small_vector<EventFilter, 2> filters;
    };

    std::vector<Entry> unfiltered;
    std::unordered_map<EventFilter, std::vector<Entry>> filtered;
    std::unordered_map<const EventSite*, SiteRecord> sites;
    std::uint64_t nextOrder = 0;
    /// The objects that died while a delivery of this source ran, by their filters.
    std::vector<EventFilter> endedWhileNotifying;
};

/// What every source and site shares: one lock over all subscriptions, so that a site and a source
/// can meet from either side, and the list of live sources that a dying object is taken out of.
struct EventRegistry {
    std::mutex mutex;
    std::vector<EventSource*> sources;

    static EventRegistry& get()
    {
        // Never destroyed: sources and sites leave it while the libraries unload.
        static auto* registry = new EventRegistry;
        return *registry;
    }

    static void eraseFrom(std::vector<EventSource::Subscriptions::Entry>& entries, const EventSite* site)
    {
        std::erase_if(entries, [site](const auto& entry) { return entry.site == site; });
    }

    static void removeRecordLocked(EventSource& source, const EventSite* site)
    {
        source.m_subscriptions->sites.erase(site);
        auto& sources = const_cast<EventSite*>(site)->m_sources;
        sources.erase(std::remove(sources.begin(), sources.end(), &source), sources.end());
    }

    /// Marks the deliveries under way as having something recorded for them, so that the last to
    /// end clears it; answers whether any are under way. Either the mark or the last end's
    /// change of the count comes first, and the other sees it.
    static bool markRecordedLocked(EventSource& source)
    {
        unsigned state = source.m_notifying.load(std::memory_order_relaxed);
        while (state >= EventSource::kDelivery && !(state & EventSource::kRecorded))
            if (source.m_notifying.compare_exchange_weak(state, state | EventSource::kRecorded,
                                                         std::memory_order_acq_rel, std::memory_order_relaxed))
                return true;
        return state >= EventSource::kDelivery;
    }

    static void noteRemovalLocked(EventSource& source)
    {
        if (markRecordedLocked(source))
            source.m_subscriptionRemoved.store(true, std::memory_order_relaxed);
    }

    static bool subscribeLocked(EventSource& source, EventSite* site, const EventFilter& filter)
    {
        auto& subscriptions = *source.m_subscriptions;
        auto& record = subscriptions.sites[site];
        record.made = site->m_made.count();
        if (filter) {
            if (std::find(record.filters.begin(), record.filters.end(), filter) != record.filters.end())
                return false;
            record.filters.push_back(filter);
            subscriptions.filtered[filter].push_back({site, subscriptions.nextOrder++});
        } else {
            if (record.unfiltered)
                return false;
            record.unfiltered = true;
            subscriptions.unfiltered.push_back({site, subscriptions.nextOrder++});
        }
        if (++record.count == 1)
            site->m_sources.push_back(&source);
        return true;
    }

    static bool unsubscribeLocked(EventSource& source, const EventSite* site, const EventFilter& filter)
    {
        auto& subscriptions = *source.m_subscriptions;
        const auto found = subscriptions.sites.find(site);
        if (found == subscriptions.sites.end())
            return false;
        auto& record = found->second;
        if (filter) {
            const auto position = std::find(record.filters.begin(), record.filters.end(), filter);
            if (position == record.filters.end())
                return false;
            record.filters.erase(position);
            if (const auto bucket = subscriptions.filtered.find(filter); bucket != subscriptions.filtered.end()) {
                eraseFrom(bucket->second, site);
                if (bucket->second.empty())
                    subscriptions.filtered.erase(bucket);
            }
        } else {
            if (!record.unfiltered)
                return false;
            record.unfiltered = false;
            eraseFrom(subscriptions.unfiltered, site);
        }
        if (--record.count == 0)
            removeRecordLocked(source, site);
        noteRemovalLocked(source);
        return true;
    }

    static void unsubscribeAllLocked(EventSource& source, const EventSite* site)
    {
        const auto found = source.m_subscriptions->sites.find(site);
        if (found == source.m_subscriptions->sites.end())
            return;
        const auto filters = found->second.filters;
        const bool unfiltered = found->second.unfiltered;
        for (const auto& filter : filters)
            unsubscribeLocked(source, site, filter);
        if (unfiltered)
            unsubscribeLocked(source, site, {});
    }

    /// The usual event reaches one list of subscriptions, kept in subscription order: while its
    /// sites' orders do not fall along it, that list is the delivery order as it stands, and goes
    /// into SITES. False, with SITES empty, when the sites need sorting. MADE is read with the list:
    /// every site listed was made by then, and one made later at a listed address came in the place
    /// of the listed one.
    template <bool BeginDelivery>
    static bool sitesInSubscriptionOrder(EventSource& source, const EventFilter& filter, EventSiteList& sites,
                                         std::uint64_t& made)
    {
        sites.clear();
        std::lock_guard lock(get().mutex);
        made = MadeCount<EventSite>::now();
        const auto& subscriptions = *source.m_subscriptions;
        const std::vector<EventSource::Subscriptions::Entry>* entries = &subscriptions.unfiltered;
        if (filter)
            if (const auto bucket = subscriptions.filtered.find(filter); bucket != subscriptions.filtered.end()) {
                if (!subscriptions.unfiltered.empty())
                    return false;
                entries = &bucket->second;
            }
        int last = 0;
        for (const auto& entry : *entries) {
            const int order = entry.site->eventOrder();
            if (!sites.empty() && order < last) {
                sites.clear();
                return false;
            }
            last = order;
            sites.push_back(entry.site);
        }
        if (BeginDelivery && !sites.empty())
            beginDeliveryLocked(source);
        return true;
    }

    static void beginDeliveryLocked(EventSource& source)
    {
        source.m_notifying.fetch_add(EventSource::kDelivery, std::memory_order_relaxed);
    }

    // Drops every subscription for an object that has just died, in every source.
    static void objectEnded(const Object* object, std::uint64_t incarnation)
    {
        (void)incarnation;
        const auto filter = ObjectEventFilter::make(object);
        auto& registry = get();
        std::lock_guard lock(registry.mutex);
        for (auto* source : registry.sources) {
            auto& subscriptions = *source->m_subscriptions;
            if (markRecordedLocked(*source))
                subscriptions.endedWhileNotifying.push_back(filter);
            const auto bucket = subscriptions.filtered.find(filter);
            if (bucket == subscriptions.filtered.end())
                continue;
            const auto entries = bucket->second;
            for (const auto& entry : entries)
                unsubscribeLocked(*source, entry.site, filter);
        }
    }
};

namespace {
// Objects report their end only once something asked for their incarnation, which making an
// object filter does; installing the listener with the first source is early enough.
void installObjectEndListener()
{
    static const bool installed = [] {
        Object::setEndListener(&EventRegistry::objectEnded);
        return true;
    }();
    (void)installed;
}
} // namespace

EventSite::EventSite() = default;

EventSite::EventSite(const EventSite& other)
    : m_eventOrder(other.m_eventOrder)
{
    *this = other;
}

EventSite& EventSite::operator=(const EventSite& other)
{
    if (this == &other)
        return *this;
    m_eventOrder = other.m_eventOrder;
    auto& registry = EventRegistry::get();
    std::lock_guard lock(registry.mutex);
    for (auto* source : decltype(m_sources)(m_sources))
        EventRegistry::unsubscribeAllLocked(*source, this);
    for (auto* source : other.m_sources) {
        const auto& record = source->m_subscriptions->sites.at(&other);
        const auto filters = record.filters;
        if (record.unfiltered)
            EventRegistry::subscribeLocked(*source, this, {});
        for (const auto& filter : filters)
            EventRegistry::subscribeLocked(*source, this, filter);
    }
    return *this;
}

EventSite::~EventSite()
{
    auto& registry = EventRegistry::get();
    std::lock_guard lock(registry.mutex);
    for (auto* source : decltype(m_sources)(m_sources))
        EventRegistry::unsubscribeAllLocked(*source, this);
}

EventSource::EventSource(std::wstring_view id, bool immediateFiringOnNonUIThread)
    : m_id(id)
    , m_immediateFiringOnNonUIThread(immediateFiringOnNonUIThread)
    , m_subscriptions(std::make_unique<Subscriptions>())
    , m_lifetime(std::make_shared<int>(0))
{
    installObjectEndListener();
    auto& registry = EventRegistry::get();
    std::lock_guard lock(registry.mutex);
    registry.sources.push_back(this);
}

EventSource::EventSource(std::string_view id, bool immediateFiringOnNonUIThread)
    : EventSource(std::wstring_view(ToIString(id)), immediateFiringOnNonUIThread)
{
}

EventSource::EventSource(const EventSource& other)
    : EventSource(std::wstring_view(other.m_id), other.m_immediateFiringOnNonUIThread)
{
}

EventSource& EventSource::operator=(const EventSource& other)
{
    m_id = other.m_id;
    m_immediateFiringOnNonUIThread = other.m_immediateFiringOnNonUIThread;
    return *this;
}

EventSource::~EventSource()
{
    m_lifetime.reset();
    auto& registry = EventRegistry::get();
    std::lock_guard lock(registry.mutex);
    for (const auto& [site, record] : m_subscriptions->sites) {
        auto& sources = const_cast<EventSite*>(site)->m_sources;
        sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
    }
    std::erase(registry.sources, this);
}

std::wstring EventSource::onToString() const
{
    return m_id;
}

bool EventSource::subscribe(EventSite* site, const EventFilter& filter, bool verified)
{
    if (!site)
        return false;
    if (!verified && !oKToSubscribe())
        logSubscribeError("Subscribing to " + ToHString(m_id) + " while the platform unloads", 1,
                          "Subscription while unloading");
    auto& registry = EventRegistry::get();
    std::lock_guard lock(registry.mutex);
    return EventRegistry::subscribeLocked(*this, site, filter);
}

bool EventSource::unsubscribe(EventSite* site, const EventFilter& filter)
{
    auto& registry = EventRegistry::get();
    std::lock_guard lock(registry.mutex);
    return EventRegistry::unsubscribeLocked(*this, site, filter);
}

void EventSource::unsubscribeAll(EventSite* site)
{
    auto& registry = EventRegistry::get();
    std::lock_guard lock(registry.mutex);
    EventRegistry::unsubscribeAllLocked(*this, site);
}

void EventSource::sitesForEvent(const Event* event, EventSiteList& sites) const
{
    sitesForFilter(event ? event->onFilter() : EventFilter(), sites);
}

template <bool BeginDelivery>
bool EventSource::listSites(const EventFilter& filter, EventSiteList& sites, std::uint64_t& made)
{
    if (EventRegistry::sitesInSubscriptionOrder<BeginDelivery>(*this, filter, sites, made))
        return !sites.empty();
    struct Candidate {
        int eventOrder;
        std::uint64_t order;
        EventSite* site;
    };
    boost::container::small_vector<Candidate, 16> candidates;

    auto& registry = EventRegistry::get();
    {
        std::lock_guard lock(registry.mutex);
        // Read again with this list: a site made and subscribed while the lock was let go is listed
        // here, and hears this delivery.
        made = MadeCount<EventSite>::now();
        const auto& subscriptions = *m_subscriptions;
        for (const auto& entry : subscriptions.unfiltered)
            candidates.push_back({entry.site->eventOrder(), entry.order, entry.site});
        if (filter) {
            if (const auto bucket = subscriptions.filtered.find(filter); bucket != subscriptions.filtered.end()) {
                const bool both = !candidates.empty();
                for (const auto& entry : bucket->second)
                    candidates.push_back({entry.site->eventOrder(), entry.order, entry.site});
                if (both) {
                    // A site subscribed with and without the filter is listed once, by its earlier
                    // subscription.
                    std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
                        return a.site != b.site ? std::less<>{}(a.site, b.site) : a.order < b.order;
                    });
                    candidates.erase(std::unique(candidates.begin(), candidates.end(),
                                                 [](const auto& a, const auto& b) { return a.site == b.site; }),
                                     candidates.end());
                }
            }
        }
        if (BeginDelivery && !candidates.empty())
            EventRegistry::beginDeliveryLocked(*this);
    }
    // A delivery begun above ends here if the list cannot be made.
    struct EndUnlessListed {
        EventSource* source;
        ~EndUnlessListed()
        {
            if (source)
                source->decrementNotifying();
        }
    } endUnlessListed{BeginDelivery && !candidates.empty() ? this : nullptr};
    std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        return a.eventOrder != b.eventOrder ? a.eventOrder < b.eventOrder : a.order < b.order;
    });
    sites.clear();
    for (const auto& candidate : candidates)
        sites.push_back(candidate.site);
    endUnlessListed.source = nullptr;
    return !sites.empty();
}

void EventSource::sitesForFilter(const EventFilter& filter, EventSiteList& sites) const
{
    // Listing alone changes nothing: the source is only written when a delivery begins.
    std::uint64_t made = 0;
    const_cast<EventSource*>(this)->listSites<false>(filter, sites, made);
}

bool EventSource::beginDelivery(const EventFilter& filter, EventSiteList& sites)
{
    std::uint64_t made = 0;
    return beginDelivery(filter, sites, made);
}

bool EventSource::beginDelivery(const EventFilter& filter, EventSiteList& sites, std::uint64_t& made)
{
    return listSites<true>(filter, sites, made);
}

void EventSource::incrementNotifying()
{
    m_notifying.fetch_add(kDelivery, std::memory_order_relaxed);
}

void EventSource::decrementNotifying()
{
    // An end that leaves other deliveries under way, or the last one with nothing recorded for it,
    // only counts: what a delivery records is marked first, under the lock.
    unsigned state = m_notifying.load(std::memory_order_relaxed);
    while (state != kDelivery + kRecorded)
        if (m_notifying.compare_exchange_weak(state, state - kDelivery, std::memory_order_acq_rel,
                                              std::memory_order_relaxed))
            return;
    auto& registry = EventRegistry::get();
    std::lock_guard lock(registry.mutex);
    // Another thread's delivery may have begun meanwhile: then its end clears what was recorded.
    if (m_notifying.fetch_sub(kDelivery, std::memory_order_acq_rel) == kDelivery + kRecorded) {
        m_subscriptionRemoved.store(false, std::memory_order_relaxed);
        m_subscriptions->endedWhileNotifying.clear();
        // Nothing is marked while the lock is held; a delivery begun since has recorded nothing.
        m_notifying.fetch_and(~kRecorded, std::memory_order_release);
    }
}

bool EventSource::objectEnded(const EventFilter& filter) const
{
    auto& registry = EventRegistry::get();
    std::lock_guard lock(registry.mutex);
    const auto& ended = m_subscriptions->endedWhileNotifying;
    return std::find(ended.begin(), ended.end(), filter) != ended.end();
}

int EventSource::siteSubscriptions(const EventSite* site) const
{
    auto& registry = EventRegistry::get();
    std::lock_guard lock(registry.mutex);
    const auto found = m_subscriptions->sites.find(site);
    return found == m_subscriptions->sites.end() ? 0 : found->second.count;
}

int EventSource::siteSubscriptions(const EventSite* site, const EventFilter& filter) const
{
    auto& registry = EventRegistry::get();
    std::lock_guard lock(registry.mutex);
    const auto found = m_subscriptions->sites.find(site);
    if (found == m_subscriptions->sites.end())
        return 0;
    const auto& record = found->second;
    if (!filter)
        return record.unfiltered ? 1 : 0;
    return std::find(record.filters.begin(), record.filters.end(), filter) != record.filters.end() ? 1 : 0;
}

bool EventSource::siteMadeSince(const EventSite* site, std::uint64_t made) const
{
    auto& registry = EventRegistry::get();
    std::lock_guard lock(registry.mutex);
    const auto found = m_subscriptions->sites.find(site);
    return found != m_subscriptions->sites.end() && found->second.made > made;
}

bool EventSource::anySubscribedSite(const std::function<bool(const EventSite&)>& test)
{
    auto& registry = EventRegistry::get();
    std::lock_guard lock(registry.mutex);
    for (const auto* source : registry.sources)
        for (const auto& [site, record] : source->m_subscriptions->sites)
            if (test(*site))
                return true;
    return false;
}

bool EventSource::oKToSubscribe()
{
    return !s_unloading.load(std::memory_order_relaxed);
}

void EventSource::logSubscribeError(const std::string& text, int level, const std::string& title)
{
    AppLogMgr::get().appLog(AppLogMgr::Warning,
                            ToIString(title) + L" (level " + std::to_wstring(level) + L"): " + ToIString(text));
}

} // namespace Kr
