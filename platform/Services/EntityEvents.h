#pragma once

// The events of a design's entities: one entered the design, left it, or changed. They fire after
// the design changed, so a listener that walks the design sees the change, and each listener hears
// them whatever another throws, the first throw going on once all were told. So does the event
// before a change that an undo, a redo or an abort replays; before one done for the first time, a
// throw refuses the change, and the listeners after it hear nothing of it.

#include "Foundation/Events/Event.h"
#include "Foundation/Events/EventSource.h"
#include "Foundation/RefCounted.h"
#include "Model/DataChange.h"

namespace Kr {

class Entity;

/// An entity and why the change reaches the design (`DataChange::ETransact` bits).
class KR_PLATFORM_API EntityEvent : public Event {
    KR_INTERFACE(Kr::EntityEvent, Event)

public:
    EntityEvent(Entity* entity, DataChange::ETransact transact);
    ~EntityEvent() override;

    /// Holds the entity for the event's life, so that a removed one still resolves.
    Entity* entity() const { return m_entity.get(); }
    DataChange::ETransact transact() const { return m_transact; }

private:
    StrongRef<Entity> m_entity;
    DataChange::ETransact m_transact;
};

/// An entity changed; `type` says what kind of change.
class KR_PLATFORM_API EntityChangeEvent : public EntityEvent {
    KR_INTERFACE(Kr::EntityChangeEvent, EntityEvent)

public:
    EntityChangeEvent(Entity* entity, DataChange::ETransact transact, DataChange::EChangeType type);
    ~EntityChangeEvent() override;

    DataChange::EChangeType type() const { return m_type; }

private:
    DataChange::EChangeType m_type;
};

/// Receives the entity events of every open document; every handler does nothing unless
/// overridden.
class KR_PLATFORM_API EntityEventSite : public EventSite {
public:
    virtual void entityAdded(EntityEvent* event);
    virtual void entityRemoved(EntityEvent* event);
    virtual void preChange(EntityChangeEvent* event);
    virtual void entityChanged(EntityChangeEvent* event);

protected:
    EntityEventSite() = default;
    EntityEventSite(const EntityEventSite&) = default;
    EntityEventSite& operator=(const EntityEventSite&) = default;
};

class KR_PLATFORM_API EntityEventSource : public EventSource {
public:
    static EntityEventSource& get();
    void fireEntityAdded(EntityEvent* event);
    void fireEntityRemoved(EntityEvent* event);
    void firePreChange(EntityChangeEvent* event);
    void fireEntityChanged(EntityChangeEvent* event);

private:
    EntityEventSource();
};

} // namespace Kr
