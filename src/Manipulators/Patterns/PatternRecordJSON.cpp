/*
 * Converts a set of indices to and from the JSON array stored under a key.
 */
#include "Manipulators/Patterns/PatternRecordJSON.h"

namespace Kv::PatternRecordJSON {

void writeIndices(Kr::JSONRef& out, const char* key, const std::set<int>& indices)
{
    Kr::JSONRef array = out[key];
    array.makeEmptyArray();
    for (int index : indices)
        array.push_back(index);
}

void readIndices(const Kr::JSONRef& in, const char* key, std::set<int>& indices)
{
    if (!in.exists(key))
        return;
    // Filled apart from the old set, whose entries are then dropped: [3, "x", 3] reads as {0, 3}.
    std::set<int> read;
    for (const auto& element : in[key]) {
        int index = 0;
        if (element.isInteger())
            element.get(index);
        read.insert(index);
    }
    indices = std::move(read);
}

} // namespace Kv::PatternRecordJSON
