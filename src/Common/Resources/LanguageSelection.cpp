/*
 * Turns the user's Windows language id into the two settings the interface needs: Qt's default
 * locale and the navigation tables. One table serves both, since a row's position is the language
 * index and its contents give the locale. `selectStartupLanguage` applies both at load. The
 * "SetLocale" command later replaces only the Qt locale with the one asked for, and selects the
 * navigation tables from the user's setting again.
 */
#include "Common/Resources/LanguageSelection.h"

#include "Foundation/Options/StandardOptionGroups.h"
#include "Foundation/TextConversion.h"

#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <array>

namespace Kv {

namespace {

// The territory is set only where the language alone does not decide: 2052 and 1028 are both
// Chinese, and Taiwan tells the second apart.
struct StartupLanguage {
    std::uint32_t lcid;
    QLocale::Language language;
    QLocale::Territory territory;
};

// Index i of this table is language index i.
constexpr std::array<StartupLanguage, navigationLanguageCount> startupLanguages{{
    {1033, QLocale::English, QLocale::AnyTerritory},
    {1029, QLocale::Czech, QLocale::AnyTerritory},
    {1031, QLocale::German, QLocale::AnyTerritory},
    {1034, QLocale::Spanish, QLocale::AnyTerritory},
    {1036, QLocale::French, QLocale::AnyTerritory},
    {1038, QLocale::Hungarian, QLocale::AnyTerritory},
    {1040, QLocale::Italian, QLocale::AnyTerritory},
    {1041, QLocale::Japanese, QLocale::AnyTerritory},
    {1042, QLocale::Korean, QLocale::AnyTerritory},
    {1045, QLocale::Polish, QLocale::AnyTerritory},
    {1046, QLocale::Portuguese, QLocale::AnyTerritory},
    {1049, QLocale::Russian, QLocale::AnyTerritory},
    {1055, QLocale::Turkish, QLocale::AnyTerritory},
    {2052, QLocale::Chinese, QLocale::AnyTerritory},
    {1028, QLocale::Chinese, QLocale::Taiwan},
}};

// The languages "SetLocale" accepts, as Qt numbers them. English is not among them.
constexpr std::array<std::uint16_t, 13> settableLanguages{
    QLocale::Chinese, QLocale::Czech,    QLocale::French, QLocale::German, QLocale::Hungarian,
    QLocale::Italian, QLocale::Japanese, QLocale::Korean, QLocale::Polish, QLocale::Portuguese,
    QLocale::Russian, QLocale::Spanish,  QLocale::Turkish};

constexpr const wchar_t* invalidLocaleMessage = L"The locale value is invalidate!";

// Reads the setting afresh on each call and leaves Qt's default locale alone.
void selectNavigationLanguageOfUser()
{
    LanguageTableHolder::get().setLanguage(lcidToLanguageIndex(Kr::BootstrapOptionGroup::get()->userLanguageId()));
}

} // namespace

int lcidToLanguageIndex(std::uint32_t lcid)
{
    // The whole id must match: 1036, French, gives index 4, while a regional variant such as 3084,
    // Canadian French, falls back to 0, English.
    const auto found = std::find_if(startupLanguages.begin(), startupLanguages.end(),
                                    [&](const StartupLanguage& entry) { return entry.lcid == lcid; });
    return found == startupLanguages.end() ? 0 : int(found - startupLanguages.begin());
}

QLocale lcidToLocale(std::uint32_t lcid)
{
    // The index always lies inside the table, because an unknown id yields 0, so no range check is
    // needed.
    const auto& entry = startupLanguages[std::size_t(lcidToLanguageIndex(lcid))];
    if (entry.territory == QLocale::AnyTerritory)
        return QLocale(entry.language, QLocale::AnyScript, QLocale::AnyTerritory);
    return QLocale(entry.language, entry.territory);
}

void selectStartupLanguage()
{
    // Read once, so that the locale and the navigation tables come from the same value.
    const auto lcid = Kr::BootstrapOptionGroup::get()->userLanguageId();
    QLocale::setDefault(lcidToLocale(lcid));
    LanguageTableHolder::get().setLanguage(lcidToLanguageIndex(lcid));
}

LanguageTableHolder& LanguageTableHolder::get()
{
    // Trivially destructible: it only records addresses, so nothing runs when the library unloads.
    static LanguageTableHolder holder;
    return holder;
}

void LanguageTableHolder::setLanguage(int index)
{
    // The table pointer is tested as well because `m_language` starts at 0: without it, a first
    // selection of index 0 would return here and leave both tables null.
    if (m_imageTable && index == m_language)
        return;
    m_language = index;
    // An index such as 20 stays in `m_language` but selects the tables of index 0, which keeps
    // both getter arrays within bounds.
    const auto selected = index >= 0 && index < navigationLanguageCount ? std::size_t(index) : 0;
    m_imageTable = languageImageTableGetters[selected]();
    m_stringTable = languageStringTableGetters[selected]();
}

} // namespace Kv

TextCommandSubjectAreaOrbicon::TextCommandSubjectAreaOrbicon()
    : Kr::TextCommandSubjectArea(L"Orbicon", L"Text commands for Orbicon", false)
{
}

TextCommandSubjectAreaOrbicon::~TextCommandSubjectAreaOrbicon() = default;

TextCmdOrbiconSetLocale::TextCmdOrbiconSetLocale()
    : Kr::TextCommand(L"Orbicon", L"SetLocale", L"Specify locale vaue for orbicon", {}, false, false,
                      Kr::MCPCmdType::Standard)
{
}

TextCmdOrbiconSetLocale::~TextCmdOrbiconSetLocale() = default;

Kr::TextCommandResult TextCmdOrbiconSetLocale::execute(const Kr::TextCommandParameters& parameters)
{
    // Result code 1 marks every failure here and 0 success. Parameters after the first are not
    // read.
    if (parameters.parameters() == 0)
        return {1, L"No locale value specified on command line"};

    std::int32_t number = 0;
    try {
        // The whole parameter must be a number that fits 32 bits; trailing letters, as in "12abc",
        // make the cast throw.
        number = boost::lexical_cast<std::int32_t>(Kr::toUtf8(parameters[0]));
    } catch (const boost::bad_lexical_cast&) {
        return {1, Kv::invalidLocaleMessage};
    }

    // Only the listed numbers become a locale: Qt answers an unrelated language or the current
    // default for numbers beyond its enumeration, which must not pass for a choice.
    const auto language = std::uint16_t(std::uint32_t(number) & 0xffffu);
    // Only the low 16 bits reach this test, so N and N + 65536 choose the same language.
    if (std::find(Kv::settableLanguages.begin(), Kv::settableLanguages.end(), language) == Kv::settableLanguages.end())
        return {1, Kv::invalidLocaleMessage};
    const QLocale locale(QLocale::Language(language), QLocale::AnyScript, QLocale::AnyTerritory);
    // Confirms that Qt built the language asked for and did not substitute another before it
    // becomes the default.
    if (locale.language() != QLocale::Language(language))
        return {1, Kv::invalidLocaleMessage};

    // Affects locales constructed without arguments from now on; existing `QLocale` objects keep
    // their language.
    QLocale::setDefault(locale);
    Kv::selectNavigationLanguageOfUser();
    return {0, L"Done."};
}
