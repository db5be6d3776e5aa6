#include "view3d/scene/MarkerShape.h"

#include <gtest/gtest.h>

using namespace Scene;

TEST(MarkerLabelColour, DarkOverLightMarkersAndLightOverDark)
{
    EXPECT_EQ(MarkerLabelColour(0xffffff00u), 0xff000000u); // yellow: 0.3 x 255 + 0.59 x 255 = 227
    EXPECT_EQ(MarkerLabelColour(0xff800000u), 0xffffffffu); // dark red: 38.4
    EXPECT_EQ(MarkerLabelColour(0xffff4500u), 0xffffffffu); // the simulated marker's default: 117
    EXPECT_EQ(MarkerLabelColour(0xff808080u), 0xffffffffu); // 128 is not above 128
    EXPECT_EQ(MarkerLabelColour(0xff818181u), 0xff000000u);
}

TEST(MarkerShape, ANewMarkerHasTheWideningConeAndAnUncappedLabelSize)
{
    const MarkerShape m(1.0f, "");
    EXPECT_FLOAT_EQ(m.Shaft().base, 0.5f);
    EXPECT_FLOAT_EQ(m.Shaft().far, 3.0f);
    EXPECT_FLOAT_EQ(m.LabelSize(), 3.0f);
    EXPECT_EQ(m.ToolShown(), -1);
    EXPECT_FLOAT_EQ(m.LabelHeight(), 12.03f);
}

TEST(MarkerShape, ToolLabelsBySizeAndDiameter)
{
    struct Case {
        int tool;
        float diameter, handle;
        float base, far, labelSize;
        const char* label;
    } cases[] = {
        {5, 6, 1, 3, 3, 3, "5"},          // cylinder of the tool's radius
        {123, 6, 1, 3, 3, 1.5f, "123"},   // three digits share far / 2
        {7, 0, 1, 0.5f, 3, 3, "7"},       // no diameter: the cone up to 3 x handle
        {7, 0, 2, 0.5f, 6, 6, "7"},
        {12, 10, 1, 5, 5, 3, "12"},       // capped at 3 x handle
        {300, 0.005f, 1, 0.5f, 3, 1.5f, "300"},
    };
    for (const Case& c : cases) {
        MarkerShape m(c.handle, "");
        EXPECT_TRUE(m.SetTool(c.tool, c.diameter));
        EXPECT_FLOAT_EQ(m.Shaft().base, c.base) << c.tool;
        EXPECT_FLOAT_EQ(m.Shaft().far, c.far) << c.tool;
        EXPECT_FLOAT_EQ(m.LabelSize(), c.labelSize) << c.tool;
        EXPECT_EQ(m.Label(), c.label);
        EXPECT_EQ(m.ToolShown(), c.tool);
    }
}

TEST(MarkerShape, FreeLabelsShareTheFarRadiusPerCharacter)
{
    MarkerShape m(1.0f, "");
    EXPECT_TRUE(m.SetLabel("AB", 4));
    EXPECT_FLOAT_EQ(m.LabelSize(), 1.0f); // radius 2 over two characters
    EXPECT_EQ(m.ToolShown(), -1);
    EXPECT_TRUE(m.SetLabel("G", 10));
    EXPECT_FLOAT_EQ(m.LabelSize(), 3.0f); // radius 5, capped
}

TEST(MarkerShape, TheSameLabelOrToolTwiceChangesNothing)
{
    MarkerShape m(1.0f, "");
    EXPECT_TRUE(m.SetLabel("P", 2));
    EXPECT_FALSE(m.SetLabel("P", 2));
    EXPECT_TRUE(m.SetTool(4, 2));
    EXPECT_FALSE(m.SetTool(4, 2));
    EXPECT_TRUE(m.SetTool(4, 3));
    // No tool after a tool: the empty label of size 0.
    EXPECT_TRUE(m.SetLabel("", 0));
    EXPECT_FALSE(m.SetLabel("", 0));
    EXPECT_EQ(m.Label(), "");
}
