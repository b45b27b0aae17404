#pragma once

#include "Common/Export.h"
#include "Common/Notification.h"
#include "Inputs/JSON/InputInterfaces.h"
#include "Inputs/Text/StringCommandInputBase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kv {

class StringCommandInput;
class ToolTipInfo;
struct MRUData;

using CompanionClassFactoryForStringCommandInput = CompanionClassFactoryFor<StringCommandInput>;

/// The single-line text field of a command dialog. Besides its text it keeps a placeholder, a
/// password mode, a validity state with the last rejected text, an optional validator, and the
/// recently-used list the dialog shows; each is announced through its own notification.
///
/// In password mode the text stays in memory only: it writes no transcript line, no preset value,
/// no remembered setting and never reaches the recently-used list.
class KV_API StringCommandInput : public StringCommandInputBase, public IInputToJSON {
    KR_INTERFACE(Kv::StringCommandInput, StringCommandInputBase, IInputToJSON)

public:
    Kr::UniqueString* factoryId() const override;

    using Validator = std::function<bool(const std::wstring&)>;

    static StringCommandInput* make(CommandInputSet* set, std::uint8_t id, Info* info);

    bool updateSoon() const { return m_updateSoon; }
    void updateSoon(bool value) { m_updateSoon = value; }

    void validatorFunctor(Validator validator) { m_validator = std::move(validator); }
    bool hasValidatorFunctor() const { return static_cast<bool>(m_validator); }
    /// True without a validator.
    bool validateWithFunctor(const std::wstring& text) const;
    /// Judges an edited text; the value is not changed. A rejected text marks the input invalid,
    /// raises the value-error flag and becomes the invalidated value.
    bool validateTextChange(const std::wstring& text);

    bool getValid() const { return m_valid; }
    void setValid(bool value);
    bool valueErrorFlag() const { return m_valueErrorFlag; }
    /// A new flag also marks the input valid exactly when the flag is clear.
    void valueErrorFlag(bool value);
    const std::wstring& getInvalidatedValue() const { return m_invalidatedValue; }
    void setInvalidatedValue(const std::wstring& text) { m_invalidatedValue = text; }

    void placeHolder(const std::wstring& text) { m_placeHolder.change(text); }
    std::wstring getPlaceHolderValue() const { return m_placeHolder; }
    void mruCategory(const std::string& category) { m_mruCategory.change(category); }
    std::string getMruCategory() const { return m_mruCategory; }
    bool temporaryValueFlag() const { return m_temporaryValueFlag; }
    void temporaryValueFlag(bool value) { m_temporaryValueFlag.change(value); }
    bool isPassword() const { return m_isPassword; }
    void isPassword(bool value) { m_isPassword.change(value); }
    bool checkUpdateMRUIfEmpty() const { return m_checkUpdateMRUIfEmpty; }

    /// Nothing in password mode.
    void updateMRU(const std::wstring& text, bool keep);
    /// Asks the dialog to add the current text to its recent values; nothing in password mode.
    virtual void addValueToMRU();
    void spinButtonPressed(bool up) { onSpinButtonPressed(up); }
    /// Records the focus change when the transcript is recording, then fires it as an event.
    void activeFocusChanged(bool hasFocus);

    void populateMRUCommands(std::vector<Info*>& commands) override { populateStringMRUCommands(commands); }
    void triggerMRUCommand(const std::wstring& id, const std::wstring& text) override
    {
        triggerStringMRUCommand(id, text);
    }
    /// Remembers the last setting as every input does, then offers a committed text as recent value.
    void preCommandEndNotification(bool committed) override;

    virtual void onSpinButtonPressed(bool /*up*/) {}
    virtual void onUpdateStringTooltip(ToolTipInfo& /*tooltip*/) {}
    virtual void populateStringMRUCommands(std::vector<Info*>& /*commands*/) {}
    virtual void triggerStringMRUCommand(const std::wstring& /*id*/, const std::wstring& /*text*/) {}

    const NotificationField<bool> valueErrorNotification;
    const NotificationField<bool> temporaryValueNotification;
    const NotificationField<std::wstring> placeHolderNotification;
    const NotificationField<bool> passwordNotification;
    const NotificationField<std::wstring> mruValueNotification;
    /// Fired with true when the dialog should add the text to its recent values.
    const NotificationField<bool> addToMRUNotification;
    const NotificationField<std::vector<MRUData*>> mruMenuNotification;
    const NotificationField<std::string> mruCategoryNotification;
    const NotificationField<bool> validityNotification;

    ~StringCommandInput() override;

protected:
    StringCommandInput(CommandInputSet* set, std::uint8_t id, Info* info);

    bool keepsTextPrivate() const override { return m_isPassword; }
    void onAppendToMRUMenu() override;
    void onStoreValue(Kr::JSONNode& node) const override;

private:
    bool m_updateSoon = false;
    Validator m_validator;
    NotifiedValue<bool> m_valid;
    NotifiedValue<std::wstring> m_placeHolder;
    NotifiedValue<std::wstring> m_mruValue;
    NotifiedValue<std::string> m_mruCategory;
    NotifiedValue<bool> m_valueErrorFlag;
    NotifiedValue<bool> m_temporaryValueFlag;
    NotifiedValue<bool> m_isPassword;
    std::wstring m_invalidatedValue;
    bool m_checkUpdateMRUIfEmpty = false;
};

} // namespace Kv
