#pragma once
// Where windows open: the main window from its stored bounds or at 0.6 of
// the work area, dialogs and tool windows at their stored centre, and every
// stored place moved onto a display that is there now (a stored place from
// a display that has gone would open the window where nobody sees it).
#include "kit/look/rules/LookMetrics.h"

#include <vector>

namespace WindowPlacement {

// The main window's smallest and largest size.
inline constexpr int kMainMinWidth = 640;
inline constexpr int kMainMinHeight = 480;
inline constexpr int kMaxSide = 10000;
// A document window's smallest size.
inline constexpr int kDocumentMinWidth = 170;
inline constexpr int kDocumentMinHeight = 132;

// The user areas (work areas) of the displays, the primary one first.
using Displays = std::vector<KitRect>;

// The display whose user area holds most of r; the primary one when r
// overlaps none (and an empty rectangle when there are no displays).
KitRect BestDisplay(const Displays& displays, const KitRect& r);

// r moved (and shrunk where it is larger) so that it lies wholly inside the
// user area of the display that holds most of it; r unchanged without
// displays.
KitRect ClampToDisplays(const Displays& displays, const KitRect& r);

// 0.6 of a work area, each edge scaled and rounded outwards (left and top
// down, right and bottom up), centred in the area.
KitRect ScaledCentred(const KitRect& workArea, double factor = 0.6);

// The main window's bounds at start: the stored bounds when both width and
// height are non-zero, clamped to the displays; otherwise 0.6 of the work
// area of the display the window is on.
KitRect MainWindowBounds(const Displays& displays, int storedX, int storedY, int storedW, int storedH,
                         const KitRect& currentDisplayArea);

// A document window's size: the given width, else the content's, else 320;
// the given height, else the content's, else 240.
struct Size {
    int w = 0;
    int h = 0;
};
Size DocumentWindowSize(int width, int height, int contentWidth, int contentHeight);

// A window of the size centred on a stored centre (both coordinates 0 or
// more), clamped to the displays; centred on the primary display's user
// area when no centre is stored.
KitRect CentredOnStoredPoint(const Displays& displays, Size size, int centreX, int centreY);

// The centre a closed window leaves for the next one: x + w / 2, y + h / 2.
struct Point {
    int x = 0;
    int y = 0;
};
Point CentreOf(const KitRect& r);

} // namespace WindowPlacement
