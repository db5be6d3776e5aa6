// The camera window's geometry: picture fit, zoom part and placement, the
// reticle's ticks and crosshair, the control layout and the wheel steps.
#include "dialogs/camera/rules/CameraView.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace CameraView;

TEST(CameraView, FitKeepsTheFrameAtMostItsSizeInTheBandBelowTheBar)
{
    struct Case {
        const char* name;
        int W, H, iw, ih;
        Fit expected;
    };
    const Case cases[] = {
        {"no frame: the whole band, g 1", 600, 400, 0, 0, {0, 40, 600, 360, 1}},
        {"height-bound: 1280x480 in 660x280 at g 0.5", 660, 280, 1280, 480, {10, 40, 640, 240, 0.5}},
        {"width-bound: 800x400 in 400x500", 400, 500, 800, 400, {0, 170, 400, 200, 0.5}},
        {"small frame: not enlarged, the rectangle as wide as the window", 600, 400, 320, 240, {0, 100, 600, 240, 1}},
        {"a window lower than the bar", 300, 30, 640, 480, {150, 35, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Fit fit = FitPicture(c.W, c.H, c.iw, c.ih);
        EXPECT_DOUBLE_EQ(fit.x, c.expected.x) << c.name;
        EXPECT_DOUBLE_EQ(fit.y, c.expected.y) << c.name;
        EXPECT_DOUBLE_EQ(fit.w, c.expected.w) << c.name;
        EXPECT_DOUBLE_EQ(fit.h, c.expected.h) << c.name;
        EXPECT_DOUBLE_EQ(fit.g, c.expected.g) << c.name;
    }
}

TEST(CameraView, ScaleTenAtHalfSizeGivesTicksFivePixelsApartEveryFifthLong)
{
    const Fit fit = FitPicture(660, 280, 1280, 480);
    ASSERT_DOUBLE_EQ(fit.g, 0.5);
    const Reticle reticle = MakeReticle(fit, 100, 10);
    EXPECT_FLOAT_EQ(reticle.cx, 330.5f);
    EXPECT_FLOAT_EQ(reticle.cy, 160.5f);
    EXPECT_FLOAT_EQ(reticle.radius, 25.0f); // 100 frame pixels across at g 0.5
    const std::vector<float>& x = reticle.topTickX;
    ASSERT_GT(x.size(), 100u);
    // Left walk down to the first tick at or left of x + 30 = 40; right walk while
    // below x + w - 20 = 630.
    EXPECT_FLOAT_EQ(x.front(), 35.0f);
    EXPECT_FLOAT_EQ(x.back(), 625.0f);
    std::size_t centre = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] == 330.0f)
            centre = i;
    ASSERT_NE(centre, 0u);
    for (std::size_t i = 1; i < x.size(); ++i)
        EXPECT_FLOAT_EQ(x[i] - x[i - 1], 5.0f) << i;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const long fromCentre = static_cast<long>(i) - static_cast<long>(centre);
        EXPECT_EQ(reticle.topTickLong[i], fromCentre % 5 == 0) << fromCentre;
    }
}

TEST(CameraView, ReticleMarksTicksOnBothEdgesTheCentreAndTheCrosshair)
{
    const Fit fit{0, 40, 400, 300, 1};
    const Reticle reticle = MakeReticle(fit, 50, 100);
    // cx 200.5, cy 190.5; ticks at x 100, 200, 300 (the walk stops before
    // 380 and at 30), y 90, 190, 290 (stops before 320 and at 70).
    auto has = [&](Rect r) {
        for (const Rect& m : reticle.marks)
            if (m.x == r.x && m.y == r.y && m.w == r.w && m.h == r.h)
                return true;
        return false;
    };
    EXPECT_TRUE(has({200, 40, 1, 20}));   // major tick on the top edge
    EXPECT_TRUE(has({200, 320, 1, 20}));  // and on the bottom edge
    EXPECT_TRUE(has({200, 192, 1, 33}));  // crosshair arm below the centre
    EXPECT_TRUE(has({200, 155, 1, 33}));  // and above it
    EXPECT_TRUE(has({300, 40, 1, 10}));   // minor tick
    EXPECT_TRUE(has({300, 185, 1, 10}));  // minor centre tick, 5 each side
    EXPECT_TRUE(has({100, 40, 1, 10}));
    EXPECT_TRUE(has({0, 290, 10, 1}));    // horizontal ruler, left edge
    EXPECT_TRUE(has({390, 290, 10, 1}));  // right edge
    EXPECT_TRUE(has({202, 190, 33, 1}));  // crosshair arm right of the centre
    EXPECT_TRUE(has({165, 190, 33, 1}));
    EXPECT_TRUE(has({0, 90, 10, 1}));
    EXPECT_FALSE(has({0, 390, 10, 1}));
    EXPECT_EQ(reticle.marks.size(), 2u * (4u + 3u * 3u)); // index 0: edges and two arms
}

TEST(CameraView, TinyScaleStopsEachWalkAfterAThousandTicks)
{
    const Fit fit{0, 40, 1000, 600, 1};
    const Reticle reticle = MakeReticle(fit, 100, 0.0001);
    // Right and down walks: indices 0 .. 1001; left and up: 1 .. 1001.
    EXPECT_EQ(reticle.topTickX.size(), 1002u + 1001u);
    // Three marks a tick, four at the centre (edges and two arms).
    EXPECT_EQ(reticle.marks.size(), 2u * (3u * 2003u + 1u));
}

TEST(CameraView, ZoomShowsTheCentralPartAtItsFactor)
{
    const IntRect whole = ZoomPart(640, 480, 1);
    EXPECT_EQ(whole.w, 640);
    const IntRect quarter = ZoomPart(640, 480, 4);
    EXPECT_EQ(quarter.x, 240);
    EXPECT_EQ(quarter.y, 180);
    EXPECT_EQ(quarter.w, 160);
    EXPECT_EQ(quarter.h, 120);
    const IntRect odd = ZoomPart(101, 75, 6);
    EXPECT_EQ(odd.x, (101 - 16) / 2);
    EXPECT_EQ(odd.h, 12);

    const Fit fit = FitPicture(660, 280, 1280, 480);
    const Placement one = PlacePicture(fit, 1280, 480, 1);
    EXPECT_DOUBLE_EQ(one.scale, 0.5);
    const Placement four = PlacePicture(fit, 1280, 480, 4);
    EXPECT_DOUBLE_EQ(four.scale, 2.0); // four times the unzoomed size
    // The frame's centre stays at the picture's centre.
    const Rect centre = four.FrameToWindow({640, 240, 0, 0});
    EXPECT_FLOAT_EQ(centre.x, 330.0f);
    EXPECT_FLOAT_EQ(centre.y, 160.0f);
    // The corner of the part is the picture's corner.
    const Rect corner = four.FrameToWindow({480, 180, 1, 1});
    EXPECT_FLOAT_EQ(corner.x, 10.0f);
    EXPECT_FLOAT_EQ(corner.y, 40.0f);
    EXPECT_FLOAT_EQ(corner.w, 2.0f);
}

TEST(CameraView, ControlsLayout)
{
    const Controls normal = LayoutControls(500, 400);
    EXPECT_EQ(normal.device.x, 10);
    EXPECT_EQ(normal.device.y, 5);
    EXPECT_EQ(normal.zoom.x, 240);
    EXPECT_EQ(normal.colour.x, 420);
    EXPECT_EQ(normal.slider.y, 40);
    EXPECT_EQ(normal.slider.w, 20);
    EXPECT_EQ(normal.slider.h, 360);
    const Controls tiny = LayoutControls(10, 3);
    EXPECT_EQ(tiny.device.y, 3);
    EXPECT_EQ(tiny.slider.y, 3);
    EXPECT_EQ(tiny.slider.w, 10);
    EXPECT_EQ(tiny.slider.h, 0);
}

TEST(CameraView, WheelStepsTenOrOneAndTheCircleStaysIn5To500)
{
    EXPECT_EQ(WheelStep(0.5f, false), 10);
    EXPECT_EQ(WheelStep(-0.1f, false), -10);
    EXPECT_EQ(WheelStep(0.5f, true), 1);
    EXPECT_EQ(WheelStep(-2.0f, true), -1);
    EXPECT_EQ(WheelStep(0.0f, false), 0);
    EXPECT_DOUBLE_EQ(ClampCircle(4), 5);
    EXPECT_DOUBLE_EQ(ClampCircle(501), 500);
    EXPECT_DOUBLE_EQ(ClampCircle(250), 250);
}

} // namespace
