/*
 * Gives the process one source for the ready event, made on the first `get`; firing hands the
 * caller's event to `onRelationshipGraphReady` through `deliver`.
 */
#include "Model/Documents/RelationshipGraph.h"

#include "Foundation/Events/Deliver.h"

namespace Kr {

RelationshipGraphEvent::~RelationshipGraphEvent() = default;

RelationshipGraphEventSite::~RelationshipGraphEventSite() = default;

RelationshipGraphEventSource::RelationshipGraphEventSource()
    : EventSource(std::wstring_view(L"RelationshipGraphEventSource"))
{
}

RelationshipGraphEventSource& RelationshipGraphEventSource::get()
{
    // The constructor is private, so this is the one instance.
    static RelationshipGraphEventSource source;
    return source;
}

void RelationshipGraphEventSource::fireRelationshipGraphReady(RelationshipGraphEvent* event)
{
    deliver(*this, &RelationshipGraphEventSite::onRelationshipGraphReady, event);
}

} // namespace Kr
