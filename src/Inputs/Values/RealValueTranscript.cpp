#include "Inputs/Values/RealValueTranscript.h"

#include "CommandFramework/Commands/CommandArgumentText.h"
#include "Foundation/Text/Strings.h"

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

/// The replay splits the parentheses' content at commas, so "max(1 mm, 2 mm)" must be quoted to
/// come back whole; any other text is written as it is.
std::wstring transcriptText(const std::wstring& text)
{
    std::wstring line = withoutLineBreaks(text);
    if (line.find_first_of(L",\"") != std::wstring::npos)
        return Kr::Strings::quote(line);
    return line;
}

} // namespace

std::wstring setDoubleLine(const std::wstring& key, double value, const std::wstring& expression,
                           const std::wstring& name)
{
    return L"Commands.SetDouble " + key + L" " + ArgumentText::writeDouble(value) + L" (" + transcriptText(expression)
         + L") (" + transcriptText(name) + L")";
}

} // namespace Kv::RealValueTranscript
