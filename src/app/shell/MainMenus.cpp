/*
 * Turns compact layout strings into popup menus for the main window and runs the command bound to
 * a key. A build refreshes the command states, renames the rows that show live values if the
 * Machine menu is wanted, splits the layout into tokens and walks them recursively, one call per
 * sub-menu. Nothing is kept between builds except the names written into the command table. The
 * refresh and the renaming come before the walk, because the items are made from the table's rows.
 */
#include "app/shell/MainMenus.h"

#include "commands/dispatch/Command.h"
#include "commands/dispatch/MenuItems.h"
#include "commands/menu/CommandMenus.h"
#include "commands/scripts/UserDefinedScripts.h"
#include "commands/table/CommandIds.h"
#include "interpreter/Interp.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "settings/Translator.h"

namespace MainMenus {

namespace MenuBuild {

constexpr int kUserDefinedGroup = 10; // a separator before every tenth script

// Passed by reference through the recursion: next only moves forward, so when a nested call
// returns, its caller goes on with the token after the sub-menu's "]".
struct Cursor {
    juce::StringArray tokens;
    int next = 0;
};

// The display names the Machine menu shows its current values in.
void NameValueRows(Command& command)
{
    // The factors are fractions: 0.5 becomes "Active: 50.0%".
    const juce::String active = TranslateWithDefault("Active") + ": ";
    const auto percent = [](double factor) { return juce::String(factor * 100.0, 1) + "%"; };
    command.SetDisplayName(239, active + percent(theSettings.speedTraverseOverride));
    command.SetDisplayName(244, active + percent(theSettings.speedFeedOverride));
    command.SetDisplayName(250, active + percent(theSettings.speedSpindleOverride));
    const int tool = theInterp.runtime.modal.currentTool;
    // Tool 0 is shown as a number; only a negative one gives the dashes.
    command.SetDisplayName(277, tool < 0 ? juce::String("Active Tool: ---") : "Active Tool: " + juce::String(tool));
    command.SetDisplayName(980, "Active Coordinate System: " + juce::String(theInterp.runtime.modal.coordinateSystem));
}

// An unknown name, or "userdefined" without a source, adds nothing, and the sub-menu stays without
// those rows.
void AddList(Command& command, const juce::String& name, juce::PopupMenu& menu, const Sources& sources)
{
    if (name == "recent") {
        // Capped by the id range, so a longer list never runs into the ids of other commands.
        const int count = std::min(theRecentFiles.size(), CommandId::kRecentFiles.Size());
        for (int i = 0; i < count; ++i)
            AddMenuItem(command, CommandId::kRecentFiles.first + i, menu);
    } else if (name == "languages") {
        if (theTranslator == nullptr)
            return;
        for (const LanguageMenuItem& language : LanguageMenuItems(*theTranslator)) {
            const CommandEntry* entry = command.GetEntry(language.id);
            juce::PopupMenu::Item item(language.name);
            item.setID(language.id);
            // A language without a row in the table can still be chosen, but is never ticked.
            item.setEnabled(entry == nullptr || entry->enabled.load());
            item.setTicked(entry != nullptr && entry->ticked.load());
            menu.addItem(std::move(item));
        }
    } else if (name == "toolchange" || name == "toolselect") {
        const bool change = name == "toolchange";
        for (const ToolMenuItem& tool : ToolMenuItems(theInterp.setup.toolTable)) {
            const int id = change ? tool.changeId : tool.selectId;
            command.SetDisplayName(id, tool.text);
            AddMenuItem(command, id, menu);
        }
    } else if (name == "userdefined" && sources.userDefined != nullptr) {
        int shown = 0;
        for (const UserDefinedScript& script : *sources.userDefined) {
            // Counts the scripts listed, not their slots: separators come before the 1st, 11th and
            // 21st.
            if (shown++ % kUserDefinedGroup == 0)
                menu.addSeparator();
            // The id follows the slot, not the place in the list, so gaps between slots do not
            // shift the commands.
            AddMenuItem(command, CommandId::kUserDefined.first + script.slot, menu);
        }
    }
}

// Adds the tokens up to the closing "]" (or the end) to menu.
void AddTokens(Command& command, Cursor& cursor, juce::PopupMenu& menu, const Sources& sources)
{
    while (cursor.next < cursor.tokens.size()) {
        const juce::String token = cursor.tokens[cursor.next++];
        if (token == "]")
            return;
        // Tested before the range form below, which a lone "-" would also match and read as id 0.
        if (token == "-") {
            menu.addSeparator();
        } else if (token.startsWithChar('@')) {
            AddList(command, token.substring(1), menu, sources);
        } else if (token.startsWithChar('[')) {
            // "[!264" gives a clickable header with id 264, "[255" a plain one with id 255.
            const bool clickable = token[1] == '!';
            const int id = token.substring(clickable ? 2 : 1).getIntValue();
            juce::PopupMenu submenu;
            AddTokens(command, cursor, submenu, sources);
            AddMenuEntry(command, id, menu, submenu, clickable);
        } else if (token.containsChar('-')) {
            // For "106-111" the number is read up to the dash, giving 106, and the last is 111;
            // both ends are added.
            const int last = token.fromFirstOccurrenceOf("-", false, false).getIntValue();
            for (int id = token.getIntValue(); id <= last; ++id)
                AddMenuItem(command, id, menu);
        } else {
            AddMenuItem(command, token.getIntValue(), menu);
        }
    }
}

} // namespace MenuBuild

const std::string& Layout(int topIndex)
{
    // Each "]" needs blanks around it, since only a whole token closes a sub-menu. The literals of
    // one menu are joined as they stand, so each piece ends in a blank.
    static const std::string layouts[5] = {
        "2 3 [5 @recent ] - 106-111 - 112-115 - 116-119 - [120 @languages ] - 154",
        "157-160 - 161-164 - 165 166 - [167 168-179 ] - [180 181 182 183 ] - 184",
        "187 188 - [189 190-193 - 194 195 - 196-198 - 199 ] [200 201-203 ] "
        "[204 205-207 - 208 209 - [210 211 212 ] ] - 213-218 - 219 220 - 221 - 225 226",
        "229 - 230 231 232 - [255 258 - 259 260 261 - 256 ] "
        "[233 234 235 236 [237 [238 239 - 240 241 242 ] [243 244 - 245 246 247 ] [249 250 - 251 252 253 ] ] ] "
        "- 262 263 [!264 265 266 ] [267 268-275 ] - [276 277 - [278 @toolchange ] [579 @toolselect ] - 880 ] - "
        "[881 882 883 [885 886-896 ] - 897 898 - 899 900 - 901 902 - 903 ] "
        "[904 905 906 [908 909-919 ] - 920 921 - 922 923 - 924 ] "
        "[925 926 927 [929 930-940 ] - 942 943 - 944 - 941 ] "
        "[945 946 947 [949 950-960 ] ] "
        "[961 962 963 [965 966-976 ] - 977 - 978 ] "
        "[979 980 - [981 982-990 ] - 991 992 [994 995-1005 ] ] - "
        "1006 [1007 1008 1009 - 1010 - 1011 ] - [1012 1013 - [1014 1015 1016 1017 - 1018 - 1020 ] ] - "
        "[1021 @userdefined - 1122 ] - [1123 1124 1125 - 1126 - [1127 1128 1130 ] ]",
        "1136 1137 - 1141 - 1142 - 1143",
    };
    static const std::string none;
    return topIndex >= 0 && topIndex < 5 ? layouts[topIndex] : none;
}

// Must span every table id its layout names, sub-menu headers included; an id added outside it
// would show a stale state. An index outside 0 .. 4 gives the empty range 0 .. -1.
Range StateRange(int topIndex)
{
    static const Range ranges[5] = {{2, 154}, {157, 184}, {187, 226}, {229, 1133}, {1136, 1143}};
    return topIndex >= 0 && topIndex < 5 ? ranges[topIndex] : Range{};
}

juce::PopupMenu Build(Command& command, int topIndex, const Sources& sources)
{
    juce::PopupMenu menu;
    if (topIndex < 0 || topIndex >= 5)
        return menu;
    const Range range = StateRange(topIndex);
    command.UpdateStates(range.first, range.last);
    if (topIndex == 3)
        MenuBuild::NameValueRows(command);
    MenuBuild::Cursor cursor;
    cursor.tokens.addTokens(juce::String(Layout(topIndex)), " ", {});
    // An empty token would otherwise be read as command id 0.
    cursor.tokens.removeEmptyStrings();
    MenuBuild::AddTokens(command, cursor, menu, sources);
    return menu;
}

// Jog commands are refused even when bound: only the key press arrives here, and nothing in this
// function could end the jog on release.
bool RunKey(Command& command, const juce::KeyPress& key)
{
    const int id = command.FindCommandByJuceKey(key.getKeyCode(), key.getModifiers().getRawFlags());
    if (id <= 0 || CommandId::kJog.Contains(id))
        return false;
    return command.ExecuteIfEnabled(id);
}

} // namespace MainMenus
