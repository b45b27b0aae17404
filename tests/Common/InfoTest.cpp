/*
 * Checks the descriptors that carry a command's texts, icon and tooltip, then the filling of
 * placeholders in localized strings and the conversion of descriptors to QVariant. The descriptor
 * tests build an Info, change or copy it, and read it back through its getters. Many rest on two
 * rules: a setter's result says whether anything changed, and tooltip equality leaves out the
 * cached image data. Descriptor counts and loaded translations are shared between tests, so the
 * first is compared with a starting value and the second is cleared after use.
 */
#include "Common/Info/Info.h"
#include "Common/Info/LocalizedString.h"
#include "Common/Info/ToVariant.h"
#include "Foundation/Resources/Resource.h"
#include "Foundation/Text/StringTable.h"

#include "Support/TestEnvironment.h"

#include <QFile>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <any>
#include <string>

namespace {

using Kv::Info;
using Kv::ToolTipInfo;

// Builds a tooltip from its base text alone unless more is given, so two calls with the same
// arguments compare equal.
ToolTipInfo tooltip(const std::wstring& base, const std::wstring& description = {}, Kr::Resource* clip = nullptr)
{
    return ToolTipInfo(base, description, clip, {}, Kv::ToolTipFormatAuto);
}

TEST(ToolTipInfoTest, TheTextIsComposedFromPrefixBaseAndSuffix)
{
    ToolTipInfo tip(L"P", L"B", L"S", true, L"", nullptr, "", Kv::ToolTipFormatAuto);
    EXPECT_EQ(tip.text(), L"P B S");
    // The flag changes only the separator, from a blank to a line break, and text() follows each
    // setter at once.
    tip.textIsHorizontal(false);
    EXPECT_EQ(tip.text(), L"P\nB\nS");
    // An empty part takes its separator with it: the result is "B\nS", with no leading line break.
    tip.prefix(L"");
    EXPECT_EQ(tip.text(), L"B\nS");
    tip.description(L"long");
    EXPECT_EQ(tip.text(), L"B\nS");
    EXPECT_EQ(tooltip(L"T").toString(), L"Text: T, NoDescription, NoToolclip");
}

TEST(ToolTipInfoTest, EmptinessExtensionAndEqualityIgnoreTheCachedImageData)
{
    Kr::Resource clip(L"res://clip", L"");
    EXPECT_TRUE(ToolTipInfo::theEmptyOne().isEmpty());
    EXPECT_FALSE(ToolTipInfo::theEmptyOne().isExtended());
    // A description alone makes a tooltip extended, and a clip alone, below, keeps it from being
    // empty.
    EXPECT_TRUE(tooltip(L"", L"d").isExtended());
    EXPECT_FALSE(tooltip(L"", {}, &clip).isEmpty());

    // The two differ only in the image data given to b afterwards, which equality does not look
    // at.
    auto a = tooltip(L"x", {}, &clip), b = a;
    b.toolClipImageData("abc");
    EXPECT_TRUE(a == b);
    // With no title and no third text, the second and fourth texts alone do not count as content.
    Kv::TipsAndTricksInfo onlyTips(L"", L"tips", L"", L"more");
    EXPECT_TRUE(onlyTips.isEmpty());
}

TEST(InfoTest, TheEmptyDescriptorDescribesItself)
{
    // The short form gives id and name only; the long one also names each part that is absent.
    EXPECT_EQ(Info::emptyInfo()->toString(false), L"Id: EmptyInfo, Name: Empty");
    EXPECT_EQ(Info::emptyInfo()->toString(true),
              L"Id: EmptyInfo, Name: Empty, NoIcon, NoHotKey, NoTooltip, NoTipsAndTricks");
    EXPECT_FALSE(Info::emptyInfo()->isExtended());
}

TEST(InfoTest, SettersThatReportAChangeStoreOnlyWhatDiffers)
{
    Kr::ImageSetResource icon(L"res://icon", L""), other(L"res://other", L"");
    Info info(L"k", L"Name", &icon);
    // False means that the value was already there. In the two-argument form one difference is
    // enough for true: below, the name stays the same and only the icon changes.
    EXPECT_FALSE(info.changeAppearance(L"Name"));
    EXPECT_FALSE(info.changeAppearance(&icon));
    EXPECT_FALSE(info.changeAppearance(L"Name", &icon));
    EXPECT_TRUE(info.changeAppearance(L"Name", &other));
    EXPECT_EQ(info.name(), L"Name");
    EXPECT_EQ(info.icon(), &other);

    EXPECT_FALSE(info.tooltip(ToolTipInfo::theEmptyOne()));
    auto withData = tooltip(L"t");
    EXPECT_TRUE(info.tooltip(withData));
    withData.toolClipImageData("zz");
    // The new tooltip equals the stored one, as only its image data differs, so the setter stores
    // nothing and the descriptor's image data stays empty.
    EXPECT_FALSE(info.tooltip(withData));
    EXPECT_TRUE(info.tooltip().toolClipImageData().empty());
    EXPECT_TRUE(info.isExtended());
}

TEST(InfoTest, AStatusIconIsItsDescriptorsOwnAndACopyKeepsWhatItWasGiven)
{
    // The cast makes the null an icon argument, which selects the constructor that takes an icon
    // and leaves this descriptor without one.
    Info info(L"k", L"n", static_cast<Kr::ImageSetResource*>(nullptr));
    EXPECT_TRUE(info.ciStatusIconResourceId().empty());
    EXPECT_FALSE(info.ciStatusIconResourceId(L""));
    EXPECT_FALSE(info.ciStatusTooltip(ToolTipInfo::theEmptyOne()));
    EXPECT_TRUE(info.ciStatusIconResourceId(L"res://warning"));
    EXPECT_TRUE(info.ciStatusTooltip(tooltip(L"Too thin")));
    info.ciStatusIconColor(L"#ff0000");

    // Copy construction and assignment are separate paths, so each gets a target of its own. Only
    // copy is changed afterwards; info and assigned must not follow it.
    Info copy(info);
    Info assigned(L"other", L"o", static_cast<Kr::ImageSetResource*>(nullptr));
    assigned = info;
    EXPECT_TRUE(copy.ciStatusIconResourceId(L"res://error"));
    copy.ciStatusIconColor(L"#000000");
    EXPECT_FALSE(assigned.ciStatusIconResourceId(L"res://warning"));
    for (const Info* unchanged : {&info, &assigned}) {
        EXPECT_EQ(unchanged->ciStatusIconResourceId(), L"res://warning");
        EXPECT_EQ(unchanged->ciStatusTooltip(), tooltip(L"Too thin"));
        EXPECT_EQ(unchanged->ciStatusIconColor(), L"#ff0000");
    }
    EXPECT_EQ(copy.ciStatusIconResourceId(), L"res://error");
    EXPECT_EQ(copy.ciStatusTooltip(), tooltip(L"Too thin"));
    EXPECT_EQ(copy.ciStatusIconColor(), L"#000000");
}

TEST(InfoTest, EveryConstructorKeepsWhatItIsGiven)
{
    Kr::ImageSetResource icon(L"res://icon", L"");
    const auto tip = tooltip(L"Tip");
    const Info withHotkey(L"k", L"n", &icon, tip, std::string("Ctrl+H"), std::any(7));
    EXPECT_EQ(withHotkey.tooltip(), tip);
    EXPECT_EQ(withHotkey.hotkey(), "Ctrl+H");
    // any_cast needs the exact stored type, so the 7 must have stayed an int on its way through
    // the constructor.
    EXPECT_EQ(std::any_cast<int>(withHotkey.anyData()), 7);
    EXPECT_EQ(withHotkey.icon(), &icon);

    const Info grouped(L"k", L"n", &icon, tip, 42, L"Group", Kv::eCompactGroupNone);
    EXPECT_EQ(grouped.id(), 42u);
    EXPECT_EQ(grouped.groupName(), L"Group");
    EXPECT_EQ(grouped.groupType(), Kv::eCompactGroupNone);

    const Info helped(L"k", L"n", Kv::eCompactGroupDefault, L"Other", L"https://help", nullptr);
    EXPECT_EQ(helped.helpUrl(), L"https://help");
    EXPECT_EQ(helped.groupName(), L"Other");

    // The empty std::string selects the constructor that takes a hotkey. What it is not given must
    // read as the defaults checked below.
    const Info plain(L"k", L"n", std::string());
    EXPECT_TRUE(plain.hotkey().empty());
    EXPECT_EQ(plain.tooltip(), ToolTipInfo::theEmptyOne());
    EXPECT_TRUE(plain.tipsAndTricks().isEmpty());
    EXPECT_EQ(plain.groupType(), Kv::eCompactGroupDefault);
    EXPECT_FALSE(plain.anyData().has_value());
    EXPECT_FALSE(plain.isExtended());
}

TEST(InfoTest, ACopyOrAnAssignmentHasTheTextsOfItsOwn)
{
    Info info(L"k", L"n", static_cast<Kr::ImageSetResource*>(nullptr));
    // tooltip() gives access to the stored object, so this writes into the descriptor itself. If
    // copies shared that object, the changes made through them below would show up in info.
    info.tooltip().base(L"Original");
    info.tipsAndTricks(Kv::TipsAndTricksInfo(L"Title", L"tips", L"", L"more"));
    info.hotkey("Ctrl+K");
    info.resourceID(L"res://k");

    Info copy(info);
    Info assigned(L"other", L"o", static_cast<Kr::ImageSetResource*>(nullptr));
    assigned = info;
    for (Info* changed : {&copy, &assigned}) {
        changed->tooltip().base(L"Changed");
        changed->hotkey("Ctrl+C");
    }
    EXPECT_EQ(info.tooltip().base(), L"Original");
    EXPECT_EQ(info.hotkey(), "Ctrl+K");
    // The changed text shows that each copy took the edit, while the title and resource id show
    // that the untouched parts came along.
    for (const Info* other : {&copy, &assigned}) {
        EXPECT_EQ(other->tooltip().base(), L"Changed");
        EXPECT_EQ(other->tipsAndTricks().title(), L"Title");
        EXPECT_EQ(other->resourceID(), L"res://k");
    }

    // Assigning a plain descriptor takes everything it does not have away too.
    assigned = Info(L"plain", L"p", static_cast<Kr::ImageSetResource*>(nullptr));
    EXPECT_EQ(assigned.tooltip(), ToolTipInfo::theEmptyOne());
    EXPECT_TRUE(assigned.hotkey().empty());
    EXPECT_TRUE(assigned.resourceID().empty());
    EXPECT_TRUE(assigned.tipsAndTricks().isEmpty());
}

TEST(InfoTest, AWideLiteralIsAHelpLinkNotTheTrustedFlag)
{
    // In C++ a wide literal converts to bool by a built-in conversion, which is preferred over
    // building a std::wstring. The link would therefore set the flag if no constructor matched the
    // literal more closely.
    Info info(L"k", L"n", L"https://help/page", nullptr, ToolTipInfo::theEmptyOne());
    EXPECT_EQ(info.helpUrl(), L"https://help/page");
    EXPECT_FALSE(info.nameTrusted());
    Info trusted(L"k", L"n", true, nullptr, ToolTipInfo::theEmptyOne());
    EXPECT_TRUE(trusted.nameTrusted());
    EXPECT_TRUE(trusted.helpUrl().empty());
}

TEST(InfoTest, GeneratedDescriptorsAreMarkedAndCopiesCarryTheMark)
{
    // Other descriptors may exist already, so the final count is compared with this one.
    const auto start = Info::count();
    Info* generated = Info::generateInfo(L"Item", L"Twelfth", 12);
    // The key is the given text followed by the number: "Item" and 12 make "Item12".
    EXPECT_EQ(generated->key(), L"Item12");
    EXPECT_EQ(generated->icon(), nullptr);
    EXPECT_TRUE(generated->needsDeletion());
    {
        Info copy(*generated);
        // The mark is copied even to an object on the stack, so deleteIfNecessary() must not be
        // called on such a copy.
        EXPECT_TRUE(copy.needsDeletion());
    }
    // This deletes the generated descriptor, and the pointer must not be used afterwards. The
    // unmarked keeper survives the same call and can still be read.
    generated->deleteIfNecessary();
    Info keeper(L"k", L"n", static_cast<Kr::ImageSetResource*>(nullptr));
    keeper.deleteIfNecessary();
    EXPECT_EQ(keeper.key(), L"k");
    // The copy and the generated descriptor are gone again, which leaves keeper as the one
    // addition.
    EXPECT_EQ(Info::count(), start + 1);
}

TEST(InfoTest, InterfaceQueriesAnswerOnlyForTheDescriptorAndListNothing)
{
    Info info(L"k", L"n", static_cast<Kr::ImageSetResource*>(nullptr));
    EXPECT_EQ(info.queryInterface(nullptr), nullptr);
    EXPECT_EQ(info.queryInterface(Kr::UniqueString::find("Kv::Message")), nullptr);
    EXPECT_EQ(info.queryInterface(Info::interfaceId()), &info);
    Kr::InterfaceList list;
    // The query succeeds for its own id yet adds nothing to the list, so an empty list does not
    // mean that the query failed.
    EXPECT_TRUE(Info::queryInterfaceOrGetInterfaces(Info::interfaceId(), &list));
    EXPECT_TRUE(list.empty());
    EXPECT_NE(Kr::InterfaceRegister::find("Kv::Info"), nullptr);
}

TEST(LocalizedStringTest, TranslationsAndArgumentsFillThePlaceholders)
{
    EXPECT_EQ(Kv::localizedString("Greeting", "Hello %1%, you have %2% items", L"Zoë", 3),
              L"Hello Zoë, you have 3 items");
    Kr::StringTable::loadTranslation("KvRaveriVozu", "Greeting", L"%2% éléments pour %1%");
    // The translation replaces the default text, and its placeholders pick arguments by number, so
    // %2% may come first. The narrow "Zoë" comes out intact beside wide text.
    EXPECT_EQ(Kv::localizedString("Greeting", "Hello %1%", "Zoë", 2.5), L"2.5 éléments pour Zoë");
    // Translations are shared by the process and would otherwise change the texts of later tests.
    Kr::StringTable::clearTranslations();
    // "%1" without its closing sign is no placeholder, so the text comes back as it was.
    EXPECT_EQ(Kv::localizedString("Broken", "50% %1"), L"50% %1");
}

TEST(ToVariantTest, ADescriptorGivesEveryKey)
{
    Kr::ImageSetResource icon(L"res://icon", L"");
    // This sets only the top bit of the id. Read as a signed 64-bit number it is negative, which
    // is what the map's id shows.
    Info info(L"k", L"n", &icon, ToolTipInfo::theEmptyOne(), std::uint64_t{1} << 63);
    QVariant variant;
    Kv::ToVariant::fromInfo(info, variant);
    const auto map = variant.toMap();
    // Parts that are empty still have their key, so the count is fixed; adding a key means
    // changing it here.
    EXPECT_EQ(map.size(), 13);
    EXPECT_EQ(map.value("icon").toString(), QStringLiteral("res://icon"));
    EXPECT_TRUE(map.value("tooltip").toMap().isEmpty());
    EXPECT_TRUE(map.value("tipsAndTricks").toMap().isEmpty());
    EXPECT_LT(map.value("id").toLongLong(), 0);

    QVariant list;
    // The null entry is skipped rather than converted: three go in and two come out.
    Kv::ToVariant::fromInfoVector({&info, nullptr, Info::emptyInfo()}, list);
    EXPECT_EQ(list.toList().size(), 2);
}

TEST(ToVariantTest, AToolClipIsReadFromItsFileOnlyWithoutStoredData)
{
    const auto path = KvTest::testRoot() / "clip.png";
    QFile file(QString::fromStdString(path.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("PNG");
    // Closing writes the buffered bytes out, so that the conversion can read them from the file.
    file.close();
    Kr::Resource clip(L"res://clip", path.wstring());
    ToolTipInfo tip(L"P", L"B", L"S", true, L"", &clip, "", Kv::ToolTipFormatAuto);

    QVariant variant;
    Kv::ToVariant::fromToolTipInfo(tip, variant);
    auto map = variant.toMap();
    EXPECT_EQ(map.value("text").toString(), QStringLiteral("P B S"));
    // The three bytes of "PNG" become the four base64 characters "UE5H", behind a prefix that
    // makes them a data URL.
    EXPECT_EQ(map.value("toolClipImageData").toString(), QStringLiteral("data:image/png;base64,UE5H"));

    // Stored data wins over the file, which still exists, and is passed on as it is, with neither
    // prefix nor encoding.
    tip.toolClipImageData("stored");
    Kv::ToVariant::fromToolTipInfo(tip, variant);
    EXPECT_EQ(variant.toMap().value("toolClipImageData").toString(), QStringLiteral("stored"));
    EXPECT_EQ(tip.toolClipImageData(), "stored");
}

} // namespace
