#pragma once

// The two stores in which inputs keep values beyond one run of a command: the named values of a
// preset, and the remembered last setting, one dynamic option per input key.

#include "Foundation/Options/Option.h"
#include "Inputs/CommandPresetValue.h"
#include "Inputs/Options/RememberedValueOptionGroups.h"

#include <string>
#include <utility>
#include <variant>

namespace Kv::StoredInputValues {

/// Replaces what the first entry of that name holds, or appends the entry.
template <class T>
void put(CommandPresetValueList& values, const std::wstring& name, T value)
{
    for (auto& [key, held] : values)
        if (key == name) {
            held = std::move(value);
            return;
        }
    values.emplace_back(name, std::move(value));
}

/// The value of the first entry of that name, or null when there is none or it holds another kind.
template <class T>
const T* find(const CommandPresetValueList& values, const std::wstring& name)
{
    for (const auto& [key, held] : values)
        if (key == name)
            return std::get_if<T>(&held);
    return nullptr;
}

/// The remembered-setting option under the key, made on first use as a dynamic option that takes
/// over a value loaded for that key before it existed. Null when the key holds an option of
/// another kind.
template <class T>
Kr::Option<T>* rememberedValueOption(const std::string& key)
{
    auto* group = UIRemLastSetValueOptionGroup::get();
    if (auto* existing = group->option(key))
        return dynamic_cast<Kr::Option<T>*>(existing);
    auto* option = new Kr::Option<T>(key, group);
    option->dynamicSetting(true);
    group->populateFromDynamicStub(option);
    return option;
}

} // namespace Kv::StoredInputValues
