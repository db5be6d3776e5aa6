#pragma once
// The Position settings page as data: the row count and decimals fields,
// the axis shown in each of the nine rows of the position panel, and the
// button modes of the work and machine position rows.
//
// Each axis is shown in at most one row: choosing an axis for a row takes it
// from the row that showed it, which then shows none.
#include "settings_ui/pages/rules/UserInterfacePageRules.h"

#include <vector>

namespace PositionPageRules {

inline constexpr int kAxisRows = 9;
inline constexpr int kNoAxisId = 1;     // "---"
inline constexpr int kFirstAxisId = 10; // + axis index 0..8 (X .. W)

const UserInterfacePageRules::NumericRow& RowCountRow();
const UserInterfacePageRules::NumericRow& DecimalsRow();
const UserInterfacePageRules::ChoiceRow& WorkButtonsRow();
const UserInterfacePageRules::ChoiceRow& MachineButtonsRow();

struct AxisItem {
    juce::String text; // shown as written
    int id;
};
// "---", then the axis letters X to W.
const std::vector<AxisItem>& AxisItems();

// The item a row shows: "---" for no axis (any value outside 0..8).
int SelectedIdFor(int axisIndex);

// Applies a choice of item id in row (0..8): the rows that showed that axis
// before show none, then the row shows it ("---" clears only the row).
// Returns the other rows whose choice now shows "---"; nothing for a row or
// an id that names no item.
std::vector<int> ChooseAxis(SettingsData& copy, int row, int id);

} // namespace PositionPageRules
