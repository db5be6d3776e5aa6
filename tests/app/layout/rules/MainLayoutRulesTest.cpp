/*
 * Checks the layout arithmetic on plain integers and rectangles, so no window or component is
 * needed. Toolbars are cut from the edges first and what remains becomes the split area; the left
 * column is stacked downwards, each part below the one before. The last tests cover a view's
 * bounds inside its panel and the side on which a hint opens.
 */
#include "app/layout/rules/MainLayoutRules.h"

#include <gtest/gtest.h>

using namespace MainLayoutRules;

TEST(MainLayoutRules, AllFourToolbars)
{
    // Left and right run between top and bottom, so they start at y 42 and are 700 - 84 = 616
    // high.
    ToolbarUse use{true, true, true, true};
    const ToolbarPlacement p = PlaceToolbars(1000, 699, 42, use);
    // The height is taken one pixel taller.
    EXPECT_EQ(p.top, (KitRect{0, 0, 1000, 42}));
    EXPECT_EQ(p.bottom, (KitRect{0, 700 - 42, 1000, 42}));
    EXPECT_EQ(p.left, (KitRect{0, 42, 42, 700 - 84}));
    EXPECT_EQ(p.right, (KitRect{1000 - 42, 42, 42, 700 - 84}));
    EXPECT_EQ(p.splitArea, (KitRect{42, 42, 1000 - 84, 700 - 84}));
}

TEST(MainLayoutRules, NoToolbarGivesTheSplitEverything)
{
    // The empty braces leave all four flags false. A toolbar that is not in use gets an empty
    // rectangle, not a strip of zero height at its edge.
    const ToolbarPlacement p = PlaceToolbars(800, 600, 42, {});
    EXPECT_EQ(p.splitArea, (KitRect{0, 0, 800, 601}));
    EXPECT_EQ(p.top, KitRect{});
    EXPECT_EQ(p.right, KitRect{});
}

TEST(MainLayoutRules, OnlyTheRightToolbar)
{
    ToolbarUse use;
    use.right = true;
    const ToolbarPlacement p = PlaceToolbars(800, 599, 42, use);
    EXPECT_EQ(p.right, (KitRect{758, 0, 42, 600}));
    EXPECT_EQ(p.splitArea, (KitRect{0, 0, 758, 600}));
}

TEST(MainLayoutRules, ToolbarsLargerThanTheLayoutTakeWhatThereIs)
{
    ToolbarUse use{true, true, true, true};
    // The layout is 30 by 20 here. Top and left are served first and take all of it, so bottom and
    // right get 0 instead of a negative size.
    const ToolbarPlacement p = PlaceToolbars(30, 19, 42, use);
    EXPECT_EQ(p.top.h, 20);
    EXPECT_EQ(p.bottom.h, 0);
    EXPECT_EQ(p.left.w, 30);
    EXPECT_EQ(p.right.w, 0);
    EXPECT_GE(p.splitArea.w, 0);
    EXPECT_GE(p.splitArea.h, 0);
}

TEST(MainLayoutRules, LeftColumnWithJogButtonsAndPanel)
{
    LeftColumnInput in;
    in.width = 300;
    in.height = 900;
    in.positionRows = 4;
    in.positionRowHeight = 40;
    in.jogPanelMode = 2;
    in.jogPanelHeight = 150;
    const LeftColumnPlacement p = PlaceLeftColumn(in);
    // h = 899: position tab 4 * 40 + 33 = 193.
    EXPECT_EQ(p.positionTab, (KitRect{1, 1, 299, 193}));
    // 899 - 193 - 3 = 703 left; the state tab gets 703 - 120 - 150 - 3 = 430.
    EXPECT_EQ(p.stateTab, (KitRect{1, 197, 299, 430}));
    EXPECT_EQ(p.jog, (KitRect{1, 627, 299, 120}));
    // 703 - 430 - 120 = 153 left: one pixel down, 150 high, 18 narrower.
    EXPECT_EQ(p.jogPanel, (KitRect{0, 748, 300 - 18, 150}));
    EXPECT_TRUE(p.jogVisible);
    EXPECT_TRUE(p.jogPanelVisible);
}

TEST(MainLayoutRules, LeftColumnWithoutJog)
{
    LeftColumnInput in;
    in.width = 300;
    in.height = 600;
    in.positionRows = 9;
    in.positionRowHeight = 60;
    in.jogPanelMode = 0;
    // Nine rows would ask for 9 * 60 + 33 = 573 pixels, more than the 379 the tab may have, so the
    // cap decides.
    const LeftColumnPlacement p = PlaceLeftColumn(in);
    // The position tab leaves 220 pixels: 599 - 220.
    EXPECT_EQ(p.positionTab.h, 379);
    EXPECT_EQ(p.stateTab.y, 1 + 379 + 3);
    EXPECT_EQ(p.stateTab.h, 599 - 379 - 3 - 3);
    EXPECT_FALSE(p.jogVisible);
    EXPECT_FALSE(p.jogPanelVisible);
    EXPECT_EQ(p.jogPanel, KitRect{});
}

TEST(MainLayoutRules, ViewOnePixelInside)
{
    EXPECT_EQ(InsetViewBounds({0, 0, 500, 400}), (KitRect{0, 1, 500, 398}));
    // A width of -3 becomes 0, and a height of 2 loses both its pixels.
    EXPECT_EQ(InsetViewBounds({5, 5, -3, 2}), (KitRect{5, 6, 0, 0}));
}

TEST(MainLayoutRules, AViewAlreadyInsideItsNewPanelStaysPut)
{
    const KitRect area{0, 0, 800, 600};
    const KitRect first{0, 0, 500, 600};
    EXPECT_EQ(ViewPanel(area, first, true), first);
    EXPECT_EQ(ViewPanel(area, first, false), area);
    struct Case {
        KitRect view;
        KitRect panel;
        bool stays;
    };
    // A view stays put when it equals InsetViewBounds of the new panel: (0, 0, 500, 600) gives (0,
    // 1, 500, 598).
    const Case cases[] = {
        {{0, 1, 500, 598}, first, true},         // corrected for this very panel
        {{0, 0, 500, 600}, first, false},        // stretched, correction pending
        {{0, 1, 480, 598}, first, false},        // the panel grew
        {{0, 1, 500, 598}, area, false},         // the listing went
        {{0, 1, 800, 598}, area, true},
        {{0, 0, 0, 0}, KitRect{0, 0, 0, 2}, false}, // inset of a flat panel is (0, 1, 0, 0)
    };
    for (const Case& c : cases)
        EXPECT_EQ(ViewStaysPut(c.view, c.panel), c.stays) << c.view.x << "," << c.view.y << " " << c.view.w << "x"
                                                           << c.view.h;
}

TEST(MainLayoutRules, HintsPointAwayFromTheRightEdge)
{
    // The integer division drops the odd pixel, so a width of 41 moves the hint by 40.
    const auto right = MainLayoutRules::PlaceHint(100, 41, 20, 1000);
    EXPECT_EQ(right.placement, MainLayoutRules::kHintRight);
    EXPECT_EQ(right.x, 140); // 100 + 2 * (41 / 2)
    EXPECT_EQ(right.y, 20);
    const auto left = MainLayoutRules::PlaceHint(900, 40, 20, 1000);
    EXPECT_EQ(left.placement, MainLayoutRules::kHintLeft);
    EXPECT_EQ(left.x, 900);
}
