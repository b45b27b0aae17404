#pragma once

#include "Common/Export.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace Kv {

/// A file compiled into the library's read-only data: its first byte and its length. The record
/// owns nothing; the bytes outlive every table that points at them.
struct EmbeddedFile {
    const unsigned char* data = nullptr;
    std::uint64_t size = 0;
};

/// File name ("FHMWords.png", extension included, case-sensitive) to its embedded bytes.
using EmbeddedFileMap = std::unordered_map<std::string, EmbeddedFile>;
/// String id to a NUL-terminated UTF-16 text in read-only data, not owned.
using LocalizedTextMap = std::unordered_map<std::string, const char16_t*>;
/// The three index tables: a number to a file name, a string id or an image name.
using NavigationIndexMap = std::unordered_map<std::int32_t, std::string>;

/// The user-interface languages, in the order of the language index.
constexpr int navigationLanguageCount = 15;
constexpr std::array<const char*, navigationLanguageCount> navigationLanguageTags{
    "en", "cs", "de", "es", "fr", "hu", "it", "ja", "ko", "pl", "pt-BR", "ru", "tr", "zh-CN", "zh-TW"};

using ImageTableGetter = const EmbeddedFileMap* (*)();
using StringTableGetter = const LocalizedTextMap* (*)();

/// Function i answers the address of language i's table. The tables are static objects, so the
/// addresses are fixed from load on, also before the tables are filled.
extern const std::array<ImageTableGetter, navigationLanguageCount> languageImageTableGetters;
extern const std::array<StringTableGetter, navigationLanguageCount> languageStringTableGetters;

/// The constant tables of the navigation widgets (the wheel, the cube, the navigation bar and the
/// animated-view player), built while the library loads and never changed until it unloads. The
/// library reads none of them itself; this is the route by which the widgets and checks read them.
namespace NavigationTables {

/// Vector-image file names, keys 0 to 24.
KV_API const NavigationIndexMap& svgNames();
/// String ids, keys 0 to 100.
KV_API const NavigationIndexMap& stringIds();
/// Image names, keys 0 to 183; some without their ".png".
KV_API const NavigationIndexMap& imageNames();
/// The 218 pictures and drawings that do not depend on the language.
KV_API const EmbeddedFileMap& embeddedFiles();
/// The tables of language index `language`, 0 to 14; null outside that range.
KV_API const EmbeddedFileMap* imageTable(int language);
KV_API const LocalizedTextMap* stringTable(int language);

/// The language the holder has selected, as last passed to it, and its pair of tables (null until
/// the first selection).
KV_API int currentLanguage();
/// Makes language index `language` the holder's choice, the English tables for an index outside
/// 0 to 14.
KV_API void selectLanguage(int language);
KV_API const EmbeddedFileMap* currentImageTable();
KV_API const LocalizedTextMap* currentStringTable();

} // namespace NavigationTables

/// The load-time registration of the navigation tables: building it fills the index tables, then
/// each language's image and string table from index 0 to 14, then the language-neutral files;
/// destroying it empties them in reverse.
struct NavigationTableRegistrations {
    NavigationTableRegistrations();
    ~NavigationTableRegistrations();
    NavigationTableRegistrations(const NavigationTableRegistrations&) = delete;
    NavigationTableRegistrations& operator=(const NavigationTableRegistrations&) = delete;
};

} // namespace Kv
