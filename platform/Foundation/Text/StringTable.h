#pragma once

#include "Foundation/Export.h"

#include <string>

namespace Kr {

/// The localised texts of every library, kept in memory by table and string id. A text that was
/// not translated is answered with its English default, so a lookup never fails. Safe from any
/// thread.
class KR_PLATFORM_API StringTable {
public:
    /// The translation of `id` in `table`, or `englishDefault` (read as UTF-8) when there is none.
    /// `verbatim` is passed on by callers and changes nothing here.
    static std::wstring getLocalizedString(const std::string& table, const std::string& id,
                                           const std::string& englishDefault, bool verbatim = false);

    /// Loads the translation of one text; a later load of the same id replaces it.
    static void loadTranslation(const std::string& table, const std::string& id, std::wstring text);
    /// Drops every loaded translation, so that the English defaults answer again.
    static void clearTranslations();
};

} // namespace Kr
