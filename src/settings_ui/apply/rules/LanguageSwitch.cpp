/*
 * Runs a language change as a fixed series of port calls and separately works out, from the button
 * list alone, which button stands for each command.
 */
#include "settings_ui/apply/rules/LanguageSwitch.h"

#include "commands/table/CommandIds.h"

#include <algorithm>
#include <set>

namespace SettingsApply {

void SelectLanguage(int n, LanguagePort& port, SettingsData& live)
{
    juce::String file;
    if (n < 0 || n >= port.LanguageCount() || !port.LanguageFile(n, file))
        return;
    port.LoadLanguage(file);
    SetSettingText(live.lang, file);
    port.RetitleCommands();
    port.RetitleTabsAndMenus();
    port.ApplyUISizes();
    port.RefreshCommands();
}

std::vector<size_t> FirstButtonOfEachCommand(const std::vector<ToolbarButton>& buttons)
{
    std::vector<size_t> order(buttons.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Positions are sorted instead of the buttons, so the results still index the caller's list;
    // buttons with equal toolbar and index keep their listed order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (buttons[a].toolbar != buttons[b].toolbar)
            return buttons[a].toolbar < buttons[b].toolbar;
        return buttons[a].index < buttons[b].index;
    });
    std::set<int> seen;
    std::vector<size_t> first;
    for (size_t i : order) {
        const int id = CommandId::OfToolbarItem(buttons[i].itemId);
        if (id < 0 || !CommandId::IsValid(id))
            continue;
        // insert reports true just for an id not met before: ids 7, 9, 7 give the first and second
        // positions.
        if (seen.insert(id).second)
            first.push_back(i);
    }
    return first;
}

} // namespace SettingsApply
