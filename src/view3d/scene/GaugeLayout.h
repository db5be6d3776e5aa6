#pragma once
// The gauge strip at the left edge of the 3D view, as plain numbers: one
// vertical bar per chosen axis showing where the machine position lies
// between that axis' motor limits. The view paints these boxes into an image
// (view3d/view/GaugePainter) and copies it into the frame.
//
// Units are the view's logical pixels, y counted downwards from the top of
// the strip; the strip is kGaugeStripWidth wide and as high as the view.
#include <cstdint>
#include <vector>

namespace Scene {

inline constexpr int kGaugeStripWidth = 122;

struct GaugeRect {
    float x = 0, y = 0, w = 0, h = 0;
};

struct Gauge {
    int axis = 0;         // 0..8
    char letter = 0;      // the axis letter
    GaugeRect letterBox;  // the letter, centred at the top of this box
    GaugeRect bar;        // the outline, 1 unit thick
    GaugeRect fill;       // inside the outline
    GaugeRect mark;       // the machine position, 2 units high; may lie outside the bar
};

// The three colours of the strip from color3DGauges: the mark in full, the
// letter and outline with red, green and blue x 0.6666667, the fill with
// them x 0.5555556 and alpha 127.
struct GaugeColours {
    uint32_t full, frame, fill;
};
GaugeColours GaugeColoursOf(uint32_t argb);

struct GaugeInputs {
    int32_t mask = 7;            // displayGauges: bit k shows slot k
    int32_t axisOrder[9] = {};   // displayAxisOrder: the axis of each slot, -1 none
    double limitNeg[9] = {};     // motorLimitNeg
    double limitPos[9] = {};     // motorLimitPos
    double position[9] = {};     // machine position; NaN where unknown
    int height = 0;              // the view's height
};

// The gauges from left to right. A mask of 0 or below shows none; a set bit
// whose slot holds no axis 0..8 takes no room. Limits with neg >= pos span
// -100..100. A position that is not known puts the mark at the top.
std::vector<Gauge> LayoutGauges(const GaugeInputs& in);

} // namespace Scene
