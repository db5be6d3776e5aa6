#pragma once
// How a draggable bar divides an area between two panels, as plain
// arithmetic: the main layout's split between the left column and the right
// area, and the right area's split between the 3D view and the listing. The
// component side (Layout_Main, Layout_MainRight, PanelManagerBar) applies
// the rectangles; the rules here are tested without a display.
#include "kit/look/rules/LookMetrics.h"

namespace PanelSplitRules {

enum class Orientation { SideBySide = 0, Stacked = 1 };
// Which panel keeps its size when the area changes.
enum class FixedSide { First = 0, Second = 1 };

struct Split {
    Orientation orientation = Orientation::SideBySide;
    FixedSide fixed = FixedSide::First;
    int firstMinimum = 0;
    int secondMinimum = 0;
    bool firstVisible = true;
    bool secondVisible = true;
    int barThickness = 3;
    // The size along the split direction of the panel that keeps its size;
    // clamping while laying out never changes it.
    int size = 0;
};

struct Placement {
    KitRect first;       // empty when not placed
    KitRect bar;         // empty when not shown
    KitRect second;
    bool placeFirst = false;
    bool placeSecond = false;
    bool showBar = false;
};

// Where the panels and the bar go in area. With both panels visible the
// fixed panel's size s is max(size, first minimum), then at most the area
// less the second minimum, and half the area when that is below the first
// minimum; the second panel takes what is left after the bar. A single
// visible panel takes the whole area; none: nothing is placed.
Placement LayOut(const Split& split, const KitRect& area);

// The size a drag gives: the bar is dragged from where it stood at the
// drag's start by distance pixels along the split direction. A drag of 0
// leaves the bar where it is whichever side keeps its size: with the second
// panel fixed, its size is measured from the bar's far edge.
int SizeAfterDrag(const Split& split, const KitRect& area, const KitRect& barAtStart, int distance);

// The bar is shown exactly while both panels are.
inline bool BarVisible(const Split& split) { return split.firstVisible && split.secondVisible; }

} // namespace PanelSplitRules
