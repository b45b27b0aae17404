/*
 * Moves a text input's value between the live input, the remembered last setting, the preset list
 * and the transcript. Restoring, updating, saving, loading and transcript writing all check
 * keepsTextPrivate before they touch the text. The two reading paths assign with a second argument
 * of false, unlike a plain assignment.
 */
#include "Inputs/Text/StringCommandInputBase.h"

#include "Foundation/Text/Strings.h"
#include "Inputs/Choices/StoredInputValues.h"

namespace Kv {

namespace {

// Saving and loading must use the same name: after a change here, presets stored under the old
// name would no longer be found.
const std::wstring presetName = L"value";

} // namespace

StringCommandInputBase* StringCommandInputBase::make(CommandInputSet* set, std::uint8_t id, Info* info)
{
    auto* input = new StringCommandInputBase(set, id, info);
    return input->postCreation() ? input : nullptr;
}

StringCommandInputBase::StringCommandInputBase(CommandInputSet* set, std::uint8_t id, Info* info)
    : CommandInput<std::wstring>(set, id, info)
{
    valueUnset(true);
}

bool StringCommandInputBase::restoreLastSetting()
{
    if (keepsTextPrivate() || !hasRememberedValue())
        return false;
    if (auto* option = StoredInputValues::rememberedValueOption<std::wstring>(rememberLastSettingKey()))
        value(option->value(), false);
    return true;
}

void StringCommandInputBase::updateLastSetting()
{
    if (keepsTextPrivate())
        return;
    if (auto* option = StoredInputValues::rememberedValueOption<std::wstring>(rememberLastSettingKey())) {
        option->value(value());
        option->persist(persistLastSetting());
    }
}

void StringCommandInputBase::savePresetValues(CommandPresetValueList& values) const
{
    // storeWithPresets is consulted on saving alone; loading still takes a text that the preset
    // list holds.
    if (!storeWithPresets() || keepsTextPrivate())
        return;
    StoredInputValues::put(values, presetName, value());
}

void StringCommandInputBase::loadPresetValues(int schemaVersion, const CommandPresetValueList& values)
{
    if (schemaVersion != 0 || keepsTextPrivate())
        return;
    if (const auto* text = StoredInputValues::find<std::wstring>(values, presetName))
        value(*text, false);
}

void StringCommandInputBase::onCreateTranscriptEntry(std::wstring& entry)
{
    if (keepsTextPrivate())
        return;
    entry =
        L"Commands.SetString " + Kr::Strings::quoteForSpace(key()) + L" " + Kr::Strings::quoteEmptyOrForSpace(value());
}

} // namespace Kv
