// The JSON wrapper: text that parses writes out, compact or indented, as text that parses to the
// same tree.

#include "Targets/FuzzTarget.h"

#include "Foundation/Data/JSON.h"

namespace KvFuzz {

void json(std::string_view input)
{
    const Kr::JSONNode parsed(input);
    if (!parsed.isValid())
        return;
    for (const bool pretty : {false, true}) {
        const std::string written = parsed.stringify(pretty);
        const Kr::JSONNode reread(written);
        check(reread.isValid(), "written JSON parses", written);
        check(reread == parsed, "written JSON parses to the same tree", written);
        check(reread.stringify(pretty) == written, "written JSON writes the same text again", written);
    }
}

} // namespace KvFuzz
