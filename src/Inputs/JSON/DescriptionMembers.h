#pragma once

#include "Common/Lifetime.h"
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

/// INPUT, fresh from its maker, once `give` has handed it what its description says; null when a
/// listener of what that tells destroyed it, which is freed then. An input that comes destroyed
/// from its maker comes back as it is: its set frees it.
template <class Input, class Give>
Input* given(Input* input, Give&& give)
{
    if (!input || input->destroyed())
        return input;
    const Lifetime::Call call(*input);
    give(*input);
    return call.lives() ? input : nullptr;
}

} // namespace DescriptionMembers

} // namespace Kv
