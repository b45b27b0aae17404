#pragma once

#include "Common/Export.h"
#include "Common/Notification.h"
#include "Inputs/CommandInput.h"
#include "Inputs/CommandInputUIData.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Kv {

class ButtonCommandInput;
class ButtonCommandInputUIData;

using CompanionClassFactoryForButtonCommandInput = CompanionClassFactoryFor<ButtonCommandInput>;
using CompanionClassFactoryForButtonCommandInputUIData = CompanionClassFactoryFor<ButtonCommandInputUIData>;

/// The push button of a command dialog. Each press flips its bool state, so the command sees it as a
/// value change, recorded as "Commands.SetButtonValue"; the state is remembered and saved with
/// presets as a check box's is. Hovering is reported as hover events.
class KV_API ButtonCommandInput : public CommandInput<bool> {
    KR_INTERFACE(Kv::ButtonCommandInput, CommandInputBase)

public:
    Kr::UniqueString* factoryId() const override;

    static ButtonCommandInput* make(CommandInputSet* set, std::uint8_t id, Info* info);

    bool restoreLastSetting() override;
    /// Leaves the option's default alone.
    void updateLastSetting() override;
    void savePresetValues(CommandPresetValueList& values) const override;
    void loadPresetValues(int schemaVersion, const CommandPresetValueList& values) override;

    /// A press: flips the state.
    virtual void updateState();
    virtual void focusOn();
    virtual void focusOff();

    ~ButtonCommandInput() override;

protected:
    ButtonCommandInput(CommandInputSet* set, std::uint8_t id, Info* info);

    void onValidate() override { valid(true, false); }
    void onCreateTranscriptEntry(std::wstring& entry) override;
};

/// How a button shows: its text, its alignment and whether it is expanded. Keeps no alignment; a
/// copy shares the notifications of its source.
class KV_API ButtonCommandInputUIData : public CommandInputUIData {
public:
    static std::unique_ptr<ButtonCommandInputUIData> make(CommandInputBase* input);
    explicit ButtonCommandInputUIData(CommandInputBase* input);
    ButtonCommandInputUIData(const ButtonCommandInputUIData& other);
    ~ButtonCommandInputUIData() override;

    void alignLeft() { alignLeftNotification->notify(); }
    void alignCenter() { alignCenterNotification->notify(); }
    void alignRight() { alignRightNotification->notify(); }
    /// Notifies also when unchanged.
    void expanded(bool value) { m_expanded.set(value); }
    bool expanded() const { return m_expanded; }
    /// What the companions answer; empty without them.
    std::wstring text() { return ask(textQueryNotification, std::wstring()); }
    void text(const std::wstring& value) { m_text.set(value); }

    const NotificationField<bool> expandedNotification;
    const NotificationField<> alignLeftNotification;
    const NotificationField<> alignCenterNotification;
    const NotificationField<> alignRightNotification;
    const NotificationField<std::wstring&> textQueryNotification;
    const NotificationField<std::wstring> textNotification;

private:
    NotifiedValue<bool> m_expanded;
    NotifiedValue<std::wstring> m_text;
};

} // namespace Kv
