/*
 * Works out plain numbers for the lamp rows, namely lamp positions, row height and the jog bar's
 * level, without drawing anything or keeping state.
 */
#include "panels/state/rules/LampRules.h"

#include <algorithm>
#include <cmath>

namespace PanelRules {

LampLayout LayOutLamps(int width, int shown, int perRow)
{
    LampLayout layout;
    int x = kLampSize, y = 5;
    layout.rowWidth = kLampSize;
    bool firstRow = true;
    for (int i = 0; i < shown; ++i) {
        layout.places.push_back({width - x, y});
        // With width 200 the first five lamps land at x 180, 164, 148, 132 and 111: the wider step
        // follows each fourth lamp.
        const int advance = i % 4 == 3 ? 21 : 16;
        if (firstRow)
            layout.rowWidth += advance;
        x += advance;
        if (perRow > 0 && i % perRow == perRow - 1) {
            y += kLampSize;
            x = kLampSize;
            firstRow = false;
        }
    }
    return layout;
}

int IoRowPreferredHeight(int shown, int perRow)
{
    if (perRow > 0)
        return (std::max(shown, 0) + perRow - 1) / perRow * kLampSize + 10;
    return 30;
}

double JogPotLevel(double reading, double r0, double r1, int centre)
{
    // A negative or non-finite reading counts as 0, so the logarithm's argument below is at least
    // 1.
    const double e = std::isfinite(reading) ? std::max(reading, 0.0) : 0.0;
    if (std::isfinite(r0) && r0 > 0.0 && std::isfinite(r1) && r1 > 0.0) {
        const double level = std::log(e / r0 + 1.0) / r1;
        if (std::isfinite(level))
            return level;
    }
    return e / (2.0 * std::max(centre, 1));
}

} // namespace PanelRules
