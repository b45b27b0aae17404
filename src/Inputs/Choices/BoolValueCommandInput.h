#pragma once

#include "Common/Export.h"
#include "Common/Notification.h"
#include "Common/StateChangeNotifyUtil.h"
#include "Foundation/Object.h"
#include "Inputs/CommandInput.h"
#include "Inputs/JSON/InputInterfaces.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kv {

class BoolValueCommandInput;
class BoolValueSelection;
class ToolTipInfo;

using CompanionClassFactoryForBoolValueCommandInput = CompanionClassFactoryFor<BoolValueCommandInput>;
using CompanionClassFactoryForBoolValueSelection = CompanionClassFactoryFor<BoolValueSelection>;

/// The check box of a command dialog. Its value starts false and unset; each change is recorded as
/// "Commands.SetBool", remembered as the last setting and saved with presets as "value".
class KV_API BoolValueCommandInput : public CommandInput<bool>, public IInputToJSON {
    KR_INTERFACE(Kv::BoolValueCommandInput, CommandInput<bool>, IInputToJSON)

public:
    Kr::UniqueString* factoryId() const override;

    static BoolValueCommandInput* make(CommandInputSet* set, std::uint8_t id, Info* info);

    /// What the remembered setting falls back to.
    bool defaultValue() const { return m_defaultValue; }
    void defaultValue(bool value) { m_defaultValue = value; }
    /// A mark of the owning command's; the input never reads it.
    bool toggled() const { return m_toggled; }
    void toggled(bool value) { m_toggled = value; }
    bool isCheckBoxRightAligned() const { return m_isCheckBoxRightAligned; }
    /// Notifies also when unchanged.
    void isCheckBoxRightAligned(bool value) { m_isCheckBoxRightAligned.set(value); }

    /// False without a remembered value; true once it is applied, also when it was equal.
    bool restoreLastSetting() override;
    void updateLastSetting() override;
    void savePresetValues(CommandPresetValueList& values) const override;
    void loadPresetValues(int schemaVersion, const CommandPresetValueList& values) override;

    virtual void populateBoolValueCIMRU(std::vector<Info*>& /*commands*/) {}
    virtual void triggerBoolValueCIMRU(const std::wstring& /*id*/, const std::wstring& /*text*/) {}
    virtual void updateBoolValueCITooltip(const ToolTipInfo& /*tooltip*/) {}

    const NotificationField<bool> checkBoxNotification;

    ~BoolValueCommandInput() override;

protected:
    BoolValueCommandInput(CommandInputSet* set, std::uint8_t id, Info* info);

    void onValidate() override { valid(true, false); }
    void onCreateTranscriptEntry(std::wstring& entry) override;
    void onStoreValue(Kr::JSONNode& node) const override;

private:
    bool m_toggled = false;
    bool m_defaultValue = false;
    NotifiedValue<bool> m_isCheckBoxRightAligned;
};

/// One bool choice with an id and a description that the dialog shows like an input, outside any
/// input set. Owned by its maker.
class KV_API BoolValueSelection : public ScNotifier {
    // Answers its own id alone and lists nothing: the selection is no input and offers no interface
    // to enumerate.
    KR_INTERFACE_ROOT_UNLISTED(Kv::BoolValueSelection)

public:
    static BoolValueSelection* make(std::uint8_t id, Info* info);
    ~BoolValueSelection() override;

    bool value() const { return m_value; }
    /// Notifies also when unchanged.
    void value(const bool& value) { m_value.set(value); }
    std::uint8_t id() const { return m_id; }
    /// Not owned; may be null.
    Info* info() const { return m_info; }

    const NotificationField<bool> valueNotification;

private:
    BoolValueSelection(std::uint8_t id, Info* info);

    std::uint8_t m_id;
    Info* m_info;
    NotifiedValue<bool> m_value;
};

namespace BoolInputSettings {
/// The preset value "value" of schema version 0, when the list holds a bool under that name.
const bool* loadedValue(int schemaVersion, const CommandPresetValueList& values);
void save(CommandPresetValueList& values, bool value);
} // namespace BoolInputSettings

} // namespace Kv
