// Menu items made from command rows.
#include "commands/dispatch/Command.h"
#include "commands/menu/CommandMenus.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Checks how command rows turn into popup menu items. A test makes a command object on a temporary
// profile, sets flags on its rows by hand, lets the menu functions add them and then reads the
// finished menu back through this helper as a plain list.
std::vector<juce::PopupMenu::Item> Items(const juce::PopupMenu& menu)
{
    std::vector<juce::PopupMenu::Item> items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        items.push_back(it.getItem());
    return items;
}

std::unique_ptr<Command> MakeCommand(const korvtest::TempDir& profile)
{
    CommandSetup setup;
    setup.profileFolder = profile.dir();
    return std::make_unique<Command>(setup);
}

} // namespace

TEST(CommandMenus, AnItemShowsTheRow)
{
    // Declared before the command so that it is destroyed after it; the command uses this folder
    // as its profile.
    korvtest::TempDir profile;
    const auto command = MakeCommand(profile);
    command->GetEntry(229)->enabled = true;
    command->GetEntry(229)->ticked = true;
    command->GetEntry(230)->enabled = false;
    juce::PopupMenu menu;
    AddMenuItem(*command, 229, menu);
    AddMenuItem(*command, 230, menu);
    // Neither 1205 nor -1 yields an item, so four calls leave two items in the menu.
    AddMenuItem(*command, 1205, menu);
    AddMenuItem(*command, -1, menu);
    const auto items = Items(menu);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, "Emergency Stop");
    EXPECT_EQ(items[0].itemID, 229);
    EXPECT_TRUE(items[0].isEnabled);
    EXPECT_TRUE(items[0].isTicked);
    EXPECT_EQ(items[0].shortcutKeyDescription, "Escape");
    EXPECT_EQ(items[0].image, nullptr);
    EXPECT_EQ(items[1].text, "Start");
    EXPECT_FALSE(items[1].isEnabled);
    EXPECT_TRUE(items[1].shortcutKeyDescription.isEmpty());
}

TEST(CommandMenus, ASubmenuEntryIsClickableOnlyWithItsId)
{
    korvtest::TempDir profile;
    const auto command = MakeCommand(profile);
    command->GetEntry(167)->enabled = true;
    juce::PopupMenu submenu;
    AddMenuItem(*command, 168, submenu);
    juce::PopupMenu menu;
    // Without its id the entry gets item id 0, which JUCE keeps for "nothing chosen", so it only
    // opens its submenu. With true it carries 167 and can be chosen itself.
    AddMenuEntry(*command, 167, menu, submenu, false);
    AddMenuEntry(*command, 167, menu, submenu, true);
    AddMenuEntry(*command, 1205, menu, submenu, true);
    const auto items = Items(menu);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, "Show");
    EXPECT_EQ(items[0].itemID, 0);
    ASSERT_NE(items[0].subMenu, nullptr);
    EXPECT_EQ(Items(*items[0].subMenu).at(0).text, "Show Grid");
    EXPECT_EQ(items[1].itemID, 167);
    EXPECT_TRUE(items[1].isEnabled);
}
