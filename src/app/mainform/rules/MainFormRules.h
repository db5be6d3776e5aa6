#pragma once
// The main form's arithmetic: the status row inside the tab bar's strip and
// where a toolbar button's hint bubble points.
#include "app/look/rules/LookMetrics.h"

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

// A hint for a button at buttonLeft (in form coordinates) of buttonWidth,
// whose centre is at centreY: to the button's left (placement 4) when its
// centre lies within 150 pixels of the form's right edge, else to its right
// (placement 8).
struct HintPoint {
    int x = 0;
    int y = 0;
    int placement = 8;
};
inline constexpr int kHintLeft = 4;
inline constexpr int kHintRight = 8;
HintPoint PlaceHint(int buttonLeft, int buttonWidth, int centreY, int formWidth);

} // namespace MainFormRules
