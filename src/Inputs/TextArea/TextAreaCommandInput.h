#pragma once

#include "Common/Export.h"
#include "Common/Notification.h"
#include "Geometry/Types.h"
#include "Inputs/CommandInput.h"
#include "Inputs/CommandInputUIData.h"
#include "Inputs/JSON/InputInterfaces.h"
#include "Inputs/JSON/JSONToInputFactory.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace Kr::Parameters {
class VariableContext;
}

namespace Kv {

class TextAreaCommandInput;
class TextAreaCommandInputBase;
class TextAreaCommandInputUIData;
class ToolbarTextArea;

using CompanionClassFactoryForTextAreaCommandInput = CompanionClassFactoryFor<TextAreaCommandInput>;
using CompanionClassFactoryForTextAreaCommandInputUIData = CompanionClassFactoryFor<TextAreaCommandInputUIData>;

/// A plain multi-line text field: always valid; its line replays each text line as one argument.
class KV_API TextAreaCommandInputBase : public CommandInput<std::wstring> {
    KR_INTERFACE(Kv::TextAreaCommandInputBase, CommandInputBase)

public:
    static TextAreaCommandInputBase* make(CommandInputSet* set, std::uint8_t id, Info* info);

protected:
    TextAreaCommandInputBase(CommandInputSet* set, std::uint8_t id, Info* info);

    void onValidate() override;
    /// "Commands.SetTextAreaString key" and each non-empty run of the text between line breaks,
    /// quoted and followed by a blank.
    void onCreateTranscriptEntry(std::wstring& entry) override;
};

/// What an expression-mode text area shows in place of its expression.
struct TextAreaAlternateDisplayData {
    bool showingLiteralTextValue = false;
    std::wstring textExpression;
    /// The evaluated text, or the error text shown in its place.
    std::wstring literalText;
    /// Evaluation failed, or gave an empty text.
    bool literalValueError = false;

    bool operator==(const TextAreaAlternateDisplayData&) const = default;
};

/// The multi-line text field of a dialog. Its value is plain text, a small HTML fragment, or, in
/// expression mode, a text expression evaluated against the parameters of the edited asset, whose
/// result the field can show in place of the expression. Text typed but not yet submitted is kept
/// apart from the value.
class KV_API TextAreaCommandInput : public TextAreaCommandInputBase, public IInputToJSON {
    KR_INTERFACE(Kv::TextAreaCommandInput, TextAreaCommandInputBase, IInputToJSON)

public:
    Kr::UniqueString* factoryId() const override;

    enum EMessageType : int { eNoMessage = 0 };

    static TextAreaCommandInput* make(CommandInputSet* set, std::uint8_t id, Info* info);

    /// The value with every tag removed; entities stay as written.
    std::wstring text() const;

    /// Evaluates the expression; false, with an empty literal, when it does not parse, does not
    /// evaluate or gives neither a text nor a number. An empty expression gives an empty literal.
    bool getLiteralTextString(const std::wstring& expression, std::wstring& literal) const;
    /// The literal of the value in expression mode; the value itself otherwise.
    bool getLiteralTextString(std::wstring& literal) const;

    /// Shows the literal of the unsubmitted text, or else of the value; never an empty literal.
    void switchToShowingLiteralTextValue();
    void switchToShowingTextExpression();

    /// Every edit of the user. An unsubmitted edit is kept apart and leaves the value alone.
    void textChanged(const std::wstring& text, bool unsubmitted);
    /// Leaving the field while the literal shows returns to the expression. Fires and records the
    /// focus change.
    virtual void onFocusChange(bool focused);

    EMessageType messageType() const { return m_messageType; }
    /// Notifies also for an equal value.
    void messageType(EMessageType value) { m_messageType.set(value); }
    bool isTextPlain() const { return m_textPlain; }
    void setTextPlain(bool value) { m_textPlain.change(value); }
    std::wstring placeHolder() const { return m_placeHolder; }
    void placeHolder(const std::wstring& value) { m_placeHolder.change(value); }
    bool hasValueErrorFlag() const { return m_valueErrorFlag; }
    void setValueErrorFlag(bool value) { m_valueErrorFlag.change(value); }
    bool getExpressionTextInputMode() const { return m_expressionMode; }
    void setExpressionTextInputMode(bool value) { m_expressionMode.change(value); }
    TextAreaAlternateDisplayData alternateDisplayData() const { return m_alternateDisplayData; }
    bool showingLiteralTextValue() const { return m_alternateDisplayData.get().showingLiteralTextValue; }
    bool literalValueError() const { return m_alternateDisplayData.get().literalValueError; }
    bool restrictStyles() const { return m_restrictStyles; }
    void setRestrictStyles(bool value) { m_restrictStyles = value; }
    std::string defaultFontFamily() const { return m_defaultFontFamily; }
    void setDefaultFontFamily(const std::string& value) { m_defaultFontFamily = value; }
    std::set<std::string> allowedFontFamilies() const { return m_allowedFontFamilies; }
    void setAllowedFontFamilies(std::set<std::string> value) { m_allowedFontFamilies = std::move(value); }
    std::uint64_t maxTextLength() const { return m_maxTextLength; }
    void setMaxTextLength(std::uint64_t value) { m_maxTextLength = value; }
    /// Whether unsubmitted text is present; copies it when it is.
    bool getUnsubmittedContent(std::wstring& content) const;
    void setUnsubmittedContent(const std::wstring& content);
    /// Forgets that unsubmitted text is present; the text itself stays, ignored.
    void clearUnsubmittedContent() { m_hasUnsubmittedContent = false; }
    bool wantAutoCompleter() const { return m_wantAutoCompleter; }
    void setWantAutoCompleter(bool value) { m_wantAutoCompleter = value; }
    int numRows() const { return m_numRows; }
    void numRows(int value) { m_numRows.change(value); }
    int layoutType() const { return m_layoutType; }
    void layoutType(int value) { m_layoutType.change(value); }
    bool isFxButtonVisible() const { return m_fxButtonVisible; }
    void isFxButtonVisible(bool value) { m_fxButtonVisible.change(value); }
    /// Owned by the user interface; only kept here.
    ToolbarTextArea* toolbarTextArea() const { return m_toolbarTextArea; }
    void toolbarTextArea(ToolbarTextArea* value) { m_toolbarTextArea = value; }

    const std::shared_ptr<Notification<EMessageType>>& messageTypeNotification() const
    {
        return m_messageType.notification();
    }
    const std::shared_ptr<Notification<bool>>& textPlainNotification() const { return m_textPlain.notification(); }
    const std::shared_ptr<Notification<std::wstring>>& placeHolderNotification() const
    {
        return m_placeHolder.notification();
    }
    const std::shared_ptr<Notification<bool>>& valueErrorFlagNotification() const
    {
        return m_valueErrorFlag.notification();
    }
    const std::shared_ptr<Notification<bool>>& expressionModeNotification() const
    {
        return m_expressionMode.notification();
    }
    const std::shared_ptr<Notification<TextAreaAlternateDisplayData>>& alternateDisplayDataNotification() const
    {
        return m_alternateDisplayData.notification();
    }
    const std::shared_ptr<Notification<int>>& numRowsNotification() const { return m_numRows.notification(); }
    const std::shared_ptr<Notification<int>>& layoutTypeNotification() const { return m_layoutType.notification(); }
    const std::shared_ptr<Notification<bool>>& fxButtonVisibleNotification() const
    {
        return m_fxButtonVisible.notification();
    }

    ~TextAreaCommandInput() override;

protected:
    TextAreaCommandInput(CommandInputSet* set, std::uint8_t id, Info* info);

    void onChanged() override { onValidate(); }
    void onValidate() override;
    void onCreateTranscriptEntry(std::wstring& entry) override;
    void onValidityChanged() override;
    void onStoreValue(Kr::JSONNode& node) const override;
    /// A subclass adds parameter overrides before an evaluation.
    virtual void onAddParameterOverrides(Kr::Parameters::VariableContext& /*variables*/) const {}

private:
    bool expressionShown() const { return m_expressionMode && !showingLiteralTextValue(); }

    NotifiedValue<EMessageType> m_messageType;
    NotifiedValue<bool> m_textPlain;
    NotifiedValue<std::wstring> m_placeHolder;
    NotifiedValue<bool> m_valueErrorFlag;
    NotifiedValue<bool> m_expressionMode;
    NotifiedValue<TextAreaAlternateDisplayData> m_alternateDisplayData;
    bool m_restrictStyles = false;
    std::string m_defaultFontFamily;
    std::set<std::string> m_allowedFontFamilies;
    std::uint64_t m_maxTextLength = 0;
    bool m_hasUnsubmittedContent = false;
    std::wstring m_unsubmittedContent;
    bool m_wantAutoCompleter = true;
    NotifiedValue<int> m_numRows;
    NotifiedValue<int> m_layoutType;
    NotifiedValue<bool> m_fxButtonVisible;
    ToolbarTextArea* m_toolbarTextArea = nullptr;
};

/// The text area's channel to its view. Setters notify, changed or not; the row count is asked of
/// the view and is 0 without one.
class KV_API TextAreaCommandInputUIData : public CommandInputUIData {
public:
    static std::unique_ptr<TextAreaCommandInputUIData> make(CommandInputBase* input);
    explicit TextAreaCommandInputUIData(CommandInputBase* input);
    TextAreaCommandInputUIData(const TextAreaCommandInputUIData& other) = default;
    ~TextAreaCommandInputUIData() override;

    /// The colour the text starts with: red, green and blue -1, alpha 1.
    static const Kr::Color& startingTextColor();

    int numRows() { return ask(rowCountQuery, 0); }
    void numRows(int value) { m_numRows.set(value); }
    void setLineWrapMode(int value) { m_lineWrapMode.set(value); }
    void setWordWrapMode(int value) { m_wordWrapMode.set(value); }
    void textColor(const Kr::Color& value) { m_textColor.set(value); }

    NotificationField<int&> rowCountQuery;
    const std::shared_ptr<Notification<int>>& numRowsNotification() const { return m_numRows.notification(); }
    const std::shared_ptr<Notification<int>>& lineWrapModeNotification() const { return m_lineWrapMode.notification(); }
    const std::shared_ptr<Notification<int>>& wordWrapModeNotification() const { return m_wordWrapMode.notification(); }
    const std::shared_ptr<Notification<Kr::Color>>& textColorNotification() const { return m_textColor.notification(); }

private:
    NotifiedValue<int> m_numRows;
    NotifiedValue<int> m_lineWrapMode;
    NotifiedValue<int> m_wordWrapMode;
    NotifiedValue<Kr::Color> m_textColor;
};

/// Makes text areas from descriptions of the type "textArea"; only "value" is read.
class KV_API JSONToTextAreaCommandInputFactory final : public JSONToInputFactory {
public:
    JSONToTextAreaCommandInputFactory();

protected:
    CommandInputBase* onMakeCommandInput(const Kr::JSONNode& description, CommandInputSet* set, std::uint32_t id,
                                         Info* info, std::wstring* error) override;
};

} // namespace Kv
