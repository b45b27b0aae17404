#include "Foundation/Text/Strings.h"

#include "Foundation/Text/HexDigits.h"
#include "Foundation/Text/TextSyntax.h"

#include <cstdint>

namespace Kr {

namespace TextSyntax {

namespace {

constexpr char32_t maxCodePoint = 0x10FFFF;

void appendHex(std::wstring& out, wchar_t c)
{
    std::wstring hex;
    auto value = static_cast<std::uint32_t>(c);
    do {
        hex.insert(hex.begin(), HexDigits::upper<wchar_t>(value));
        value >>= 4;
    } while (value != 0);
    out += L"\\u{";
    out += hex;
    out += L'}';
}

/// Reads `\u{HEX}` starting at the backslash; answers its length, or 0 when it is no such escape.
std::size_t readCodePointEscape(std::wstring_view text, std::size_t at, wchar_t& decoded)
{
    constexpr std::size_t maxDigits = 6;
    if (text.substr(at, 3) != L"\\u{")
        return 0;
    std::uint32_t value = 0;
    std::size_t i = at + 3;
    for (; i < text.size() && i - (at + 3) < maxDigits; ++i) {
        const int digit = HexDigits::value(text[i]);
        if (digit < 0)
            break;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    if (i == at + 3 || i >= text.size() || text[i] != L'}' || value > maxCodePoint)
        return 0;
    decoded = static_cast<wchar_t>(value);
    return i + 1 - at;
}

} // namespace

void appendEscaped(std::wstring& out, std::wstring_view text)
{
    for (const wchar_t c : text) {
        if (c == quoteChar || c == escapeChar) {
            out += escapeChar;
            out += c;
        } else if (needsEscape(c)) {
            appendHex(out, c);
        } else {
            out += c;
        }
    }
}

std::size_t readQuoted(std::wstring_view text, std::size_t open, std::wstring& out, bool& closed)
{
    std::size_t i = open + 1;
    while (i < text.size()) {
        const wchar_t c = text[i];
        if (c == quoteChar) {
            closed = true;
            return i + 1;
        }
        if (c == escapeChar && i + 1 < text.size()) {
            const wchar_t next = text[i + 1];
            if (next == quoteChar || next == escapeChar) {
                out += next;
                i += 2;
                continue;
            }
            wchar_t decoded = 0;
            if (const auto length = readCodePointEscape(text, i, decoded)) {
                out += decoded;
                i += length;
                continue;
            }
        }
        out += c;
        ++i;
    }
    closed = false;
    return text.size();
}

} // namespace TextSyntax

namespace Strings {

using namespace TextSyntax;

std::wstring quote(std::wstring_view text)
{
    std::wstring out;
    out.reserve(text.size() + 2);
    out += quoteChar;
    appendEscaped(out, text);
    out += quoteChar;
    return out;
}

std::wstring escapeControls(std::wstring_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        if (needsEscape(c))
            appendHex(out, c);
        else
            out += c;
    }
    return out;
}

bool isPlain(std::wstring_view text)
{
    if (text.empty())
        return false;
    const wchar_t first = text.front();
    if (first == flagChar || first == commentChar || first == pipeOutChar)
        return false;
    for (const wchar_t c : text) {
        if (c == quoteChar || endsToken(c) || needsEscape(c))
            return false;
    }
    return true;
}

std::wstring quoteForSpace(std::wstring_view text)
{
    if (text.empty() || isPlain(text))
        return std::wstring(text);
    return quote(text);
}

std::wstring quoteEmptyOrForSpace(std::wstring_view text)
{
    return isPlain(text) ? std::wstring(text) : quote(text);
}

std::wstring unquote(std::wstring_view text)
{
    std::wstring out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == quoteChar) {
            bool closed = false;
            i = readQuoted(text, i, out, closed);
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::wstring groupStrings(const std::vector<std::wstring>& texts)
{
    std::wstring out;
    for (const auto& text : texts) {
        if (!out.empty())
            out += L' ';
        out += quote(text);
    }
    return out;
}

bool ungroupStrings(std::wstring_view grouped, std::vector<std::wstring>& texts)
{
    texts.clear();
    std::size_t i = 0;
    while (i < grouped.size()) {
        if (isBlank(grouped[i])) {
            ++i;
            continue;
        }
        std::wstring text;
        while (i < grouped.size() && !isBlank(grouped[i])) {
            if (grouped[i] == quoteChar) {
                bool closed = false;
                i = readQuoted(grouped, i, text, closed);
                if (!closed) {
                    texts.push_back(std::move(text));
                    return false;
                }
            } else {
                text += grouped[i++];
            }
        }
        texts.push_back(std::move(text));
    }
    return true;
}

std::wstring sanitizeName(std::wstring_view name)
{
    std::wstring out;
    out.reserve(name.size());
    for (const wchar_t c : name) {
        switch (c) {
        case L'&': out += L"&amp;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'"': out += L"&quot;"; break;
        case L'\'': out += L"&#39;"; break;
        default: out += needsEscape(c) ? L' ' : c;
        }
    }
    return out;
}

} // namespace Strings

} // namespace Kr
