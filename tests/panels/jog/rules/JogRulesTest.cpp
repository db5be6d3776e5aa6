/*
 * Checks the pure rules behind the jog panel: where the controls lie, what a button press or
 * release does to a running jog, and how a speed is shown and typed. Each rule is a free function
 * fed with plain values, so no window or machine is needed and the tests share no state.
 */
#include "panels/jog/rules/JogRules.h"

#include <gtest/gtest.h>

using namespace PanelRules;

namespace {

// The default order puts the nine axes in their natural sequence; an entry of -1 leaves its place
// empty.
JogLayoutInput Input(int rows, std::array<int, 9> order = {0, 1, 2, 3, 4, 5, 6, 7, 8})
{
    JogLayoutInput in;
    in.width = 500;
    in.height = 120;
    in.positionRows = rows;
    in.axisOrder = order;
    return in;
}

TEST(JogRules, BlockLayout)
{
    const JogLayout four = LayOutJogBlock(Input(4));
    EXPECT_EQ(four.unit, 33);
    // Four units of 33, four gaps of 9 and 20 for the borders make 132 + 36 + 20 = 188. The second
    // control starts at 10 + 33 + 9 = 52.
    EXPECT_EQ(four.blockWidth, 188);
    EXPECT_EQ(four.controls[0].x, 10);
    EXPECT_EQ(four.controls[1].x, 52);
    EXPECT_EQ(four.controls[0].height, 115);
    EXPECT_EQ(four.controls[4].order, -1);
    EXPECT_EQ(LayOutJogBlock(Input(5)).blockWidth, 185);

    JogLayoutInput cross = Input(4);
    cross.crossXY = true;
    const JogLayout withCross = LayOutJogBlock(cross);
    // The XY cross takes the first control's place at width 105, and the second control drops out
    // with order -1. The sum still counts four gaps.
    EXPECT_EQ(withCross.controls[0].width, 105);
    EXPECT_EQ(withCross.controls[1].order, -1);
    EXPECT_EQ(withCross.blockWidth, 105 + 33 + 33 + 4 * 9 + 20);

    // An empty entry adds neither a control nor a gap.
    const JogLayout gap = LayOutJogBlock(Input(4, {0, -1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(gap.blockWidth, 3 * 33 + 3 * 9 + 20);
    EXPECT_EQ(gap.controls[2].x, 52);
}

TEST(JogRules, PressAndRelease)
{
    // Each direction has its own bit, and running holds the bit of the jog under way, or 0 for
    // none.
    const int xPlus = 2, yMinus = 4;
    struct Case {
        int running;
        bool pressed, step;
        int mask;
        bool stop, continuous, startStep;
    };
    const Case cases[] = {
        {0, true, false, xPlus, false, true, false},
        {yMinus, true, false, xPlus, true, true, false},  // a keyboard jog gives way
        {xPlus, true, false, xPlus, false, true, false},  // its own jog restarts without a stop
        {xPlus, false, false, xPlus, true, false, false}, // release
        {0, false, false, xPlus, false, false, false},
        {yMinus, true, true, xPlus, true, false, true},
        {0, true, true, xPlus, false, false, true},
    };
    for (const Case& c : cases) {
        const JogButtonAction a = JogActionFor(c.running, c.pressed, c.step, c.mask);
        EXPECT_EQ(a.stop, c.stop);
        EXPECT_EQ(a.startContinuous, c.continuous);
        EXPECT_EQ(a.startStep, c.startStep);
    }
}

TEST(JogRules, SpeedShownAndTyped)
{
    // Speeds are kept per second and shown per minute: 12 * 60 = 720, and with unit 1 also divided
    // by 25.4, which gives 28.346.
    EXPECT_NEAR(JogPanelValue(12.0, 1), 28.3464567, 1e-6);
    EXPECT_DOUBLE_EQ(JogPanelValue(12.0, 0), 720.0);
    // 100 * 25.4 / 60 = 42.33333 is cut to four decimals. The -1 makes a refused entry fail the
    // comparison, since an accepted speed is positive.
    EXPECT_DOUBLE_EQ(JogSpeedFromEditor("100", 1).value_or(-1), 42.3333);
    EXPECT_DOUBLE_EQ(JogSpeedFromEditor("600", 0).value_or(-1), 10.0);
    // Too large an entry is limited to 1000000 rather than refused.
    EXPECT_DOUBLE_EQ(JogSpeedFromEditor("1e12", 0).value_or(-1), 1000000.0);
    // Refused: the old speed stays (no silent 12 units per second).
    EXPECT_FALSE(JogSpeedFromEditor("0", 0).has_value());
    EXPECT_FALSE(JogSpeedFromEditor("abc", 0).has_value());
    EXPECT_FALSE(JogSpeedFromEditor("", 1).has_value());
    EXPECT_FALSE(JogSpeedFromEditor("-5", 0).has_value());
    EXPECT_FALSE(JogSpeedFromEditor("0.000001", 0).has_value()); // cut to 0
}

} // namespace
