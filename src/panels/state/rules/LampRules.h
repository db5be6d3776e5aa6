#pragma once
// The lamp rows of the I/O page: where each lamp of a numbered row sits, how
// high a row is, and the level of the jog potentiometer's bar.
#include <vector>

namespace PanelRules {

inline constexpr int kLampSize = 20;

struct LampPlace {
    int x = 0, y = 0; // top left, relative to the row
};

struct LampLayout {
    std::vector<LampPlace> places; // the shown lamps, lamp 1 first
    int rowWidth = 0;              // width taken by the first row
};

// Lamp 1 at the right edge, numbers growing to the left in groups of four
// 5 pixels apart; a new row after every perRow lamps (0: one row).
LampLayout LayOutLamps(int width, int shown, int perRow);

// 30 for one row; ceil(shown / perRow) x 20 + 10 with perRow set.
int IoRowPreferredHeight(int shown, int perRow);

// The bar level of a raw potentiometer reading (0..1023): ln(e / r0 + 1) /
// r1 with the constants the settings derive from centre. It is finite for
// every centre: where the constants give no finite curve the level is the
// straight e / (2 centre), which also puts the centre at one half.
double JogPotLevel(double reading, double r0, double r1, int centre);

} // namespace PanelRules
