#pragma once
// The main window's menus and keys until their own part builds the full
// ones: a short menu of each top menu's main commands, and a key runs the
// command bound to it (the jog keys excepted). Both run through
// Command::ExecuteIfEnabled.
#include <juce_gui_basics/juce_gui_basics.h>

class Command;

namespace DefaultMenus {

// The ids of top menu 0 .. 4, 0 for a separator.
const std::vector<int>& Items(int topIndex);

// The menu of a top menu, its commands' states refreshed first.
juce::PopupMenu Build(Command& command, int topIndex);

// The command bound to the key, run when enabled; true when one ran.
bool RunKey(Command& command, const juce::KeyPress& key);

} // namespace DefaultMenus
