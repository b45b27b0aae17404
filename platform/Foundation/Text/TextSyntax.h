#pragma once

// The character rules of a text-command line, shared by the tokenizer and the quoting functions so
// that what one writes the other reads back unchanged. Internal to the platform library.

#include <cstddef>
#include <string>
#include <string_view>

namespace Kr::TextSyntax {

constexpr wchar_t quoteChar = L'"';
constexpr wchar_t escapeChar = L'\\';
constexpr wchar_t flagChar = L'/';
constexpr wchar_t commentChar = L'#';
constexpr wchar_t pipeOutChar = L'>';
constexpr wchar_t separatorChar = L',';

/// Characters that end a physical line somewhere: a file, an editor or a log viewer.
inline bool isLineBreak(wchar_t c)
{
    // The printable ASCII characters, most of every line, are answered at once.
    if (c >= 0x20 && c < 0x7F)
        return false;
    return c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

inline bool isBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || isLineBreak(c);
}

/// Characters that quoting never writes as they are, so that a quoted text stays readable on one
/// line and survives the file's UTF-8: control characters, line breaks and, where a wide character
/// holds a whole code point, the surrogates, which UTF-8 cannot carry alone.
inline bool needsEscape(wchar_t c)
{
    const bool surrogate = sizeof(wchar_t) == 4 && c >= 0xD800 && c <= 0xDFFF;
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || surrogate;
}

/// Characters that end an unquoted token.
inline bool endsToken(wchar_t c)
{
    if (c > separatorChar && c < 0x7F)
        return false;
    return isBlank(c) || c == separatorChar;
}

/// Appends the escaped content of a quoted part, without the surrounding quotes.
void appendEscaped(std::wstring& out, std::wstring_view text);

/// Reads the quoted part whose opening quote is at `open`, appending its decoded content to `out`.
/// Answers the position after the closing quote, or the end of the text when the quote is left open
/// (then `closed` is false).
std::size_t readQuoted(std::wstring_view text, std::size_t open, std::wstring& out, bool& closed);

} // namespace Kr::TextSyntax
