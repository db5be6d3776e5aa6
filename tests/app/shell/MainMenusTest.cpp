// The main window's menus as the command table gives them.
#include "app/shell/MainMenus.h"

#include "commands/dispatch/Command.h"
#include "commands/scripts/UserDefinedScripts.h"
#include "interpreter/Interp.h"
#include "interpreter/tables/ToolTable.h"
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
    // The iterator walks one level only, so the rows of sub-menus are reached through the
    // recursion below. All levels append to the same two vectors, which are not cleared here.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.subMenu != nullptr) {
            subMenus.push_back(item.text);
            // A header with id 0 merely opens its sub-menu; one with an id also runs a command, so
            // that id counts as shown like a row's.
            if (item.itemID != 0)
                ids.push_back(item.itemID);
            CollectIds(*item.subMenu, ids, subMenus);
        } else if (!item.isSeparator) {
            ids.push_back(item.itemID);
        }
    }
}

// The ids are a set because the tests ask only whether an id is present, while subMenus counts
// each opening bracket, nested ones included.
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
        // "[!264" passes this test and the next one: 264 goes into the ids and the header counts
        // as a sub-menu. A plain "[5" only counts, since such a header carries no item id.
        if (token.startsWith("[!"))
            tokens.ids.insert(token.substring(2).getIntValue());
        if (token.startsWithChar('['))
            ++tokens.subMenus;
        else if (token != "-" && token != "]" && !token.startsWithChar('@') && token.isNotEmpty()) {
            // getIntValue stops at the first non-digit, so "213-218" gives 213 here and 218 from
            // the part after the dash, and the loop adds six ids. The lone "-" has to be ruled out
            // above, or it would read as id 0.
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

// The comparison runs both ways: a layout id that the command table knows must be shown, and a
// shown id must be named by the layout. Layout ids missing from the table are passed over.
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
    // The top menus have the indexes 0 to 4; 5 is one past the last and must give a menu with
    // nothing to choose.
    EXPECT_TRUE(MainMenus::Build(command, 5).containsAnyActiveItems() == false);
}

TEST_F(MainMenusFixture, TheListsFillTheirSubMenus)
{
    theRecentFiles = {"/m/a.gcode", "/m/b.gcode"};
    Command command(CommandSetup::FromProgram());
    // Slots 0 to 11 map to the ids 1022 to 1033, so 1034 is the first id that must stay absent
    // below.
    std::vector<UserDefinedScript> scripts(12);
    for (int i = 0; i < 12; ++i)
        scripts[static_cast<size_t>(i)].slot = i;
    MainMenus::Sources sources;
    sources.userDefined = &scripts;

    std::vector<int> ids;
    std::vector<juce::String> subMenus;
    CollectIds(MainMenus::Build(command, 0, sources), ids, subMenus);
    // The recent files take their ids from 6 on: two files give 6 and 7, and 8 must not appear.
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
    // The menu itself is thrown away: building it writes the current override into the command
    // table's entry, and the next line reads the name there. 1.25 becomes "125.0%".
    MainMenus::Build(command, 3, sources);
    EXPECT_EQ(command.GetEntry(244)->displayName, TranslateWithDefault("Active") + ": 125.0%");
    theRecentFiles.clear();
}

namespace menutrees {

// A menu as text: item ids, "-" separators, "[name: ...]" sub-menus ("[!"
// when the header runs its command).
std::string TreeOf(const juce::PopupMenu& menu)
{
    std::string text;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const juce::PopupMenu::Item& item = it.getItem();
        // A blank goes before each part but the first, as in ExpectedTree, because the two texts
        // are compared character for character.
        if (!text.empty())
            text += ' ';
        if (item.isSeparator)
            text += '-';
        else if (item.subMenu != nullptr)
            text += std::string(item.itemID != 0 ? "[!" : "[") + item.text.toStdString() + ": " + TreeOf(*item.subMenu) + "]";
        else
            text += std::to_string(item.itemID);
    }
    return text;
}

// The same text from a listing written as the menus are documented: ids,
// "a..b" runs, "-" separators, "[id" ... "]" sub-menus under entry id ("[!id"
// clickable). A separator at the start or after another one is not shown.
std::string ExpectedTree(const Command& command, const juce::StringArray& tokens, int& next)
{
    std::vector<std::string> out;
    // The list belongs to one nesting level, so a separator right after an opening bracket counts
    // as leading: "[1021 - 1122 ]" leaves only 1122 inside its brackets. A separator at the end of
    // a level is kept.
    const auto add = [&](std::string item) {
        if (item == "-" && (out.empty() || out.back() == "-"))
            return;
        out.push_back(std::move(item));
    };
    // The position is shared by reference with the nested calls: the inner call takes the tokens
    // up to and including its "]", and the outer one goes on right behind it.
    while (next < tokens.size()) {
        const juce::String token = tokens[next++];
        if (token == "]")
            break;
        if (token.startsWithChar('[')) {
            const bool clickable = token[1] == '!';
            // "[!264" skips two characters, "[276" one. The header's text comes from the table
            // entry of this id, so a listing may name only headers that the table holds.
            const int id = token.substring(clickable ? 2 : 1).getIntValue();
            const std::string inner = ExpectedTree(command, tokens, next);
            add(std::string(clickable ? "[!" : "[") + command.GetEntry(id)->displayName.toStdString() + ": " + inner + "]");
        } else if (token.contains("..")) {
            // "168..179" reads as 168 before the dots and 179 behind them, which adds twelve ids.
            for (int id = token.getIntValue(); id <= token.fromFirstOccurrenceOf("..", false, false).getIntValue(); ++id)
                add(std::to_string(id));
        } else {
            add(token.toStdString());
        }
    }
    std::string text;
    for (const std::string& item : out)
        text += (text.empty() ? "" : " ") + item;
    return text;
}

std::string ExpectedTree(const Command& command, const char* listing)
{
    juce::StringArray tokens;
    // The listings are joined from adjacent literals, so each piece but the last has to end with a
    // blank; without it two tokens would run together.
    tokens.addTokens(listing, " ", {});
    // An empty token would pass as a part of its own and put an extra blank into the text.
    tokens.removeEmptyStrings();
    int next = 0;
    return ExpectedTree(command, tokens, next);
}

// The five menus as documented, with no recent files, languages, tools or
// user-defined scripts.
const char* const kMenuListings[5] = {
    "2 3 [5 ] - 106 107 108 109 110 111 - 112 113 114 115 - 116 117 118 119 - [120 ] - 154",
    "157 158 159 160 - 161 162 163 164 - 165 166 - [167 168..179 ] - [180 181 182 183 ] - 184",
    "187 188 - [189 190 191 192 193 - 194 195 - 196 197 198 - 199 ] [200 201 202 203 ] "
    "[204 205 206 207 - 208 209 - [210 211 212 ] ] - 213..218 - 219 220 - 221 - 225 226",
    "229 - 230 231 232 - "
    "[255 258 - 259 260 261 - 256 ] "
    "[233 234 235 236 [237 [238 239 - 240 241 242 ] [243 244 - 245 246 247 ] [249 250 - 251 252 253 ] ] ] "
    "- 262 263 [!264 265 266 ] [267 268..275 ] - "
    "[276 277 - [278 ] [579 ] - 880 ] - "
    "[881 882 883 [885 886..896 ] - 897 898 - 899 900 - 901 902 - 903 ] "
    "[904 905 906 [908 909..919 ] - 920 921 - 922 923 - 924 ] "
    "[925 926 927 [929 930..940 ] - 942 943 - 944 - 941 ] "
    "[945 946 947 [949 950..960 ] ] "
    "[961 962 963 [965 966..976 ] - 977 - 978 ] "
    "[979 980 - [981 982..990 ] - 991 992 [994 995..1005 ] ] - "
    "1006 [1007 1008 1009 - 1010 - 1011 ] - [1012 1013 - [1014 1015 1016 1017 - 1018 - 1020 ] ] - "
    "[1021 - 1122 ] - "
    "[1123 1124 1125 - 1126 - [1127 1128 1130 ] ]",
    "1136 1137 - 1141 - 1142 - 1143",
};

// The tool table belongs to the global interpreter and outlives a test, so tests that depend on
// the tools start from here. Numbers without a record are passed over.
void ClearTools()
{
    for (int tool = 1; tool <= 300; ++tool)
        if (Interpreter::ToolRecord* record = theInterp.setup.toolTable.Get(tool))
            record->Clear();
}

} // namespace menutrees
using namespace menutrees;

TEST_F(MainMenusFixture, TheTreesAreTheDocumentedOnes)
{
    // The listings describe menus with empty lists, so recent files and tools are cleared before
    // anything is built.
    theRecentFiles.clear();
    ClearTools();
    Command command(CommandSetup::FromProgram());
    std::vector<UserDefinedScript> none;
    MainMenus::Sources sources;
    sources.userDefined = &none;
    for (int top = 0; top < 5; ++top)
        EXPECT_EQ(TreeOf(MainMenus::Build(command, top, sources)), ExpectedTree(command, kMenuListings[top]))
            << "top menu " << top;
}

// Tool n has the id 278 + n in one list and 579 + n in the other, so tool 4 is 282 and 583. The
// diameter has two decimals, and an empty description drops its comma too.
TEST_F(MainMenusFixture, ToolItemsNameNumberDiameterAndDescription)
{
    ClearTools();
    struct Tool {
        int number;
        double diameter;
        const char* description;
    };
    // "\xc2\xb0" is the degree sign in UTF-8, which is why the text goes through fromUTF8 here and
    // in the comparison.
    const Tool tools[] = {{1, 3.25, "End mill"}, {2, 6.0, ""}, {4, 0.5, "V 90\xc2\xb0"}};
    for (const Tool& t : tools) {
        Interpreter::ToolRecord* record = theInterp.setup.toolTable.Get(t.number);
        ASSERT_NE(record, nullptr);
        record->number = t.number;
        record->D = t.diameter;
        record->SetComment(juce::String::fromUTF8(t.description));
    }
    // Slot 3 holds no tool (number 0 or below): no item.
    Command command(CommandSetup::FromProgram());
    const juce::PopupMenu machine = MainMenus::Build(command, 3);
    std::vector<int> ids;
    std::vector<juce::String> subMenus;
    CollectIds(machine, ids, subMenus);
    const std::set<int> shown(ids.begin(), ids.end());
    struct Item {
        int id;
        const char* text;
    };
    const Item items[] = {{279, "Tool: 1, Dia: 3.25, End mill"}, {280, "Tool: 2, Dia: 6.00"},
                          {282, "Tool: 4, Dia: 0.50, V 90\xc2\xb0"}, {580, "Tool: 1, Dia: 3.25, End mill"},
                          {581, "Tool: 2, Dia: 6.00"}, {583, "Tool: 4, Dia: 0.50, V 90\xc2\xb0"}};
    for (const Item& item : items) {
        EXPECT_EQ(shown.count(item.id), 1u) << item.id;
        EXPECT_EQ(command.GetEntry(item.id)->displayName, juce::String::fromUTF8(item.text)) << item.id;
    }
    EXPECT_EQ(shown.count(281), 0u);
    EXPECT_EQ(shown.count(582), 0u);
    ClearTools();
}

// The grouping goes by the position in the list, not by the slot: positions 0 to 20 have the slots
// 3 to 23 and the ids 1025 to 1045. Separators stand before 1035 and 1045, and a last one before
// 1122.
TEST_F(MainMenusFixture, ASeparatorStandsBeforeEveryTenthUserDefinedScript)
{
    Command command(CommandSetup::FromProgram());
    std::vector<UserDefinedScript> scripts(21);
    for (int i = 0; i < 21; ++i)
        scripts[static_cast<size_t>(i)].slot = i + 3; // slots need not start at 0
    MainMenus::Sources sources;
    sources.userDefined = &scripts;
    const juce::PopupMenu machine = MainMenus::Build(command, 3, sources);
    const juce::String header = command.GetEntry(1021)->displayName;
    // Points into machine, which owns its sub-menus and so has to outlive the use below.
    const juce::PopupMenu* userDefined = nullptr;
    for (juce::PopupMenu::MenuItemIterator it(machine); it.next();)
        if (it.getItem().subMenu != nullptr && it.getItem().text == header)
            userDefined = it.getItem().subMenu.get();
    ASSERT_NE(userDefined, nullptr);
    std::string expected;
    for (int i = 0; i < 21; ++i) {
        if (i == 10 || i == 20)
            expected += "- ";
        expected += std::to_string(1022 + 3 + i) + " ";
    }
    expected += "- 1122";
    EXPECT_EQ(TreeOf(*userDefined), expected);
}
