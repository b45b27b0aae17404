#pragma once

#include "Common/Export.h"
#include "Sessions/Session.h"

#include <vector>

namespace Kv {

class DocumentSession;

/// Remembers the document sessions in which the user has already chosen to go on with a first
/// edit, so that later commands in them are not held back again. Hears the end of the document
/// sessions of every window and forgets each one when it ends. The sessions are compared by address
/// only and never dereferenced. One per process, built on first use.
class KV_API IRHelper final : public SessionEventSite {
public:
    static IRHelper& get();

    IRHelper(const IRHelper&) = delete;
    IRHelper& operator=(const IRHelper&) = delete;

    /// Appends the session; tracking it again adds another entry. A null session is not tracked.
    void trackDocumentSession(const DocumentSession* session);
    /// Removes the first entry equal to the session; nothing when there is none.
    void untrackDocumentSession(const DocumentSession* session);
    bool isDocumentSessionTracked(const DocumentSession* session) const;

private:
    IRHelper();
    ~IRHelper() override;

    /// A session that ended is forgotten entirely, however often it was tracked.
    void sessionEndForDocument(DocumentSessionEvent* event) override;

    std::vector<const DocumentSession*> trackedSessions;
};

} // namespace Kv
