/*
 * Checks the plain functions behind the position panels: unit conversion, limit colours, editor
 * input, row order, marker place and program position. They take their input as arguments, so no
 * component or setting is needed.
 */
#include "panels/position/rules/PositionRules.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PanelRules;

namespace {

TEST(PositionRules, DisplayUnits)
{
    // Axes 0 and 8 are divided by 25.4 when units is 1; axis 3 keeps its number in either unit.
    EXPECT_DOUBLE_EQ(DisplayAxisValue(25.4, 0, 1), 1.0);
    EXPECT_DOUBLE_EQ(DisplayAxisValue(25.4, 3, 1), 25.4);
    EXPECT_DOUBLE_EQ(DisplayAxisValue(25.4, 8, 1), 1.0);
    EXPECT_DOUBLE_EQ(DisplayAxisValue(25.4, 0, 0), 25.4);
}

TEST(PositionRules, LimitColours)
{
    const uint32_t text = 0xff112233;
    struct Case {
        double p, n, x;
        uint32_t colour;
    };
    // A position on or beyond a limit takes that limit's colour, and -150 is still low. Equal
    // limits of 0 and 0 mean no limits, so the text colour stays.
    const Case cases[] = {
        {0.0, -100.0, 0.0, kLimitHighColour}, {-100.0, -100.0, 0.0, kLimitLowColour},
        {-50.0, -100.0, 0.0, text},           {-150.0, -100.0, 0.0, kLimitLowColour},
        {5.0, 0.0, 0.0, text},                {-5.0, 0.0, 0.0, text},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LimitColour(c.p, c.n, c.x, text), c.colour) << c.p;
}

TEST(PositionRules, EditorValues)
{
    auto y = PositionFromEditor("1", 1, 1, false);
    ASSERT_TRUE(y);
    EXPECT_EQ(y->axis, 1);
    EXPECT_DOUBLE_EQ(y->value, 25.4);
    auto a = PositionFromEditor("10", 3, 1, false);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->axis, 3);
    EXPECT_DOUBLE_EQ(a->value, 10.0);
    EXPECT_DOUBLE_EQ(PositionFromEditor("2*3", 0, 0, true)->value, 6.0);
    EXPECT_FALSE(PositionFromEditor("2*(", 0, 0, true));
    // Cut after four decimals, not rounded, which would give 1.2346.
    EXPECT_DOUBLE_EQ(PositionFromEditor("1.234567", 0, 0, false)->value, 1.2345);
}

TEST(PositionRules, RowsMarkersAndOrigin)
{
    // Row 1 is empty through its -1, row 3 because only three rows are asked for.
    const auto rows = PositionRows(3, {0, -1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(rows[0].axis, 0);
    EXPECT_EQ(rows[1].axis, -1);
    EXPECT_EQ(rows[2].axis, 2);
    EXPECT_EQ(rows[3].axis, -1);
    EXPECT_FALSE(MarkerX(5.0, 0.0, 0.0, 100));
    EXPECT_FALSE(MarkerX(NAN, 0.0, 10.0, 100));
    // Half of the range lands at half of 103 - 3.
    EXPECT_FLOAT_EQ(*MarkerX(5.0, 0.0, 10.0, 103), 50.0f);
    EXPECT_DOUBLE_EQ(ProgramPosition(110.0f, 100.0), 10.0);
    EXPECT_DOUBLE_EQ(ProgramPosition(110.0f, NAN), 110.0);
}

} // namespace
