/*
 * Carries entity events from the code that changes a design to the subscribed sites, through one
 * source made on first use. Added, removed and changed events report what has already happened, so
 * they go out through `deliverToEach`. The event before a change picks its way of delivery from
 * the event's transact bits, because only there may a listener's throw stop the change.
 */
#include "Services/EntityEvents.h"

#include "Foundation/Events/Deliver.h"
#include "Model/Documents/Entity.h"

namespace Kr {

EntityEvent::EntityEvent(Entity* entity, DataChange::ETransact transact)
    : m_entity(entity)
    , m_transact(transact)
{
}

EntityEvent::~EntityEvent() = default;

EntityChangeEvent::EntityChangeEvent(Entity* entity, DataChange::ETransact transact, DataChange::EChangeType type)
    : EntityEvent(entity, transact)
    , m_type(type)
{
}

EntityChangeEvent::~EntityChangeEvent() = default;

void EntityEventSite::entityAdded(EntityEvent*) {}
void EntityEventSite::entityRemoved(EntityEvent*) {}
void EntityEventSite::preChange(EntityChangeEvent*) {}
void EntityEventSite::entityChanged(EntityChangeEvent*) {}

EntityEventSource& EntityEventSource::get()
{
    static EntityEventSource source;
    return source;
}

EntityEventSource::EntityEventSource()
    : EventSource(std::string_view("EntityEventSource"))
{
}

void EntityEventSource::fireEntityAdded(EntityEvent* event)
{
    deliverToEach(*this, &EntityEventSite::entityAdded, event);
}

void EntityEventSource::fireEntityRemoved(EntityEvent* event)
{
    deliverToEach(*this, &EntityEventSite::entityRemoved, event);
}

// A null event has no transact bits to read, so the test short-circuits and it takes the `deliver`
// branch.
void EntityEventSource::firePreChange(EntityChangeEvent* event)
{
    // A throw refuses a change done for the first time; one that a replay puts back goes on.
    if (event && DataChange::replays(event->transact()))
        deliverToEach(*this, &EntityEventSite::preChange, event);
    else
        deliver(*this, &EntityEventSite::preChange, event);
}

void EntityEventSource::fireEntityChanged(EntityChangeEvent* event)
{
    deliverToEach(*this, &EntityEventSite::entityChanged, event);
}

} // namespace Kr
