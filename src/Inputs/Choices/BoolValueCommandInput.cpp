/*
 * Carries a bool between its live value, the remembered option and a command's presets. The check
 * box is built through make, which runs postCreation once the constructor is done; after that the
 * restore and load methods write through value(), and the update and save methods read from it.
 * BoolInputSettings keeps the preset name and the version test in one place, so that saving and
 * loading agree. BoolValueSelection is a smaller relative: a notified bool with an id, without any
 * storage of its own.
 */
#include "Inputs/Choices/BoolValueCommandInput.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Foundation/Data/JSON.h"
#include "Foundation/TextConversion.h"
#include "Inputs/Choices/StoredInputValues.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::BoolValueCommandInput);
KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::BoolValueSelection);

namespace Kv {

namespace BoolInputSettings {

namespace {
const std::wstring presetName = L"value";
} // namespace

// Null means there is nothing to apply: a version other than 0, or no bool under the name. The
// callers then leave their value as it is.
const bool* loadedValue(int schemaVersion, const CommandPresetValueList& values)
{
    return schemaVersion == 0 ? StoredInputValues::find<bool>(values, presetName) : nullptr;
}

void save(CommandPresetValueList& values, bool value)
{
    StoredInputValues::put(values, presetName, value);
}

} // namespace BoolInputSettings

Kr::UniqueString* BoolValueCommandInput::factoryId() const
{
    static Kr::UniqueString* const kind = Kr::UniqueString::find("crva::core::BoolValueCommandInput");
    return kind;
}

BoolValueCommandInput* BoolValueCommandInput::make(CommandInputSet* set, std::uint8_t id, Info* info)
{
    auto* input = new BoolValueCommandInput(set, id, info);
    // When postCreation returns false the caller gets null, so the result has to be checked before
    // use.
    return input->postCreation() ? input : nullptr;
}

BoolValueCommandInput::BoolValueCommandInput(CommandInputSet* set, std::uint8_t id, Info* info)
    : CommandInput<bool>(set, id, info)
    , m_isCheckBoxRightAligned(false, checkBoxNotification, this)
{
    valueUnset(true);
    selectionDependant(false);
    queueCompanionCreation<BoolValueCommandInput>();
}

BoolValueCommandInput::~BoolValueCommandInput()
{
    // Its companions go first, while the check box is whole: one may read it as it goes, or destroy it,
    // which then does nothing.
    releaseCompanions();
}

bool BoolValueCommandInput::restoreLastSetting()
{
    if (!hasRememberedValue())
        return false;
    // When there is a remembered value but no option for the key, the current value stays and the
    // method still returns true.
    if (auto* option = StoredInputValues::rememberedValueOption<bool>(rememberLastSettingKey()))
        value(option->value());
    return true;
}

void BoolValueCommandInput::updateLastSetting()
{
    if (auto* option = StoredInputValues::rememberedValueOption<bool>(rememberLastSettingKey())) {
        option->defaultValue(m_defaultValue);
        option->value(value());
        option->persist(persistLastSetting());
    }
}

void BoolValueCommandInput::savePresetValues(CommandPresetValueList& values) const
{
    if (storeWithPresets())
        BoolInputSettings::save(values, value());
}

void BoolValueCommandInput::loadPresetValues(int schemaVersion, const CommandPresetValueList& values)
{
    if (const bool* loaded = BoolInputSettings::loadedValue(schemaVersion, values))
        value(*loaded);
}

void BoolValueCommandInput::onCreateTranscriptEntry(std::wstring& entry)
{
    // With the key flag and a true value the entry reads Commands.SetBool "flag" 1, followed by a
    // space.
    entry = L"Commands.SetBool \"" + key() + L"\" " + (value() ? L"1" : L"0") + L" ";
}

void BoolValueCommandInput::onStoreValue(Kr::JSONNode& node) const
{
    node[Kr::ToHString(key())] = value();
}

BoolValueSelection* BoolValueSelection::make(std::uint8_t id, Info* info)
{
    auto* selection = new BoolValueSelection(id, info);
    // Unlike in the input's make, the result of postCreation is not looked at: the caller gets the
    // object either way.
    selection->postCreation();
    return selection;
}

BoolValueSelection::BoolValueSelection(std::uint8_t id, Info* info)
    : m_id(id)
    , m_info(info)
    , m_value(false, valueNotification, this)
{
    queueCompanionCreation<BoolValueSelection>();
}

BoolValueSelection::~BoolValueSelection()
{
    // Its companions go while the choice is whole: one may read it as it goes.
    releaseCompanions();
}

} // namespace Kv
