#pragma once

#include "Foundation/Data/JSON.h"

#include <cstdint>
#include <optional>

namespace Kv {

/// How the input factories read a JSON description: a missing or mistyped member gives a
/// default, never an error.
namespace DescriptionMembers {

/// The member when present; one that is not a `T` reads as `T{}`.
template <class T>
std::optional<T> read(const Kr::JSONNode& description, const char* name)
{
    if (!description.exists(name))
        return std::nullopt;
    T value{};
    if (!description[name].get(value))
        value = T{};
    return value;
}

/// The input id a description's id becomes: its low byte.
inline std::uint8_t inputId(std::uint32_t id)
{
    return static_cast<std::uint8_t>(id);
}

} // namespace DescriptionMembers

} // namespace Kv
