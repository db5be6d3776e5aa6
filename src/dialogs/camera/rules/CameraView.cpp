/*
 * Computes the camera window's rectangles from plain numbers and keeps no state between calls.
 * FitPicture settles the picture rectangle and the factor g; PlacePicture takes that Fit and a
 * zoom and gives the mapping from frame to window pixels; MakeReticle walks ruler ticks outwards
 * from the centre of the same Fit. The zoom does not enter the reticle, so the ticks keep their
 * spacing while the picture is enlarged under them.
 */
#include "dialogs/camera/rules/CameraView.h"

#include <algorithm>
#include <cmath>

namespace CameraView {

namespace {

constexpr int kTopBar = 40;
// Each tick walk stops after this index whatever the bounds (a tiny scale).
constexpr int kMaxTickIndex = 1001;

float Whole(float value)
{
    return std::trunc(value);
}

// Holds references, so it must not outlive the Fit and Reticle that MakeReticle works on.
struct WalkContext {
    const Fit& fit;
    float hc, vc, cx, cy;
    Reticle& out;
};

// A tick of the horizontal ruler (a vertical 1-pixel rectangle) at p: on
// the top and bottom edges and on the centre line; index 0 carries the
// crosshair's vertical arms instead of the centre tick.
void VerticalTick(WalkContext& c, float p, int index, bool recordTop)
{
    const bool major = index % 5 == 0;
    const float edge = major ? 20.0f : 10.0f;
    const float x = Whole(p);
    const float top = static_cast<float>(c.fit.y);
    const float bottom = static_cast<float>(c.fit.y + c.fit.h);
    c.out.marks.push_back({x, top, 1, edge});
    c.out.marks.push_back({x, bottom - edge, 1, edge});
    if (index == 0) {
        // The arms cover vc - 35 to vc - 2 and vc + 2 to vc + 35, leaving a four-pixel gap at the
        // centre.
        c.out.marks.push_back({x, c.vc + 2, 1, 33});
        c.out.marks.push_back({x, c.vc - 35, 1, 33});
    } else {
        c.out.marks.push_back({x, c.vc - edge / 2, 1, edge});
    }
    if (recordTop) {
        c.out.topTickX.push_back(x);
        c.out.topTickLong.push_back(major);
    }
}

void HorizontalTick(WalkContext& c, float q, int index)
{
    const bool major = index % 5 == 0;
    const float edge = major ? 20.0f : 10.0f;
    const float y = Whole(q);
    const float left = static_cast<float>(c.fit.x);
    const float right = static_cast<float>(c.fit.x + c.fit.w);
    c.out.marks.push_back({left, y, edge, 1});
    c.out.marks.push_back({right - edge, y, edge, 1});
    if (index == 0) {
        c.out.marks.push_back({c.hc + 2, y, 33, 1});
        c.out.marks.push_back({c.hc - 35, y, 33, 1});
    } else {
        c.out.marks.push_back({c.hc - edge / 2, y, edge, 1});
    }
}

} // namespace

Controls LayoutControls(int width, int height)
{
    const int t = std::min(height, 5);
    Controls controls;
    controls.device = {10, t, 220, 25};
    controls.zoom = {240, t, 50, 25};
    controls.colour = {width - 80, t, 70, 25};
    // At height 600 the slider starts at 5 + 35 = 40, level with kTopBar, and is 560 high; at
    // height 20 it starts at 20 and has no height.
    const int sliderTop = t + std::min(height - t, 35);
    controls.slider = {0, sliderTop, std::min(width, 20), std::max(0, height - sliderTop)};
    return controls;
}

Fit FitPicture(int windowWidth, int windowHeight, int frameWidth, int frameHeight)
{
    const double W = windowWidth;
    const double H = windowHeight;
    const double top = std::min(H, static_cast<double>(kTopBar));
    const double band = H - top;
    Fit fit;
    if (frameWidth <= 0 || frameHeight <= 0) {
        fit.x = 0;
        fit.y = top;
        fit.w = W;
        fit.h = band;
        fit.g = 1;
        return fit;
    }
    const double iw = frameWidth;
    const double ih = frameHeight;
    // The height at full window width, capped at the frame's own so that g stays at most 1. A 1920
    // x 1080 frame in a 1600 x 640 window would need 900 of a 600-pixel band, so g becomes 600 /
    // 1080 and the width about 1067.
    const double fitted = std::min(ih, W * ih / iw);
    if (fitted > band) {
        fit.w = band / ih * iw;
        fit.h = band;
        fit.g = band / ih;
    } else {
        // The width is the window's even for a narrower frame: 640 x 480 in a 1000 x 840 window
        // gives w = 1000, h = 480, g = 1. PlacePicture then centres the picture inside it.
        fit.w = W;
        fit.h = fitted;
        fit.g = fitted / ih;
    }
    fit.x = W / 2 - fit.w / 2;
    fit.y = (H + kTopBar) / 2 - fit.h / 2;
    return fit;
}

IntRect ZoomPart(int frameWidth, int frameHeight, int zoom)
{
    if (zoom <= 1)
        return {0, 0, frameWidth, frameHeight};
    // Integer division: a zoom larger than the frame's size gives an empty part, which
    // PlacePicture has to catch.
    const int w = frameWidth / zoom;
    const int h = frameHeight / zoom;
    return {(frameWidth - w) / 2, (frameHeight - h) / 2, w, h};
}

Rect Placement::FrameToWindow(const IntRect& frameRect) const
{
    return {static_cast<float>(x + (frameRect.x - part.x) * scale), static_cast<float>(y + (frameRect.y - part.y) * scale),
            static_cast<float>(frameRect.w * scale), static_cast<float>(frameRect.h * scale)};
}

Placement PlacePicture(const Fit& fit, int frameWidth, int frameHeight, int zoom)
{
    Placement placement;
    placement.part = ZoomPart(frameWidth, frameHeight, zoom);
    placement.target = {static_cast<float>(static_cast<int>(fit.x)), static_cast<float>(static_cast<int>(fit.y)),
                        static_cast<float>(static_cast<int>(fit.w)), static_cast<float>(static_cast<int>(fit.h))};
    // Avoids dividing by zero below; with scale 0, FrameToWindow returns rectangles without size.
    if (placement.part.w <= 0 || placement.part.h <= 0) {
        placement.x = placement.target.x;
        placement.y = placement.target.y;
        placement.scale = 0;
        return placement;
    }
    // The smaller ratio keeps the whole part inside the target. In a 1000 x 480 target, a 640 x
    // 480 frame at zoom 2 shows a 320 x 240 part at scale min(3.125, 2) = 2, so it is 640 wide and
    // set in by 180.
    const double scale = std::min(placement.target.w / placement.part.w, placement.target.h / placement.part.h);
    placement.scale = scale;
    placement.x = placement.target.x + (placement.target.w - placement.part.w * scale) / 2;
    placement.y = placement.target.y + (placement.target.h - placement.part.h * scale) / 2;
    return placement;
}

Reticle MakeReticle(const Fit& fit, double circleDiameter, double unitPixels)
{
    Reticle reticle;
    const float hc = static_cast<float>(fit.x + fit.w / 2);
    const float vc = static_cast<float>(fit.y + fit.h / 2);
    // The half puts the centre in the middle of a pixel; ticks truncate their positions, so the
    // one at index 0 falls on that same pixel.
    reticle.cx = Whole(hc) + 0.5f;
    reticle.cy = Whole(vc) + 0.5f;
    reticle.radius = static_cast<float>(circleDiameter * 0.5) * static_cast<float>(fit.g);
    const float step = static_cast<float>(unitPixels) * static_cast<float>(fit.g);
    WalkContext context{fit, hc, vc, reticle.cx, reticle.cy, reticle};
    const float left = static_cast<float>(fit.x);
    const float top = static_cast<float>(fit.y);
    const float right = static_cast<float>(fit.x + fit.w);
    const float bottom = static_cast<float>(fit.y + fit.h);

    // Left of the centre first, so that the recorded top ticks read left to
    // right: collect them, then put them in front of the right walk's.
    std::vector<float> leftX;
    std::vector<bool> leftLong;
    {
        float p = reticle.cx;
        int index = 1;
        // Draws before testing, so at least one tick appears and the walk ends with the first at
        // or before left + 30, unless the index runs out: from 100.5 in steps of 10 with left = 0,
        // ticks land at 90 down to 20. Index 0 belongs to the right walk.
        do {
            p -= step;
            VerticalTick(context, p, index, false);
            leftX.push_back(Whole(p));
            leftLong.push_back(index % 5 == 0);
            ++index;
        } while (p > left + 30 && index <= kMaxTickIndex);
    }
    // assign replaces the contents, so this has to precede the right walk, which appends.
    reticle.topTickX.assign(leftX.rbegin(), leftX.rend());
    reticle.topTickLong.assign(leftLong.rbegin(), leftLong.rend());
    {
        float p = reticle.cx;
        for (int index = 0; p < right - 20 && index <= kMaxTickIndex; ++index, p += step)
            VerticalTick(context, p, index, true);
    }
    {
        float q = reticle.cy;
        for (int index = 0; q < bottom - 20 && index <= kMaxTickIndex; ++index, q += step)
            HorizontalTick(context, q, index);
    }
    {
        float q = reticle.cy;
        int index = 1;
        do {
            q -= step;
            HorizontalTick(context, q, index);
            ++index;
        } while (q > top + 30 && index <= kMaxTickIndex);
    }
    return reticle;
}

int WheelStep(float deltaY, bool fine)
{
    const int direction = deltaY > 0 ? 1 : deltaY < 0 ? -1 : 0;
    return direction * (fine ? 1 : 10);
}

double ClampCircle(double diameter)
{
    return std::clamp(diameter, static_cast<double>(kCircleMin), static_cast<double>(kCircleMax));
}

} // namespace CameraView
