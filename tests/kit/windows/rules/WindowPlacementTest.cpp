#include "kit/windows/rules/WindowPlacement.h"

#include <gtest/gtest.h>

using namespace WindowPlacement;

TEST(WindowPlacement, NoStoredSizeGivesSixTenthsOfTheWorkAreaCentred)
{
    const Displays displays = {{0, 0, 1600, 1200}};
    EXPECT_EQ(MainWindowBounds(displays, 0, 0, 0, 0, displays[0]), (KitRect{320, 240, 960, 720}));
    // Width stored but not the height: no stored placement.
    EXPECT_EQ(MainWindowBounds(displays, 10, 10, 800, 0, displays[0]), (KitRect{320, 240, 960, 720}));
    // Edges rounded outwards: 0.6 of (0, 0, 1001, 701) is 600.6 x 420.6.
    EXPECT_EQ(ScaledCentred({0, 0, 1001, 701}), (KitRect{(1001 - 601) / 2, (701 - 421) / 2, 601, 421}));
}

TEST(WindowPlacement, AnOffsetWorkAreaScalesItsEdges)
{
    // Left 1600 * 0.6 = 960, right 3200 * 0.6 = 1920: 960 wide; top 30 * 0.6
    // = 18, bottom 1200 * 0.6 = 720: 702 high.
    EXPECT_EQ(ScaledCentred({1600, 30, 1600, 1170}), (KitRect{1600 + 320, 30 + (1170 - 702) / 2, 960, 702}));
}

TEST(WindowPlacement, StoredBoundsOnAVisibleDisplayStay)
{
    const Displays displays = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    EXPECT_EQ(MainWindowBounds(displays, 100, 50, 800, 600, displays[0]), (KitRect{100, 50, 800, 600}));
    EXPECT_EQ(MainWindowBounds(displays, 2000, 100, 800, 600, displays[0]), (KitRect{2000, 100, 800, 600}));
}

TEST(WindowPlacement, BoundsFromADisplayThatHasGoneComeBackOnScreen)
{
    const Displays displays = {{0, 0, 1920, 1080}};
    // The second display of a previous session, now gone.
    EXPECT_EQ(MainWindowBounds(displays, 2500, 300, 800, 600, displays[0]), (KitRect{1120, 300, 800, 600}));
    // Half off the bottom right edge.
    EXPECT_EQ(ClampToDisplays(displays, {1500, 900, 800, 600}), (KitRect{1120, 480, 800, 600}));
    // Larger than the display: shrunk to it.
    EXPECT_EQ(ClampToDisplays(displays, {0, 0, 5000, 4000}), (KitRect{0, 0, 1920, 1080}));
    // Mostly on the second of two displays: moved inside that one.
    const Displays two = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    EXPECT_EQ(ClampToDisplays(two, {2600, 800, 800, 600}), (KitRect{2400, 424, 800, 600}));
}

TEST(WindowPlacement, WithoutDisplaysNothingMoves)
{
    EXPECT_EQ(ClampToDisplays({}, {-500, -500, 10, 10}), (KitRect{-500, -500, 10, 10}));
}

TEST(WindowPlacement, DocumentWindowSizes)
{
    const Size a = DocumentWindowSize(0, 0, 0, 0);
    EXPECT_EQ(a.w, 320);
    EXPECT_EQ(a.h, 240);
    const Size b = DocumentWindowSize(0, 0, 500, 300);
    EXPECT_EQ(b.w, 500);
    EXPECT_EQ(b.h, 300);
    const Size c = DocumentWindowSize(600, 0, 500, 0);
    EXPECT_EQ(c.w, 600);
    EXPECT_EQ(c.h, 240);
}

TEST(WindowPlacement, DialogsOpenAtTheStoredCentre)
{
    const Displays displays = {{0, 0, 1600, 1200}};
    EXPECT_EQ(CentredOnStoredPoint(displays, {400, 300}, -1, -1), (KitRect{600, 450, 400, 300}));
    EXPECT_EQ(CentredOnStoredPoint(displays, {400, 300}, 300, 200), (KitRect{100, 50, 400, 300}));
    // A centre left on a display that is gone.
    EXPECT_EQ(CentredOnStoredPoint(displays, {400, 300}, 3000, 200), (KitRect{1200, 50, 400, 300}));
    EXPECT_EQ(CentreOf({100, 50, 600, 400}).x, 400);
    EXPECT_EQ(CentreOf({100, 50, 600, 400}).y, 250);
}
