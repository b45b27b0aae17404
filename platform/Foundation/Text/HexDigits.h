#pragma once

/// Hexadecimal digits for the codecs that spell bytes and code points in text: uuids, escaped
/// names, quoted parameters. Upper case is written; either case is read.
namespace Kr::HexDigits {

/// The digit for the low four bits of `value`.
template <class Char>
constexpr Char upper(unsigned value)
{
    return static_cast<Char>("0123456789ABCDEF"[value & 0xF]);
}

/// The value of one digit of either case, or -1 when `c` is no hexadecimal digit.
constexpr int value(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

} // namespace Kr::HexDigits
