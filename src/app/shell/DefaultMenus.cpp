/*
 * Five fixed id lists supply the short popup menus, and a key press is looked up as a command id
 * and run if enabled.
 */
#include "app/shell/DefaultMenus.h"

#include "commands/dispatch/Command.h"
#include "commands/menu/CommandMenus.h"
#include "commands/table/CommandIds.h"

namespace DefaultMenus {

namespace MenuRanges {
// The id ranges whose states are refreshed before a top menu opens.
constexpr int kFirst[5] = {2, 157, 187, 229, 1136};
constexpr int kLast[5] = {154, 184, 226, 1133, 1143};
} // namespace MenuRanges

const std::vector<int>& Items(int topIndex)
{
    static const std::vector<int> menus[5] = {
        {2, 3, 0, 154},
        {157, 158, 159, 160, 0, 161, 162, 163, 164},
        {187, 188},
        {229, 0, 230, 231, 232, 0, 262, 263, 264},
        {1136, 1137, 0, 1143},
    };
    static const std::vector<int> none;
    // An index outside 0 to 4 gets the shared empty list, so the returned reference stays valid
    // either way.
    return topIndex >= 0 && topIndex < 5 ? menus[topIndex] : none;
}

juce::PopupMenu Build(Command& command, int topIndex)
{
    juce::PopupMenu menu;
    if (topIndex < 0 || topIndex >= 5)
        return menu;
    // The range covers more than the menu shows: top menu 0 lists 2, 3 and 154 but refreshes 2 to
    // 154. The check above keeps the index inside both range arrays.
    command.UpdateStates(MenuRanges::kFirst[topIndex], MenuRanges::kLast[topIndex]);
    for (int id : Items(topIndex)) {
        if (id == 0)
            menu.addSeparator();
        else
            AddMenuItem(command, id, menu);
    }
    return menu;
}

bool RunKey(Command& command, const juce::KeyPress& key)
{
    const int id = command.FindCommandByJuceKey(key.getKeyCode(), key.getModifiers().getRawFlags());
    // An id of 0 or less counts as no command.
    if (id <= 0 || CommandId::kJog.Contains(id))
        return false;
    return command.ExecuteIfEnabled(id);
}

} // namespace DefaultMenus
