#pragma once

#include "Common/Export.h"

#include "Services/Analytics.h"
#include "Services/LiveUpdate.h"

namespace Kr::Analytics {

/// The identification of DOCUMENT for its command reports; all empty for null. Never fails: a
/// field whose source is missing stays empty. The cloud project and hub are looked up only for a
/// document with a project id, the data-model component only for one with a lineage URL, so a
/// local document costs only the reads of its own properties.
KV_API StandardDocumentFields ExtractFromDocument(const Document* document);

} // namespace Kr::Analytics

namespace Kv {

/// Reports what the user does with the application's live updates. Each call starts analytics
/// and tracking first, so its report is sent at once, together with every report held until then.
class KV_API LiveUpdateAnalytics {
public:
    static void track(Kr::LiveUpdateMgr::ActionType action, Kr::LiveUpdateMgr::TriggerFrom trigger);
    /// The wait before the next start-up, written with two decimals.
    static void trackNextStartup(double seconds);
};

} // namespace Kv
