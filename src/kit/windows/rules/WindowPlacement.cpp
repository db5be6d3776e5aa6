/*
 * Computes window rectangles from plain numbers, without touching a window or keeping state.
 * Stored places from MainWindowBounds and CentredOnStoredPoint go through ClampToDisplays, which
 * picks one display with BestDisplay and then fits each axis on its own. The order of the displays
 * matters, since the first is the fallback, and an empty list is accepted.
 */
#include "kit/windows/rules/WindowPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace WindowPlacement {

namespace PlacementMaths {

// Edges and product are 64-bit, so large coordinates do not overflow an int. Rectangles that
// merely touch give 0.
int64_t OverlapArea(const KitRect& a, const KitRect& b)
{
    const int64_t left = std::max(a.x, b.x);
    const int64_t right = std::min<int64_t>(int64_t(a.x) + a.w, int64_t(b.x) + b.w);
    const int64_t top = std::max(a.y, b.y);
    const int64_t bottom = std::min<int64_t>(int64_t(a.y) + a.h, int64_t(b.y) + b.h);
    if (right <= left || bottom <= top)
        return 0;
    return (right - left) * (bottom - top);
}

// start moved into [low, low + span - length], length at most span.
void ClampSpan(int& start, int& length, int low, int span)
{
    // The length is cut first, so the highest allowed start is never below low. In a span of 1920
    // from 0, start 1800 with length 400 moves to 1520; length 2500 becomes 1920 and starts at 0.
    length = std::min(length, span);
    start = std::max(low, std::min(start, low + span - length));
}

} // namespace PlacementMaths

KitRect BestDisplay(const Displays& displays, const KitRect& r)
{
    if (displays.empty())
        return {};
    const KitRect* best = &displays.front();
    int64_t bestArea = 0;
    for (const KitRect& display : displays) {
        const int64_t area = PlacementMaths::OverlapArea(display, r);
        // Strictly greater, so the earlier display wins a tie and the first one stays when nothing
        // overlaps.
        if (area > bestArea) {
            bestArea = area;
            best = &display;
        }
    }
    return *best;
}

KitRect ClampToDisplays(const Displays& displays, const KitRect& r)
{
    if (displays.empty())
        return r;
    const KitRect area = BestDisplay(displays, r);
    KitRect clamped = r;
    PlacementMaths::ClampSpan(clamped.x, clamped.w, area.x, area.w);
    PlacementMaths::ClampSpan(clamped.y, clamped.h, area.y, area.h);
    return clamped;
}

KitRect ScaledCentred(const KitRect& workArea, double factor)
{
    // The edges are rounded, not the size. For 1366 x 768 at 0, 0 and factor 0.6, right 819.6
    // becomes 820 and bottom 460.8 becomes 461, which is then centred at 273, 153.
    const int left = static_cast<int>(std::floor(workArea.x * factor));
    const int top = static_cast<int>(std::floor(workArea.y * factor));
    const int right = static_cast<int>(std::ceil((double(workArea.x) + workArea.w) * factor));
    const int bottom = static_cast<int>(std::ceil((double(workArea.y) + workArea.h) * factor));
    const int w = right - left;
    const int h = bottom - top;
    return {workArea.x + (workArea.w - w) / 2, workArea.y + (workArea.h - h) / 2, w, h};
}

KitRect MainWindowBounds(const Displays& displays, int storedX, int storedY, int storedW, int storedH,
                         const KitRect& currentDisplayArea)
{
    if (storedW != 0 && storedH != 0)
        return ClampToDisplays(displays, {storedX, storedY, storedW, storedH});
    return ScaledCentred(currentDisplayArea);
}

Size DocumentWindowSize(int width, int height, int contentWidth, int contentHeight)
{
    Size size;
    // Each side falls back on its own: width 500 and height 0 with content 300 x 200 give 500 x
    // 200.
    size.w = width != 0 ? width : (contentWidth != 0 ? contentWidth : 320);
    size.h = height != 0 ? height : (contentHeight != 0 ? contentHeight : 240);
    return size;
}

KitRect CentredOnStoredPoint(const Displays& displays, Size size, int centreX, int centreY)
{
    if (centreX >= 0 && centreY >= 0)
        return ClampToDisplays(displays, {centreX - size.w / 2, centreY - size.h / 2, size.w, size.h});
    // Without displays the area is the window's own size, which puts it at 0, 0.
    const KitRect area = displays.empty() ? KitRect{0, 0, size.w, size.h} : displays.front();
    return {area.x + (area.w - size.w) / 2, area.y + (area.h - size.h) / 2, size.w, size.h};
}

Point CentreOf(const KitRect& r)
{
    // Halves by the same integer division as CentredOnStoredPoint, so an unclamped window of
    // unchanged size reopens without drifting: x 100 and width 301 store 250, and 250 - 150 is 100
    // again.
    return {r.x + r.w / 2, r.y + r.h / 2};
}

} // namespace WindowPlacement
