#pragma once

#include "Common/Export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kv {

/// One button of a group header. The first text is the id that a press sends
/// (`CommandInputGroup::notifyGroupButtonCommandTriggered`), by which a replayed press is known;
/// the library reads no other field: their meaning is shared between the code that sets the
/// buttons and the user interface that shows them. Copied deeply.
struct KV_API GroupButtonInfo {
    /// The id of the button's command.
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
