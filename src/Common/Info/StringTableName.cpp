/*
 * Supplies the string table name that localizedText uses for its lookups.
 */
#include "Common/Info/StringTableName.h"

namespace Kv {

std::string stringTableName()
{
    return "KvRaveriVozu";
}

} // namespace Kv
