#pragma once
// Menu items of command rows for the main window's menus. The flags are
// taken as they stand: the menu builder refreshes them first.
#include <juce_gui_basics/juce_gui_basics.h>

class Command;

// Appends one normal item: the row's display name, the command id as the item
// id, enabled and ticked as the row is, the shortcut text right-aligned, no
// colour and no icon. Nothing for an id outside the table.
void AddMenuItem(const Command& command, int id, juce::PopupMenu& menu);

// Appends submenu under the row's display name, enabled and ticked as the row
// is; the submenu entry's own item id is the command id when withId is true,
// else 0 (not clickable). Nothing for an id outside the table.
void AddMenuEntry(const Command& command, int id, juce::PopupMenu& menu, const juce::PopupMenu& submenu, bool withId);
