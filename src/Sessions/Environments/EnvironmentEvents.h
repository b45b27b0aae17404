#pragma once

// The environment events (state activation and deactivation, registration, reordering, the
// is-applicable question) and the preferred-environment event.

#include "Common/Export.h"

#include "Foundation/Events/Event.h"
#include "Foundation/Events/EventSource.h"

#include <cstdint>

namespace Kv {

class AssetSession;
class DocumentSession;
class EnvironmentDefinition;
class EnvironmentState;

class KV_API EnvironmentEvent : public Kr::Event {
public:
    EnvironmentEvent();
    EnvironmentEvent(EnvironmentDefinition* definition, ETiming timing);
    EnvironmentEvent(const EnvironmentEvent&) = default;
    EnvironmentEvent& operator=(const EnvironmentEvent&) = default;
    ~EnvironmentEvent() override;

    EnvironmentDefinition* environment() const { return m_environment; }
    /// About the definition; no filter without one.
    Kr::EventFilter onFilter() const override;

protected:
    void environment(EnvironmentDefinition* definition) { m_environment = definition; }

private:
    EnvironmentDefinition* m_environment = nullptr;
};

class KV_API EnvironmentStateEvent : public EnvironmentEvent {
public:
    EnvironmentStateEvent() = default;
    EnvironmentStateEvent(EnvironmentState* state, ETiming timing);
    EnvironmentStateEvent(const EnvironmentStateEvent&) = default;
    EnvironmentStateEvent& operator=(const EnvironmentStateEvent&) = default;
    ~EnvironmentStateEvent() override;

    EnvironmentState* state() const { return m_state; }
    /// About the state, not its definition.
    Kr::EventFilter onFilter() const override;

private:
    EnvironmentState* m_state = nullptr;
};

/// Asks whether a definition applies to a document session; any listener may veto. A delayed copy
/// cannot answer.
class KV_API EnvironmentDefinitionIsApplicableEvent : public EnvironmentEvent {
public:
    EnvironmentDefinitionIsApplicableEvent(const EnvironmentDefinition* definition, const DocumentSession* session);
    EnvironmentDefinitionIsApplicableEvent(const EnvironmentDefinitionIsApplicableEvent&) = default;
    EnvironmentDefinitionIsApplicableEvent& operator=(const EnvironmentDefinitionIsApplicableEvent&) = default;
    ~EnvironmentDefinitionIsApplicableEvent() override;

    const EnvironmentDefinition* envDef() const { return m_envDef; }
    const DocumentSession* docSession() const { return m_docSession; }
    bool getMakeNotApplicable() const { return m_notApplicable; }
    void makeNotApplicable() { m_notApplicable = true; }

private:
    const EnvironmentDefinition* m_envDef;
    const DocumentSession* m_docSession;
    bool m_notApplicable = false;
};

/// Asks the user interface to switch an asset session to the environment a command prefers.
class KV_API PreferredEnvironmentEvent : public Kr::Event {
public:
    PreferredEnvironmentEvent(AssetSession* session, EnvironmentDefinition* definition);
    PreferredEnvironmentEvent(const PreferredEnvironmentEvent&) = default;
    PreferredEnvironmentEvent& operator=(const PreferredEnvironmentEvent&) = default;
    ~PreferredEnvironmentEvent() override;

    AssetSession* assetSession() const { return m_assetSession; }
    EnvironmentDefinition* environmentDef() const { return m_environmentDef; }

private:
    AssetSession* m_assetSession;
    EnvironmentDefinition* m_environmentDef;
};

class KV_API EnvironmentEventSite : public Kr::EventSite {
public:
    EnvironmentEventSite(const EnvironmentEventSite&) = default;
    EnvironmentEventSite& operator=(const EnvironmentEventSite&) = default;

protected:
    friend class EnvironmentEventSource;
    EnvironmentEventSite() = default;
    ~EnvironmentEventSite() override;

    virtual void environmentActivate(EnvironmentStateEvent*) {}
    virtual void environmentDeactivate(EnvironmentStateEvent*) {}
    virtual void environmentRegister(EnvironmentEvent*) {}
    virtual void environmentUnregister(EnvironmentEvent*) {}
    /// The event is always null.
    virtual void environmentsReorder(EnvironmentEvent*) {}
    virtual void environmentDefinitionIsApplicableNotification(EnvironmentDefinitionIsApplicableEvent*) {}
};

/// An activate event fired while any environment event is being delivered is dropped, which
/// keeps workspace switches from re-entering; every other event is delivered. Every site hears a
/// workspace entered and left, before and after, and registered and unregistered, whatever another
/// site throws out of it (`Kr::deliverToEach`): the first throw goes on once each site was told, and
/// the switch goes on past it, an entering blocking what the workspace governs and showing it
/// entered, a leaving lifting its blocks and showing it left, before passing it on.
class KV_API EnvironmentEventSource : public Kr::EventSource {
public:
    static EnvironmentEventSource& get();

    void subscribe(EnvironmentEventSite* site);
    void unsubscribe(EnvironmentEventSite* site);
    void subscribe(EnvironmentEventSite* site, EnvironmentDefinition* definition);
    void unsubscribe(EnvironmentEventSite* site, EnvironmentDefinition* definition);

    void fireActivate(EnvironmentStateEvent* event);
    void fireDeactivate(EnvironmentStateEvent* event);
    void fireRegisterEnvironment(EnvironmentEvent* event);
    /// These three announce nothing while operation type 2 is active.
    void fireUnregisterEnvironment(EnvironmentEvent* event);
    void fireOrderEnvironments(EnvironmentEvent* event);
    void fireEnvironmentDefinitionIsApplicableNotification(EnvironmentDefinitionIsApplicableEvent* event);

private:
    EnvironmentEventSource();
    ~EnvironmentEventSource() override;
    void preFire(Kr::Event* event);
    void postFire(Kr::Event* event);
    /// Raises the firing depth for the length of a fire operation and lowers it on every way out.
    class Firing;
};

class KV_API PreferredEnvironmentEventSite : public Kr::EventSite {
public:
    PreferredEnvironmentEventSite(const PreferredEnvironmentEventSite&) = default;
    PreferredEnvironmentEventSite& operator=(const PreferredEnvironmentEventSite&) = default;

protected:
    friend class PreferredEnvironmentEventSource;
    PreferredEnvironmentEventSite() = default;
    ~PreferredEnvironmentEventSite() override;

    virtual void activatePreferredEnvironment(PreferredEnvironmentEvent*) {}
};

class KV_API PreferredEnvironmentEventSource : public Kr::EventSource {
public:
    static PreferredEnvironmentEventSource& get();

    void subscribe(PreferredEnvironmentEventSite* site);
    void unsubscribe(PreferredEnvironmentEventSite* site);
    void fireActivatePreferredEnvironment(PreferredEnvironmentEvent* event);

private:
    PreferredEnvironmentEventSource();
    ~PreferredEnvironmentEventSource() override;
};

} // namespace Kv
