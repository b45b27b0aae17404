/*
 * Implements the plain and the full multi-line text input, the UI data of the latter and the
 * factory that makes one from a JSON description. The full one can hold an expression as its
 * value: textChanged checks what is typed and keeps it as unsubmitted content or submits it, while
 * the switchToShowing methods alternate between the expression and its evaluated text. Evaluation
 * goes through getLiteralTextString, which validation uses too. The transcript command written
 * depends on the style restriction and the expression mode.
 */
#include "Inputs/TextArea/TextAreaCommandInput.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Common/Info/LocalizedString.h"
#include "Foundation/Data/JSON.h"
#include "Foundation/Text/Strings.h"
#include "Foundation/TextConversion.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/JSON/DescriptionMembers.h"
#include "Inputs/TranscriptCommandInputTrigger.h"
#include "Sessions/ActiveAssetUtils.h"
#include "Units/Expression.h"
#include "Units/Parameter.h"
#include "Units/UnitContext.h"
#include "Units/VariableContext.h"

#include <boost/algorithm/string/erase.hpp>
#include <boost/algorithm/string/replace.hpp>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::TextAreaCommandInput);
KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::TextAreaCommandInputUIData);

namespace Kv {

// ---------------------------------------------------------------------------------------------
// The plain text area

TextAreaCommandInputBase* TextAreaCommandInputBase::make(CommandInputSet* set, std::uint8_t id, Info* info)
{
    auto* input = new TextAreaCommandInputBase(set, id, info);
    return input->postCreation() ? input : nullptr;
}

TextAreaCommandInputBase::TextAreaCommandInputBase(CommandInputSet* set, std::uint8_t id, Info* info)
    : CommandInput<std::wstring>(set, id, info)
{
}

void TextAreaCommandInputBase::onValidate()
{
    valid(true);
}

void TextAreaCommandInputBase::onCreateTranscriptEntry(std::wstring& entry)
{
    // Runs of line breaks count as one, so empty lines vanish; a leading or trailing break still
    // leaves one empty piece.
    std::wstring arguments;
    const std::wstring& text = value();
    std::size_t start = 0;
    // For "a", two breaks, "b" and a final break, the pieces are "a", "b" and an empty one. An
    // empty text has no break and gives one empty quoted argument.
    while (true) {
        const std::size_t end = text.find(L'\n', start);
        // Without a further break, end is npos and the length is far too large; substr cuts it to
        // the rest of the text.
        arguments += Kr::Strings::quote(std::wstring_view(text).substr(start, end - start)) + L' ';
        if (end == std::wstring::npos)
            break;
        start = text.find_first_not_of(L'\n', end);
        if (start == std::wstring::npos) {
            arguments += Kr::Strings::quote(L"") + L' ';
            break;
        }
    }
    entry = L"Commands.SetTextAreaString " + key() + L' ' + arguments;
}

// ---------------------------------------------------------------------------------------------
// The full text area

Kr::UniqueString* TextAreaCommandInput::factoryId() const
{
    static Kr::UniqueString* const id = Kr::UniqueString::find("crva::core::TextBoxCommandInput");
    return id;
}

TextAreaCommandInput* TextAreaCommandInput::make(CommandInputSet* set, std::uint8_t id, Info* info)
{
    auto* input = new TextAreaCommandInput(set, id, info);
    return input->postCreation() ? input : nullptr;
}

TextAreaCommandInput::TextAreaCommandInput(CommandInputSet* set, std::uint8_t id, Info* info)
    : TextAreaCommandInputBase(set, id, info)
    , m_messageType(eNoMessage, this)
    , m_textPlain(false, this)
    , m_placeHolder(std::wstring(), this)
    , m_valueErrorFlag(false, this)
    , m_expressionMode(false, this)
    , m_alternateDisplayData({}, this)
    , m_numRows(0, this)
    , m_layoutType(1, this)
    , m_fxButtonVisible(true, this)
{
    queueCompanionCreation<TextAreaCommandInput>();
}

TextAreaCommandInput::~TextAreaCommandInput()
{
    // Its companions go first, while the text area is whole: one may read it as it goes, or destroy it,
    // which then does nothing.
    releaseCompanions();
}

std::wstring TextAreaCommandInput::text() const
{
    // One pass: a tag runs from "<" to the next ">"; a "<" with none after it, and everything
    // after it, stays.
    const std::wstring& source = value();
    // Example: "a<b>c</b> < d" becomes "ac < d". The two tags are skipped, and the last "<" has no
    // ">" after it, so the loop stops and the tail is copied below.
    std::wstring plain;
    plain.reserve(source.size());
    std::size_t at = 0;
    while (at < source.size()) {
        const std::size_t open = source.find(L'<', at);
        if (open == std::wstring::npos)
            break;
        const std::size_t close = source.find(L'>', open);
        if (close == std::wstring::npos)
            break;
        plain.append(source, at, open - at);
        at = close + 1;
    }
    plain.append(source, std::min(at, source.size()));
    return plain;
}

// Evaluates the expression to text and answers whether that worked. An empty expression succeeds
// with an empty literal, so callers that need some text must test for that themselves. On failure
// the literal is empty, as it is cleared first.
bool TextAreaCommandInput::getLiteralTextString(const std::wstring& expression, std::wstring& literal) const
{
    literal.clear();
    if (expression.empty())
        return true;
    const Kr::Units::UnitContext units;
    // Without an edited asset or its table the expression sees no parameters.
    const Kr::Parameters::ParameterTable* table = nullptr;
    if (const Kr::Asset* asset = ActiveAssetUtils::editingAsset())
        table = Kr::Parameters::ParameterTable::find(asset);
    Kr::Parameters::VariableContext variables(table);
    // The overrides have to be in place before parsing, since the parser resolves names through
    // this context.
    onAddParameterOverrides(variables);

    Kr::Expressions::ParseResult parsed;
    const auto node = Kr::Expressions::Interface::parse(expression, units, variables, parsed);
    if (!node || parsed.result != Kr::Expressions::ParseResult::eSuccess)
        return false;
    const Kr::Expressions::EvaluationResult result = Kr::Expressions::Interface::evaluate(*node, false);
    if (!result.success)
        return false;
    switch (result.kind) {
    case Kr::Expressions::EvaluationResult::eText: literal = result.text; return true;
    // The parsed node, not this class, decides how a number is written as text.
    case Kr::Expressions::EvaluationResult::eNumber: literal = node->createStringFromNumber(result.number); return true;
    }
    return false;
}

bool TextAreaCommandInput::getLiteralTextString(std::wstring& literal) const
{
    if (m_expressionMode)
        return getLiteralTextString(value(), literal);
    literal = value();
    return true;
}

// Shows what the expression evaluates to, taking unsubmitted typing before the stored value. The
// expression is kept beside the literal in the display data, and the value itself is not touched.
void TextAreaCommandInput::switchToShowingLiteralTextValue()
{
    const std::wstring expression = m_hasUnsubmittedContent ? m_unsubmittedContent : value();
    std::wstring literal;
    const bool evaluated = getLiteralTextString(expression, literal);
    bool error = false;
    // An empty literal counts as an error even when the evaluation succeeded; the evaluated flag
    // merely picks the message. An empty expression therefore shows "Empty string" with the error
    // flag set.
    if (literal.empty()) {
        literal = evaluated ? localizedString("TextAreaEmptyString", "Empty string")
                            : localizedString("TextAreaError", "Error parsing text expression");
        error = true;
    }
    m_alternateDisplayData.set({true, expression, literal, error});
}

void TextAreaCommandInput::switchToShowingTextExpression()
{
    // Work on a copy, so that the expression, literal and error stay as they were and the change
    // goes through set.
    TextAreaAlternateDisplayData data = m_alternateDisplayData;
    data.showingLiteralTextValue = false;
    m_alternateDisplayData.set(data);
}

// Takes text from the dialog: checks it, then stores it as unsubmitted content or as the value.
// While the literal is shown, the text is not stored and validity follows the error found when the
// display was switched. In expression mode an empty text is refused here, although
// getLiteralTextString accepts it.
void TextAreaCommandInput::textChanged(const std::wstring& text, bool unsubmitted)
{
    bool ok = true;
    std::wstring literal;
    if (showingLiteralTextValue())
        ok = !literalValueError();
    else if (m_expressionMode)
        ok = !text.empty() && getLiteralTextString(text, literal);
    setValueErrorFlag(!ok);
    valid(ok);
    // A refused text is dropped: the value and any earlier unsubmitted content stay as they were.
    if (!ok || showingLiteralTextValue())
        return;
    if (unsubmitted) {
        setUnsubmittedContent(text);
        return;
    }
    // Cleared before the assignment, so that code which the value change runs no longer finds
    // unsubmitted content.
    m_hasUnsubmittedContent = false;
    value(text);
    editedByUI(true);
}

void TextAreaCommandInput::onFocusChange(bool focused)
{
    // Goes back to the expression before the focus change is announced, so listeners already find
    // the expression showing.
    if (!focused && showingLiteralTextValue())
        switchToShowingTextExpression();
    activeFocusChanged(this, focused);
}

bool TextAreaCommandInput::getUnsubmittedContent(std::wstring& content) const
{
    // The content is copied even when the answer is false, and may then be text submitted or
    // replaced long ago; callers must look at the result first.
    content = m_unsubmittedContent;
    return m_hasUnsubmittedContent;
}

void TextAreaCommandInput::setUnsubmittedContent(const std::wstring& content)
{
    m_hasUnsubmittedContent = true;
    m_unsubmittedContent = content;
}

void TextAreaCommandInput::onValidate()
{
    if (expressionShown()) {
        std::wstring literal;
        valid(getLiteralTextString(value(), literal));
        return;
    }
    valid(true);
}

void TextAreaCommandInput::onValidityChanged()
{
    setValueErrorFlag(!valid());
}

void TextAreaCommandInput::onCreateTranscriptEntry(std::wstring& entry)
{
    // The style restriction wins over expression mode. The text is made into one argument by
    // replacement instead of quoting: a "b" is written as a<spc><dq>b<dq>, and line breaks are
    // removed altogether.
    if (m_restrictStyles) {
        std::wstring escaped = value();
        boost::algorithm::erase_all(escaped, L"\n");
        boost::algorithm::replace_all(escaped, L" ", L"<spc>");
        boost::algorithm::replace_all(escaped, L"\"", L"<dq>");
        entry = L"Commands.SetHTMLTextAreaString " + key() + L' ' + escaped;
    } else if (m_expressionMode) {
        // Quoted as one argument on one line, whatever quotes or line breaks the text holds.
        entry = L"Commands.SetTextAreaExpressionString " + key() + L' ' + Kr::Strings::quote(value());
    } else {
        TextAreaCommandInputBase::onCreateTranscriptEntry(entry);
    }
}

void TextAreaCommandInput::onStoreValue(Kr::JSONNode& node) const
{
    // Stores the raw value: tags stay in, and an expression is stored unevaluated.
    node[Kr::ToHString(key())] = value();
}

// ---------------------------------------------------------------------------------------------
// UI data

const Kr::Color& TextAreaCommandInputUIData::startingTextColor()
{
    // Built on the first call, so the colour is ready even for UI data made while other static
    // objects are still being initialised.
    static const Kr::Color color(-1.0F, -1.0F, -1.0F, 1.0F);
    return color;
}

std::unique_ptr<TextAreaCommandInputUIData> TextAreaCommandInputUIData::make(CommandInputBase* input)
{
    auto data = std::make_unique<TextAreaCommandInputUIData>(input);
    data->createCompanion();
    return data;
}

TextAreaCommandInputUIData::TextAreaCommandInputUIData(CommandInputBase* input)
    : CommandInputUIData(input)
    , m_numRows(0, this)
    , m_lineWrapMode(0, this)
    , m_wordWrapMode(0, this)
    , m_textColor(startingTextColor(), this)
{
    queueCompanionCreation<TextAreaCommandInputUIData>();
}

TextAreaCommandInputUIData::~TextAreaCommandInputUIData()
{
    // Its companions go first, while the data is whole: one may read it as it goes.
    releaseCompanions();
}

// ---------------------------------------------------------------------------------------------
// Load-time registrations

JSONToTextAreaCommandInputFactory::JSONToTextAreaCommandInputFactory()
    : JSONToInputFactory("textArea")
{
}

CommandInputBase* JSONToTextAreaCommandInputFactory::onMakeCommandInput(const Kr::JSONNode& description,
                                                                        CommandInputSet* set, std::uint32_t id,
                                                                        Info* info, std::wstring* /*error*/)
{
    std::wstring text;
    // A "value" that is missing or not a string counts as empty and raises no error.
    if (description.exists("value") && description["value"].isString())
        text = description["value"].asIString();
    return DescriptionMembers::given(TextAreaCommandInput::make(set, DescriptionMembers::inputId(id), info),
                                     [&text](TextAreaCommandInput& input) {
                                         // An empty text is not assigned, so a description with
                                         // "value" set to "" gives the same input as one without
                                         // it.
                                         if (!text.empty())
                                             input.value(text);
                                     });
}

} // namespace Kv
