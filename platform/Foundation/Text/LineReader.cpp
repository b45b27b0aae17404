#include "Foundation/Text/LineReader.h"

#include "Foundation/Text/Strings.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Foundation/Text/TextSyntax.h"
#include "Foundation/TextConversion.h"

#include <algorithm>
#include <charconv>

namespace Kr {

using namespace TextSyntax;

namespace {

constexpr int refusedCode = 1;

/// The parameter as the line wrote it: a quoted string is quoted again, so that its parentheses
/// and blanks stay its own.
std::wstring written(const TextCommandParameters& parameters, std::size_t index)
{
    const std::wstring& text = parameters.parameter(index);
    return parameters.parameterKind(index) == Token::String ? Strings::quote(text) : text;
}

/// Where the parentheses opened before `text` close inside it, counting those outside quotes;
/// npos while they stay open. `depth` carries the count from one part to the next.
std::size_t closingAt(std::wstring_view text, int& depth)
{
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == quoteChar) {
            std::wstring skipped;
            bool closed = false;
            i = readQuoted(text, i, skipped, closed);
            continue;
        }
        if (text[i] == L'(')
            ++depth;
        else if (text[i] == L')' && --depth == 0)
            return i;
        ++i;
    }
    return std::wstring_view::npos;
}

} // namespace

LineReader::LineReader(const TextCommandParameters& parameters, std::size_t first)
    : m_parameters(parameters)
    , m_next(first)
{
}

std::wstring LineReader::next(std::wstring_view what)
{
    if (atEnd()) {
        fail(L"The line ends before " + std::wstring(what));
        return {};
    }
    return m_parameters.parameter(m_next++);
}

int LineReader::nextInt(std::wstring_view what)
{
    const std::wstring text = next(what);
    if (failed())
        return 0;
    const std::string digits = toUtf8(text);
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        fail(std::wstring(what) + L" is not a whole number: " + text);
        return 0;
    }
    return value;
}

bool LineReader::nextBool(std::wstring_view what)
{
    const std::wstring text = next(what);
    if (failed())
        return false;
    if (text != L"0" && text != L"1")
        fail(std::wstring(what) + L" is neither 1 nor 0: " + text);
    return text == L"1";
}

bool LineReader::flag(std::wstring_view name)
{
    if (!m_parameters.hasFlag(name))
        return false;
    m_flagsRead.emplace_back(name);
    return true;
}

bool LineReader::atParenthesis() const
{
    return !atEnd() && m_parameters.parameterKind(m_next) != Token::String
        && m_parameters.parameter(m_next).starts_with(L'(');
}

std::wstring LineReader::parenthesised(std::wstring_view what, Commas commas)
{
    if (failed())
        return {};
    if (!atParenthesis()) {
        fail(atEnd() ? L"The line ends before " + std::wstring(what)
                     : std::wstring(what) + L" is not in parentheses: " + written(m_parameters, m_next));
        return {};
    }
    std::wstring text;
    bool splitByComma = false;
    int depth = 0;
    for (bool first = true; !atEnd(); first = false) {
        const bool comma = !first && m_parameters.parameterAfterComma(m_next);
        splitByComma = splitByComma || comma;
        const std::wstring part = written(m_parameters, m_next++);
        if (!first)
            text += !comma ? L" " : commas == Commas::eSeparate ? L", " : L",";
        const std::size_t close = closingAt(part, depth);
        if (close == std::wstring::npos) {
            text += part;
            continue;
        }
        text += part.substr(0, close + 1);
        if (close + 1 < part.size()) {
            fail(L"Unexpected text after " + std::wstring(what) + L" " + text + L": " + part.substr(close + 1));
            return {};
        }
        if (splitByComma && commas == Commas::eSeparate) {
            fail(std::wstring(what) + L" " + text
                 + L" holds a comma, which separates the parameters of a line: write it quoted, as (\""
                 + text.substr(1, text.size() - 2) + L"\")");
            return {};
        }
        return Strings::unquote(std::wstring_view(text).substr(1, text.size() - 2));
    }
    fail(L"A closing parenthesis is missing in " + std::wstring(what) + L" " + text);
    return {};
}

std::wstring LineReader::rest()
{
    if (failed())
        return {};
    std::wstring text;
    if (std::optional<std::wstring> written = m_parameters.writtenAfter(m_next))
        text = std::move(*written);
    else
        for (std::size_t i = m_next; i < m_parameters.parameters(); ++i)
            text += (i == m_next ? L"" : m_parameters.parameterAfterComma(i) ? L"," : L" ") + m_parameters.parameter(i);
    for (std::size_t i = 0; i < m_parameters.flags(); ++i)
        if (m_parameters.parametersBeforeFlag(i) >= m_next)
            m_flagsRead.push_back(m_parameters.flag(i));
    m_next = m_parameters.parameters();
    return text;
}

void LineReader::fail(std::wstring reason)
{
    if (!m_reason.empty() || reason.empty())
        return;
    // A reason may begin with the caller's name of a parameter.
    if (reason.front() >= L'a' && reason.front() <= L'z')
        reason.front() = static_cast<wchar_t>(reason.front() - L'a' + L'A');
    m_reason = std::move(reason);
}

std::optional<TextCommandResult> LineReader::refusal() const
{
    if (failed())
        return TextCommandResult(refusedCode, m_reason);
    for (std::size_t i = 0; i < m_parameters.flags(); ++i) {
        const std::wstring& given = m_parameters.flag(i);
        if (std::none_of(m_flagsRead.begin(), m_flagsRead.end(),
                         [&](const std::wstring& read) { return TextCommandMgr::sameName(given, read); }))
            return TextCommandResult(refusedCode, L"Unexpected flag /" + given);
    }
    if (atEnd())
        return std::nullopt;
    std::wstring rest;
    for (std::size_t i = m_next; i < m_parameters.parameters(); ++i)
        rest += (rest.empty() ? L"" : m_parameters.parameterAfterComma(i) ? L"," : L" ") + written(m_parameters, i);
    return TextCommandResult(refusedCode, L"Unexpected text at the end of the line: " + rest);
}

} // namespace Kr
