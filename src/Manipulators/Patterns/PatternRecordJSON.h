#pragma once

#include "Common/Export.h"
#include "Foundation/Data/JSON.h"

#include <set>

namespace Kv::PatternRecordJSON {

/// The suppressed indices of a grid record as an array of ints, ascending; an empty set writes an
/// empty array.
KV_API void writeIndices(Kr::JSONRef& out, const char* key, const std::set<int>& indices);
/// Replaces the set with the array's elements when the key exists; an element that is not an int
/// reads as 0.
KV_API void readIndices(const Kr::JSONRef& in, const char* key, std::set<int>& indices);

} // namespace Kv::PatternRecordJSON
