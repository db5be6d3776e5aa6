/*
 * Builds the pin choices for a command as a flat list of texts and ids, and picks a table row's
 * fill from its state; neither function keeps anything between calls.
 */
#include "settings_ui/pages/rules/ShortcutPageRules.h"

#include "commands/table/CommandIds.h"

namespace ShortcutPageRules {

std::vector<PinItem> PinItemsFor(int commandId)
{
    std::vector<PinItem> items{{"---", kNoPinId}};
    if (!CommandId::kJogWithPins.Contains(commandId)) {
        for (int n = 1; n <= 8; ++n)
            items.push_back({"Input " + juce::String(n), 0x100 + n});
        return items;
    }
    const struct {
        const char* suffix;
        int family;
    } families[] = {{"", 0x1000}, {"+S", 0x2000}, {"+A1", 0x4000}, {"+A2", 0x8000}};
    // An id is family plus number, so "Jog 3+A1" gets 0x4000 + 3 = 0x4003.
    for (size_t f = 0; f < std::size(families); ++f) {
        if (f > 0)
            items.push_back({{}, 0});
        for (int n = 1; n <= 8; ++n)
            items.push_back({"Jog " + juce::String(n) + families[f].suffix, families[f].family + n});
    }
    return items;
}

uint32_t RowFill(bool marked, bool selected, int row)
{
    // Marked is tested first and wins over selected.
    if (marked)
        return 0xFFFFA07Au;
    if (selected)
        return 0xFFADD8E6u;
    return row % 2 == 1 ? 0xFFEEEEEEu : 0u;
}

} // namespace ShortcutPageRules
