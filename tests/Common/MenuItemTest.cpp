/*
 * Checks what a menu item takes over from a descriptor, which flags it starts with, and how it
 * answers interface queries made through its descriptor base.
 */
#include "Common/Menus/MenuItem.h"

#include "Foundation/Object.h"

#include <gtest/gtest.h>

namespace {

/// The protected default constructor, as a derived item reaches it.
class PlainItem : public Kv::MenuItem {};

} // namespace

// Key, name, tooltip and hotkey come across. The help address and the feature are filled in on the
// descriptor so that their absence from the item proves they were left out.
TEST(MenuItemTest, AnItemTakesOnlyTheDisplayPartsOfItsDescriptor)
{
    const Kv::ToolTipInfo tooltip(L"Rounds the edges", L"", nullptr, "", Kv::ToolTipFormatPlain);
    Kv::Info info(L"FilletCmd", L"Fillet", L"https://help/fillet", nullptr, tooltip);
    info.hotkey("F");
    info.feature("Solid");

    Kv::MenuItem item(info, true);
    EXPECT_EQ(item.key(), L"FilletCmd");
    EXPECT_EQ(item.name(), L"Fillet");
    EXPECT_EQ(item.tooltip().text(), tooltip.text());
    EXPECT_EQ(item.hotkey(), "F");
    EXPECT_TRUE(item.helpUrl().empty());
    EXPECT_TRUE(item.feature().empty());
    EXPECT_TRUE(item.needsDeletion());
}

TEST(MenuItemTest, FlagsStartEnabledAndVisibleAndCopiesKeepThem)
{
    PlainItem plain;
    EXPECT_TRUE(plain.key().empty());
    EXPECT_TRUE(plain.enabled());
    EXPECT_TRUE(plain.visible());
    EXPECT_FALSE(plain.selected());
    EXPECT_FALSE(plain.separator());
    EXPECT_FALSE(plain.verbose());

    // Both flags are moved off their defaults, so a copy that started afresh would be noticed;
    // visible stays untouched as the control.
    plain.enabled(false);
    plain.separator(true);
    const Kv::MenuItem copy(plain);
    EXPECT_FALSE(copy.enabled());
    EXPECT_TRUE(copy.separator());
    EXPECT_TRUE(copy.visible());
}

TEST(MenuItemTest, AnItemAnswersForItselfAndAsADescriptor)
{
    PlainItem item;
    const Kv::Info& asInfo = item;
    EXPECT_EQ(asInfo.queryInterface(nullptr), nullptr);
    // Each expected address is cast to the type asked for, since an object's address as a
    // descriptor need not equal its address as an item.
    EXPECT_EQ(asInfo.queryInterface(Kv::MenuItem::interfaceId()), static_cast<const Kv::MenuItem*>(&item));
    EXPECT_EQ(asInfo.queryInterface(Kv::Info::interfaceId()), static_cast<const Kv::Info*>(&item));
    EXPECT_TRUE(asInfo.isSameOrDerivedFrom(Kv::Info::interfaceId()));
    EXPECT_NE(Kr::InterfaceRegister::find("Kv::MenuItem"), nullptr);
}
