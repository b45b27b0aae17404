#include "Foundation/Text/TextCommandParameters.h"

#include "Foundation/Text/TextCommandMgr.h"
#include "Foundation/Text/TextSyntax.h"
#include "Foundation/TextConversion.h"

#include <charconv>
#include <stdexcept>

namespace Kr {

namespace {

const std::wstring& emptyText()
{
    static const std::wstring empty;
    return empty;
}

} // namespace

TextCommandParameters::TextCommandParameters(const Tokens& tokens, std::size_t first)
{
    read(tokens, first, nullptr);
}

TextCommandParameters::TextCommandParameters(Tokens&& tokens, std::size_t first)
{
    read(tokens, first, &tokens);
}

void TextCommandParameters::read(const Tokens& tokens, std::size_t first, Tokens* taken)
{
    if (!tokens.source().empty()) {
        m_start = first > 0 && first <= tokens.tokens() ? tokens[first - 1]->end() : 0;
        m_line = taken ? std::move(taken->m_source) : tokens.source();
    }
    if (first < tokens.tokens())
        m_parameters.reserve(tokens.tokens() - first);
    for (std::size_t i = first; i < tokens.tokens(); ++i) {
        const Token& token = *tokens[i];
        if (token.kind() == Token::Comment)
            continue;
        Token* own = taken && taken->m_tokens[i].use_count() == 1 ? taken->m_tokens[i].get() : nullptr;
        std::wstring text = own ? std::move(own->m_text) : token.text();
        if (token.kind() == Token::Flag)
            addFlag(std::move(text));
        else
            m_parameters.push_back({std::move(text), token.kind(), token.afterComma(), token.end()});
    }
}

std::optional<std::wstring> TextCommandParameters::writtenAfter(std::size_t count) const
{
    if (m_start == Token::npos || count > m_parameters.size())
        return std::nullopt;
    std::size_t at = count == 0 ? m_start : m_parameters[count - 1].end;
    if (at == Token::npos || at > m_line.size())
        return std::nullopt;
    if (at < m_line.size() && (TextSyntax::isBlank(m_line[at]) || m_line[at] == TextSyntax::separatorChar))
        ++at;
    return m_line.substr(at);
}

std::size_t TextCommandParameters::commasBefore(std::size_t index) const
{
    if (m_start == Token::npos || index > m_parameters.size())
        return 0;
    std::size_t at = index == 0 ? m_start : m_parameters[index - 1].end;
    if (at == Token::npos)
        return 0;
    std::size_t commas = 0;
    for (; at < m_line.size() && TextSyntax::endsToken(m_line[at]); ++at)
        commas += m_line[at] == TextSyntax::separatorChar ? 1 : 0;
    return commas;
}

void TextCommandParameters::addParameter(std::wstring text, Token::Kind kind, bool afterComma)
{
    m_parameters.push_back({std::move(text), kind, afterComma});
}

void TextCommandParameters::addFlag(std::wstring name)
{
    m_flags.push_back({std::move(name), m_parameters.size()});
}

const std::wstring& TextCommandParameters::parameter(std::size_t index) const
{
    return index < m_parameters.size() ? m_parameters[index].text : emptyText();
}

Token::Kind TextCommandParameters::parameterKind(std::size_t index) const
{
    return index < m_parameters.size() ? m_parameters[index].kind : Token::Word;
}

bool TextCommandParameters::parameterAfterComma(std::size_t index) const
{
    return index < m_parameters.size() && m_parameters[index].afterComma;
}

int TextCommandParameters::parameterAsInt(std::size_t index) const
{
    if (index >= m_parameters.size())
        throw std::invalid_argument("missing parameter " + std::to_string(index));
    std::string text = toUtf8(m_parameters[index].text);
    std::string_view digits(text);
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-')
        digits.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        throw std::invalid_argument("not an integer: " + text);
    return value;
}

const std::wstring& TextCommandParameters::flag(std::size_t index) const
{
    return index < m_flags.size() ? m_flags[index].name : emptyText();
}

std::size_t TextCommandParameters::parametersBeforeFlag(std::size_t index) const
{
    return index < m_flags.size() ? m_flags[index].firstParameter : 0;
}

bool TextCommandParameters::hasFlag(std::wstring_view name) const
{
    for (const auto& entry : m_flags) {
        if (TextCommandMgr::sameName(entry.name, name))
            return true;
    }
    return false;
}

std::vector<std::wstring> TextCommandParameters::flagParameters(std::wstring_view name) const
{
    const auto [first, end] = flagParameterRange(name);
    std::vector<std::wstring> texts;
    for (std::size_t p = first; p < end; ++p)
        texts.push_back(m_parameters[p].text);
    return texts;
}

std::pair<std::size_t, std::size_t> TextCommandParameters::flagParameterRange(std::wstring_view name) const
{
    for (std::size_t i = 0; i < m_flags.size(); ++i) {
        if (TextCommandMgr::sameName(m_flags[i].name, name))
            return {m_flags[i].firstParameter,
                    i + 1 < m_flags.size() ? m_flags[i + 1].firstParameter : m_parameters.size()};
    }
    return {0, 0};
}

std::size_t TextCommandParameters::parametersBeforeFlags() const
{
    return m_flags.empty() ? m_parameters.size() : m_flags.front().firstParameter;
}

} // namespace Kr
