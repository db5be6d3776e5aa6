/*
 * Builds JUCE popup menu items from command table rows, copying the name and flags at the time of
 * the call, so a later change to a row does not reach a menu already built.
 */
#include "commands/menu/CommandMenus.h"

#include "commands/dispatch/Command.h"

void AddMenuItem(const Command& command, int id, juce::PopupMenu& menu)
{
    const CommandEntry* entry = command.GetEntry(id);
    if (entry == nullptr)
        return;
    juce::PopupMenu::Item item(entry->displayName);
    item.setID(id);
    item.setEnabled(entry->enabled);
    item.setTicked(entry->ticked);
    item.shortcutKeyDescription = entry->shortcutText;
    menu.addItem(std::move(item));
}

void AddMenuEntry(const Command& command, int id, juce::PopupMenu& menu, const juce::PopupMenu& submenu, bool withId)
{
    const CommandEntry* entry = command.GetEntry(id);
    if (entry == nullptr)
        return;
    menu.addSubMenu(entry->displayName, submenu, entry->enabled, nullptr, entry->ticked, withId ? id : 0);
}
