/*
 * Checks how the user's language id, Qt's default locale and the navigation tables in use move
 * together. Start-up takes the id from the bootstrap options and sets both the locale and the
 * tables, while the text command Orbicon.SetLocale changes the locale alone. The tests drive one
 * of these paths, or the table holder directly, and then read back the state.
 */
#include "Common/Navigation/NavigationTables.h"
#include "Common/Resources/LanguageSelection.h"

#include "Foundation/Options/StandardOptionGroups.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Foundation/TextConversion.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// The arguments are joined straight to the command's name, so the caller supplies the leading
// space: L" 94" gives "Orbicon.SetLocale 94".
Kr::TextCommandResult setLocale(const std::wstring& arguments)
{
    return Kr::TextCommandMgr::get().executeCommand(L"Orbicon.SetLocale" + arguments);
}

// The start-up call takes no argument, so the id has to be in the option group before it.
void startWithUserLanguage(unsigned lcid)
{
    Kr::BootstrapOptionGroup::get()->userLanguageId(lcid);
    Kv::selectStartupLanguage();
}

/// The user's language, the default locale and the tables in use are the process's: each test
/// puts back those it found.
class LocaleSelectionTest : public testing::Test {
protected:
    void TearDown() override
    {
        Kr::BootstrapOptionGroup::get()->userLanguageId(m_userLanguageId);
        QLocale::setDefault(m_locale);
        Kv::NavigationTables::selectLanguage(m_language);
    }

private:
    // These initialisers run as the fixture is constructed, before the test body, and so hold the
    // state the test found. They must stay member initialisers: read in TearDown, they would give
    // what the test had set.
    const unsigned m_userLanguageId = Kr::BootstrapOptionGroup::get()->userLanguageId();
    // A default-constructed QLocale takes the default of that moment and keeps it when setDefault
    // is called later.
    const QLocale m_locale;
    const int m_language = Kv::NavigationTables::currentLanguage();
};

} // namespace

// Expects the state left by loading, so it also depends on earlier tests in the process having put
// theirs back.
TEST_F(LocaleSelectionTest, TheLibraryLoadsInTheDefaultUsersLanguage)
{
    EXPECT_EQ(Kr::BootstrapOptionGroup::get()->userLanguageId(), 1033u);
    EXPECT_EQ(QLocale().language(), QLocale::English);
    EXPECT_EQ(Kv::NavigationTables::currentLanguage(), 0);
    EXPECT_EQ(Kv::NavigationTables::currentImageTable(), Kv::NavigationTables::imageTable(0));
    EXPECT_EQ(Kv::NavigationTables::currentStringTable(), Kv::NavigationTables::stringTable(0));
}

TEST_F(LocaleSelectionTest, StartUpMapsTheUsersLanguageIdToALocaleAndATablePair)
{
    // The whole id is matched, not its primary language: 3079 shares its low ten bits (7) with
    // 1031, German, and still falls back to English and index 0, as the id 0 does. Chinese needs
    // two rows, because 2052 and 1028 share a Qt language but have different tables, 13 and 14.
    const struct {
        unsigned lcid;
        QLocale::Language language;
        QLocale::Territory territory; // AnyTerritory: whatever Qt picks for the language
        int index;
    } cases[] = {
        {1033, QLocale::English, QLocale::AnyTerritory, 0},     {1031, QLocale::German, QLocale::AnyTerritory, 2},
        {1046, QLocale::Portuguese, QLocale::AnyTerritory, 10}, {2052, QLocale::Chinese, QLocale::AnyTerritory, 13},
        {1028, QLocale::Chinese, QLocale::Taiwan, 14},          {3079, QLocale::English, QLocale::AnyTerritory, 0},
        {0, QLocale::English, QLocale::AnyTerritory, 0},
    };
    for (const auto& entry : cases) {
        startWithUserLanguage(entry.lcid);
        EXPECT_EQ(QLocale().language(), entry.language) << entry.lcid;
        // Qt gives a locale made from a language alone a concrete territory, so comparing with
        // AnyTerritory would fail.
        if (entry.territory != QLocale::AnyTerritory) {
            EXPECT_EQ(QLocale().territory(), entry.territory) << entry.lcid;
        }
        EXPECT_EQ(Kv::lcidToLanguageIndex(entry.lcid), entry.index) << entry.lcid;
        EXPECT_EQ(Kv::NavigationTables::currentLanguage(), entry.index) << entry.lcid;
        EXPECT_EQ(Kv::NavigationTables::currentStringTable(), Kv::NavigationTables::stringTable(entry.index));
    }
    // Simplified Chinese is Qt's Chinese of any territory, not the Taiwan one.
    startWithUserLanguage(2052);
    EXPECT_NE(QLocale().territory(), QLocale::Taiwan);
}

// 15 is one past the last table and -1 lies below the first. The tables in use fall back to pair 0
// and do not become null, yet currentLanguage reports the index it was given.
TEST_F(LocaleSelectionTest, TheHolderSelectsEnglishForAnIndexOutOfRangeAndKeepsTheIndex)
{
    for (int index : {15, -1}) {
        Kv::NavigationTables::selectLanguage(index);
        EXPECT_EQ(Kv::NavigationTables::currentLanguage(), index);
        EXPECT_EQ(Kv::NavigationTables::currentImageTable(), Kv::NavigationTables::imageTable(0));
        EXPECT_EQ(Kv::NavigationTables::currentStringTable(), Kv::NavigationTables::stringTable(0));
    }
    // Selecting a valid index must leave the fallback behind, and selecting it a second time must
    // change nothing.
    Kv::NavigationTables::selectLanguage(7);
    Kv::NavigationTables::selectLanguage(7);
    EXPECT_EQ(Kv::NavigationTables::currentImageTable(), Kv::NavigationTables::imageTable(7));
    EXPECT_EQ(Kv::NavigationTables::currentStringTable(), Kv::NavigationTables::stringTable(7));
}

// The number is a Qt language, not a Windows id: 94 gives German. A sign is accepted and a second
// argument, as in " 94 239", does not disturb the first.
TEST_F(LocaleSelectionTest, SetLocaleMakesATranslatedLanguageTheDefaultAndKeepsTheUsersTables)
{
    startWithUserLanguage(1036); // French
    for (const std::wstring argument : {L" 94", L" +94", L" 65630" /* 0x1005e: low 16 bits 94 */, L" 94 239"}) {
        // Set back to French in each pass; otherwise the German left by the pass before would hide
        // a command that did nothing.
        QLocale::setDefault(QLocale(QLocale::French));
        const auto result = setLocale(argument);
        EXPECT_EQ(result.code(), 0) << Kr::toUtf8(argument);
        EXPECT_EQ(result.message(), L"Done.");
        EXPECT_EQ(QLocale().language(), QLocale::German) << Kr::toUtf8(argument);
        // 4 is the pair start-up chose for 1036; the command must not move it to German's, which
        // is 2.
        EXPECT_EQ(Kv::NavigationTables::currentLanguage(), 4);
    }
    EXPECT_EQ(setLocale(L" 58").code(), 0);
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
}

TEST_F(LocaleSelectionTest, SetLocaleRefusesMissingUnreadableAndUntranslatedLanguagesAndChangesNothing)
{
    startWithUserLanguage(1031);
    const QLocale before;
    // Differs from the 2 that start-up chose for German, so a refusal that selected the start-up
    // tables again would be noticed.
    Kv::NavigationTables::selectLanguage(9);

    const auto missing = setLocale(L"");
    EXPECT_EQ(missing.code(), 1);
    EXPECT_EQ(missing.message(), L"No locale value specified on command line");

    // English, numbers beyond Qt's languages, 0 and 65535 (the default's stand-ins), and text that
    // is no 32-bit whole number.
    for (const std::wstring argument :
         {L" 75", L" 1036", L" 0", L" 65535", L" 12abc", L" 4294967296", L" de", L" 9.5", L" \"\""}) {
        // 1036 means French to start-up but is no Qt language, so it is refused here. 4294967296
        // is 2 to the power 32, one more than 32 bits can hold; cut down to 32 bits it would read
        // as 0.
        const auto result = setLocale(argument);
        EXPECT_EQ(result.code(), 1) << Kr::toUtf8(argument);
        EXPECT_EQ(result.message(), L"The locale value is invalidate!") << Kr::toUtf8(argument);
        EXPECT_EQ(QLocale(), before) << Kr::toUtf8(argument);
        EXPECT_EQ(Kv::NavigationTables::currentLanguage(), 9) << Kr::toUtf8(argument);
    }
}

TEST_F(LocaleSelectionTest, TheOrbiconCommandsAreKnownByTheirNames)
{
    auto* command = Kr::TextCommandMgr::get().findCommand(L"Orbicon.SetLocale");
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->helpText(), L"Specify locale vaue for orbicon");
    auto* area = Kr::TextCommandMgr::get().findSubjectArea(L"Orbicon");
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->description(), L"Text commands for Orbicon");
}
