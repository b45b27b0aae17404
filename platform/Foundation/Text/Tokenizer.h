#pragma once

#include "Foundation/Export.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Kr {

/// One token of a text-command line.
///
/// - `Word`: an unquoted token that is not a number, a flag or a comment, such as a command name,
///   `cat=Sketch` or `C:\data`. It may hold quoted parts (`string::"a b"`); its text keeps them as
///   written, for `Kr::Strings::unquote` to decode.
/// - `Number`: an unquoted decimal number with an optional sign, fraction and exponent (`-5`, `+94`).
/// - `String`: a token that is one quoted part; its text is the decoded content.
/// - `Comment`: from an unquoted "#" at the start of a token to the end of its line, "#" included.
/// - `Flag`: an unquoted token of "/" and at least one more character (`/o`, `/1`); its text is the
///   name without the slash. A quoted token is never a flag.
class KR_PLATFORM_API Token {
public:
    enum Kind { Number = 1, Word = 2, String = 3, Comment = 4, Flag = 5 };

    static constexpr std::size_t npos = std::wstring::npos;

    /// `end` is where the token ends in the text it was read from; `npos` for one made otherwise.
    Token(Kind kind, std::wstring text, bool afterComma = false, std::size_t end = npos)
        : m_kind(kind)
        , m_text(std::move(text))
        , m_afterComma(afterComma)
        , m_end(end)
    {
    }

    Kind kind() const { return m_kind; }
    const std::wstring& text() const { return m_text; }
    /// Whether an unquoted comma, rather than blanks alone, parts the token from the one before.
    bool afterComma() const { return m_afterComma; }
    /// Where the token ends in the text of its line (`Tokens::source`), or `npos`.
    std::size_t end() const { return m_end; }
    std::wstring toString() const { return m_text; }
    /// Numbers, words and strings: what a command receives as its parameters.
    bool isParameter() const { return m_kind == Number || m_kind == Word || m_kind == String; }

private:
    friend class TextCommandParameters;

    Kind m_kind;
    std::wstring m_text;
    bool m_afterComma;
    std::size_t m_end;
};

/// The tokens of a line, in order, and its output redirection: an unquoted ">" followed by a
/// path, or by nothing. The redirection is not among the tokens.
class KR_PLATFORM_API Tokens {
public:
    std::size_t tokens() const { return m_tokens.size(); }
    bool empty() const { return m_tokens.empty(); }
    /// Token `index`; the index must be below `tokens()`.
    const std::shared_ptr<Token>& operator[](std::size_t index) const { return m_tokens[index]; }
    void add(std::shared_ptr<Token> token);
    /// Removes the tokens, the redirection and the source.
    void clear();

    /// The text that one parse read every token from, as it was written; empty when the tokens
    /// came otherwise. A text command that takes the rest of its line as it stands reads it here.
    const std::wstring& source() const { return m_source; }

    /// The redirection's path (possibly empty), or null when the line has none.
    const std::shared_ptr<Token>& pipeOutToken() const { return m_pipeOut; }
    void pipeOutToken(std::shared_ptr<Token> token) { m_pipeOut = std::move(token); }

    auto begin() const { return m_tokens.begin(); }
    auto end() const { return m_tokens.end(); }

    /// The tokens written as one line that the tokenizer reads back into the same kinds and texts.
    /// Comments and the redirection are left out; a text that would not read back as written, or
    /// that holds a line break or another character quoting escapes, is quoted, which keeps its
    /// text. A token read after a comma is written after one. The line never holds a line break.
    std::wstring toLine() const;

private:
    friend class Tokenizer;
    friend class TextCommandParameters;

    std::vector<std::shared_ptr<Token>> m_tokens;
    std::shared_ptr<Token> m_pipeOut;
    std::wstring m_source;
};

/// Splits text-command lines into tokens. Blanks and commas separate tokens; inside quotes they are
/// part of the text. Quoting follows `Kr::Strings`. Stateless and safe from any thread.
class KR_PLATFORM_API Tokenizer {
public:
    static Tokenizer& get();

    /// Appends the tokens of the text to `tokens` and sets its redirection when the text has one.
    /// Answers false when a quote is left open; the tokens read are still given, the open quoted
    /// part running to the end of the text. The text becomes the source of tokens that held
    /// nothing before; tokens that held some keep no source.
    bool parse(std::wstring_view text, Tokens& tokens) const;
};

} // namespace Kr
