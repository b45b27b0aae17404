#pragma once

#include "Foundation/Events/Event.h"
#include "Foundation/Events/EventSource.h"

namespace Kr {

class Document;

/// The data model's graph of how a document's objects refer to one another, built in the
/// background once the document has loaded. Its content is the data model's own.
class KR_PLATFORM_API RelationshipGraph {
public:
    explicit RelationshipGraph(const Document* document)
        : m_document(document)
    {
    }
    const Document* document() const { return m_document; }

private:
    const Document* m_document;
};

/// The graph became ready; it belongs to its document, the event only points to it.
class KR_PLATFORM_API RelationshipGraphEvent : public Event {
public:
    explicit RelationshipGraphEvent(RelationshipGraph* graph)
        : m_graph(graph)
    {
    }
    RelationshipGraphEvent(const RelationshipGraphEvent&) = default;
    RelationshipGraphEvent& operator=(const RelationshipGraphEvent&) = default;
    ~RelationshipGraphEvent() override;

    /// Null when the graph could not be built.
    RelationshipGraph* getRelationshipGraph() const { return m_graph; }

private:
    RelationshipGraph* m_graph;
};

class KR_PLATFORM_API RelationshipGraphEventSite : public EventSite {
public:
    virtual void onRelationshipGraphReady(RelationshipGraphEvent*) {}

protected:
    RelationshipGraphEventSite() = default;
    RelationshipGraphEventSite(const RelationshipGraphEventSite&) = default;
    RelationshipGraphEventSite& operator=(const RelationshipGraphEventSite&) = default;
    ~RelationshipGraphEventSite() override;
};

class KR_PLATFORM_API RelationshipGraphEventSource : public EventSource {
public:
    static RelationshipGraphEventSource& get();
    void fireRelationshipGraphReady(RelationshipGraphEvent* event);

private:
    RelationshipGraphEventSource();
};

} // namespace Kr
