#include "Inputs/Values/RealValueTranscript.h"

#include "CommandFramework/Commands/CommandArgumentText.h"
#include "Foundation/Text/LineReader.h"
#include "Foundation/Text/Strings.h"
#include "Foundation/Text/TextCommandParameters.h"
#include "Foundation/Text/Tokenizer.h"

#include <algorithm>

namespace Kv::RealValueTranscript {

namespace {

/// A line break would start another replayed command.
std::wstring withoutLineBreaks(std::wstring text)
{
    std::replace(text.begin(), text.end(), L'\n', L' ');
    std::replace(text.begin(), text.end(), L'\r', L' ');
    return text;
}

/// Whether "(TEXT)" reads back on a replayed line as the text itself.
bool readsBack(const std::wstring& text)
{
    Kr::Tokens tokens;
    if (!Kr::Tokenizer::get().parse(L"(" + text + L")", tokens) || tokens.pipeOutToken())
        return false;
    const Kr::TextCommandParameters parameters(tokens);
    Kr::LineReader line(parameters);
    return line.parenthesised(L"the text") == text && !line.refusal();
}

/// A text that would not come back whole, such as "max(1 mm, 2 mm)" (a comma separates the line's
/// parameters) or "10 mm /2" (a flag), is quoted; any other text is written as it is.
std::wstring transcriptText(const std::wstring& text)
{
    std::wstring line = withoutLineBreaks(text);
    return readsBack(line) ? line : Kr::Strings::quote(line);
}

} // namespace

std::wstring setDoubleLine(const std::wstring& key, double value, const std::wstring& expression,
                           const std::wstring& name)
{
    return L"Commands.SetDouble " + key + L" " + ArgumentText::writeDouble(value) + L" (" + transcriptText(expression)
         + L") (" + transcriptText(name) + L")";
}

} // namespace Kv::RealValueTranscript
