// The main window's menus as the command table gives them.
#include "app/shell/MainMenus.h"

#include "commands/dispatch/Command.h"
#include "commands/scripts/UserDefinedScripts.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "support/gui/GuiTestSupport.h"
#include "../support/ShellProfile.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Every item id of a menu and its sub-menus, and the headers' ids.
void CollectIds(const juce::PopupMenu& menu, std::vector<int>& ids, std::vector<juce::String>& subMenus)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.subMenu != nullptr) {
            subMenus.push_back(item.text);
            if (item.itemID != 0)
                ids.push_back(item.itemID);
            CollectIds(*item.subMenu, ids, subMenus);
        } else if (!item.isSeparator) {
            ids.push_back(item.itemID);
        }
    }
}

struct Tokens {
    std::set<int> ids;
    int subMenus = 0;
};

// What a layout text names: every id of its items and ranges, and the ids
// of the clickable headers.
Tokens IdsOf(const std::string& layout)
{
    Tokens tokens;
    juce::StringArray parts;
    parts.addTokens(juce::String(layout), " ", {});
    for (const juce::String& token : parts) {
        if (token.startsWith("[!"))
            tokens.ids.insert(token.substring(2).getIntValue());
        if (token.startsWithChar('['))
            ++tokens.subMenus;
        else if (token != "-" && token != "]" && !token.startsWithChar('@') && token.isNotEmpty()) {
            const int first = token.getIntValue();
            const int last = token.containsChar('-') ? token.fromFirstOccurrenceOf("-", false, false).getIntValue() : first;
            for (int id = first; id <= last; ++id)
                tokens.ids.insert(id);
        }
    }
    return tokens;
}

class MainMenusFixture : public ::testing::Test {
protected:
    korvtest::ShellProfile profile;
};

} // namespace

TEST_F(MainMenusFixture, EveryTopMenuShowsTheRowsOfItsLayout)
{
    Command command(CommandSetup::FromProgram());
    for (int top = 0; top < 5; ++top) {
        const juce::PopupMenu menu = MainMenus::Build(command, top);
        std::vector<int> ids;
        std::vector<juce::String> subMenus;
        CollectIds(menu, ids, subMenus);
        const Tokens wanted = IdsOf(MainMenus::Layout(top));
        std::set<int> shown(ids.begin(), ids.end());
        // Rows the table has are shown, and nothing else.
        for (int id : wanted.ids)
            if (command.GetEntry(id) != nullptr)
                EXPECT_EQ(shown.count(id), 1u) << "top " << top << " id " << id;
        for (int id : shown)
            EXPECT_EQ(wanted.ids.count(id), 1u) << "top " << top << " id " << id;
        EXPECT_EQ(static_cast<int>(subMenus.size()), wanted.subMenus) << top;
    }
    EXPECT_TRUE(MainMenus::Build(command, 5).containsAnyActiveItems() == false);
}

TEST_F(MainMenusFixture, TheListsFillTheirSubMenus)
{
    theRecentFiles = {"/m/a.gcode", "/m/b.gcode"};
    Command command(CommandSetup::FromProgram());
    std::vector<UserDefinedScript> scripts(12);
    for (int i = 0; i < 12; ++i)
        scripts[static_cast<size_t>(i)].slot = i;
    MainMenus::Sources sources;
    sources.userDefined = &scripts;

    std::vector<int> ids;
    std::vector<juce::String> subMenus;
    CollectIds(MainMenus::Build(command, 0, sources), ids, subMenus);
    EXPECT_NE(std::find(ids.begin(), ids.end(), 6), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), 7), ids.end());
    EXPECT_EQ(std::find(ids.begin(), ids.end(), 8), ids.end());

    ids.clear();
    CollectIds(MainMenus::Build(command, 3, sources), ids, subMenus);
    for (int slot = 0; slot < 12; ++slot)
        EXPECT_NE(std::find(ids.begin(), ids.end(), 1022 + slot), ids.end()) << slot;
    EXPECT_EQ(std::find(ids.begin(), ids.end(), 1034), ids.end());
    // The spindle's header runs its command.
    EXPECT_NE(std::find(ids.begin(), ids.end(), 264), ids.end());
    // The override rows show their values.
    theSettings.speedFeedOverride = 1.25;
    MainMenus::Build(command, 3, sources);
    EXPECT_EQ(command.GetEntry(244)->displayName, TranslateWithDefault("Active") + ": 125.0%");
    theRecentFiles.clear();
}
