#pragma once

#include "Common/Export.h"

#include <string>

namespace Kv {

/// One extra entry for the most-recently-used menu of a command input: a flag and two texts, which
/// the code that makes the record and the companion that shows it give their meaning. The library
/// stores them and never reads them.
struct KV_API MRUData {
    MRUData(bool flag, std::wstring first, std::wstring second);

    /// A new record on the heap; the caller owns it until it hands it on (an input that receives a
    /// list of records takes them over).
    static MRUData* getMRUData(bool flag, std::wstring first, std::wstring second);

    bool flag;
    std::wstring first;
    std::wstring second;
};

} // namespace Kv
