/*
 * Builds the events that announce environment changes and hands each one to the subscribed sites
 * through two singleton sources. A fire operation of the environment source first decides whether
 * to stay quiet, then raises a shared depth counter through a scoped guard, and delivers while the
 * guard lives. Only activation reads that counter. The preferred-environment source delivers
 * directly and leaves the counter alone, so its listeners may cause an activation as long as no
 * environment event is under way.
 */
#include "Sessions/Environments/EnvironmentEvents.h"

#include "Sessions/Environments/EnvironmentDefinition.h"
#include "Sessions/Environments/EnvironmentState.h"

#include "Foundation/Events/Deliver.h"
#include "Foundation/Tasks/OperationContext.h"

#include <atomic>

namespace Kv {

namespace {

/// Shared by every fire operation of the environment events.
std::atomic<std::uint64_t> s_firingDepth{0};

/// The operation during which unregistration, reordering and the is-applicable question stay
/// silent.
constexpr int kSilentOperation = 2;

// Asked by its callers before they raise the depth, so a silenced fire leaves the counter
// untouched and does not hold back an activation.
bool silenced()
{
    return Kr::OperationContext::isOperationActive(kSilentOperation);
}

} // namespace

// Leaves the definition null. Derived events that are default constructed or keep their own
// pointer start from here.
EnvironmentEvent::EnvironmentEvent()
    : Kr::Event(Default, false)
{
}

EnvironmentEvent::EnvironmentEvent(EnvironmentDefinition* definition, ETiming timing)
    : Kr::Event(timing, false)
    , m_environment(definition)
{
}

EnvironmentEvent::~EnvironmentEvent() = default;

Kr::EventFilter EnvironmentEvent::onFilter() const
{
    return Kr::ObjectEventFilter::make(m_environment);
}

// Tolerates a null state, and the definition is null as well when the state's own definition has
// been destroyed. The definition is read once, here, so the event keeps naming it even if the
// state is cleared of it later.
EnvironmentStateEvent::EnvironmentStateEvent(EnvironmentState* state, ETiming timing)
    : EnvironmentEvent(state ? state->environmentDefinition() : nullptr, Default)
    , m_state(state)
{
    setTiming(timing);
}

EnvironmentStateEvent::~EnvironmentStateEvent() = default;

Kr::EventFilter EnvironmentStateEvent::onFilter() const
{
    return Kr::ObjectEventFilter::make(m_state);
}

// The base is default constructed, so environment() stays null for this event; listeners read the
// const definition through envDef().
EnvironmentDefinitionIsApplicableEvent::EnvironmentDefinitionIsApplicableEvent(const EnvironmentDefinition* definition,
                                                                               const DocumentSession* session)
    : m_envDef(definition)
    , m_docSession(session)
{
}

EnvironmentDefinitionIsApplicableEvent::~EnvironmentDefinitionIsApplicableEvent() = default;

// Holds plain pointers and owns neither object; a copy refers to the same two.
PreferredEnvironmentEvent::PreferredEnvironmentEvent(AssetSession* session, EnvironmentDefinition* definition)
    : Kr::Event(Default, false)
    , m_assetSession(session)
    , m_environmentDef(definition)
{
}

PreferredEnvironmentEvent::~PreferredEnvironmentEvent() = default;
EnvironmentEventSite::~EnvironmentEventSite() = default;
PreferredEnvironmentEventSite::~PreferredEnvironmentEventSite() = default;

EnvironmentEventSource& EnvironmentEventSource::get()
{
    // Constructed on the first call, with initialization that C++ guarantees to happen once even
    // when threads race for it.
    static EnvironmentEventSource source;
    return source;
}

EnvironmentEventSource::EnvironmentEventSource()
    : Kr::EventSource(std::string_view("EnvironmentEventSource"), false)
{
}

EnvironmentEventSource::~EnvironmentEventSource() = default;

void EnvironmentEventSource::subscribe(EnvironmentEventSite* site)
{
    Kr::EventSource::subscribe(site, {}, true);
}

void EnvironmentEventSource::unsubscribe(EnvironmentEventSite* site)
{
    Kr::EventSource::unsubscribe(site, {});
}

void EnvironmentEventSource::subscribe(EnvironmentEventSite* site, EnvironmentDefinition* definition)
{
    Kr::EventSource::subscribe(site, Kr::ObjectEventFilter::make(definition), true);
}

void EnvironmentEventSource::unsubscribe(EnvironmentEventSite* site, EnvironmentDefinition* definition)
{
    // Builds the filter from the same definition as the matching subscribe; a site that subscribed
    // without a definition goes through the other overload.
    Kr::EventSource::unsubscribe(site, Kr::ObjectEventFilter::make(definition));
}

/// What a listener throws passes through the fire operation, which lowers the depth all the same:
/// a depth left raised would drop every later activate event.
class EnvironmentEventSource::Firing {
public:
    Firing(EnvironmentEventSource& source, Kr::Event* event)
        : m_source(source)
        , m_event(event)
    {
        m_source.preFire(m_event);
    }
    // Runs after delivery has returned or thrown, because the guard is declared before the
    // delivery call in each fire operation.
    ~Firing() { m_source.postFire(m_event); }
    // A copy would lower the depth a second time for a single raise.
    Firing(const Firing&) = delete;
    Firing& operator=(const Firing&) = delete;

private:
    EnvironmentEventSource& m_source;
    Kr::Event* m_event;
};

void EnvironmentEventSource::preFire(Kr::Event*)
{
    // The event is not looked at, so a null one, as reordering passes, is counted like the others.
    ++s_firingDepth;
}

void EnvironmentEventSource::postFire(Kr::Event*)
{
    auto depth = s_firingDepth.load();
    // Lowers the depth but stops at zero, since an unsigned wrap would leave it huge and block
    // activation. A failed exchange reloads depth, so the test runs on the current value: 2
    // becomes 1, while 0 ends the loop without a write.
    while (depth > 0 && !s_firingDepth.compare_exchange_weak(depth, depth - 1)) {}
}

void EnvironmentEventSource::fireActivate(EnvironmentStateEvent* event)
{
    // An activation announced from inside another environment event would re-enter a switch.
    if (s_firingDepth.load() != 0)
        return;
    // Raised only after the test above, which would otherwise see this call's own count and drop
    // the event.
    const Firing firing(*this, event);
    Kr::deliverToEach(*this, &EnvironmentEventSite::environmentActivate, event);
}

void EnvironmentEventSource::fireDeactivate(EnvironmentStateEvent* event)
{
    // No depth test here: a deactivation fired by a listener at depth 1 raises it to 2, is
    // delivered, and brings it back to 1.
    const Firing firing(*this, event);
    Kr::deliverToEach(*this, &EnvironmentEventSite::environmentDeactivate, event);
}

void EnvironmentEventSource::fireRegisterEnvironment(EnvironmentEvent* event)
{
    const Firing firing(*this, event);
    Kr::deliverToEach(*this, &EnvironmentEventSite::environmentRegister, event);
}

void EnvironmentEventSource::fireUnregisterEnvironment(EnvironmentEvent* event)
{
    if (silenced())
        return;
    const Firing firing(*this, event);
    // Each listener that heard a definition come hears it go, whatever another throws.
    Kr::deliverToEach(*this, &EnvironmentEventSite::environmentUnregister, event);
}

void EnvironmentEventSource::fireOrderEnvironments(EnvironmentEvent* event)
{
    if (silenced())
        return;
    const Firing firing(*this, event);
    Kr::deliver(*this, &EnvironmentEventSite::environmentsReorder, event);
}

void EnvironmentEventSource::fireEnvironmentDefinitionIsApplicableNotification(
    EnvironmentDefinitionIsApplicableEvent* event)
{
    if (silenced())
        return;
    // Listeners answer by marking the event, which the caller reads afterwards through
    // getMakeNotApplicable(). When silenced, nobody marks it, so a fresh event still reads as not
    // vetoed.
    const Firing firing(*this, event);
    Kr::deliver(*this, &EnvironmentEventSite::environmentDefinitionIsApplicableNotification, event);
}

PreferredEnvironmentEventSource& PreferredEnvironmentEventSource::get()
{
    static PreferredEnvironmentEventSource source;
    return source;
}

PreferredEnvironmentEventSource::PreferredEnvironmentEventSource()
    : Kr::EventSource(std::string_view("PreferredEnvironmentEventSource"), false)
{
}

PreferredEnvironmentEventSource::~PreferredEnvironmentEventSource() = default;

void PreferredEnvironmentEventSource::subscribe(PreferredEnvironmentEventSite* site)
{
    Kr::EventSource::subscribe(site, {}, true);
}

void PreferredEnvironmentEventSource::unsubscribe(PreferredEnvironmentEventSite* site)
{
    Kr::EventSource::unsubscribe(site, {});
}

void PreferredEnvironmentEventSource::fireActivatePreferredEnvironment(PreferredEnvironmentEvent* event)
{
    Kr::deliver(*this, &PreferredEnvironmentEventSite::activatePreferredEnvironment, event);
}

} // namespace Kv
