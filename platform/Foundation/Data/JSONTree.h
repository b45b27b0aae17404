#pragma once

// Reading JSON text into the tree that `Kr::JSONNode` wraps, for the platform's own sources that
// work on that tree themselves. Internal to the platform library.

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

namespace Kr::JSONTree {

/// Parses TEXT (UTF-8) into OUT. For text that is not JSON, or that nests deeper than
/// `kMaxNesting`, OUT becomes null, WHY tells the reason, and the answer is false. Never throws.
bool parse(std::string_view text, nlohmann::ordered_json& out, std::wstring& why);

} // namespace Kr::JSONTree
