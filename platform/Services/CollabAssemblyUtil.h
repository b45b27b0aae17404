#pragma once

#include "Foundation/Export.h"

#include <string>

namespace Kr {
class Document;
}

namespace Kr::CollabAssemblyUtil {

/// "Assembly" for a design that holds component instances, "Part" for one that holds none, empty
/// for a document without a component design.
KR_PLATFORM_API std::wstring getDocumentStructureTypeAsString(const Document* document);

} // namespace Kr::CollabAssemblyUtil
