/*
 * Turns machine positions and motor limits into rectangles for the gauge strip and draws nothing
 * itself. LayoutGauges walks the slots from left to right, using up the strip's width as it goes,
 * and asks MarkCentre how high each mark sits. GaugeColoursOf stands apart and needs only the base
 * colour.
 */
#include "view3d/scene/GaugeLayout.h"

#include "core/AxisVector.h"
#include "view3d/rules/SceneGeometry.h"

#include <algorithm>
#include <cmath>

namespace Scene {

namespace {

// Far enough outside any strip that an absurd position still lands off it,
// near enough that the float-to-pixel conversions stay exact.
constexpr float kMarkLimit = 1.0e6f;

float MarkCentre(double position, double neg, double pos, float barHeight, float bottom)
{
    float lo = static_cast<float>(neg), hi = static_cast<float>(pos);
    if (lo >= hi) {
        lo = -100.0f;
        hi = 100.0f;
    }
    const double m = (position - double(lo)) / (double(hi) - double(lo)) * double(barHeight);
    // Must come before the clamp, which would pass a NaN through; an unknown position or limit
    // ends here.
    if (!std::isfinite(m))
        return 0.0f;
    return static_cast<float>(std::clamp(double(bottom) - m, -double(kMarkLimit), double(kMarkLimit)));
}

} // namespace

GaugeColours GaugeColoursOf(uint32_t argb)
{
    GaugeColours c;
    c.full = argb;
    c.frame = ScaleArgb(argb, 0.6666667f);
    c.fill = (ScaleArgb(argb, 0.5555556f) & 0x00ffffffu) | (127u << 24);
    return c;
}

std::vector<Gauge> LayoutGauges(const GaugeInputs& in)
{
    std::vector<Gauge> gauges;
    if (in.mask <= 0)
        return gauges;
    const int H = in.height - 6;
    int x = 5, room = kGaugeStripWidth - 5;
    for (int k = 0; k < 9; ++k) {
        if ((in.mask & (1 << k)) == 0)
            continue;
        const int a = in.axisOrder[k];
        if (a < 0 || a > 8)
            continue;
        // A bar and its gap take 13 units, so nine bars use the 117 units of room exactly.
        const int w = std::min(room, 10);
        room -= w;
        const int T = std::min(H, 10);
        // For a height of 106, H is 100, T 10, y0 13 and B 90: the bar ends at 103, the H + 3 that
        // MarkCentre gets as bottom.
        const int y0 = T + 3, B = H - T;
        Gauge g;
        g.axis = a;
        g.letter = GetAxisLetter(a);
        g.letterBox = {float(x), 3.0f, float(w), float(T)};
        g.bar = {float(x), float(y0), float(w), float(B)};
        g.fill = {float(x + 1), float(y0 + 1), float(std::max(w - 2, 0)), float(std::max(B - 2, 0))};
        const float y = MarkCentre(in.position[a], in.limitNeg[a], in.limitPos[a], float(B), float(H + 3));
        g.mark = {float(x), std::trunc(y - 1.0f), float(w), 2.0f};
        gauges.push_back(g);
        const int gap = std::min(room, 3);
        x += w + gap;
        room -= gap;
    }
    return gauges;
}

} // namespace Scene
