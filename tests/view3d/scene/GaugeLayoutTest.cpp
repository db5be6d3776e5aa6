/*
 * Checks the gauge strip's geometry and colours as plain numbers, without a window or a renderer.
 * The layout tests start from the shared set of inputs, change the fields they are about and
 * compare the rectangles LayoutGauges returns. They share no state, so they can run in any order.
 * The expected pixels rest on a height of 406 unless a test sets its own.
 */
#include "view3d/scene/GaugeLayout.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Scene;

namespace {

// Nine slots in axis order, limits -100 .. 100 on every axis, a view of 406
// pixels: H = 400, letter height T = 10, bar from y0 = 13 with height 390.
GaugeInputs Inputs(int mask)
{
    GaugeInputs in;
    in.mask = mask;
    for (int a = 0; a < 9; ++a) {
        in.axisOrder[a] = a;
        in.limitNeg[a] = -100;
        in.limitPos[a] = 100;
        in.position[a] = 0;
    }
    in.height = 406;
    return in;
}

} // namespace

TEST(GaugeLayout, NoMaskNoGauges)
{
    EXPECT_TRUE(LayoutGauges(Inputs(0)).empty());
    EXPECT_TRUE(LayoutGauges(Inputs(-7)).empty()); // switched off, mask kept in the sign
}

TEST(GaugeLayout, TheDefaultShowsTheFirstThreeSlots)
{
    GaugeInputs in = Inputs(7);
    // Slots run from left to right and name the axis they show, so axis 2 in slot 0 puts Z first.
    // Bars start 13 pixels apart: 10 for the bar, 3 for the gap.
    in.axisOrder[0] = 2, in.axisOrder[1] = 0, in.axisOrder[2] = 1;
    const std::vector<Gauge> g = LayoutGauges(in);
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0].letter, 'Z');
    EXPECT_EQ(g[1].letter, 'X');
    EXPECT_EQ(g[2].letter, 'Y');
    EXPECT_FLOAT_EQ(g[0].bar.x, 5);
    EXPECT_FLOAT_EQ(g[1].bar.x, 18);
    EXPECT_FLOAT_EQ(g[2].bar.x, 31);
    const Gauge& z = g[0];
    EXPECT_FLOAT_EQ(z.letterBox.y, 3);
    EXPECT_FLOAT_EQ(z.letterBox.h, 10);
    EXPECT_FLOAT_EQ(z.bar.y, 13);
    EXPECT_FLOAT_EQ(z.bar.w, 10);
    EXPECT_FLOAT_EQ(z.bar.h, 390);
    // The fill lies one pixel inside the bar on each side: 10 - 2 = 8 wide, 390 - 2 = 388 high.
    EXPECT_FLOAT_EQ(z.fill.x, 6);
    EXPECT_FLOAT_EQ(z.fill.y, 14);
    EXPECT_FLOAT_EQ(z.fill.w, 8);
    EXPECT_FLOAT_EQ(z.fill.h, 388);
}

TEST(GaugeLayout, ASlotWithoutAnAxisTakesNoRoom)
{
    GaugeInputs in = Inputs(7);
    in.axisOrder[1] = -1;
    const std::vector<Gauge> g = LayoutGauges(in);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[1].axis, 2);
    EXPECT_FLOAT_EQ(g[1].bar.x, 18); // moved left into the empty slot's place
    in.axisOrder[1] = 9;             // not an axis either
    EXPECT_EQ(LayoutGauges(in).size(), 2u);
}

TEST(GaugeLayout, NineGaugesFillTheStripExactly)
{
    const std::vector<Gauge> g = LayoutGauges(Inputs(511));
    ASSERT_EQ(g.size(), 9u);
    // The ninth bar runs from 109 to 119; with a margin of 3 that makes 122, which the strip width
    // must match.
    EXPECT_FLOAT_EQ(g[8].bar.x, 5 + 8 * 13);
    EXPECT_FLOAT_EQ(g[8].bar.x + g[8].bar.w + 3, kGaugeStripWidth);
}

TEST(GaugeLayout, MarksAtTheLimitsSitOnTheBarsEdges)
{
    GaugeInputs in = Inputs(3);
    in.position[0] = -100; // at motorLimitNeg: bottom edge y = H + 2
    in.position[1] = 100;  // at motorLimitPos: top edge y = T + 2
    const std::vector<Gauge> g = LayoutGauges(in);
    // A mark is 2 high and centred on 403 - m, where m is the position's share of the span times
    // 390: m = 0 gives 402, m = 390 gives 12.
    EXPECT_FLOAT_EQ(g[0].mark.y, 402);
    EXPECT_FLOAT_EQ(g[0].mark.h, 2);
    EXPECT_FLOAT_EQ(g[1].mark.y, 12);
    EXPECT_FLOAT_EQ(g[1].mark.w, 10);
}

TEST(GaugeLayout, EqualOrReversedLimitsSpanPlusMinus100)
{
    GaugeInputs in = Inputs(3);
    // A span of zero cannot be divided by. With -100 .. 100 in its place, 100 gives m = 390 and
    // -100 gives m = 0.
    in.limitNeg[0] = in.limitPos[0] = 25;
    in.limitNeg[1] = 50, in.limitPos[1] = -50;
    in.position[0] = 100;
    in.position[1] = -100;
    const std::vector<Gauge> g = LayoutGauges(in);
    EXPECT_FLOAT_EQ(g[0].mark.y, 12);
    EXPECT_FLOAT_EQ(g[1].mark.y, 402);
}

TEST(GaugeLayout, MarksBeyondTheLimitsAreNotClamped)
{
    GaugeInputs in = Inputs(3);
    in.position[0] = 300;   // m = 2 x 390
    in.position[1] = 1e300; // far away, still a finite place off the strip
    const std::vector<Gauge> g = LayoutGauges(in);
    EXPECT_FLOAT_EQ(g[0].mark.y, 403 - 780 - 1);
    EXPECT_LT(g[1].mark.y, -1000);
}

TEST(GaugeLayout, AnUnknownPositionPutsTheMarkAtTheTop)
{
    GaugeInputs in = Inputs(1);
    in.position[0] = std::nan("");
    // Centred on y = 0, the mark stays apart from one at the upper limit, which starts at 12.
    EXPECT_FLOAT_EQ(LayoutGauges(in)[0].mark.y, -1); // spans -1 .. 1
}

TEST(GaugeLayout, ALowViewShrinksTheLetterBox)
{
    GaugeInputs in = Inputs(1);
    in.height = 12; // H = 6
    const Gauge g = LayoutGauges(in)[0];
    // The letter wants 10 but only 6 are there, so it takes them all. The bar gets nothing, and
    // the fill stops at 0 instead of going to -2.
    EXPECT_FLOAT_EQ(g.letterBox.h, 6);
    EXPECT_FLOAT_EQ(g.bar.h, 0);
    EXPECT_FLOAT_EQ(g.fill.h, 0);
}

TEST(GaugeColours, FrameAndFillAreDimmedFromTheSetting)
{
    const GaugeColours c = GaugeColoursOf(0xffa4a4a4u);
    EXPECT_EQ(c.full, 0xffa4a4a4u);
    EXPECT_EQ(c.frame, 0xff6d6d6du); // 164 x 0.6666667 = 109.3
    EXPECT_EQ(c.fill, 0x7f5b5b5bu);  // 164 x 0.5555556 = 91.1, alpha 127
}
