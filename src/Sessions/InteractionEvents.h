#pragma once

// Interaction events: the start and end of a stretch of time during which something acts on one
// asset session's view (a view transition, a gesture).

#include "Common/Export.h"

#include "Foundation/Events/Event.h"
#include "Foundation/Events/EventSource.h"

#include <memory>
#include <vector>

namespace Kv {

class AssetSession;

/// Names its design's session weakly too, so that a copy (one kept by a listener, or one queued for
/// the user-interface thread as the event is fired on another thread) answers whether that session
/// was freed, reading nothing of it: a queued copy whose session was freed reaches no site.
class KV_API InteractionEvent : public Kr::Event {
public:
    /// 0 is none and 5 the view transition; the host names the other kinds.
    enum EInteraction : int { eNone = 0, eViewTransition = 5 };
    /// The firer's classification of the interaction's length.
    enum EDuration : int { eDefaultDuration = 0 };

    InteractionEvent(AssetSession* session, EInteraction interaction, EDuration duration = eDefaultDuration,
                     bool gesture = false);
    InteractionEvent(const InteractionEvent&) = default;
    InteractionEvent& operator=(const InteractionEvent&) = default;
    ~InteractionEvent() override;

    AssetSession* assetSession() const { return m_assetSession; }
    /// Whether the event's session was freed; on the user-interface thread, where sessions are.
    bool sessionFreed() const { return m_assetSession && m_alive.expired(); }
    bool isValid() const override { return !sessionFreed(); }
    EInteraction interaction() const { return m_interaction; }
    EDuration duration() const { return m_duration; }
    bool gesture() const { return m_gesture; }

private:
    AssetSession* m_assetSession;
    std::weak_ptr<const bool> m_alive;
    EInteraction m_interaction;
    EDuration m_duration;
    bool m_gesture;
};

/// Every subscriber hears both ends of every interaction, or neither, whatever another site throws
/// out of them (`Kr::deliverToEach`): the first throw goes on once each site was told. A start whose
/// design a site destroyed (closing its document, say) reaches no later site, and an end of a design
/// that went reaches a site once for each start of that design it heard, naming the design gone, and
/// no other site; nothing reaches a site once its design was freed.
class KV_API InteractionEventSite : public Kr::EventSite {
public:
    /// A copy is subscribed as the original is, and has heard no start.
    InteractionEventSite(const InteractionEventSite& other);
    InteractionEventSite& operator=(const InteractionEventSite& other);

    virtual void startInteraction(InteractionEvent* event) = 0;
    virtual void endInteraction(InteractionEvent* event) = 0;

protected:
    InteractionEventSite() = default;
    ~InteractionEventSite() override;

private:
    friend class InteractionEventSource;
    /// An event whose session an earlier site freed reaches no later site; a start whose session
    /// was destroyed neither, nor its end a site that heard no start of it.
    void startFor(InteractionEvent* event);
    void endFor(InteractionEvent* event);

    /// The starts this site heard whose ends it has not heard yet, by design: the design is known by
    /// its session and that session's life, so that one made at the address of a freed one is
    /// another. The record goes with the site, and one made at its address has heard nothing.
    struct StartsHeard {
        const AssetSession* session;
        std::weak_ptr<const bool> alive;
        unsigned count;
    };
    std::vector<StartsHeard> m_startsHeard;
    std::vector<StartsHeard>::iterator startsHeardOf(const AssetSession* session);
};

class KV_API InteractionEventSource : public Kr::EventSource {
public:
    static InteractionEventSource& get();

    void subscribe(InteractionEventSite* site);
    void unsubscribe(InteractionEventSite* site);
    void fireStartInteraction(InteractionEvent* event);
    void fireEndInteraction(InteractionEvent* event);

    InteractionEventSource(const InteractionEventSource&) = default;
    InteractionEventSource& operator=(const InteractionEventSource&) = default;

protected:
    InteractionEventSource();
    ~InteractionEventSource() override;
};

} // namespace Kv
