#pragma once

#include "Foundation/Export.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Kr::Expressions {

/// One token of an expression, in a singly linked list. Deleting the head frees the whole list.
class KR_PLATFORM_API Token {
public:
    enum ETokenType {
        eUnknown = 0, ///< a character that starts no token (only when errors are tolerated)
        eNumber = 1,  ///< digits with an optional point and exponent, no sign
        eText = 2,    ///< a text literal in double quotes; `tokenString` holds the quotes too
        ePlus = 3,
        eMinus = 4,
        eMultiply = 5,
        eDivide = 6,
        ePower = 7,
        eOpenParenthesis = 8,
        eCloseParenthesis = 9,
        eComma = 10,
        eEquals = 11,
        eWhitespace = 12, ///< only when asked for
        eUnit = 13,       ///< a unit name ("mm", "deg", "°")
        eName = 14,       ///< a name that is neither a unit, a function nor a constant: a parameter
        eFunction = 15,   ///< a function name followed by "("
        eConstant = 16,   ///< "pi"
    };

    Token(ETokenType type, std::wstring text, size_t start)
        : m_type(type)
        , m_text(std::move(text))
        , m_start(start)
    {
    }
    ~Token();
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;

    ETokenType type() const { return m_type; }
    const std::wstring& tokenString() const { return m_text; }
    /// Offset of the token's first character in the expression, in the expression's own characters.
    size_t start() const { return m_start; }
    Token* nextToken() const { return m_next; }
    void setNextToken(Token* next) { m_next = next; }

private:
    ETokenType m_type;
    std::wstring m_text;
    size_t m_start;
    Token* m_next = nullptr;
};

/// The one tokenizer of expressions; the parser reads the same tokens.
class KR_PLATFORM_API TokenizerMgr {
public:
    static TokenizerMgr& get();

    /// The tokens of `expression` in order, as a list the caller owns; null for an empty or blank
    /// text, and for a text with a character that starts no token or an unterminated text literal
    /// unless `tolerateErrors`, which reports such a character as `eUnknown` and such a literal as
    /// text up to the end. Blanks are tokens only with `includeWhitespace`.
    Token* tokenize(const std::wstring& expression, bool includeWhitespace, bool tolerateErrors) const;

private:
    TokenizerMgr() = default;
};

/// A token as the parser reads it.
struct LexToken {
    Token::ETokenType type;
    std::wstring_view text;
    size_t start;
};

/// The tokens of `expression`, blanks left out; when a character starts no token, `errorAt` is its
/// offset and the tokens before it are returned. `errorAt` is npos on success.
KR_PLATFORM_API std::vector<LexToken> lex(std::wstring_view expression, size_t& errorAt,
                                          bool includeWhitespace = false);

/// Whether `name` is a function the expressions know.
KR_PLATFORM_API bool isFunctionName(std::wstring_view name);
/// Whether `name` is a constant the expressions know.
KR_PLATFORM_API bool isConstantName(std::wstring_view name);

} // namespace Kr::Expressions
