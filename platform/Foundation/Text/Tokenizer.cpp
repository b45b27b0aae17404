#include "Foundation/Text/Tokenizer.h"

#include "Foundation/Text/Strings.h"
#include "Foundation/Text/TextSyntax.h"

#include <algorithm>

namespace Kr {

using namespace TextSyntax;

namespace {

bool isDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

std::size_t skipDigits(std::wstring_view text, std::size_t i)
{
    while (i < text.size() && isDigit(text[i]))
        ++i;
    return i;
}

bool isNumber(std::wstring_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        ++i;
    const std::size_t integerStart = i;
    i = skipDigits(text, i);
    bool digits = i > integerStart;
    if (i < text.size() && text[i] == L'.') {
        const std::size_t fractionStart = ++i;
        i = skipDigits(text, i);
        digits = digits || i > fractionStart;
    }
    if (!digits)
        return false;
    if (i < text.size() && (text[i] == L'e' || text[i] == L'E')) {
        ++i;
        if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
            ++i;
        const std::size_t exponentStart = i;
        i = skipDigits(text, i);
        if (i == exponentStart)
            return false;
    }
    return i == text.size();
}

struct RawToken {
    std::wstring raw;
    /// What a token that is one quoted part alone holds; nothing else reads it.
    std::wstring decoded;
    bool wholeQuoted = false;
    bool closed = true;
};

/// Reads one token starting at `i`, which is not a blank or a separator.
std::size_t readToken(std::wstring_view text, std::size_t i, RawToken& token)
{
    bool firstPartQuoted = text[i] == quoteChar;
    while (i < text.size() && !endsToken(text[i])) {
        if (text[i] == quoteChar) {
            bool closed = false;
            const std::size_t next = readQuoted(text, i, token.decoded, closed);
            token.raw.append(text.substr(i, next - i));
            token.closed = token.closed && closed;
            i = next;
            if (firstPartQuoted) {
                token.wholeQuoted = i >= text.size() || endsToken(text[i]);
                firstPartQuoted = false;
            }
        } else {
            // The plain run up to the next quote or the token's end, taken whole.
            std::size_t end = i + 1;
            while (end < text.size() && !endsToken(text[end]) && text[end] != quoteChar)
                ++end;
            // A token with a plain run is no quoted part alone: its decoded text is not read.
            token.raw.append(text.substr(i, end - i));
            i = end;
        }
    }
    return i;
}

std::shared_ptr<Token> makeToken(RawToken&& raw, bool afterComma, std::size_t end)
{
    if (raw.wholeQuoted)
        return std::make_shared<Token>(Token::String, std::move(raw.decoded), afterComma, end);
    if (raw.raw.size() > 1 && raw.raw.front() == flagChar)
        return std::make_shared<Token>(Token::Flag, Strings::unquote(std::wstring_view(raw.raw).substr(1)), afterComma,
                                       end);
    if (isNumber(raw.raw))
        return std::make_shared<Token>(Token::Number, std::move(raw.raw), afterComma, end);
    return std::make_shared<Token>(Token::Word, std::move(raw.raw), afterComma, end);
}

std::size_t skipSameLineBlanks(std::wstring_view text, std::size_t i)
{
    while (i < text.size() && isBlank(text[i]) && !isLineBreak(text[i]))
        ++i;
    return i;
}

/// Whether the text can stand on a line as it is: nothing in it breaks the line or is lost in the
/// file's encoding. A quoted part of a word may hold such characters as they were read.
bool staysOnOneLine(std::wstring_view text)
{
    return std::none_of(text.begin(), text.end(), needsEscape);
}

/// Whether the text, read alone, gives back exactly one token of that kind and text.
bool readsBackAs(const std::wstring& line, const Token& token)
{
    Tokens tokens;
    if (!Tokenizer::get().parse(line, tokens) || tokens.tokens() != 1 || tokens.pipeOutToken())
        return false;
    return tokens[0]->kind() == token.kind() && tokens[0]->text() == token.text();
}

} // namespace

void Tokens::add(std::shared_ptr<Token> token)
{
    if (token)
        m_tokens.push_back(std::move(token));
}

void Tokens::clear()
{
    m_tokens.clear();
    m_pipeOut.reset();
    m_source.clear();
}

std::wstring Tokens::toLine() const
{
    std::wstring line;
    for (const auto& token : m_tokens) {
        std::wstring text;
        switch (token->kind()) {
        case Token::Comment: continue;
        case Token::String: text = Strings::quote(token->text()); break;
        case Token::Flag: text = L"/" + token->text(); break;
        default: text = token->text(); break;
        }
        if (token->kind() != Token::String && (!staysOnOneLine(text) || !readsBackAs(text, *token)))
            text = token->kind() == Token::Flag ? L"/" + Strings::quote(token->text()) : Strings::quote(token->text());
        if (!line.empty())
            line += token->afterComma() ? separatorChar : L' ';
        line += text;
    }
    return line;
}

Tokenizer& Tokenizer::get()
{
    static Tokenizer tokenizer;
    return tokenizer;
}

bool Tokenizer::parse(std::wstring_view text, Tokens& tokens) const
{
    if (tokens.empty() && !tokens.pipeOutToken())
        tokens.m_source = text;
    else
        tokens.m_source.clear();
    // Room for the tokens of a common line at once.
    if (tokens.m_tokens.empty())
        tokens.m_tokens.reserve(8);
    bool closed = true;
    bool afterComma = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const wchar_t c = text[i];
        if (endsToken(c)) {
            afterComma = afterComma || c == separatorChar;
            ++i;
            continue;
        }
        if (c == commentChar) {
            const std::size_t start = i;
            while (i < text.size() && !isLineBreak(text[i]))
                ++i;
            tokens.add(std::make_shared<Token>(Token::Comment, std::wstring(text.substr(start, i - start)), false, i));
        } else if (c == pipeOutChar) {
            i = skipSameLineBlanks(text, i + 1);
            RawToken path;
            if (i < text.size() && !endsToken(text[i]))
                i = readToken(text, i, path);
            closed = closed && path.closed;
            tokens.pipeOutToken(
                std::make_shared<Token>(path.wholeQuoted ? Token::String : Token::Word, Strings::unquote(path.raw)));
        } else {
            RawToken raw;
            i = readToken(text, i, raw);
            closed = closed && raw.closed;
            tokens.add(makeToken(std::move(raw), afterComma, i));
        }
        afterComma = false;
    }
    return closed;
}

} // namespace Kr
