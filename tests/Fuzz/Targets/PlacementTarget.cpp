// A handle's placement record read from JSON, its kind named on the input's first line: a record
// that reads writes out as JSON that reads again into a record that writes the same JSON.

#include "Targets/FuzzTarget.h"

#include "Manipulators/PlacementRecordsTable.h"

#include "Foundation/Data/JSON.h"

#include <algorithm>

namespace KvFuzz {

void placement(std::string_view input)
{
    const std::vector<KvTest::RecordKind>& kinds = KvTest::allRecordKinds();
    check(!kinds.empty(), "the record table has kinds");
    const std::size_t end = std::min(input.find('\n'), input.size());
    const std::string_view name = input.substr(0, end);
    const auto kind = std::find_if(kinds.begin(), kinds.end(), [name](const auto& k) { return name == k.name; });
    if (kind == kinds.end())
        return;
    const std::string_view rest = input.substr(std::min(end + 1, input.size()));

    const auto record = kind->empty();
    if (!record->fromJSON(Kr::JSONNode(rest)))
        return;
    Kr::JSONNode written;
    record->toJSON(written);
    const std::string text = written.stringify();

    const auto again = kind->empty();
    check(again->fromJSON(Kr::JSONNode(text)), "a written record reads back", std::string(kind->name) + " " + text);
    Kr::JSONNode rewritten;
    again->toJSON(rewritten);
    check(rewritten.stringify() == text, "a written record reads back to the same record",
          std::string(kind->name) + " " + text + " -> " + rewritten.stringify());
}

} // namespace KvFuzz
