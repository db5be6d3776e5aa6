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

// Program dialogs by kind: 0 transformation, 1 shift, 2 scale, 3 rotate,
// 4 mirror, 5 points, 6 warp, 7 tool table.
inline constexpr int kPointsDialog = 5;
// An open program dialog of this kind makes the window busy, modal or not:
// commands that change the program or move the machine wait until it is
// closed. The point-pair dialog alone leaves the machine free, as it
// collects the positions the operator jogs to; user-defined scripts are
// refused while any program dialog is open (ShellWindowPort).
bool ProgramDialogMakesBusy(int kind);

} // namespace MainFormRules
