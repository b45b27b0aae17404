#pragma once

#include "Common/Export.h"
#include "Common/Navigation/NavigationTables.h"

#include "Foundation/Text/TextCommand.h"

#include <QLocale>

#include <cstdint>

namespace Kv {

/// The language index (0 to 14, the order of `navigationLanguageTags`) of a Windows language id;
/// 0, English, for every id but the fifteen the interface is translated for.
KV_API int lcidToLanguageIndex(std::uint32_t lcid);
/// The Qt locale of a Windows language id: the language of its index with any territory, except
/// traditional Chinese (1028), which is Chinese in Taiwan.
KV_API QLocale lcidToLocale(std::uint32_t lcid);
/// Makes the user's language (the bootstrap setting) Qt's default locale and the navigation
/// language. Run by the resource manager when the library loads.
KV_API void selectStartupLanguage();

/// Points at the navigation image and string tables of the selected language. One per process,
/// made on the first `get` and kept until the library unloads; it only records the tables'
/// addresses.
class LanguageTableHolder {
public:
    static LanguageTableHolder& get();

    /// Stores the index unchanged and selects its tables, those of index 0 for an index outside
    /// 0 to 14. Selecting the index already selected changes nothing.
    void setLanguage(int index);

    int language() const { return m_language; }
    /// Null until the first selection.
    const EmbeddedFileMap* imageTable() const { return m_imageTable; }
    const LocalizedTextMap* stringTable() const { return m_stringTable; }

private:
    LanguageTableHolder() = default;

    int m_language = 0;
    const EmbeddedFileMap* m_imageTable = nullptr;
    const LocalizedTextMap* m_stringTable = nullptr;
};

} // namespace Kv

/// The text-command area of the orientation cube.
class TextCommandSubjectAreaOrbicon final : public Kr::TextCommandSubjectArea {
public:
    TextCommandSubjectAreaOrbicon();
    ~TextCommandSubjectAreaOrbicon() override;
};

/// "Orbicon.SetLocale N": makes the Qt locale of language number N (a Qt language, 16 bits) the
/// default while the application runs, for the thirteen translated languages other than English.
/// The navigation tables then follow the user's language setting again, not N.
class TextCmdOrbiconSetLocale final : public Kr::TextCommand {
public:
    TextCmdOrbiconSetLocale();
    ~TextCmdOrbiconSetLocale() override;

    Kr::TextCommandResult execute(const Kr::TextCommandParameters& parameters) override;
};
