#pragma once

#include "Foundation/Export.h"

#include <string>
#include <string_view>

namespace Kr {

/// The one conversion between wide text and UTF-8, independent of the process locale. Invalid
/// input never throws: a malformed UTF-8 sequence or an invalid code point becomes U+FFFD.
KR_PLATFORM_API std::string toUtf8(std::wstring_view text);
KR_PLATFORM_API std::wstring fromUtf8(std::string_view text);

/// Narrow (UTF-8) form of a wide text.
inline std::string ToHString(std::wstring_view text)
{
    return toUtf8(text);
}
/// Wide form of a narrow (UTF-8) text.
inline std::wstring ToIString(std::string_view text)
{
    return fromUtf8(text);
}

} // namespace Kr
