/*
 * Looks a text up in the string table with an English fallback and fills its numbered placeholders
 * through boost::format, in the classic locale.
 */
#include "Common/Info/LocalizedString.h"

#include "Common/Info/StringTableName.h"
#include "Foundation/Text/StringTable.h"
#include "Foundation/TextConversion.h"

#include <boost/format.hpp>

#include <locale>

namespace Kv {

std::wstring formatText(std::wstring_view format, const std::vector<std::wstring>& arguments)
{
    try {
        boost::wformat formatter{std::wstring(format), std::locale::classic()};
        // Too many or too few arguments are masked out of the errors that throw; a malformed
        // format still throws and reaches the catch below.
        formatter.exceptions(boost::io::all_error_bits ^ (boost::io::too_many_args_bit | boost::io::too_few_args_bit));
        for (const auto& argument : arguments)
            formatter % argument;
        return formatter.str();
    } catch (const boost::io::format_error&) {
        // A translated text with a stray "%" must still show something readable.
        return std::wstring(format);
    }
}

std::wstring localizedText(std::string_view id, std::string_view englishDefault,
                           const std::vector<std::wstring>& arguments)
{
    const auto text =
        Kr::StringTable::getLocalizedString(stringTableName(), std::string(id), std::string(englishDefault), false);
    // A text without arguments is still formatted when it holds a percent sign, so "100%%" comes
    // out as "100%".
    return arguments.empty() && text.find(L'%') == std::wstring::npos ? text : formatText(text, arguments);
}

namespace detail {

std::wstring formatArgument(std::string_view utf8)
{
    return Kr::fromUtf8(utf8);
}

} // namespace detail

} // namespace Kv
