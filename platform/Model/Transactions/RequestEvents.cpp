#include "Model/Transactions/RequestEvents.h"

#include "Foundation/Events/Deliver.h"

namespace Kr {

RequestEventSite::~RequestEventSite() = default;

RequestEventSource::RequestEventSource()
    : EventSource(std::wstring_view(L"RequestEventSource"))
{
}

RequestEventSource& RequestEventSource::get()
{
    static RequestEventSource source;
    return source;
}

void RequestEventSource::fireNewDocumentAdded(DocumentEvent* event)
{
    // The document stays in the requests whatever a listener throws: every listener hears of it.
    deliverToEach(*this, &RequestEventSite::newDocumentAdded, event);
}

} // namespace Kr
