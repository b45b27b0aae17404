#pragma once

#include "Foundation/Export.h"

#include <string>

namespace Kr {

/// The localised texts of the libraries, by table and string id. A text that the table does not
/// hold is answered by the English default the caller compiled in. Safe from any thread.
class KR_PLATFORM_API StringTable {
public:
    /// The localised text, or the English default (as wide text) when there is none. With
    /// REPORTMISSING a missing translation is noted in the application log.
    static std::wstring getLocalizedString(const std::string& table, const std::string& id,
                                           const std::string& englishDefault, bool reportMissing);

    /// Puts a translation in place, as loading a language does.
    static void setLocalizedString(const std::string& table, const std::string& id, std::wstring text);
    /// Forgets every translation: the English defaults answer again.
    static void clear();
};

} // namespace Kr
