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
    deliver(*this, &RequestEventSite::newDocumentAdded, event);
}

} // namespace Kr
