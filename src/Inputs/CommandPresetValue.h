#pragma once

// The value that a command input hands to a preset, and the list in which an input's named values
// travel. The order of the alternatives is the type number stored in every preset file.

#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Kv {

using CommandPresetValue =
    std::variant<bool, std::int8_t, std::int16_t, std::int32_t, std::int64_t, std::uint8_t, std::uint16_t,
                 std::uint32_t, std::uint64_t, float, double, boost::uuids::uuid, std::string, std::wstring,
                 std::vector<bool>, std::vector<std::int8_t>, std::vector<std::int16_t>, std::vector<std::int32_t>,
                 std::vector<std::int64_t>, std::vector<std::uint8_t>, std::vector<std::uint16_t>,
                 std::vector<std::uint32_t>, std::vector<std::uint64_t>, std::vector<float>, std::vector<double>,
                 std::vector<boost::uuids::uuid>, std::vector<std::string>, std::vector<std::wstring>>;

/// An input's named preset values, in the order the input appended them; names need not be unique.
using CommandPresetValueList = std::vector<std::pair<std::wstring, CommandPresetValue>>;

} // namespace Kv
