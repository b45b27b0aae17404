#pragma once

#include "Common/AddIn/StringTableName.h"

#include "Foundation/Text/StringTable.h"

#include <cstddef>
#include <string>

namespace Kv {

/// The text of ID in the library's string table, or the English default when the table has none.
template <std::size_t IdLength, std::size_t DefaultLength>
std::wstring localizedString(const char (&id)[IdLength], const char (&englishDefault)[DefaultLength])
{
    return Kr::StringTable::getLocalizedString(stringTableName(), std::string(id), std::string(englishDefault), false);
}

} // namespace Kv
