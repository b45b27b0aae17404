#pragma once

// The value texts of command arguments: how numbers are written into an argument's text and read
// back, independent of the process locale.

#include <cstdint>
#include <string>

namespace Kv::ArgumentText {

std::wstring writeInt(std::int64_t value);
/// Up to 17 significant digits, "%g" style; "inf", "-inf", "nan" and "-nan" for the special values.
std::wstring writeDouble(double value);

/// An optional sign and decimal digits, nothing else, within the 32-bit signed range.
bool readInt(const std::wstring& text, std::int32_t& out);
/// The same within 64 bits unsigned; a leading "-" negates modulo 2^64.
bool readPointer(const std::wstring& text, std::uint64_t& out);
/// Decimal or exponent notation, or "inf", "infinity", "nan" (any case, optional sign, "nan" with an
/// optional parenthesised part), read completely; a last character "e", "E", "+" or "-" is refused.
bool readDouble(const std::wstring& text, double& out);

} // namespace Kv::ArgumentText
