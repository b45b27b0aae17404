#pragma once

#include "Foundation/Events/EventSource.h"
#include "Model/Documents/DocumentEvents.h"

namespace Kr {

/// A listener to what the request processor does beyond the requests themselves.
class KR_PLATFORM_API RequestEventSite : public EventSite {
public:
    /// A document was opened while requests ran, for instance inside a global transaction. Every
    /// listener hears of it whatever another throws; the first throw goes on once all were told.
    virtual void newDocumentAdded(DocumentEvent*) {}

protected:
    RequestEventSite() = default;
    ~RequestEventSite() override;
};

class KR_PLATFORM_API RequestEventSource : public EventSource {
public:
    static RequestEventSource& get();
    void fireNewDocumentAdded(DocumentEvent* event);

private:
    RequestEventSource();
};

} // namespace Kr
