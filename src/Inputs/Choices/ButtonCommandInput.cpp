/*
 * Implements a button as a bool input whose state flips on a press, together with the data that
 * describes how it is shown. A press arrives at updateState and goes through value(), the same
 * setter that restored and preset values use. Presets go through BoolInputSettings, so a button
 * and a check box store theirs in the same form. Hovering takes a separate path: focusOn and
 * focusOff send events and leave the value alone.
 */
#include "Inputs/Choices/ButtonCommandInput.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Inputs/Choices/StoredInputValues.h"
#include "Inputs/CommandInputEvents.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::ButtonCommandInput);
KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::ButtonCommandInputUIData);

namespace Kv {

// Gives the same kind as the check box does, so this id alone does not tell a button from a check
// box.
Kr::UniqueString* ButtonCommandInput::factoryId() const
{
    static Kr::UniqueString* const kind = Kr::UniqueString::find("crva::core::BoolValueCommandInput");
    return kind;
}

ButtonCommandInput* ButtonCommandInput::make(CommandInputSet* set, std::uint8_t id, Info* info)
{
    auto* input = new ButtonCommandInput(set, id, info);
    return input->postCreation() ? input : nullptr;
}

ButtonCommandInput::ButtonCommandInput(CommandInputSet* set, std::uint8_t id, Info* info)
    : CommandInput<bool>(set, id, info)
{
    valueUnset(true);
    selectionDependant(false);
    queueCompanionCreation<ButtonCommandInput>();
}

ButtonCommandInput::~ButtonCommandInput()
{
    // Its companions go first, while the button is whole: one may read it as it goes, or destroy it,
    // which then does nothing.
    releaseCompanions();
}

bool ButtonCommandInput::restoreLastSetting()
{
    // False tells the caller that nothing is remembered. Past this point the result is true, even
    // when no option is found and the value stays as it was.
    if (!hasRememberedValue())
        return false;
    if (auto* option = StoredInputValues::rememberedValueOption<bool>(rememberLastSettingKey()))
        value(option->value());
    return true;
}

void ButtonCommandInput::updateLastSetting()
{
    if (auto* option = StoredInputValues::rememberedValueOption<bool>(rememberLastSettingKey())) {
        option->value(value());
        option->persist(persistLastSetting());
    }
}

void ButtonCommandInput::savePresetValues(CommandPresetValueList& values) const
{
    if (storeWithPresets())
        BoolInputSettings::save(values, value());
}

void ButtonCommandInput::loadPresetValues(int schemaVersion, const CommandPresetValueList& values)
{
    if (const bool* loaded = BoolInputSettings::loadedValue(schemaVersion, values))
        value(*loaded);
}

void ButtonCommandInput::updateState()
{
    // The state is a toggle, not a pulse: from false, one press gives true and a second gives
    // false again.
    value(!value());
}

void ButtonCommandInput::focusOn()
{
    // The event lives on the stack, so the pointer handed out is valid only until this method
    // returns.
    CommandInputHoverEvent event(this, CommandInputHoverEvent::eHoverStarted);
    CommandInputEventSource::get().fireCommandInputEvent(&event);
}

void ButtonCommandInput::focusOff()
{
    CommandInputHoverEvent event(this, CommandInputHoverEvent::eHoverEnded);
    CommandInputEventSource::get().fireCommandInputEvent(&event);
}

void ButtonCommandInput::onCreateTranscriptEntry(std::wstring& entry)
{
    entry = L"Commands.SetButtonValue \"" + key() + L"\" " + (value() ? L"1" : L"0") + L" ";
}

std::unique_ptr<ButtonCommandInputUIData> ButtonCommandInputUIData::make(CommandInputBase* input)
{
    auto data = std::make_unique<ButtonCommandInputUIData>(input);
    // The constructor only queues the companion request; this call follows once the object is
    // complete. Data constructed directly, without make, does not get it.
    data->createCompanion();
    return data;
}

ButtonCommandInputUIData::ButtonCommandInputUIData(CommandInputBase* input)
    : CommandInputUIData(input)
    , m_expanded(false, expandedNotification, this)
    , m_text({}, textNotification, this)
{
    queueCompanionCreation<ButtonCommandInputUIData>();
}

// The notification fields are copied from the source, so listeners are shared. The two values are
// built anew from the source's current ones and bound to this object, so that a change made here
// is not reported as the source's. This constructor queues no companion creation itself.
ButtonCommandInputUIData::ButtonCommandInputUIData(const ButtonCommandInputUIData& other)
    : CommandInputUIData(other)
    , expandedNotification(other.expandedNotification)
    , alignLeftNotification(other.alignLeftNotification)
    , alignCenterNotification(other.alignCenterNotification)
    , alignRightNotification(other.alignRightNotification)
    , textQueryNotification(other.textQueryNotification)
    , textNotification(other.textNotification)
    , m_expanded(other.m_expanded.get(), expandedNotification, this)
    , m_text(other.m_text.get(), textNotification, this)
{
}

ButtonCommandInputUIData::~ButtonCommandInputUIData()
{
    // Its companions go first, while the data is whole: one may read it as it goes.
    releaseCompanions();
}

} // namespace Kv
