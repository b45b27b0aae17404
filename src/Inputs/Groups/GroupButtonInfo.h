#pragma once

#include "Common/Export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kv {

/// One button of a group header. The meaning of the fields is shared between the code that sets
/// the buttons and the user interface that shows them; the library reads only the texts, one of
/// which the interface sends as the id of a press
/// (`CommandInputGroup::notifyGroupButtonCommandTriggered`), by which a replayed press is known.
/// Copied deeply.
struct KV_API GroupButtonInfo {
    std::wstring firstText;
    std::wstring secondText;
    std::wstring thirdText;
    std::wstring fourthText;
    std::uint64_t value = 0;
    std::vector<GroupButtonInfo> children;
    bool firstFlag = false;
    bool secondFlag = false;
    bool thirdFlag = false;
    std::wstring fifthText;

    friend bool operator==(const GroupButtonInfo&, const GroupButtonInfo&) = default;
};

} // namespace Kv
