#pragma once
// The main form's arithmetic: the status row inside the tab bar's strip.
#include "kit/look/rules/LookMetrics.h"

namespace MainFormRules {

inline constexpr int kTabBarDepth = 26;

// In a form of width x height, a row 19 high at y = height - 21: the lamp at
// x = width - 21 (19 wide), the buffer bar at width - 51 (28 wide), the
// program progress bar at width - 153 (90 wide), the status text from
// x = 100 to the progress bar.
struct StatusRow {
    KitRect lamp, buffer, progress, status;
};
StatusRow PlaceStatusRow(int width, int height);

} // namespace MainFormRules
