#include "Collaboration/IRHelper.h"

#include <algorithm>

namespace Kv {

IRHelper& IRHelper::get()
{
    static IRHelper helper;
    return helper;
}

IRHelper::IRHelper()
{
    // Sessions of every window are tracked, so the ends of every window's sessions must reach us.
    SessionEventSource::get().subscribe(this, true);
}

IRHelper::~IRHelper()
{
    SessionEventSource::get().unsubscribe(this, true);
}

void IRHelper::trackDocumentSession(const DocumentSession* session)
{
    if (session)
        trackedSessions.push_back(session);
}

void IRHelper::untrackDocumentSession(const DocumentSession* session)
{
    const auto found = std::find(trackedSessions.begin(), trackedSessions.end(), session);
    if (found != trackedSessions.end())
        trackedSessions.erase(found);
}

bool IRHelper::isDocumentSessionTracked(const DocumentSession* session) const
{
    return std::find(trackedSessions.begin(), trackedSessions.end(), session) != trackedSessions.end();
}

void IRHelper::sessionEndForDocument(DocumentSessionEvent* event)
{
    // A later session may be built at the same address: no entry of the dead one may stay.
    std::erase(trackedSessions, event->documentSession());
}

} // namespace Kv
