#pragma once

#include "Common/Export.h"

#include "Services/Analytics.h"

namespace Kr::Analytics {

/// The identification of DOCUMENT for its command reports; all empty for null. Never fails and
/// stays cheap: it reads the document's own properties only.
KV_API StandardDocumentFields ExtractFromDocument(const Document* document);

} // namespace Kr::Analytics
