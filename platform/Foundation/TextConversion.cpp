#include "Foundation/TextConversion.h"

#include <type_traits>

namespace Kr {

namespace {
constexpr char32_t replacement = 0xFFFD;

bool isValidCodePoint(char32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

void appendUtf8(std::string& out, char32_t c)
{
    if (!isValidCodePoint(c))
        c = replacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
/// Copies the text's leading run of ASCII characters, which both forms spell alike, into OUT, with
/// room made for the whole text; answers the length of the run. Four characters are looked at
/// together while all four are ASCII.
template <class Out, class Char>
std::size_t copiedRun(std::basic_string_view<Char> text, Out& out)
{
    using Unit = std::make_unsigned_t<Char>;
    using OutChar = typename Out::value_type;
    out.resize(text.size());
    std::size_t i = 0;
    for (; i + 4 <= text.size(); i += 4) {
        const Unit a = static_cast<Unit>(text[i]), b = static_cast<Unit>(text[i + 1]),
                   c = static_cast<Unit>(text[i + 2]), d = static_cast<Unit>(text[i + 3]);
        if ((a | b | c | d) >= 0x80)
            break;
        out[i] = static_cast<OutChar>(a);
        out[i + 1] = static_cast<OutChar>(b);
        out[i + 2] = static_cast<OutChar>(c);
        out[i + 3] = static_cast<OutChar>(d);
    }
    for (; i < text.size() && static_cast<Unit>(text[i]) < 0x80; ++i)
        out[i] = static_cast<OutChar>(text[i]);
    out.resize(i);
    return i;
}

} // namespace

std::string toUtf8(std::wstring_view text)
{
    std::string out;
    const std::size_t run = copiedRun(text, out);
    for (size_t i = run; i < text.size(); ++i) {
        char32_t c = static_cast<char32_t>(text[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
                const char32_t low = static_cast<char32_t>(text[i + 1]);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
        }
        appendUtf8(out, c);
    }
    return out;
}

std::wstring fromUtf8(std::string_view text)
{
    std::wstring out;
    size_t i = copiedRun(text, out);
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool valid = length != 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms would let two spellings of one text compare unequal.
        static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!valid || c < smallest[length] || !isValidCodePoint(c)) {
            out += static_cast<wchar_t>(replacement);
            ++i;
            continue;
        }
        if constexpr (sizeof(wchar_t) == 2) {
            if (c >= 0x10000) {
                c -= 0x10000;
                out += static_cast<wchar_t>(0xD800 + (c >> 10));
                out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
                i += length;
                continue;
            }
        }
        out += static_cast<wchar_t>(c);
        i += length;
    }
    return out;
}

} // namespace Kr
