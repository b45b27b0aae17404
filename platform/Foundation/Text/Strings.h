#pragma once

#include "Foundation/Export.h"

#include <string>
#include <string_view>
#include <vector>

/// Quoting of text-command parameters, agreed with `Kr::Tokenizer`: whatever a quoting function
/// returns reads back, through the tokenizer and `unquote`, as exactly one parameter with exactly
/// the original text, and never holds a line break, so a recorded line cannot be split into two
/// commands or have its parameters shifted.
///
/// A quoted part is written between double quotes. Inside it `\"` stands for a quote, `\\` for a
/// backslash and `\u{HEX}` for any code point; every other backslash is literal, so that typed
/// Windows paths keep their backslashes. Control characters and line breaks are always written as
/// `\u{HEX}`. Outside quotes every character is literal.
namespace Kr::Strings {

/// The text between quotes, always.
KR_PLATFORM_API std::wstring quote(std::wstring_view text);
/// The text as it is when it already reads back as one plain parameter; quoted otherwise (blanks,
/// quotes, commas, control characters, or a leading "/", "#" or ">"). An empty text stays empty.
KR_PLATFORM_API std::wstring quoteForSpace(std::wstring_view text);
/// As `quoteForSpace`, but an empty text becomes `""`, so that it still counts as a parameter.
KR_PLATFORM_API std::wstring quoteEmptyOrForSpace(std::wstring_view text);
/// Decodes every quoted part of the text and drops its quotes; text outside quotes is kept as it
/// is, so a plain text comes back unchanged. A quote left open runs to the end of the text.
KR_PLATFORM_API std::wstring unquote(std::wstring_view text);

/// Whether the text reads back as one parameter without quotes.
KR_PLATFORM_API bool isPlain(std::wstring_view text);

/// Joins texts into one text that `ungroupStrings` splits back into the same texts, empty ones
/// included.
KR_PLATFORM_API std::wstring groupStrings(const std::vector<std::wstring>& texts);
/// Splits a text made by `groupStrings`. An unquoted run between blanks is taken as one text.
/// Answers false when a quote is left open; the texts read up to then are still given.
KR_PLATFORM_API bool ungroupStrings(std::wstring_view grouped, std::vector<std::wstring>& texts);

/// The text with each character that quoting writes as an escape (control characters, line
/// breaks, lone surrogates) written as `\u{HEX}`, and every other one as it is, backslashes
/// included: a text shown on a terminal, such as a message that quotes a line, which no byte of the
/// line can then steer. Escaping twice changes nothing more.
KR_PLATFORM_API std::wstring escapeControls(std::wstring_view text);

/// A name made safe to show inside a rich-text (HTML) message: markup characters become entities
/// and control characters blanks, so a design name can never add markup or links of its own.
KR_PLATFORM_API std::wstring sanitizeName(std::wstring_view name);

} // namespace Kr::Strings
