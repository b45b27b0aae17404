#pragma once

#include "Common/Export.h"
#include "Common/Notification.h"
#include "Geometry/Types.h"
#include "Inputs/CommandInputUIData.h"

#include <cstdint>
#include <memory>

namespace Kv {

class StringCommandInputUIData;

using CompanionClassFactoryForStringCommandInputUIData = CompanionClassFactoryFor<StringCommandInputUIData>;

/// How a text field is formatted: text format and colour, font size, maximum length and whether
/// the text is selected on focus. Getters that only the dialog knows ask it and fall back to their
/// defaults without a companion. A copy shares the notifications of its source.
class KV_API StringCommandInputUIData : public CommandInputUIData {
public:
    /// Values other than 0 belong to the user-interface library.
    enum ETextFormatDI : std::int32_t { eDefaultTextFormat = 0 };

    /// The colour that stands for "no colour set".
    static constexpr Kr::Color noColor{-1.0f, -1.0f, -1.0f, 1.0f};

    static std::unique_ptr<StringCommandInputUIData> make(CommandInputBase* input);
    explicit StringCommandInputUIData(CommandInputBase* input);
    StringCommandInputUIData(const StringCommandInputUIData& other);
    ~StringCommandInputUIData() override;

    /// Each notifies once per call.
    void textFormat(ETextFormatDI format) { m_textFormat.set(format); }
    void textColor(const Kr::Color& color) { m_textColor.set(color); }
    void fontSize(int size) { m_fontSize.set(size); }
    void forceToChangeValue(bool value) { m_forceToChange.set(value); }
    void setComboBoxLikeMenu() { comboBoxLikeMenuNotification->notify(true); }
    /// Notify only when the value differs from what the getter answers.
    void maxLength(int length);
    void isTextSelectedOnFocus(bool value);

    Kr::Color textColor() { return ask(textColorQueryNotification, noColor); }
    Kr::Color defaultTextColor() { return ask(defaultTextColorQueryNotification, noColor); }
    int maxLength() { return ask(maxLengthQueryNotification, -1); }
    bool isTextSelectedOnFocus() { return ask(selectOnFocusQueryNotification, false); }

    const NotificationField<bool> comboBoxLikeMenuNotification;
    const NotificationField<ETextFormatDI> textFormatNotification;
    const NotificationField<Kr::Color> textColorNotification;
    const NotificationField<Kr::Color&> textColorQueryNotification;
    const NotificationField<Kr::Color&> defaultTextColorQueryNotification;
    const NotificationField<int> fontSizeNotification;
    const NotificationField<int> maxLengthNotification;
    const NotificationField<int&> maxLengthQueryNotification;
    const NotificationField<bool> selectOnFocusNotification;
    const NotificationField<bool&> selectOnFocusQueryNotification;
    const NotificationField<bool> forceToChangeNotification;

private:
    NotifiedValue<ETextFormatDI> m_textFormat;
    NotifiedValue<Kr::Color> m_textColor;
    NotifiedValue<int> m_fontSize;
    NotifiedValue<int> m_maxLength;
    NotifiedValue<bool> m_selectOnFocus;
    NotifiedValue<bool> m_forceToChange;
};

} // namespace Kv
