/*
 * Computes where two panels and their bar go, and the inverse: which size puts the bar where a
 * drag left it. LayOut clamps the stored size on a copy, so a panel squeezed by a small window
 * regains its size when the window grows. SizeAfterDrag does no clamping and relies on the next
 * LayOut for it.
 */
#include "app/layout/rules/PanelSplit.h"

#include <algorithm>

namespace PanelSplitRules {

namespace SplitMaths {

// The fixed panel's size in a span of length: clamped into the span less the
// other panel's minimum, half the span when even that is too small.
int FixedSize(const Split& split, int length)
{
    // firstMinimum bounds the fixed panel, whichever side that is. With size 250 and minimums 200
    // and 300, a length of 1000 gives 250, 540 gives 240, and 480 leaves 180, below the minimum,
    // so half: 240.
    int s = std::max(split.size, split.firstMinimum);
    s = std::min(s, length - split.secondMinimum);
    if (s < split.firstMinimum)
        s = length / 2;
    return s;
}

} // namespace SplitMaths

Placement LayOut(const Split& split, const KitRect& area)
{
    Placement placement;
    if (split.firstVisible && split.secondVisible) {
        const int t = split.barThickness;
        placement.placeFirst = placement.placeSecond = placement.showBar = true;
        if (split.orientation == Orientation::SideBySide) {
            const int s = SplitMaths::FixedSize(split, area.w);
            const int firstWidth = split.fixed == FixedSide::First ? s : area.w - s - t;
            placement.first = {area.x, area.y, firstWidth, area.h};
            placement.bar = {placement.first.x + placement.first.w, area.y, t, area.h};
            const int right = area.x + area.w;
            const int barEnd = placement.bar.x + t;
            // When the bar reaches past the area's edge, the second panel collapses to zero width
            // at that edge instead of getting a negative one.
            placement.second = {std::min(right, barEnd), area.y, std::max(0, right - barEnd), area.h};
        } else {
            const int s = SplitMaths::FixedSize(split, area.h);
            const int firstHeight = split.fixed == FixedSide::First ? s : area.h - t - s;
            placement.first = {area.x, area.y, area.w, firstHeight};
            placement.bar = {area.x, placement.first.y + placement.first.h, area.w, t};
            const int bottom = area.y + area.h;
            const int barEnd = placement.bar.y + t;
            placement.second = {area.x, std::min(bottom, barEnd), area.w, std::max(0, bottom - barEnd)};
        }
    } else if (split.firstVisible) {
        placement.placeFirst = true;
        placement.first = area;
    } else if (split.secondVisible) {
        placement.placeSecond = true;
        placement.second = area;
    }
    return placement;
}

int SizeAfterDrag(const Split& split, const KitRect& area, const KitRect& barAtStart, int distance)
{
    const bool across = split.orientation == Orientation::SideBySide;
    const int barStart = across ? barAtStart.x : barAtStart.y;
    const int position = barStart + distance;
    const int areaStart = across ? area.x : area.y;
    const int areaEnd = areaStart + (across ? area.w : area.h);
    // With the second panel fixed, an area from 0 to 1000 and a 3 pixel bar at 697, the size is
    // 300; dragging by 20 gives 280, which LayOut turns into a first width of 717, so the bar
    // follows the mouse exactly.
    if (split.fixed == FixedSide::First)
        return position - areaStart;
    // The second panel starts after the bar.
    return areaEnd - (position + split.barThickness);
}

} // namespace PanelSplitRules
