#pragma once
// How the host's messages describe an input: what it takes, and counts in words.

#include <cstddef>
#include <string>
#include <string_view>

namespace Kv {
class CommandInputBase;
class RangeCommandIntInput;
class RangeCommandFloatInput;
class RealValueCommandInput;
} // namespace Kv

namespace KvHost {

/// "1 value", "2 values": the count and the word that goes with it.
std::wstring counted(std::size_t count, std::wstring_view one, std::wstring_view many);

/// What the number input's limits allow, as the user reads them: ": it must be above 0 mm", or
/// nothing for an input without limits.
std::wstring limitsText(const Kv::RealValueCommandInput& input);

/// What the range takes: "2 to 12", "one of 2, 4, 8", with "in rising order" for more than one
/// value.
std::wstring takesText(const Kv::RangeCommandIntInput& input);
std::wstring takesText(const Kv::RangeCommandFloatInput& input);

/// Why the input stands in the way of a commit, as the dialog would mark it: "Plate needs a
/// selection", "Diameter is not valid: it must be above 0 mm".
std::wstring invalidText(const Kv::CommandInputBase& input);

} // namespace KvHost
