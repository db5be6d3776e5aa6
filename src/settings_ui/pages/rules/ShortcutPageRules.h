#pragma once
// The Shortcuts page's controller-input choices and row colours.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace ShortcutPageRules {

// One item of the pin box: a text (shown as written) and its id, the pin
// code; a separator has id 0.
struct PinItem {
    juce::String text;
    int id = 0;
    bool IsSeparator() const { return id == 0; }
};

inline constexpr int kNoPinId = -1; // "---"

// The jog commands offer the jog inputs with their modifiers, every other
// command the eight inputs.
std::vector<PinItem> PinItemsFor(int commandId);

// The fill of a table row: light salmon for a marked row, light blue for the
// selected one, 0xFFEEEEEE for an odd row, none (0) for an even row.
uint32_t RowFill(bool marked, bool selected, int row);

// Column ids and widths.
inline constexpr int kActionColumn = 1, kCodeColumn = 2, kMdiColumn = 3, kPinColumn = 4;
inline constexpr int kActionWidth = 215, kCodeWidth = 95, kMdiWidth = 95, kPinWidth = 75;
// x of a command's name in the action column.
constexpr int ActionTextX(int depth) { return 6 * depth + 2; }

} // namespace ShortcutPageRules
