#pragma once

#include "Common/Export.h"

#include <charconv>
#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Kv {

/// Fills the numbered placeholders "%1%", "%2%", … of a wide format with the texts, in order, and
/// writes "%%" as one "%". A placeholder without a text is left empty and a text without a
/// placeholder is dropped; a format that cannot be read comes back as it is.
KV_API std::wstring formatText(std::wstring_view format, const std::vector<std::wstring>& arguments);

/// The text of string `id` in the library's string table with its placeholders filled, or the
/// English default filled the same way when the table has no translation.
KV_API std::wstring localizedText(std::string_view id, std::string_view englishDefault,
                                  const std::vector<std::wstring>& arguments = {});

namespace detail {

inline std::wstring formatArgument(std::wstring_view text)
{
    return std::wstring(text);
}
KV_API std::wstring formatArgument(std::string_view utf8);
template <class T>
requires(std::is_arithmetic_v<T> && !std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, wchar_t>)
    std::wstring formatArgument(T value)
{
    // Written without the process locale, so that texts read the same everywhere.
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::wstring(buffer, end);
}

} // namespace detail

/// The one call for a user-visible text: string id, English default and the arguments of its
/// placeholders. Wide texts are taken as they are, narrow ones as UTF-8 and numbers in decimal.
///
///     Kv::localizedString("MsgDismissed", "Dismissed %1%", message->text());
template <class... Args>
std::wstring localizedString(std::string_view id, std::string_view englishDefault, const Args&... arguments)
{
    return localizedText(id, englishDefault, {detail::formatArgument(arguments)...});
}

} // namespace Kv
