#pragma once

#include "Foundation/Export.h"
#include "Foundation/RefCounted.h"

namespace Kr {

class JSONRef;
class Selection;

namespace Comp {

/// Writes selections as occurrence paths in JSON: an object with the path's text under "path" and,
/// when the pick has one, the picked point under "hitPoint" as an array of three numbers.
class KR_PLATFORM_API OccurrencePathConvertor {
public:
    /// False, leaving OUT as it was, for a selection that names no object path.
    static bool SelectionToJSON(const StrongRef<Selection>& selection, JSONRef& out);
};

} // namespace Comp
} // namespace Kr
