/*
 * Splits expression text into typed tokens from left to right, without checking grammar. The lex
 * function does the scanning and returns views into the text it was given, which must outlive
 * them; it stops at the first fault. TokenizerMgr::tokenize copies those views into a linked list
 * and, when errors are tolerated, steps over each fault and scans the rest.
 */
#include "Units/Tokenizer.h"

#include "Units/Unit.h"

#include <array>

namespace Kr::Expressions {

namespace {

// The array size must match the number of names, since a larger one would leave empty entries. A
// name added here also stops being a valid parameter name.
constexpr std::array<std::wstring_view, 19> kFunctions{L"sin",   L"cos", L"tan", L"asin", L"acos", L"atan",  L"atan2",
                                                       L"sqrt",  L"abs", L"exp", L"ln",   L"log",  L"floor", L"ceil",
                                                       L"round", L"min", L"max", L"sign", L"pow"};
constexpr wchar_t kDegreeSign = L'\u00b0';
constexpr wchar_t kPiSign = L'\u03c0';

bool isBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\u00a0';
}

bool isDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

bool isNameStart(wchar_t c)
{
    if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_')
        return true;
    // Letters beyond ASCII, but not the signs that are tokens of their own.
    return c >= 0xC0 && c != 0xD7 && c != 0xF7 && c != kPiSign;
}

bool isNameChar(wchar_t c)
{
    return isNameStart(c) || isDigit(c);
}

// Returns the offset just past the number that starts at `i`; the caller has checked that a digit,
// or a point with a digit after it, stands there. "1.5e-3mm" gives 6, "5." is read whole, and
// "1.2.3" becomes "1.2" and ".3".
size_t scanNumber(std::wstring_view text, size_t i)
{
    while (i < text.size() && isDigit(text[i]))
        ++i;
    if (i < text.size() && text[i] == L'.') {
        ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
    }
    // An exponent only when digits follow, so that "2em" stays a number and a name.
    if (i < text.size() && (text[i] == L'e' || text[i] == L'E')) {
        // Looks ahead with `j` and moves `i` only once an exponent digit is found, so "2e+x"
        // yields 2, the name "e", a plus and "x".
        size_t j = i + 1;
        if (j < text.size() && (text[j] == L'+' || text[j] == L'-'))
            ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

// The order of the tests decides the type. "sin (x)" is a call despite the blank, while "sin"
// without a parenthesis falls through to a plain name. The blanks are only peeked at, so lex still
// reports them when asked to.
Token::ETokenType classifyName(std::wstring_view text, size_t end, std::wstring_view name)
{
    size_t next = end;
    while (next < text.size() && isBlank(text[next]))
        ++next;
    const bool called = next < text.size() && text[next] == L'(';
    if (called && isFunctionName(name))
        return Token::eFunction;
    if (isConstantName(name))
        return Token::eConstant;
    if (Units::SimpleUnit::find(name))
        return Token::eUnit;
    return Token::eName;
}

// Sees the characters that lex could not read as a blank, number, name or text. The pi sign gets
// here because isNameStart leaves it out, so "2πr" splits into three tokens.
Token::ETokenType symbolType(wchar_t c)
{
    switch (c) {
    case L'+': return Token::ePlus;
    case L'-': return Token::eMinus;
    case L'*': return Token::eMultiply;
    case L'/': return Token::eDivide;
    case L'^': return Token::ePower;
    case L'(': return Token::eOpenParenthesis;
    case L')': return Token::eCloseParenthesis;
    case L',': return Token::eComma;
    case L'=': return Token::eEquals;
    case kDegreeSign: return Token::eUnit;
    case kPiSign: return Token::eConstant;
    default: return Token::eUnknown;
    }
}

} // namespace

// Case counts: "Sin" is an ordinary name.
bool isFunctionName(std::wstring_view name)
{
    for (std::wstring_view f : kFunctions) {
        if (f == name)
            return true;
    }
    return false;
}

bool isConstantName(std::wstring_view name)
{
    return name == L"pi" || name == L"PI" || name == std::wstring_view(&kPiSign, 1);
}

std::vector<LexToken> lex(std::wstring_view text, size_t& errorAt, bool includeWhitespace)
{
    std::vector<LexToken> tokens;
    errorAt = std::wstring_view::npos;
    size_t i = 0;
    while (i < text.size()) {
        const wchar_t c = text[i];
        const size_t start = i;
        if (isBlank(c)) {
            while (i < text.size() && isBlank(text[i]))
                ++i;
            if (includeWhitespace)
                tokens.push_back({Token::eWhitespace, text.substr(start, i - start), start});
            continue;
        }
        if (isDigit(c) || (c == L'.' && i + 1 < text.size() && isDigit(text[i + 1]))) {
            i = scanNumber(text, i);
            tokens.push_back({Token::eNumber, text.substr(start, i - start), start});
            continue;
        }
        if (isNameStart(c)) {
            // Digits belong to a name once it has begun, so "mm2" is one name, whereas "5mm" is a
            // number and a unit.
            while (i < text.size() && isNameChar(text[i]))
                ++i;
            const auto name = text.substr(start, i - start);
            tokens.push_back({classifyName(text, i, name), name, start});
            continue;
        }
        if (c == L'"') {
            ++i;
            // A backslash takes the next character with it, so an escaped quote does not end the
            // literal. The bounds test keeps `i` from passing the end when the backslash comes
            // last.
            while (i < text.size() && text[i] != L'"')
                i += (text[i] == L'\\' && i + 1 < text.size()) ? 2 : 1;
            if (i >= text.size()) {
                // Points at the opening quote, by which tokenize recognises an unterminated
                // literal.
                errorAt = start;
                return tokens;
            }
            ++i;
            tokens.push_back({Token::eText, text.substr(start, i - start), start});
            continue;
        }
        const auto type = symbolType(c);
        if (type == Token::eUnknown) {
            errorAt = start;
            return tokens;
        }
        ++i;
        tokens.push_back({type, text.substr(start, 1), start});
    }
    return tokens;
}

Token::~Token()
{
    // Iteratively, so that a long expression cannot exhaust the stack.
    Token* next = m_next;
    while (next) {
        Token* after = next->m_next;
        // Unlinked before the delete, so that its own destructor finds no successor and does not
        // free the rest a second time.
        next->m_next = nullptr;
        delete next;
        next = after;
    }
}

TokenizerMgr& TokenizerMgr::get()
{
    static TokenizerMgr manager;
    return manager;
}

Token* TokenizerMgr::tokenize(const std::wstring& expression, bool includeWhitespace, bool tolerateErrors) const
{
    Token* head = nullptr;
    Token* tail = nullptr;
    auto append = [&](Token::ETokenType type, std::wstring_view text, size_t start) {
        auto* token = new Token(type, std::wstring(text), start);
        (tail ? tail->setNextToken(token) : void(head = token));
        tail = token;
    };
    std::wstring_view rest(expression);
    size_t offset = 0;
    while (true) {
        size_t errorAt = 0;
        for (const LexToken& t : lex(rest, errorAt, includeWhitespace))
            append(t.type, t.text, t.start + offset);
        if (errorAt == std::wstring_view::npos)
            break;
        if (!tolerateErrors) {
            // The tokens before the fault are already in the list and must be freed; `head` is
            // null when the fault comes first, which delete accepts.
            delete head;
            return nullptr;
        }
        const bool literal = rest[errorAt] == L'"';
        const size_t length = literal ? rest.size() - errorAt : 1;
        append(literal ? Token::eText : Token::eUnknown, rest.substr(errorAt, length), errorAt + offset);
        // Token offsets count from the start of the whole expression. In "2 $ 3" the fault is at
        // 2, so the offset becomes 3, and the last number, at 1 in the remainder, is reported at
        // 4. An unterminated literal takes all that is left, which ends the loop on the next pass.
        offset += errorAt + length;
        rest = rest.substr(errorAt + length);
    }
    return head;
}

} // namespace Kr::Expressions
