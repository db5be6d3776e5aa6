#pragma once
// The camera window's geometry, without pixels: where its controls sit, how
// a frame fits the picture band below them, which part of it a zoom shows,
// the reticle drawn over it (circle, crosshair, ruler ticks one unit of
// length apart) and the circle's wheel steps.
//
// Window coordinates are pixels of the window; frame coordinates pixels of
// the frame. The fit factor g is window pixels per frame pixel (at most 1:
// a frame is never enlarged); the reticle keeps g whatever the zoom.
#include <vector>

namespace CameraView {

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
};
struct IntRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The controls of a window W x H: device choice, zoom choice, colour
// picker, circle slider.
struct Controls {
    IntRect device, zoom, colour, slider;
};
Controls LayoutControls(int width, int height);

// The picture rectangle and its factor g. Without a frame (width 0) the
// whole band below the 40-pixel top bar with g = 1.
struct Fit {
    double x = 0, y = 0, w = 0, h = 0;
    double g = 1;
};
Fit FitPicture(int windowWidth, int windowHeight, int frameWidth, int frameHeight);

// The frame part a zoom factor shows: the centre 1 / zoom in each
// direction, the whole frame for 1 or less.
IntRect ZoomPart(int frameWidth, int frameHeight, int zoom);

// How the zoomed part is drawn: into the whole-pixel rectangle of the fit,
// scaled to fit it with its aspect ratio kept and centred. A frame point
// (fx, fy) lands at (x + (fx - part.x) x scale, y + (fy - part.y) x scale).
struct Placement {
    IntRect part;
    Rect target;
    double x = 0, y = 0, scale = 1;
    Rect FrameToWindow(const IntRect& frameRect) const;
};
Placement PlacePicture(const Fit& fit, int frameWidth, int frameHeight, int zoom);

// The reticle in window coordinates: a circle of diameter circleDiameter
// frame pixels at the picture's centre, and filled 1-pixel rectangles for
// the ticks and the crosshair arms. unitPixels is the frame pixels of one
// unit of length (displayCamScale).
struct Reticle {
    float cx = 0, cy = 0, radius = 0;
    std::vector<Rect> marks;
    // The top-edge ticks' left sides, left to right, and whether each is a
    // long (every fifth) one: what the ruler reads.
    std::vector<float> topTickX;
    std::vector<bool> topTickLong;
};
Reticle MakeReticle(const Fit& fit, double circleDiameter, double unitPixels);

// The circle slider's change for a wheel turn: +-10, +-1 with Shift or
// Ctrl, 0 when the wheel did not move vertically.
int WheelStep(float deltaY, bool fine);
inline constexpr int kCircleMin = 5;
inline constexpr int kCircleMax = 500;
double ClampCircle(double diameter);

} // namespace CameraView
