#pragma once
// The main window's five menus, built from the command table each time one
// opens, and the keys bound to commands. Items are the rows' display names
// with their enabled and ticked states and shortcut texts; a sub-menu's
// header is not itself clickable (the spindle's is: it runs the spindle
// command). The lists that live outside the table (recent files, languages,
// tools, user-defined scripts) are added where their sub-menus are.
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

class Command;
struct UserDefinedScript;

namespace MainMenus {

// The layout of top menu 0 .. 4 (File, View, Program, Machine, Help), one
// token a blank apart: an id, a range "a-b", "-" a separator, "[id" a
// sub-menu under the row id ("[!id" with a clickable header) up to its "]",
// "@name" one of the lists. Empty outside 0 .. 4.
const std::string& Layout(int topIndex);

// The first and last id whose states are refreshed before a top menu opens.
struct Range {
    int first = 0;
    int last = -1;
};
Range StateRange(int topIndex);

// What the lists come from besides the table, theRecentFiles, theTranslator
// and theInterp's tool table.
struct Sources {
    const std::vector<UserDefinedScript>* userDefined = nullptr;
};

// The menu of a top menu, its commands' states refreshed first.
juce::PopupMenu Build(Command& command, int topIndex, const Sources& sources = {});

// The command bound to the key, run when enabled; true when one ran.
bool RunKey(Command& command, const juce::KeyPress& key);

} // namespace MainMenus
